#include "network_namespaces.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "bound_socket_files.hpp"
#include "sysapi/named_thread.hpp"

namespace sysapi::posix {

namespace {

// Every namespace has a /proc/net/unix entry of its own, and every process shows its
// namespace's, even to a user whom its namespace files are hidden from.
std::optional<FileId> namespace_of(int folder_fd, const char* task) {
    const std::string name = std::string(task) + "net/unix";
    struct statx stx {};
    if (::statx(folder_fd, name.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &stx) != 0) {
        return std::nullopt;
    }
    return file_id_of(stx);
}

struct Namespace {
    FileId id;
    int fd;
};

// Enters each namespace in turn and reads its table; nullopt when one of them cannot be read.
// A thread of its own does it, since entering a network namespace moves only the thread that
// enters it, and this one ends with it.
std::optional<std::vector<FileId>> read_tables(const std::vector<Namespace>& namespaces) {
    std::optional<std::vector<FileId>> files;
    auto reader = spawn_named_thread({"netns-sockets", 1024 * 1024}, [&namespaces, &files] {
        std::vector<FileId> found;
        for (const Namespace& other : namespaces) {
            if (::setns(other.fd, CLONE_NEWNET) != 0) {
                return;
            }
            // The namespace file was opened after its namespace was seen; check that they are
            // still one.
            const auto entered = namespace_of(AT_FDCWD, "/proc/thread-self/");
            if (!entered || !(*entered == other.id)) {
                return;
            }
            const auto table = bound_socket_files();
            if (!table) {
                return;
            }
            found.insert(found.end(), table->begin(), table->end());
        }
        files = std::move(found);
    });
    if (!reader || !std::move(reader).value().join()) {
        return std::nullopt;
    }
    return files;
}

}  // namespace

NetworkNamespaces::NetworkNamespaces() {
    if (const auto own = namespace_of(AT_FDCWD, "/proc/thread-self/")) {
        own_ = *own;
        own_known_ = true;
    }
}

bool NetworkNamespaces::note(int task_fd, bool hidden) {
    const auto id = namespace_of(task_fd, "");
    if (!id) {
        if (errno == ENOENT || errno == ESRCH) {
            return false;
        }
        some_unknown_ = true;
        return true;
    }
    if (own_known_ && *id == own_) {
        return true;
    }
    UniqueFd& entry = others_[*id];
    if (!entry && !hidden) {
        entry.reset(::openat(task_fd, "ns/net", O_RDONLY | O_CLOEXEC));
    }
    return true;
}

void NetworkNamespaces::add_bound_sockets(HeldOpenFiles& held) const {
    std::vector<Namespace> namespaces;
    bool readable = own_known_ && !some_unknown_;
    for (const auto& [id, entry] : others_) {
        readable = readable && entry;
        namespaces.push_back(Namespace{id, entry.get()});
    }
    auto files = readable ? bound_socket_files() : std::nullopt;
    if (files && !namespaces.empty()) {
        const auto others = read_tables(namespaces);
        if (others) {
            files->insert(files->end(), others->begin(), others->end());
        } else {
            files.reset();
        }
    }
    if (!files) {
        held.count_every_socket_file_as_live();
        return;
    }
    for (const FileId& id : *files) {
        held.add_bound_socket(id);
    }
}

}  // namespace sysapi::posix
