#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sysapi_posix_test {

// What keeps the entries of one junk-safety case in use while the cleaner runs: processes,
// threads, sockets, mounts, a loop device. Empty `skip` means the case could be made.
struct Holders {
    std::vector<std::shared_ptr<void>> held;
    std::string skip;
    // After the run: empty when what holds the entries still works, else what broke.
    std::function<std::string()> still_in_use;
};

Holders skipped(std::string reason);

template <typename T>
std::shared_ptr<void> keep(T&& holder) {
    return std::make_shared<std::decay_t<T>>(std::forward<T>(holder));
}

// All of them, or the first one's reason that could not be made.
Holders all_of(std::vector<Holders> parts);

// A socket of this process listening at `path`.
Holders listening_at(const std::filesystem::path& path);

// Sockets listening at `paths`, bound by a child in a network namespace of its own.
Holders listening_in_another_network_namespace(const std::vector<std::filesystem::path>& paths);

// A child process whose extra thread does `hold` and lives on.
Holders held_by_a_thread(const std::function<bool()>& hold, const std::string& what);

// `file` mapped, its descriptor closed, by a thread of a child whose main thread has ended.
Holders mapped_by_threads_of_an_ended_leader(const std::filesystem::path& file);

// `source` bound on `target` in a child's mount namespace of its own, as a service with a
// private temporary folder has it; still in use while the child can make a file there.
Holders bound_in_another_mount_namespace(const std::filesystem::path& source,
                                         const std::filesystem::path& target);

// A tmpfs mounted on the folder `target` in a child's mount namespace of its own only; still in
// use while it is mounted there.
Holders mounted_in_another_mount_namespace(const std::filesystem::path& target);

// A loop device attached to `image`; still in use while the device still reads that file.
Holders backing_a_loop_device(const std::filesystem::path& image);

// The file held open, or mapped with its descriptor closed, by a child of this process.
Holders held_open_by_a_child(const std::filesystem::path& file);
Holders mapped_by_a_child(const std::filesystem::path& file);

// Lets the user `id` into `tmp` (its folder open to all, not sticky) and gives it `own`, paths
// below `tmp`, with everything under them.
void hand_over(const std::filesystem::path& tmp, const std::vector<std::string>& own, uid_t id);

}  // namespace sysapi_posix_test
