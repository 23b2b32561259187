// The junk walk of the Linux layer against `rm -rf` on two copies of one generated tree:
// 100 folders x 10 sub-folders x 100 small files each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "sysapi/system.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int top_folders = 100;
constexpr int sub_folders = 10;
constexpr int files_per_folder = 100;

void make_tree(const fs::path& root) {
    fs::create_directory(root);
    for (int top = 0; top < top_folders; ++top) {
        const fs::path folder = root / ("folder-" + std::to_string(top));
        fs::create_directory(folder);
        for (int sub = 0; sub < sub_folders; ++sub) {
            const fs::path inner = folder / ("sub-" + std::to_string(sub));
            fs::create_directory(inner);
            for (int file = 0; file < files_per_folder; ++file) {
                const std::string name = (inner / ("junk-" + std::to_string(file) + ".tmp"));
                const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0 || ::write(fd, "junk data\n", 10) != 10) {
                    std::perror("create");
                    std::exit(1);
                }
                ::close(fd);
            }
        }
    }
}

// As the junk cleaner walks one folder: list it, remove each entry as file or tree.
int walk_like_the_command(const std::string& folder) {
    sysapi::System& system = sysapi::platform_system();
    system.begin_removal_run();
    auto listing = system.list_folder(folder);
    if (!listing) {
        return -1;
    }
    int cleaned = 0;
    for (;;) {
        sysapi::NextEntry next = system.next_folder_entry(*listing.value());
        auto* entry = std::get_if<sysapi::FolderEntry>(&next);
        if (entry == nullptr) {
            break;
        }
        const std::string path = system.entry_path(folder, *entry);
        if (system.path_is_file(path)) {
            cleaned += system.delete_file(path) ? 1 : 0;
        } else if (system.path_is_folder(path)) {
            cleaned += system.delete_tree(path) ? 1 : 0;
        }
    }
    return cleaned;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool rm_rf(const fs::path& tree) {
    std::string program = "rm";
    std::string flags = "-rf";
    std::string target = tree.string();
    char* argv[] = {program.data(), flags.data(), target.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, "/bin/rm", nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A memory file system when there is one: both sides then pay for their system calls, not
// for the disk's journal, and the run stays well under a minute.
fs::path bench_folder() {
    const fs::path shared_memory = "/dev/shm";
    struct statvfs space {};
    // Two trees of 100,000 one-page files need some 800 MiB there.
    if (::access(shared_memory.c_str(), W_OK) == 0 &&
        ::statvfs(shared_memory.c_str(), &space) == 0 &&
        static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize) > 2e9) {
        return shared_memory;
    }
    return fs::temp_directory_path();
}

}  // namespace

int main() {
    std::string pattern = (bench_folder() / "quorvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path ours = root / "walk";
    const fs::path baseline = root / "rm";
    make_tree(ours);
    make_tree(baseline);
    ::sync();

    const auto walk_start = Clock::now();
    const int cleaned = walk_like_the_command(ours.string());
    const double walk_seconds = seconds_since(walk_start);

    const auto rm_start = Clock::now();
    const bool rm_ok = rm_rf(baseline);
    const double rm_seconds = seconds_since(rm_start);

    const bool walk_ok = cleaned == top_folders && fs::is_empty(ours);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (!walk_ok || !rm_ok) {
        std::printf("junk_walk failed: %d of %d folders removed, rm %s\n", cleaned, top_folders,
                    rm_ok ? "ok" : "failed");
        return 1;
    }
    std::printf("junk walk %.3f s, rm -rf %.3f s over %d files each in %s\n", walk_seconds,
                rm_seconds, top_folders * sub_folders * files_per_folder, root.c_str());
    std::printf("ratio junk_walk %.3f\n", walk_seconds / rm_seconds);
    return 0;
}
