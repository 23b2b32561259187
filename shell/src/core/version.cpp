#include "shell/version.hpp"

#include <limits>
#include <optional>
#include <string>

namespace shell {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

struct VersionReader {
    std::string_view text;
    std::size_t at = 0;
    std::optional<VersionError> failure;

    void fail(std::size_t position, std::string message) {
        if (!failure) {
            failure = VersionError{position, std::move(message)};
        }
    }

    std::uint64_t number(const char* what) {
        const std::size_t start = at;
        std::uint64_t value = 0;
        while (at < text.size() && is_digit(text[at])) {
            const auto digit = static_cast<std::uint64_t>(text[at] - '0');
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                fail(start, std::string(what) + " number is too large");
                return 0;
            }
            value = value * 10 + digit;
            ++at;
        }
        if (at == start) {
            fail(start, std::string("expected the ") + what + " number");
        } else if (at - start > 1 && text[start] == '0') {
            fail(start, std::string(what) + " number has a leading zero");
        }
        return value;
    }

    void expect_dot(const char* after) {
        if (at < text.size() && text[at] == '.') {
            ++at;
        } else {
            fail(at, std::string("expected '.' after the ") + after + " number");
        }
    }

    // Dot-separated identifiers up to `stop` or the end; numeric ones of a pre-release may
    // not have leading zeros.
    std::vector<std::string> identifiers(const char* what, bool numeric_rule, char stop) {
        std::vector<std::string> list;
        while (true) {
            const std::size_t start = at;
            bool all_digits = true;
            while (at < text.size() && text[at] != '.' && text[at] != stop) {
                if (!is_identifier_char(text[at])) {
                    fail(at, std::string("invalid character in ") + what);
                    return list;
                }
                all_digits = all_digits && is_digit(text[at]);
                ++at;
            }
            if (at == start) {
                fail(start, std::string("empty identifier in ") + what);
                return list;
            }
            if (numeric_rule && all_digits && at - start > 1 && text[start] == '0') {
                fail(start, std::string("numeric identifier in ") + what + " has a leading zero");
                return list;
            }
            list.emplace_back(text.substr(start, at - start));
            if (at < text.size() && text[at] == '.') {
                ++at;
                continue;
            }
            return list;
        }
    }
};

}  // namespace

VersionResult parse_version(std::string_view text) {
    VersionReader reader{text, 0, std::nullopt};
    if (text.empty()) {
        return VersionError{0, "empty version text"};
    }
    Version version;
    version.major = reader.number("major");
    reader.expect_dot("major");
    version.minor = reader.number("minor");
    reader.expect_dot("minor");
    version.patch = reader.number("patch");
    if (!reader.failure && reader.at < text.size() && text[reader.at] == '-') {
        ++reader.at;
        version.pre_release = reader.identifiers("pre-release", true, '+');
    }
    if (!reader.failure && reader.at < text.size() && text[reader.at] == '+') {
        ++reader.at;
        version.build_metadata = reader.identifiers("build metadata", false, '\0');
    }
    if (!reader.failure && reader.at < text.size()) {
        reader.fail(reader.at, "unexpected character after the version");
    }
    if (reader.failure) {
        return *std::move(reader.failure);
    }
    return version;
}

}  // namespace shell
