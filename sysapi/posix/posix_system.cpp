#include "posix_system.hpp"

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

bool stat_follows_to(std::string_view path, mode_t type) {
    const std::string text(path);
    struct stat st {};
    return ::stat(text.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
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
    return stat_follows_to(path, S_IFREG);
}

bool PosixSystem::path_is_folder(std::string_view path) {
    return stat_follows_to(path, S_IFDIR);
}

template <typename Removal>
Status PosixSystem::with_held_open_files(Removal&& removal) {
    if (run_snapshot_) {
        return removal(*run_snapshot_);
    }
    return removal(snapshot_of_held_open_files());
}

Status PosixSystem::delete_file(std::string_view path) {
    return with_held_open_files(
        [path](const HeldOpenFiles& held) { return remove_file(path, held); });
}

Status PosixSystem::delete_tree(std::string_view path) {
    return with_held_open_files(
        [path](const HeldOpenFiles& held) { return remove_tree(path, held); });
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
