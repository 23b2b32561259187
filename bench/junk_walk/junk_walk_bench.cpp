// The junk walk of the Linux layer against `rm -rf` on copies of one generated tree, for each
// shape a temporary folder takes, on a disk file system and on tmpfs. Each side runs five
// times, in alternating order; each ratio is the median of ours over the median of rm's.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/median.hpp"
#include "bench/rm_rf.hpp"
#include "bench/walk_like_the_command.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int runs = 5;

// How big each shape is on one file system. Chosen so that every shape, five runs of each
// side, on both file systems, fits in about a minute on a 2-core machine. The disk sizes are
// smaller for folders: on a disk mounted with online discard (as on the machines here) every
// removed folder waits for a discard of its block, some milliseconds, on both sides alike.
struct Sizes {
    int flat_files;
    int wide_folders;
    int deep_levels;
    int tree_top;  // tree_top x tree_sub sub-folders x tree_files files
    int tree_sub;
    int tree_files;
};

constexpr Sizes disk_sizes{20000, 300, 300, 3, 10, 100};
constexpr Sizes memory_sizes{20000, 20000, 4000, 20, 10, 100};

void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// Files are empty: what a walk costs lies in the folder operations, and a freed data block can
// cost a synchronous discard on a disk mounted with that option, which would swamp both sides.
void make_file(int folder_fd, const std::string& name) {
    const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("create");
    }
    ::close(fd);
}

int open_folder(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail("open");
    }
    return fd;
}

struct Shape {
    const char* name;
    int top_entries;  // what the command counts as cleaned
    std::function<void(const fs::path&, const Sizes&)> make;
};

// The common shape of a temporary folder: many files right in it.
void make_flat(const fs::path& root, const Sizes& sizes) {
    const int fd = open_folder(root);
    for (int i = 0; i < sizes.flat_files; ++i) {
        make_file(fd, "junk-" + std::to_string(i) + ".tmp");
    }
    ::close(fd);
}

// One folder with many empty sub-folders.
void make_wide(const fs::path& root, const Sizes& sizes) {
    fs::create_directory(root / "wide");
    const int fd = open_folder(root / "wide");
    for (int i = 0; i < sizes.wide_folders; ++i) {
        if (::mkdirat(fd, ("sub-" + std::to_string(i)).c_str(), 0755) != 0) {
            fail("mkdirat");
        }
    }
    ::close(fd);
}

// One chain of folders, far deeper than the descriptors a walk may keep open.
void make_deep(const fs::path& root, const Sizes& sizes) {
    int fd = open_folder(root);
    for (int level = 0; level < sizes.deep_levels; ++level) {
        const char* name = level == 0 ? "deep" : "d";
        if (::mkdirat(fd, name, 0755) != 0) {
            fail("mkdirat");
        }
        const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (next < 0) {
            fail("openat");
        }
        fd = next;
        make_file(fd, "f");
    }
    ::close(fd);
}

// Folders of folders of files.
void make_tree(const fs::path& root, const Sizes& sizes) {
    for (int top = 0; top < sizes.tree_top; ++top) {
        const fs::path folder = root / ("folder-" + std::to_string(top));
        fs::create_directory(folder);
        for (int sub = 0; sub < sizes.tree_sub; ++sub) {
            const fs::path inner = folder / ("sub-" + std::to_string(sub));
            fs::create_directory(inner);
            const int fd = open_folder(inner);
            for (int file = 0; file < sizes.tree_files; ++file) {
                make_file(fd, "junk-" + std::to_string(file) + ".tmp");
            }
            ::close(fd);
        }
    }
}

struct Measured {
    double ours = 0;
    double rm = 0;
};

// Five runs of each side on fresh copies, in alternating order; nullopt when a side failed.
std::optional<Measured> measure(const Shape& shape, const Sizes& sizes, const fs::path& place) {
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < runs; ++run) {
        const fs::path walked = place / ("walk-" + std::to_string(run));
        const fs::path removed = place / ("rm-" + std::to_string(run));
        fs::create_directory(walked);
        fs::create_directory(removed);
        shape.make(walked, sizes);
        shape.make(removed, sizes);
        ::sync();
        for (int side = 0; side < 2; ++side) {
            if ((run + side) % 2 == 0) {
                const auto start = Clock::now();
                const int cleaned = bench::walk_like_the_command(walked.string());
                ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                if (cleaned != shape.top_entries || !fs::is_empty(walked)) {
                    std::printf("junk_walk_%s: %d of %d entries removed\n", shape.name, cleaned,
                                shape.top_entries);
                    return std::nullopt;
                }
                fs::remove(walked);
            } else {
                const auto start = Clock::now();
                const bool ok = bench::rm_rf(removed);
                theirs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                if (!ok) {
                    std::printf("junk_walk_%s: rm -rf failed\n", shape.name);
                    return std::nullopt;
                }
            }
        }
    }
    return Measured{bench::median(ours), bench::median(theirs)};
}

// The disk folder lies beside this executable in the build tree; the memory one is /dev/shm
// when it has room.
std::optional<fs::path> bench_place(const char* kind) {
    fs::path base;
    if (std::string(kind) == "tmpfs") {
        base = "/dev/shm";
        struct statvfs space {};
        if (::access(base.c_str(), W_OK) != 0 || ::statvfs(base.c_str(), &space) != 0 ||
            static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize) < 1e9) {
            return std::nullopt;
        }
    } else {
        base = fs::read_symlink("/proc/self/exe").parent_path();
    }
    std::string pattern = (base / "quorvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return fs::path(pattern);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::optional<double> overall;
    bool failed = false;
    for (const char* kind : {"disk", "tmpfs"}) {
        const Sizes& sizes = std::string(kind) == "disk" ? disk_sizes : memory_sizes;
        const Shape shapes[] = {
            {"flat", sizes.flat_files, make_flat},
            {"wide", 1, make_wide},
            {"deep", 1, make_deep},
            {"tree", sizes.tree_top, make_tree},
        };
        const auto place = bench_place(kind);
        if (!place) {
            std::printf("junk_walk: no %s folder to work in\n", kind);
            continue;
        }
        for (const Shape& shape : shapes) {
            const auto measured = measure(shape, sizes, *place);
            if (!measured) {
                failed = true;
                continue;
            }
            const double ratio = measured->ours / measured->rm;
            std::printf("junk_walk_%s_%s: walk %.4f s, rm -rf %.4f s (medians of %d) in %s\n",
                        shape.name, kind, measured->ours, measured->rm, runs, place->c_str());
            std::printf("ratio junk_walk_%s_%s %.3f\n", shape.name, kind, ratio);
            if (std::string(shape.name) == "tree" && (!overall || std::string(kind) == "tmpfs")) {
                overall = ratio;
            }
        }
        std::error_code ignored;
        fs::remove_all(*place, ignored);
    }
    if (failed || !overall) {
        std::printf("junk_walk failed\n");
        return 1;
    }
    std::printf("ratio junk_walk %.3f\n", *overall);
    return 0;
}
