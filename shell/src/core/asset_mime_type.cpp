/*
 * Chooses the MIME type of an embedded asset. Binary formats are sniffed by magic bytes at fixed
 * offsets. Failing those, the text after leading whitespace is checked for the HTML patterns and
 * an XML declaration, and the very start for a script line. asset_mime_type skips sniffing for
 * .svg paths and does not take a sniffed text/plain; it falls back to the extension table, whose
 * default is text/html.
 */
#include <array>
#include <string>
#include <string_view>

#include "shell/page_server.hpp"

namespace shell {

namespace {

// A signature: `bytes` must appear exactly at `offset` into the content.
struct Magic {
    std::size_t offset;
    std::string_view bytes;
    std::string_view type;
};

using namespace std::string_view_literals;

// Checked in order, first match wins. The sv literals keep embedded zero bytes in their length.
// The wasm signature is split into two adjacent literals because the letter a after \x00 would
// otherwise be read as part of a longer hex escape.
constexpr std::array binary_formats = {
    Magic{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Magic{0, "\xFF\xD8\xFF"sv, "image/jpeg"sv},
    Magic{0, "GIF87a"sv, "image/gif"sv},
    Magic{0, "GIF89a"sv, "image/gif"sv},
    Magic{8, "WEBP"sv, "image/webp"sv},
    Magic{0, "BM"sv, "image/bmp"sv},
    Magic{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Magic{0, "icns"sv, "image/icns"sv},
    Magic{0, "%PDF-"sv, "application/pdf"sv},
    Magic{0, "PK\x03\x04"sv, "application/zip"sv},
    Magic{0, "\x1F\x8B"sv, "application/gzip"sv},
    Magic{0,
          "\x00"
          "asm"sv,
          "application/wasm"sv},
    Magic{0, "wOFF"sv, "font/woff"sv},
    Magic{0, "wOF2"sv, "font/woff2"sv},
    Magic{4, "ftyp"sv, "video/mp4"sv},
    Magic{0, "OggS"sv, "audio/ogg"sv},
    Magic{0, "ID3"sv, "audio/mpeg"sv},
};

// The HTML patterns of the WHATWG MIME Sniffing Standard, each to be followed by a space or ">".
constexpr std::array html_patterns = {
    "<!DOCTYPE HTML"sv,
    "<HTML"sv,
    "<HEAD"sv,
    "<SCRIPT"sv,
    "<IFRAME"sv,
    "<H1"sv,
    "<DIV"sv,
    "<FONT"sv,
    "<TABLE"sv,
    "<A"sv,
    "<STYLE"sv,
    "<TITLE"sv,
    "<B"sv,
    "<BODY"sv,
    "<BR"sv,
    "<P"sv,
    "<!--"sv,
};

// Only ASCII a to z are raised, so patterns must already be upper case; a text shorter than the
// pattern never matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view upper_pattern) {
    if (text.size() < upper_pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < upper_pattern.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != upper_pattern[i]) {
            return false;
        }
    }
    return true;
}

// Without a dot the whole path counts as the extension, so a path named css gives text/css.
// Matching is case-sensitive, so "style.CSS" falls through to the text/html default.
std::string_view extension_type(std::string_view path) {
    const auto dot = path.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Known {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array known = {
        Known{"css", "text/css"},
        Known{"less", "text/css"},
        Known{"sass", "text/css"},
        Known{"styl", "text/css"},
        Known{"csv", "text/csv"},
        Known{"html", "text/html"},
        Known{"ico", "image/vnd.microsoft.icon"},
        Known{"js", "text/javascript"},
        Known{"mjs", "text/javascript"},
        Known{"json", "application/json"},
        Known{"jsonld", "application/ld+json"},
        Known{"mp4", "video/mp4"},
        Known{"bin", "application/octet-stream"},
        Known{"rtf", "application/rtf"},
        Known{"svg", "image/svg+xml"},
        Known{"txt", "text/plain"},
    };
    for (const Known& entry : known) {
        if (entry.extension == extension) {
            return entry.type;
        }
    }
    return "text/html";
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (const Magic& magic : binary_formats) {
        // The length test comes first so a short buffer is never read past its end; e.g. the WEBP
        // check needs at least 12 bytes.
        if (text.size() >= magic.offset + magic.bytes.size() &&
            text.substr(magic.offset, magic.bytes.size()) == magic.bytes) {
            return magic.type;
        }
    }
    // Empty or all-whitespace content sniffs as nothing.
    const auto start = text.find_first_not_of("\t\n\f\r ");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(start);
    for (const std::string_view pattern : html_patterns) {
        // One more byte after the pattern must be a space or '>': "<p>" matches, while "<pre" and
        // a text ending right after "<p" do not.
        if (starts_with_ignoring_case(rest, pattern) && rest.size() > pattern.size() &&
            (rest[pattern.size()] == ' ' || rest[pattern.size()] == '>')) {
            return "text/html";
        }
    }
    // Unlike the HTML patterns, the XML declaration is matched case-sensitively.
    if (rest.starts_with("<?xml")) {
        return "text/xml";
    }
    // Tested on the untrimmed text, so a script line counts only at the very first byte.
    if (text.starts_with("#!")) {
        return "text/x-shellscript";
    }
    return std::nullopt;
}

std::string asset_mime_type(std::span<const std::uint8_t> bytes, std::string_view path) {
    // SVG is XML text and could sniff as text/xml, so for .svg paths only the extension decides.
    if (!path.ends_with(".svg")) {
        const auto sniffed = sniff_content_type(bytes);
        if (sniffed && *sniffed != "text/plain") {
            return std::string(*sniffed);
        }
    }
    return std::string(extension_type(path));
}

}  // namespace shell
