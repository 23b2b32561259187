#include "bridge_script_joiner.hpp"

#include <stdexcept>

namespace packer {

namespace {

// Strips spaces, tabs and carriage returns from both ends; a line made only of them comes back
// empty and is then skipped as blank.
std::string_view trim(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

}  // namespace

std::string join_bridge_script(std::string_view source) {
    std::string joined;
    bool in_block_comment = false;
    while (!source.empty()) {
        const auto end = source.find('\n');
        const std::string_view line = trim(source.substr(0, end));
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
        if (in_block_comment) {
            in_block_comment = line.find("*/") == std::string_view::npos;
            continue;
        }
        if (line.empty() || line.starts_with("//")) {
            continue;
        }
        if (line.starts_with("/*")) {
            const auto close = line.find("*/", 2);
            if (close == std::string_view::npos) {
                in_block_comment = true;
            } else if (close + 2 != line.size()) {
                // Keeping the code would mean cutting the comment out of the line, which this
                // joiner never does, so the input is refused instead.
                throw std::runtime_error("code after a block comment on one line");
            }
            continue;
        }
        if (!joined.empty()) {
            joined.push_back(' ');
        }
        joined.append(line);
    }
    if (in_block_comment) {
        throw std::runtime_error("unterminated block comment");
    }
    // Even an input that is all comments yields a lone line feed.
    joined.push_back('\n');
    return joined;
}

}  // namespace packer
