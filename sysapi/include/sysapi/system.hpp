#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sysapi/result.hpp"

namespace sysapi {

// A process handle as the process services give it out; 0 means "no handle".
// Its owner closes it with System::CloseHandle (see OwnedProcessHandle).
using ProcessHandle = std::uintptr_t;
inline constexpr ProcessHandle no_handle = 0;

// Access rights of OpenProcess, with their Windows values.
inline constexpr std::uint32_t process_set_quota = 0x0100;
inline constexpr std::uint32_t process_query_information = 0x0400;

// Creation flags of run_process_and_wait, with their Windows values.
inline constexpr std::uint32_t create_no_window = 0x08000000;

// Why read_env_var gave no text.
enum class EnvError { absent, not_unicode };

// The value of an environment variable, or why there is none.
using EnvValue = std::variant<std::string, EnvError>;

// Whether the user who started the program could, with the rights of their own, remove the
// entries of a folder and add files to it. An elevated program holds rights its user does not.
enum class UnelevatedAccess {
    // Nothing to check: the program is not elevated, or the user has no unelevated identity
    // (UAC off, the built-in Administrator).
    not_elevated,
    allowed,
    refused,
    unknown,  // the check could not be made
};

// An open listing of one folder. Closing the listing is destroying it.
class FolderListing {
  public:
    virtual ~FolderListing() = default;
    // The folder path the listing was opened with, as the caller gave it.
    virtual const std::string& folder_path() const = 0;
};

// One entry of a listing: its name within the folder (never "." or "..").
struct FolderEntry {
    std::string name;
};

struct EndOfListing {};

// What next_folder_entry gives: an entry, an entry error (the listing is then over), or the end.
using NextEntry = std::variant<FolderEntry, SysError, EndOfListing>;

// The Windows services the maintenance commands call, under the names the commands use.
// Paths and texts are UTF-8. The commands reach these only through current_system(), so a
// test can put a fake in place of the real layer.
class System {
  public:
    virtual ~System() = default;

    // Process services.
    // Fills `ids` with up to size_bytes / 4 process ids; false when the listing failed.
    virtual bool EnumProcesses(std::uint32_t* ids, std::uint32_t size_bytes,
                               std::uint32_t* bytes_returned) = 0;
    virtual ProcessHandle OpenProcess(std::uint32_t desired_access, bool inherit_handle,
                                      std::uint32_t process_id) = 0;
    virtual bool EmptyWorkingSet(ProcessHandle process) = 0;
    virtual bool CloseHandle(ProcessHandle handle) = 0;

    // Environment.
    virtual EnvValue read_env_var(std::string_view name) = 0;
    // The user's temporary folder as the system reports it, usually ending with a separator.
    virtual std::string temp_folder() = 0;
    // Whether the variable the system takes temp_folder from holds an absolute path. False for
    // a relative one, which the system resolves against the current folder, and when no such
    // variable is set and the system falls back to a folder that is no temporary one.
    virtual bool temp_folder_named_by_absolute_path() = 0;
    // See UnelevatedAccess; `folder` as temp_folder gives it.
    virtual UnelevatedAccess unelevated_access(std::string_view folder) = 0;
    // The Windows folder as the system reports it, never read from the user's environment, and
    // never empty; nothing when the system has none, and then no folder below it is cleaned.
    virtual std::optional<std::string> windows_folder() = 0;

    // Starts a removal run: the layer may gather once what it needs for the run's removals
    // (on Linux, what running processes hold open). Removals outside a run still work.
    virtual void begin_removal_run() {}

    // Folders and files.
    virtual Result<std::unique_ptr<FolderListing>> list_folder(std::string_view folder) = 0;
    virtual NextEntry next_folder_entry(FolderListing& listing) = 0;
    virtual std::string entry_path(std::string_view folder, const FolderEntry& entry) = 0;
    virtual bool path_is_file(std::string_view path) = 0;
    virtual bool path_is_folder(std::string_view path) = 0;
    virtual Status delete_file(std::string_view path) = 0;
    virtual Status delete_tree(std::string_view path) = 0;

    // Starts `program` with `arguments` and waits for it to end without a time limit.
    // Gives its exit status, or an error when it was not started.
    virtual Result<std::uint32_t> run_process_and_wait(std::string_view program,
                                                       const std::vector<std::string>& arguments,
                                                       std::uint32_t creation_flags) = 0;
};

// The platform's own layer, made once on first use.
System& platform_system();

// The layer the commands use: the platform's own unless a SystemOverride is in force.
System& current_system();

// Puts another System in place of the current one for this object's lifetime (tests).
class SystemOverride {
  public:
    explicit SystemOverride(System& replacement);
    ~SystemOverride();
    SystemOverride(const SystemOverride&) = delete;
    SystemOverride& operator=(const SystemOverride&) = delete;

  private:
    System* previous_;
};

// Closes a process handle through the layer that opened it.
class OwnedProcessHandle {
  public:
    OwnedProcessHandle(System& system, ProcessHandle handle) : system_(&system), handle_(handle) {}
    ~OwnedProcessHandle() { reset(); }
    OwnedProcessHandle(OwnedProcessHandle&& other) noexcept
        : system_(other.system_), handle_(other.handle_) {
        other.handle_ = no_handle;
    }
    OwnedProcessHandle& operator=(OwnedProcessHandle&&) = delete;
    OwnedProcessHandle(const OwnedProcessHandle&) = delete;
    OwnedProcessHandle& operator=(const OwnedProcessHandle&) = delete;

    ProcessHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != no_handle; }

    // Closes now; the close's result is not looked at.
    void reset() {
        if (handle_ != no_handle) {
            system_->CloseHandle(handle_);
            handle_ = no_handle;
        }
    }

  private:
    System* system_;
    ProcessHandle handle_;
};

}  // namespace sysapi
