#include <windows.h>

#include <optional>

#include "win32_handle.hpp"
#include "win32_paths.hpp"
#include "win32_removal.hpp"

namespace sysapi::win32 {

namespace {

// The attributes of what the path names, a link followed to its target.
std::optional<DWORD> followed_attributes(std::string_view path) {
    auto wide = wide_path(path, "CreateFileW");
    if (!wide) {
        return std::nullopt;
    }
    // No access asked for: only the attributes are read. Backup semantics lets a folder open.
    FileHandle entry(::CreateFileW(wide.value().c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(entry.get(), &info)) {
        return std::nullopt;
    }
    return info.dwFileAttributes;
}

}  // namespace

bool path_is_file(std::string_view path) {
    const std::optional<DWORD> attributes = followed_attributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool path_is_folder(std::string_view path) {
    const std::optional<DWORD> attributes = followed_attributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace sysapi::win32
