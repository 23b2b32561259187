#include "posix_system.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include "posix_delete.hpp"
#include "posix_environment.hpp"
#include "posix_listing.hpp"
#include "posix_paths.hpp"
#include "posix_processes.hpp"
#include "posix_run_process.hpp"

namespace sysapi {

System& platform_system() {
    static posix::PosixSystem system;
    return system;
}

namespace posix {

namespace {

HeldOpenFiles snapshot_of_held_open_files() {
    return HeldOpenFiles::gather(is_open_listing_descriptor);
}

// What kind of entry the commands see: a socket is a file to them, as it is on Windows, so
// one that no process holds is removed like any other file.
mode_t kind_of(mode_t mode) {
    return S_ISSOCK(mode) ? S_IFREG : (mode & S_IFMT);
}

// Whether the path, a link followed to its target, is of `type`. An entry of an open listing
// is looked up through the listing's folder, and the listing's own word on it spares the stat
// where the entry is itself a file or a folder.
bool path_leads_to(std::string_view path, mode_t type) {
    struct stat st {};
    if (const auto listed = find_listed_entry(path)) {
        if (listed->type == DT_REG || listed->type == DT_DIR) {
            return (listed->type == DT_REG ? S_IFREG : S_IFDIR) == type;
        }
        return ::fstatat(listed->folder_fd, listed->name.c_str(), &st, 0) == 0 &&
               kind_of(st.st_mode) == type;
    }
    const std::string text(path);
    return ::stat(text.c_str(), &st) == 0 && kind_of(st.st_mode) == type;
}

ParentFolder parent_of(const ListedEntry& listed) {
    return ParentFolder{listed.folder_fd, *listed.folder, listed.listing_inodes_match};
}

}  // namespace

bool PosixSystem::EnumProcesses(std::uint32_t* ids, std::uint32_t size_bytes,
                                std::uint32_t* bytes_returned) {
    end_removal_run();
    return list_process_ids(ids, size_bytes, bytes_returned);
}

// Access rights and inheritance have no Linux meaning: a pidfd is never inherited across exec.
ProcessHandle PosixSystem::OpenProcess(std::uint32_t, bool, std::uint32_t process_id) {
    end_removal_run();
    return open_process(process_id);
}

bool PosixSystem::EmptyWorkingSet(ProcessHandle process) {
    end_removal_run();
    return page_out_process(process);
}

bool PosixSystem::CloseHandle(ProcessHandle handle) {
    end_removal_run();
    return close_process(handle);
}

EnvValue PosixSystem::read_env_var(std::string_view name) {
    end_removal_run();
    return read_environment_variable(name);
}

std::string PosixSystem::temp_folder() {
    end_removal_run();
    return temporary_folder();
}

bool PosixSystem::temp_folder_named_by_absolute_path() {
    end_removal_run();
    return is_absolute_path(temporary_folder());
}

// The Linux program gains no rights over its user's own: nothing to check.
UnelevatedAccess PosixSystem::unelevated_access(std::string_view /*folder*/) {
    end_removal_run();
    return UnelevatedAccess::not_elevated;
}

std::optional<std::string> PosixSystem::windows_folder() {
    end_removal_run();
    return windows_folder_from_environment();
}

void PosixSystem::begin_removal_run() {
    run_snapshot_ = snapshot_of_held_open_files();
}

Result<std::unique_ptr<FolderListing>> PosixSystem::list_folder(std::string_view folder) {
    return open_listing(folder);
}

NextEntry PosixSystem::next_folder_entry(FolderListing& listing) {
    return next_listing_entry(listing);
}

std::string PosixSystem::entry_path(std::string_view folder, const FolderEntry& entry) {
    return join_entry_path(folder, entry.name);
}

bool PosixSystem::path_is_file(std::string_view path) {
    return path_leads_to(path, S_IFREG);
}

bool PosixSystem::path_is_folder(std::string_view path) {
    return path_leads_to(path, S_IFDIR);
}

template <typename Removal>
Status PosixSystem::with_held_open_files(Removal&& removal) {
    if (run_snapshot_) {
        return removal(*run_snapshot_);
    }
    return removal(snapshot_of_held_open_files());
}

// An entry of an open listing is removed relative to the folder that was listed, never by
// its path again: a component of the path swapped meanwhile cannot redirect the removal.
Status PosixSystem::delete_file(std::string_view path) {
    return with_held_open_files([path](const HeldOpenFiles& held) {
        if (const auto listed = find_listed_entry(path)) {
            return remove_file_at(parent_of(*listed), listed->name, held,
                                  EntryHint{listed->type, listed->inode});
        }
        return remove_file(path, held);
    });
}

Status PosixSystem::delete_tree(std::string_view path) {
    return with_held_open_files([path](const HeldOpenFiles& held) {
        if (const auto listed = find_listed_entry(path)) {
            return remove_tree_at(parent_of(*listed), listed->name, held);
        }
        return remove_tree(path, held);
    });
}

// Creation flags only choose console and environment forms on Windows; Linux has neither.
Result<std::uint32_t> PosixSystem::run_process_and_wait(std::string_view program,
                                                        const std::vector<std::string>& arguments,
                                                        std::uint32_t) {
    end_removal_run();
    return run_and_wait(program, arguments);
}

}  // namespace posix
}  // namespace sysapi
