#include "sysapi/system.hpp"

#include "win32_environment.hpp"
#include "win32_listing.hpp"
#include "win32_paths.hpp"
#include "win32_process_start.hpp"
#include "win32_processes.hpp"
#include "win32_removal.hpp"
#include "win32_unelevated_access.hpp"

namespace sysapi {

namespace {

class Win32System final : public System {
  public:
    bool EnumProcesses(std::uint32_t* ids, std::uint32_t size_bytes,
                       std::uint32_t* bytes_returned) override {
        return win32::enumerate_processes(ids, size_bytes, bytes_returned);
    }
    ProcessHandle OpenProcess(std::uint32_t desired_access, bool inherit_handle,
                              std::uint32_t process_id) override {
        return win32::open_process(desired_access, inherit_handle, process_id);
    }
    bool EmptyWorkingSet(ProcessHandle process) override {
        return win32::empty_working_set(process);
    }
    bool CloseHandle(ProcessHandle handle) override { return win32::close_handle(handle); }

    EnvValue read_env_var(std::string_view name) override { return win32::read_env_var(name); }
    std::string temp_folder() override { return win32::temp_folder(); }
    bool temp_folder_named_by_absolute_path() override {
        return win32::temp_folder_named_by_absolute_path();
    }
    UnelevatedAccess unelevated_access(std::string_view folder) override {
        return win32::unelevated_access(folder);
    }
    std::optional<std::string> windows_folder() override { return win32::windows_folder(); }

    Result<std::unique_ptr<FolderListing>> list_folder(std::string_view folder) override {
        return win32::list_folder(folder);
    }
    NextEntry next_folder_entry(FolderListing& listing) override {
        return win32::next_folder_entry(listing);
    }
    std::string entry_path(std::string_view folder, const FolderEntry& entry) override {
        return win32::join_path(folder, entry.name);
    }
    bool path_is_file(std::string_view path) override { return win32::path_is_file(path); }
    bool path_is_folder(std::string_view path) override { return win32::path_is_folder(path); }
    Status delete_file(std::string_view path) override { return win32::delete_file(path); }
    Status delete_tree(std::string_view path) override { return win32::delete_tree(path); }

    Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                               const std::vector<std::string>& arguments,
                                               std::uint32_t creation_flags) override {
        return win32::run_process_and_wait(program, arguments, creation_flags);
    }
};

}  // namespace

System& platform_system() {
    static Win32System system;
    return system;
}

}  // namespace sysapi
