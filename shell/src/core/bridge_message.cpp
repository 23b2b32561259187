/*
 * Turns the raw text a page posts over the bridge into a BridgeMessage, a MalformedBridgeCall, or
 * an error that drops it unanswered. parse_bridge_message checks the length first, then makes one
 * scan_message pass to find a NUL, nesting past the depth limit and escaped lone surrogates, which
 * it rewrites in a copy; only then does nlohmann::json parse the text, with exceptions off. The
 * ids and key are read before the command and payload, so once they are in hand any later fault
 * becomes a refusal the page can receive.
 */
#include "bridge_message.hpp"

#include <limits>
#include <optional>

#include "hex_digit.hpp"
#include "sysapi/try.hpp"

namespace shell {

namespace {

using ParseResult = sysapi::Result<ParsedBridgeMessage, BridgeMessageError>;

ParseResult dropped(std::string reason) {
    return BridgeMessageError{std::move(reason)};
}

// Takes only a JSON unsigned integer that fits 32 bits; a negative, fractional, text or missing
// field gives false and leaves id as it was, and 4294967296 is unsigned but fails the range check.
bool read_id(const nlohmann::json& message, const char* field, std::uint32_t& id) {
    auto found = message.find(field);
    if (found == message.end() || !found->is_number_unsigned()) {
        return false;
    }
    const auto value = found->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    id = static_cast<std::uint32_t>(value);
    return true;
}

// The code unit of a "\uXXXX" escape starting at `at` (the backslash), if it is one.
std::optional<unsigned> unicode_escape(std::string_view text, std::size_t at) {
    // Needs six characters from `at`, so near the end of the text this gives nothing rather than
    // reading past it.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return std::nullopt;
    }
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

bool high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Result of scan_message; too_deep or has_nul stops the scan early, so `repaired` may then be only
// partly rewritten, but the message is dropped in that case anyway.
struct Scan {
    std::size_t depth = 0;
    bool too_deep = false;
    bool has_nul = false;
    std::string repaired;  // the text with lone surrogate escapes as U+FFFD; empty if none
};

// One pass before the parser: the nesting depth, a NUL anywhere, and the escapes of lone
// surrogates, each replaced by the escape of U+FFFD of the same length. Outside strings only
// brackets count; the parser itself rejects whatever else is wrong.
Scan scan_message(std::string_view text) {
    Scan scan;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A NUL anywhere, inside a string or not, ends the scan at once.
        if (c == '\0') {
            scan.has_nul = true;
            return scan;
        }
        if (in_string) {
            if (c == '"') {
                in_string = false;
            } else if (c == '\\') {
                const auto unit = unicode_escape(text, i);
                if (!unit) {
                    ++i;  // a two-character escape; the parser checks it
                    continue;
                }
                bool lone = false;
                if (high_surrogate(*unit)) {
                    const auto next = unicode_escape(text, i + 6);
                    if (next && low_surrogate(*next)) {
                        // A pair spans twelve characters from i; with the loop's own increment, i
                        // lands just past the low escape, and a valid pair is left untouched.
                        i += 11;  // the whole pair
                        continue;
                    }
                    lone = true;
                } else if (low_surrogate(*unit)) {
                    lone = true;
                }
                if (lone) {
                    // The copy is made only at the first lone surrogate, so `repaired` stays empty
                    // for ordinary text; the replacement is also six characters, so every index
                    // stays the same in the text and the copy.
                    if (scan.repaired.empty()) {
                        scan.repaired.assign(text);
                    }
                    scan.repaired.replace(i, 6, "\\ufffd");
                }
                // Together with the loop's ++i this skips the whole six-character escape.
                i += 5;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                // Depth counts only openers outside strings: the 129th nested opener sets too_deep
                // and stops the scan.
                if (++scan.depth > max_bridge_message_depth) {
                    scan.too_deep = true;
                    return scan;
                }
                break;
            case ']':
            case '}':
                // A stray closer does not take depth below zero; the parser rejects such text
                // itself.
                if (scan.depth > 0) {
                    --scan.depth;
                }
                break;
            default:
                break;
        }
    }
    return scan;
}

}  // namespace

sysapi::Result<sysapi::Done, BridgeMessageError> check_bridge_message_length(std::size_t units) {
    if (units > max_bridge_message_bytes) {
        return BridgeMessageError{"message larger than " +
                                  std::to_string(max_bridge_message_bytes) + " bytes"};
    }
    return sysapi::Done{};
}

ParseResult parse_bridge_message(std::string_view text) {
    // Checked before the scan so that an oversized text is never walked or copied.
    SYSAPI_TRY(check_bridge_message_length(text.size()));
    Scan scan = scan_message(text);
    if (scan.has_nul) {
        return dropped("message holds a NUL character");
    }
    if (scan.too_deep) {
        return dropped("message nested deeper than " + std::to_string(max_bridge_message_depth) +
                       " levels");
    }
    if (!scan.repaired.empty()) {
        // The view now points into scan.repaired, which lives until the function returns, so it
        // outlasts the parse.
        text = scan.repaired;
    }
    // With exceptions off, text that is not JSON comes back as a discarded value instead of
    // throwing.
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded()) {
        return dropped("message is not JSON");
    }
    if (!message.is_object()) {
        return dropped("message is not a JSON object");
    }
    // The ids and the key come first: with them a call that cannot be made is still answered.
    BridgeMessage parsed;
    if (!read_id(message, "callback", parsed.callback_id) ||
        !read_id(message, "error", parsed.error_id)) {
        return dropped("message has no valid callback ids");
    }
    auto key = message.find("key");
    if (key == message.end() || !key->is_string()) {
        return dropped("message has no bridge key");
    }
    parsed.key = key->get<std::string>();
    // parsed is not used again after a refusal, so its key can be moved into it.
    const auto refused = [&parsed](std::string reason) -> ParseResult {
        return ParsedBridgeMessage{MalformedBridgeCall{parsed.callback_id, parsed.error_id,
                                                       std::move(parsed.key), std::move(reason)}};
    };
    auto command = message.find("cmd");
    if (command == message.end() || !command->is_string()) {
        return refused("message has no command name");
    }
    parsed.command = command->get<std::string>();
    auto payload = message.find("payload");
    // An absent payload keeps the default empty object; a present one must be an object, so null
    // or an array is refused.
    if (payload != message.end()) {
        if (!payload->is_object()) {
            return refused("message arguments are not an object");
        }
        parsed.payload = std::move(*payload);
    }
    return ParsedBridgeMessage{std::move(parsed)};
}

}  // namespace shell
