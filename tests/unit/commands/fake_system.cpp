#include "fake_system.hpp"

#include <algorithm>

namespace test {

namespace {

class FakeListing : public sysapi::FolderListing {
  public:
    FakeListing(std::string path, std::vector<std::string> names, std::size_t error_at,
                std::vector<std::string>& log)
        : path_(std::move(path)), names_(std::move(names)), error_at_(error_at), log_(log) {}
    ~FakeListing() override { log_.push_back("close_listing " + path_); }

    const std::string& folder_path() const override { return path_; }

    sysapi::NextEntry next() {
        if (next_ == error_at_) {
            next_ = names_.size();
            return sysapi::SysError{59, "FindNextFileW"};
        }
        if (next_ >= names_.size()) {
            return sysapi::EndOfListing{};
        }
        return sysapi::FolderEntry{names_[next_++]};
    }

  private:
    std::string path_;
    std::vector<std::string> names_;
    std::size_t error_at_;
    std::size_t next_ = 0;
    std::vector<std::string>& log_;
};

}  // namespace

bool FakeSystem::EnumProcesses(std::uint32_t* ids, std::uint32_t size_bytes,
                               std::uint32_t* bytes_returned) {
    log.push_back("EnumProcesses " + std::to_string(size_bytes));
    if (enum_fails) {
        return false;
    }
    const std::size_t fit = std::min<std::size_t>(processes.size(), size_bytes / 4);
    std::copy_n(processes.begin(), fit, ids);
    *bytes_returned = static_cast<std::uint32_t>(fit * 4) + reported_bytes_extra;
    return true;
}

sysapi::ProcessHandle FakeSystem::OpenProcess(std::uint32_t desired_access, bool inherit_handle,
                                              std::uint32_t process_id) {
    log.push_back("OpenProcess " + std::to_string(desired_access) + " " +
                  (inherit_handle ? "inherit " : "no-inherit ") + std::to_string(process_id));
    if (cannot_open.count(process_id) != 0) {
        return sysapi::no_handle;
    }
    const sysapi::ProcessHandle handle = next_handle_++;
    open_handles[handle] = process_id;
    max_open_at_once = std::max(max_open_at_once, static_cast<int>(open_handles.size()));
    return handle;
}

bool FakeSystem::EmptyWorkingSet(sysapi::ProcessHandle process) {
    const std::uint32_t pid = open_handles.at(process);
    log.push_back("EmptyWorkingSet " + std::to_string(pid));
    return trim_fails.count(pid) == 0;
}

bool FakeSystem::CloseHandle(sysapi::ProcessHandle handle) {
    log.push_back("CloseHandle " + std::to_string(open_handles.at(handle)));
    open_handles.erase(handle);
    ++handles_closed;
    return true;
}

sysapi::EnvValue FakeSystem::read_env_var(std::string_view name) {
    log.push_back("read_env_var " + std::string(name));
    return windir;
}

std::string FakeSystem::temp_folder() {
    log.push_back("temp_folder");
    return temp;
}

bool FakeSystem::temp_folder_named_by_absolute_path() {
    log.push_back("temp_folder_named_by_absolute_path");
    return temp_named_absolutely;
}

sysapi::UnelevatedAccess FakeSystem::unelevated_access(std::string_view folder) {
    log.push_back("unelevated_access " + std::string(folder));
    return temp_access;
}

std::optional<std::string> FakeSystem::windows_folder() {
    log.push_back("windows_folder");
    return windows;
}

void FakeSystem::begin_removal_run() {
    log.push_back("begin_removal_run");
}

sysapi::Result<std::unique_ptr<sysapi::FolderListing>> FakeSystem::list_folder(
    std::string_view folder) {
    log.push_back("list_folder " + std::string(folder));
    auto found = folders.find(std::string(folder));
    if (found == folders.end()) {
        return sysapi::SysError{3, "FindFirstFileExW"};
    }
    auto error = listing_error_at.find(found->first);
    const std::size_t error_at = error == listing_error_at.end() ? SIZE_MAX : error->second;
    return std::unique_ptr<sysapi::FolderListing>(
        std::make_unique<FakeListing>(found->first, found->second, error_at, log));
}

sysapi::NextEntry FakeSystem::next_folder_entry(sysapi::FolderListing& listing) {
    return static_cast<FakeListing&>(listing).next();
}

std::string FakeSystem::entry_path(std::string_view folder, const sysapi::FolderEntry& entry) {
    std::string path(folder);
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    return path + entry.name;
}

bool FakeSystem::path_is_file(std::string_view path) {
    return files.count(std::string(path)) != 0;
}

bool FakeSystem::path_is_folder(std::string_view path) {
    return subfolders.count(std::string(path)) != 0;
}

sysapi::Status FakeSystem::delete_file(std::string_view path) {
    log.push_back("delete_file " + std::string(path));
    if (removal_fails.count(std::string(path)) != 0) {
        return sysapi::SysError{32, "DeleteFileW"};
    }
    return sysapi::success();
}

sysapi::Status FakeSystem::delete_tree(std::string_view path) {
    log.push_back("delete_tree " + std::string(path));
    if (removal_fails.count(std::string(path)) != 0) {
        return sysapi::SysError{32, "SetFileInformationByHandle"};
    }
    return sysapi::success();
}

sysapi::Result<std::uint32_t> FakeSystem::run_process_and_wait(
    std::string_view program, const std::vector<std::string>& arguments,
    std::uint32_t creation_flags) {
    log.push_back("run_process_and_wait " + std::string(program));
    last_arguments = arguments;
    last_flags = creation_flags;
    if (powershell_error) {
        return *powershell_error;
    }
    return std::uint32_t{0};
}

}  // namespace test
