#pragma once

#include <optional>

#include "held_open_files.hpp"
#include "sysapi/system.hpp"

namespace sysapi::posix {

// The Windows services done for real on Linux.
//
// Held-open rule: begin_removal_run() takes one snapshot of what running processes hold open,
// and the removals of that run are checked against it. The run lasts while only listing and
// removal operations follow; the first call of another kind (environment, processes, starting
// a program) ends it. A removal outside a run takes a fresh snapshot for that one call.
class PosixSystem final : public System {
  public:
    bool EnumProcesses(std::uint32_t* ids, std::uint32_t size_bytes,
                       std::uint32_t* bytes_returned) override;
    ProcessHandle OpenProcess(std::uint32_t desired_access, bool inherit_handle,
                              std::uint32_t process_id) override;
    bool EmptyWorkingSet(ProcessHandle process) override;
    bool CloseHandle(ProcessHandle handle) override;

    EnvValue read_env_var(std::string_view name) override;
    std::string temp_folder() override;
    bool temp_folder_named_by_absolute_path() override;
    UnelevatedAccess unelevated_access(std::string_view folder) override;
    std::optional<std::string> windows_folder() override;

    void begin_removal_run() override;

    Result<std::unique_ptr<FolderListing>> list_folder(std::string_view folder) override;
    NextEntry next_folder_entry(FolderListing& listing) override;
    std::string entry_path(std::string_view folder, const FolderEntry& entry) override;
    bool path_is_file(std::string_view path) override;
    bool path_is_folder(std::string_view path) override;
    Status delete_file(std::string_view path) override;
    Status delete_tree(std::string_view path) override;

    Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                               const std::vector<std::string>& arguments,
                                               std::uint32_t creation_flags) override;

  private:
    void end_removal_run() { run_snapshot_.reset(); }

    template <typename Removal>
    Status with_held_open_files(Removal&& removal);

    std::optional<HeldOpenFiles> run_snapshot_;
};

}  // namespace sysapi::posix
