/*
 * Declares the parsed form of a semantic version and the error a failed parse gives, with the byte
 * offset where it failed; parse_version returns one or the other through sysapi::Result.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sysapi/result.hpp"

namespace shell {

// A semantic version: MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD].
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build_metadata;

    friend bool operator==(const Version&, const Version&) = default;
};

struct VersionError {
    std::size_t position = 0;  // byte offset into the text
    std::string message;
};

using VersionResult = sysapi::Result<Version, VersionError>;

VersionResult parse_version(std::string_view text);

}  // namespace shell
