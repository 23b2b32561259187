#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a file of the page folder, as they stand in the source tree.
std::vector<std::uint8_t> ui_file(const std::string& name);
