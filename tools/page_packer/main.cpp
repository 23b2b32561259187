// Packs the page files into a perfect-hash asset table and the bridge scripts into constants,
// written as one C++ source that refers only to constant data.
//
//   page_packer --output FILE.cpp --asset KEY=PATH... --script-hash KEY
//               --bridge-script PATH...
//
// The assets keep the order given: the packer looks for a seed and displacement pairs that put
// each key in the slot of its position.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_script_joiner.hpp"
#include "brotli_pack.hpp"
#include "cpp_writer.hpp"
#include "hash_source.hpp"
#include "perfect_hash_builder.hpp"

namespace {

// One --asset argument, holding its key, its source path and the Brotli stream filled in later by
// main.
struct Asset {
    std::string key;
    std::string path;
    std::vector<std::uint8_t> packed;
};

struct Options {
    std::string output;
    std::vector<Asset> assets;
    std::vector<std::string> script_hash_keys;
    std::vector<std::string> bridge_scripts;
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Reads the whole file as raw bytes, so CRLF is kept as it is on disk.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every flag takes exactly one value, so arguments are consumed in pairs and a trailing flag with
// no value is an error.
Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) {
            fail("missing value after " + std::string(flag));
        }
        const std::string value = argv[++i];
        if (flag == "--output") {
            options.output = value;
        } else if (flag == "--asset") {
            const auto eq = value.find('=');
            // The key must start with '/' and be followed by '='; the path is everything after the
            // first '='.
            if (eq == std::string::npos || eq == 0 || value[0] != '/') {
                fail("--asset wants /KEY=PATH, got " + value);
            }
            options.assets.push_back({value.substr(0, eq), value.substr(eq + 1), {}});
        } else if (flag == "--script-hash") {
            options.script_hash_keys.push_back(value);
        } else if (flag == "--bridge-script") {
            options.bridge_scripts.push_back(value);
        } else {
            fail("unknown option " + std::string(flag));
        }
    }
    // --script-hash and --bridge-script may be absent, but an output file and at least one asset
    // are required.
    if (options.output.empty() || options.assets.empty()) {
        fail(
            "usage: page_packer --output FILE.cpp --asset /KEY=PATH... [--script-hash KEY] "
            "[--bridge-script PATH...]");
    }
    return options;
}

// Leaves an unchanged output untouched, so its timestamp does not move and builds depending on it
// are not redone.
void write_if_changed(const std::string& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) {
            return;
        }
    }
    // Writing to a side file and renaming it means a failed write never leaves a half-written
    // output at the real path.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            fail("cannot write " + temporary);
        }
    }
    // The rename swaps the finished text in only after the flush has succeeded.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail("cannot replace " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = parse_options(argc, argv);

        // Keys are gathered in argument order, which is the order build_perfect_hash sees and
        // reports slots in.
        std::vector<std::string> keys;
        for (Asset& asset : options.assets) {
            const std::string text = read_file(asset.path);
            asset.packed = packer::brotli_pack(text);
            keys.push_back(asset.key);
        }
        const packer::PerfectHashLayout layout = packer::build_perfect_hash(keys);

        packer::TableSource table;
        table.seed = layout.seed;
        table.displacements = layout.displacements;
        table.entries.resize(options.assets.size());
        // Moves each asset from its argument position to the slot the layout gave it, since
        // TableSource wants entries in slot order.
        for (std::size_t i = 0; i < options.assets.size(); ++i) {
            table.entries[layout.slots[i]] = {options.assets[i].key, options.assets[i].packed};
        }
        for (const std::string& key : options.script_hash_keys) {
            const Asset* found = nullptr;
            // Keys are distinct after build_perfect_hash, so at most one asset matches.
            for (const Asset& asset : options.assets) {
                if (asset.key == key) {
                    found = &asset;
                }
            }
            if (found == nullptr) {
                fail("--script-hash names no asset: " + key);
            }
            // The hash is taken over the raw file read again from disk, not over the compressed
            // bytes.
            table.script_hashes.push_back(packer::script_hash_source(read_file(found->path)));
        }
        for (const std::string& path : options.bridge_scripts) {
            table.bridge_scripts.push_back(packer::join_bridge_script(read_file(path)));
        }
        write_if_changed(options.output, packer::write_table_source(table));
    } catch (const std::exception& error) {
        std::cerr << "page_packer: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
