#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sysapi/system.hpp"

namespace test {

// A scripted stand-in for the Windows services. Every call is logged in order, so tests can
// check what the commands asked for and when.
class FakeSystem : public sysapi::System {
  public:
    // Process services.
    bool enum_fails = false;
    std::vector<std::uint32_t> processes;    // what EnumProcesses lists
    std::set<std::uint32_t> cannot_open;     // OpenProcess gives no handle
    std::set<std::uint32_t> trim_fails;      // EmptyWorkingSet fails
    std::uint32_t reported_bytes_extra = 0;  // a layer that over-reports what it filled
    std::map<sysapi::ProcessHandle, std::uint32_t> open_handles;
    int handles_closed = 0;
    int max_open_at_once = 0;

    // Environment and files.
    sysapi::EnvValue windir = sysapi::EnvError::absent;  // what read_env_var gives
    std::optional<std::string> windows = "C:\\Windows";  // what windows_folder gives
    std::string temp = "C:\\Users\\me\\AppData\\Local\\Temp\\";
    bool temp_named_absolutely = true;  // what temp_folder_named_by_absolute_path gives
    sysapi::UnelevatedAccess temp_access = sysapi::UnelevatedAccess::not_elevated;
    // Folder path -> its entries' names. A folder not in the map cannot be listed.
    std::map<std::string, std::vector<std::string>> folders;
    // Folder path -> index of the entry at which the listing reports an error.
    std::map<std::string, std::size_t> listing_error_at;
    std::set<std::string> files;                       // entry paths that are files
    std::set<std::string> subfolders;                  // entry paths that are folders
    std::set<std::string> removal_fails;               // entry paths whose removal fails
    std::optional<sysapi::SysError> powershell_error;  // run_process_and_wait fails with it

    std::vector<std::string> log;  // "call argument" lines, in order
    std::vector<std::string> last_arguments;
    std::uint32_t last_flags = 0;

    bool EnumProcesses(std::uint32_t* ids, std::uint32_t size_bytes,
                       std::uint32_t* bytes_returned) override;
    sysapi::ProcessHandle OpenProcess(std::uint32_t desired_access, bool inherit_handle,
                                      std::uint32_t process_id) override;
    bool EmptyWorkingSet(sysapi::ProcessHandle process) override;
    bool CloseHandle(sysapi::ProcessHandle handle) override;

    sysapi::EnvValue read_env_var(std::string_view name) override;
    std::string temp_folder() override;
    bool temp_folder_named_by_absolute_path() override;
    sysapi::UnelevatedAccess unelevated_access(std::string_view folder) override;
    std::optional<std::string> windows_folder() override;
    void begin_removal_run() override;
    sysapi::Result<std::unique_ptr<sysapi::FolderListing>> list_folder(
        std::string_view folder) override;
    sysapi::NextEntry next_folder_entry(sysapi::FolderListing& listing) override;
    std::string entry_path(std::string_view folder, const sysapi::FolderEntry& entry) override;
    bool path_is_file(std::string_view path) override;
    bool path_is_folder(std::string_view path) override;
    sysapi::Status delete_file(std::string_view path) override;
    sysapi::Status delete_tree(std::string_view path) override;
    sysapi::Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                                       const std::vector<std::string>& arguments,
                                                       std::uint32_t creation_flags) override;

  private:
    sysapi::ProcessHandle next_handle_ = 100;
};

}  // namespace test
