#include "proc_mountinfo.hpp"

#include "proc_fields.hpp"

namespace sysapi::posix {

namespace {

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes a blank, tab, newline or backslash of a path as a backslash and three
// octal digits.
std::string unescape(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 3 < field.size() && is_octal(field[at + 1]) &&
            is_octal(field[at + 2]) && is_octal(field[at + 3])) {
            text += static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 +
                                      (field[at + 3] - '0'));
            at += 3;
        } else {
            text += field[at];
        }
    }
    return text;
}

bool parse_line(std::string_view line, MountinfoLine& out) {
    std::string_view rest = line;
    const std::string_view id = next_field(rest);
    const std::string_view parent = next_field(rest);
    const std::string_view device = next_field(rest);
    const std::string_view root = next_field(rest);
    const std::string_view mount_point = next_field(rest);
    std::uint64_t major_number = 0;
    std::uint64_t minor_number = 0;
    if (!parse_number(id, 10, out.id) || !parse_number(parent, 10, out.parent) ||
        !parse_pair(device, ':', 10, major_number, minor_number) || root.empty() ||
        mount_point.empty()) {
        return false;
    }
    out.major = static_cast<unsigned>(major_number);
    out.minor = static_cast<unsigned>(minor_number);
    out.root = unescape(root);
    out.mount_point = unescape(mount_point);
    // The optional fields end with a lone "-"; the type follows it.
    out.type.clear();
    for (std::string_view field = next_field(rest); !field.empty(); field = next_field(rest)) {
        if (field == "-") {
            out.type = unescape(next_field(rest));
            break;
        }
    }
    return true;
}

}  // namespace

std::vector<MountinfoLine> parse_mountinfo(std::string_view text) {
    std::vector<MountinfoLine> lines;
    MountinfoLine parsed;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (parse_line(line, parsed)) {
            lines.push_back(parsed);
        }
    }
    return lines;
}

std::uint64_t first_mount_id(std::string_view text) {
    std::uint64_t id = 0;
    std::string_view rest = text.substr(0, text.find('\n'));
    return parse_number(next_field(rest), 10, id) ? id : 0;
}

}  // namespace sysapi::posix
