#pragma once

#include <string>
#include <string_view>

namespace packer {

// The content-policy hash source of a script: "'sha256-" + padded Base64 + "'", taken over
// the text with every CRLF replaced by LF, as a browser hashes the parsed script.
std::string script_hash_source(std::string_view text);

}  // namespace packer
