#pragma once

#include <string>
#include <string_view>

namespace packer {

// Turns a readable bridge script into one line and a line feed: whole-line comments ("//" or
// a "/* ... */" block opening a line) and blank lines go, each remaining line is trimmed, and
// the lines are joined with one space. The sources end every statement with ";" and keep
// comments on lines of their own, so joining changes no meaning.
std::string join_bridge_script(std::string_view source);

}  // namespace packer
