#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/asset_table.hpp"

namespace packer {

struct PackedEntry {
    std::string key;
    std::vector<std::uint8_t> data;
};

// What the generated source holds; entries are in slot order.
struct TableSource {
    std::uint64_t seed = 0;
    std::vector<shell::DisplacementPair> displacements;
    std::vector<PackedEntry> entries;
    std::vector<std::string> script_hashes;
    std::vector<std::string> bridge_scripts;
};

// The C++ source defining shell::embedded_page_assets() and, when there are bridge scripts,
// shell::bridge_scripts(). Everything is constant data; the functions only return views.
std::string write_table_source(const TableSource& table);

}  // namespace packer
