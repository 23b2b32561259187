#pragma once

#include <unordered_map>

#include "held_open_files.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

// The network namespaces that running processes are in, each read once however many
// processes share it. Each Unix socket lives in the socket table of the namespace it was made
// in, and a bound socket's file is found only through that table.
class NetworkNamespaces {
  public:
    // The namespace of the calling thread, the one whose table it reads itself.
    NetworkNamespaces();

    // The namespace of the task whose /proc folder is `task_fd`; `hidden` when the kernel hides
    // the task's namespace files (another user's process), though not which namespace it is.
    // False when the task has no namespace any more (it has ended, or it is a leader that
    // has ended while its threads go on).
    bool note(int task_fd, bool hidden);

    // The files of the sockets bound in each namespace's table. Where a table cannot be read
    // (the query is refused, or the namespace cannot be entered, as by a user who may not),
    // every socket file counts as live.
    void add_bound_sockets(HeldOpenFiles& held) const;

  private:
    FileId own_{};
    bool own_known_ = false;
    // Each other namespace, with its namespace file where a process in it shows one.
    std::unordered_map<FileId, UniqueFd, FileIdHash> others_;
    bool some_unknown_ = false;
};

}  // namespace sysapi::posix
