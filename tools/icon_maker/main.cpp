// Renders the emblem into the application's icon files and into the C++ source of the
// 16 x 16 default window icon, so that both come from one drawing.
//
//   icon_maker [--icons FOLDER] [--source FILE]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icon_files.hpp"
#include "png_writer.hpp"
#include "raster.hpp"
#include "source_writer.hpp"

namespace {

namespace fs = std::filesystem;
using icon_maker::Bytes;
using icon_maker::SizedPng;

// Written whole under a temporary name first, so a failed run leaves no half-written file.
bool write_file(const fs::path& path, std::string_view content) {
    // For "icon.ico" the data goes first to "icon.ico.partial".
    fs::path partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // The stream state after flush also reflects a failed open or write, so this one check
        // covers all three.
        if (!out.flush()) {
            std::fprintf(stderr, "icon_maker: cannot write %s\n", partial.c_str());
            return false;
        }
    }
    std::error_code error;
    // Replaces any file already at path, so readers see either the old content or the whole new
    // one.
    fs::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "icon_maker: cannot rename %s to %s: %s\n", partial.c_str(),
                     path.c_str(), error.message().c_str());
        // The error-code form keeps a failing cleanup from throwing; its result is ignored because
        // the rename failure has already been reported.
        fs::remove(partial, error);
        return false;
    }
    return true;
}

// Reinterprets the bytes as chars so one writer serves both text and binary content.
bool write_file(const fs::path& path, const Bytes& content) {
    return write_file(
        path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// png_name(32) gives "32x32.png".
std::string png_name(std::uint32_t size) {
    return std::to_string(size) + "x" + std::to_string(size) + ".png";
}

bool write_icons(const fs::path& folder) {
    // The sizes of the executable's icon group, in its order.
    constexpr std::uint32_t sizes[] = {16, 32, 48, 64, 128, 256};
    std::vector<SizedPng> images;
    for (std::uint32_t size : sizes) {
        std::optional<Bytes> png =
            icon_maker::encode_png(icon_maker::render_emblem(size), size, size);
        if (!png) {
            std::fprintf(stderr, "icon_maker: cannot encode the %u-pixel PNG\n", size);
            return false;
        }
        images.push_back({size, std::move(*png)});
    }
    // Returns nullptr for a size that was not rendered; every size asked for below is in sizes.
    auto image = [&images](std::uint32_t size) {
        for (const SizedPng& candidate : images) {
            if (candidate.size == size) {
                return &candidate;
            }
        }
        return static_cast<const SizedPng*>(nullptr);
    };
    const icon_maker::IcnsEntry icns[] = {
        {"icp4", image(16)}, {"ic11", image(32)},  {"icp5", image(32)},  {"ic12", image(64)},
        {"icp6", image(64)}, {"ic07", image(128)}, {"ic13", image(256)}, {"ic08", image(256)},
    };

    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "icon_maker: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return false;
    }
    bool ok = true;
    // Writing before && keeps every file attempted after an earlier failure, while ok still
    // remembers that failure.
    for (const SizedPng& sized : images) {
        ok = write_file(folder / png_name(sized.size), sized.png) && ok;
    }
    // The 256-pixel PNG is saved a second time under the name of a 128-pixel image at double
    // density.
    ok = write_file(folder / "128x128@2x.png", image(256)->png) && ok;
    ok = write_file(folder / "icon.ico", icon_maker::make_ico(images)) && ok;
    ok = write_file(folder / "icon.icns", icon_maker::make_icns(icns)) && ok;
    return ok;
}

bool write_source(const fs::path& file) {
    return write_file(file, icon_maker::window_icon_source(icon_maker::render_emblem(16)));
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> icons;
    std::optional<fs::path> source;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        // A flag with no value after it, or any other argument, prints usage and exits with 2; a
        // repeated flag keeps its last path.
        if ((option == "--icons" || option == "--source") && i + 1 < argc) {
            (option == "--icons" ? icons : source) = fs::path(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: icon_maker [--icons FOLDER] [--source FILE]\n");
            return 2;
        }
    }
    bool ok = true;
    if (icons) {
        ok = write_icons(*icons) && ok;
    }
    if (source) {
        ok = write_source(*source) && ok;
    }
    // Exits with 1 if any write failed. With neither option given, nothing is written and the
    // result is 0.
    return ok ? 0 : 1;
}
