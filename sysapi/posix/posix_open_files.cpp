#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "directory_reader.hpp"
#include "held_open_files.hpp"
#include "loop_backing_files.hpp"
#include "mount_namespaces.hpp"
#include "network_namespaces.hpp"
#include "proc_files.hpp"
#include "proc_maps.hpp"
#include "unique_fd.hpp"

namespace sysapi::posix {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The kernel hides a process's descriptors, folders and mappings from whoever may not trace
// it: another user's process, or one of our own that is not dumpable.
bool access_refused(int error) {
    return error == EACCES || error == EPERM;
}

class Gathering {
  public:
    Gathering(HeldOpenFiles& held, int proc_fd, const std::function<bool(int)>& is_own_walk_fd)
        : held_(held), proc_fd_(proc_fd), is_own_walk_fd_(is_own_walk_fd), mounts_(held) {
        held_.set_runner(::geteuid());
    }

    void add_process(int process_fd, pid_t pid, bool own_process) {
        // The one check that hides its descriptors hides its folders, mappings and threads too;
        // which namespaces it is in still shows.
        saw_socket_ = false;
        if (!add_open_descriptors(process_fd, own_process)) {
            if (!note_hidden_namespaces(process_fd) && has_other_threads(process_fd)) {
                for_each_other_thread(process_fd, pid, [this](pid_t, const auto& open_thread) {
                    const UniqueFd thread = open_thread();
                    return thread && note_hidden_namespaces(thread.get());
                });
            }
            return;
        }
        add_folders(process_fd);
        if (add_mapped_files(process_fd)) {
            if (has_other_threads(process_fd)) {
                add_threads_of_their_own(process_fd, pid, pid);
            }
            note_network_namespace(process_fd);
            return;
        }
        if (!has_other_threads(process_fd)) {
            return;  // a kernel thread
        }
        // The leader has ended while its other threads go on. They share one memory map and
        // most likely their namespaces, descriptors and folders: the first of them that shows
        // the mappings stands for the process, and the others are compared with it.
        pid_t standing = 0;
        UniqueFd standing_folder;
        for_each_other_thread(process_fd, pid, [&](pid_t tid, const auto& open_thread) {
            UniqueFd thread = open_thread();
            if (!thread || !add_mapped_files(thread.get())) {
                return false;
            }
            standing = tid;
            if (add_open_descriptors(thread.get(), false)) {
                add_folders(thread.get());
            }
            standing_folder = std::move(thread);
            return true;
        });
        if (standing != 0) {
            add_threads_of_their_own(process_fd, pid, standing);
            note_network_namespace(standing_folder.get());
        }
    }

    void finish() {
        sockets_.add_bound_sockets(held_);
        add_loop_backing_files(held_);
    }

  private:
    // The kernel refused to show what the task of `task_fd` holds: the entries of its users
    // are left, and the runner's own are asked about.
    void note_hidden(int task_fd) {
        const auto status = read_proc_file(task_fd, "status");
        held_.add_hidden_process(status ? status_user_ids(*status) : std::vector<uid_t>{});
    }

    // A socket is in the table of the namespace it was made in, and a process that has none
    // open keeps none alive: only the namespace of one that has is asked for.
    void note_network_namespace(int task_fd) {
        if (saw_socket_) {
            sockets_.note(task_fd, false);
        }
    }

    // The namespaces of a task hidden from the runner. False when the task shows none, being
    // a leader that has ended.
    bool note_hidden_namespaces(int task_fd) {
        const bool network = sockets_.note(task_fd, true);
        const bool mounts = mounts_.note_by_mounts(task_fd);
        return network && mounts;
    }

    // The device and inode are all that is asked, and the kernel has them without asking the
    // file system: a file held on an unresponsive network mount cannot stall the snapshot.
    // False when the kernel refused to tell.
    bool add_by_stat(int folder_fd, const char* name) {
        struct statx stx {};
        if (::statx(folder_fd, name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &stx) == 0) {
            held_.add(file_id_of(stx));
            saw_socket_ = saw_socket_ || S_ISSOCK(stx.stx_mode);
            return true;
        }
        return !access_refused(errno);
    }

    // The descriptors of the table that `task_fd` (a process's or a thread's /proc folder)
    // shows; false when the kernel hides them (it hides them all alike).
    bool add_open_descriptors(int task_fd, bool own_process) {
        UniqueFd fd_folder(::openat(task_fd, "fd", folder_flags));
        if (!fd_folder) {
            if (access_refused(errno)) {
                note_hidden(task_fd);
                return false;
            }
            return true;  // ended meanwhile
        }
        descriptors_.clear();
        for (;;) {
            auto next = descriptors_.next(fd_folder.get());
            if (!next || !next.value()) {
                return true;
            }
            const RawEntry& entry = *next.value();
            if (own_process) {
                const int number = std::atoi(entry.name);
                if (number == fd_folder.get() || number == task_fd || number == proc_fd_ ||
                    is_own_walk_fd_(number)) {
                    continue;
                }
            }
            if (!add_by_stat(fd_folder.get(), entry.name)) {
                note_hidden(task_fd);
                return false;
            }
        }
    }

    // A task's current folder, and its root folder, which a chroot makes one of ours; the
    // mount of its root tells its mount namespace.
    void add_folders(int task_fd) {
        if (!add_by_stat(task_fd, "cwd")) {
            note_hidden(task_fd);
            return;
        }
        struct statx stx {};
        if (::statx(task_fd, "root", AT_STATX_DONT_SYNC, STATX_INO | STATX_MNT_ID, &stx) != 0) {
            if (access_refused(errno)) {
                note_hidden(task_fd);
                mounts_.note_by_mounts(task_fd);
            }
            return;  // otherwise ended meanwhile, or a leader that has ended
        }
        const FileId root = file_id_of(stx);
        held_.add(root);
        if ((stx.stx_mask & STATX_MNT_ID) != 0) {
            mounts_.note_root(task_fd, stx.stx_mnt_id, root);
        } else {
            mounts_.note_by_mounts(task_fd);
        }
    }

    // Mapped files, by the numbers in maps and, where this process may look (root may), by
    // what map_files leads to: on stacked file systems the two can differ. Most processes map
    // the same libraries, so a file already seen in another process is not looked up again.
    // False when the task shows no mappings: a kernel thread, or a leader that has ended.
    bool add_mapped_files(int task_fd) {
        const auto maps = read_proc_file(task_fd, "maps");
        if (!maps || maps->empty()) {
            if (!maps && access_refused(errno)) {
                note_hidden(task_fd);
            }
            return false;
        }
        // Opened at the first file not seen before, which most processes do not have. Only a
        // process's folder has map_files, a thread's has not.
        UniqueFd map_files;
        bool map_files_opened = false;
        for_each_maps_line(*maps, [&](const MapsLine& line) {
            if (line.inode == 0) {
                return;
            }
            const FileId id{makedev(line.major, line.minor), static_cast<ino_t>(line.inode)};
            if (!mapped_.insert(id).second) {
                return;
            }
            held_.add(id);
            if (!map_files_opened) {
                map_files_opened = true;
                map_files.reset(::openat(task_fd, "map_files", folder_flags));
            }
            if (map_files) {
                const std::string range(line.range);
                add_by_stat(map_files.get(), range.c_str());
            }
        });
        return true;
    }

    // A process of one thread, most of them, is told by the link count of its task folder
    // (two plus the number of threads).
    static bool has_other_threads(int process_fd) {
        struct stat task_stat {};
        return !(::fstatat(process_fd, "task", &task_stat, 0) == 0 && task_stat.st_nlink == 3);
    }

    // Calls `visit` with the id of each thread of the process but its leader, and a way to
    // open its /proc folder, until it gives true. A thread is opened only when asked to be:
    // most of them are passed over without it.
    template <typename Visit>
    void for_each_other_thread(int process_fd, pid_t pid, Visit&& visit) {
        UniqueFd task(::openat(process_fd, "task", folder_flags));
        if (!task) {
            return;
        }
        threads_.clear();
        for (;;) {
            auto next = threads_.next(task.get());
            if (!next || !next.value()) {
                return;
            }
            const char* name = next.value()->name;
            const auto tid = static_cast<pid_t>(parse_process_id(name));
            if (tid == 0 || tid == pid) {
                continue;
            }
            const auto open_thread = [&] {
                return UniqueFd(::openat(task.get(), name, folder_flags));
            };
            if (visit(tid, open_thread)) {
                return;
            }
        }
    }

    // Threads share the process's descriptor table and folders unless they were made without
    // (clone) or gave them up (unshare); kcmp tells that in one call each, so only a thread
    // with a table or folders other than those of the thread `like`, read already, is read.
    // Where kcmp cannot tell, the thread is read.
    void add_threads_of_their_own(int process_fd, pid_t pid, pid_t like) {
        for_each_other_thread(process_fd, pid, [&](pid_t tid, const auto& open_thread) {
            if (tid == like) {
                return false;
            }
            const bool own_table = !shares(like, tid, KCMP_FILES);
            const bool own_folders = !shares(like, tid, KCMP_FS);
            if (!own_table && !own_folders) {
                return false;
            }
            const UniqueFd thread = open_thread();
            if (!thread) {
                return false;  // ended meanwhile
            }
            // A thread whose table is hidden stands for the others: all of them are.
            if (own_table && !add_open_descriptors(thread.get(), false)) {
                return true;
            }
            if (own_folders) {
                add_folders(thread.get());
            }
            return false;
        });
    }

    static bool shares(pid_t pid, pid_t tid, int what) {
        return ::syscall(SYS_kcmp, pid, tid, what, 0, 0) == 0;
    }

    HeldOpenFiles& held_;
    int proc_fd_;
    const std::function<bool(int)>& is_own_walk_fd_;
    DirectoryReader descriptors_{16 * 1024};
    DirectoryReader threads_{4 * 1024};
    std::unordered_set<FileId, FileIdHash> mapped_;
    NetworkNamespaces sockets_;
    MountNamespaces mounts_;
    bool saw_socket_ = false;  // among the descriptors of the process read now
};

}  // namespace

HeldOpenFiles HeldOpenFiles::gather(const std::function<bool(int)>& is_own_walk_fd) {
    HeldOpenFiles held;
    UniqueFd proc(::open("/proc", folder_flags));
    if (!proc) {
        return held;
    }
    const auto self = static_cast<pid_t>(::getpid());
    DirectoryReader processes;
    Gathering gathering(held, proc.get(), is_own_walk_fd);
    for (;;) {
        auto next = processes.next(proc.get());
        if (!next || !next.value()) {
            break;
        }
        const char* name = next.value()->name;
        const auto id = static_cast<pid_t>(parse_process_id(name));
        if (id == 0) {
            continue;
        }
        UniqueFd process(::openat(proc.get(), name, folder_flags));
        if (!process) {
            continue;  // ended meanwhile
        }
        gathering.add_process(process.get(), id, id == self);
    }
    gathering.finish();
    return held;
}

}  // namespace sysapi::posix
