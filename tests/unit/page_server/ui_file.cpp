#include "ui_file.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

std::vector<std::uint8_t> ui_file(const std::string& name) {
    std::ifstream in(std::string(QUORVANE_UI_DIR) + "/" + name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read ui/" + name);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
