#include <windows.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sysapi/try.hpp"
#include "win32_disposition.hpp"
#include "win32_handle.hpp"
#include "win32_paths.hpp"
#include "win32_relative_open.hpp"
#include "win32_removal.hpp"

namespace sysapi::win32 {

namespace {

constexpr int attempts = 50;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Runs `step` (giving a Win32 code) again while it fails with `transient`, yielding the
// processor between attempts.
template <typename Step>
DWORD retry_while(DWORD transient, Step step) {
    for (int attempt = 1;; ++attempt) {
        const DWORD error = step();
        if (error != transient || attempt == attempts) {
            return error;
        }
        ::SwitchToThread();
    }
}

bool has_gone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
           error == ERROR_DELETE_PENDING;
}

struct OpenFolder {
    FileHandle handle;
    bool is_link = false;  // removed as the link; what it points to is never listed
    std::wstring name{};   // in its parent
    bool from_start = true;
    // Sub-folders whose removal was accepted. Without POSIX delete semantics one that another
    // handle holds stays listed until that handle closes; entering it again after each restart
    // of this listing would never end.
    std::set<std::wstring, std::less<>> removed{};
};

// One entry of a folder that is not itself a folder: opened and marked, retried while another
// handle's sharing is in the way.
DWORD remove_entry(HANDLE parent, std::wstring_view name) {
    return retry_while(ERROR_SHARING_VIOLATION, [&] {
        OpenedEntry entry = open_relative(parent, name, DELETE, EntryKind::other);
        if (!entry.handle) {
            return entry.error;
        }
        return mark_for_deletion(entry.handle.get(), PlainFallback::yes);
    });
}

// A folder whose entries have all been removed; the last of them may still be going.
DWORD remove_emptied_folder(HANDLE folder) {
    return retry_while(ERROR_DIR_NOT_EMPTY,
                       [folder] { return mark_for_deletion(folder, PlainFallback::yes); });
}

DWORD remove_top_folder(const std::wstring& path) {
    FileHandle folder(::CreateFileW(path.c_str(), DELETE, share_all, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    if (!folder) {
        return ::GetLastError();
    }
    return remove_emptied_folder(folder.get());
}

// What the opened entry itself is decides, not what the listing saw a moment earlier: an entry
// swapped for a link in between must still not be entered.
bool is_reparse_point(HANDLE opened, DWORD listed_attributes) {
    FILE_BASIC_INFO basic;
    const DWORD attributes =
        ::GetFileInformationByHandleEx(opened, FileBasicInfo, &basic, sizeof(basic))
            ? basic.FileAttributes
            : listed_attributes;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

SysError failure(DWORD code, std::string_view call) {
    return SysError{code, call};
}

}  // namespace

Status delete_tree(std::string_view path) {
    SYSAPI_TRY_BIND(const std::wstring wide, wide_path(path, "CreateFileW"));
    FileHandle top(::CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share_all, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!top) {
        return failure(::GetLastError(), "CreateFileW");
    }
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(top.get(), FileBasicInfo, &basic, sizeof(basic))) {
        return failure(::GetLastError(), "GetFileInformationByHandleEx");
    }
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return failure(ERROR_DIRECTORY, "CreateFileW");
    }

    std::vector<OpenFolder> stack;
    stack.push_back({std::move(top), (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});

    std::vector<LONGLONG> storage(8 * 1024);  // 64 KiB of listing, aligned for its records
    const auto* buffer = reinterpret_cast<const unsigned char*>(storage.data());
    const auto buffer_size = static_cast<DWORD>(storage.size() * sizeof(LONGLONG));

    while (!stack.empty()) {
        OpenFolder& folder = stack.back();
        bool exhausted = folder.is_link;
        bool descended = false;
        if (!exhausted) {
            const FILE_INFO_BY_HANDLE_CLASS query =
                folder.from_start ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
            folder.from_start = false;
            if (!::GetFileInformationByHandleEx(folder.handle.get(), query, storage.data(),
                                                buffer_size)) {
                const DWORD error = ::GetLastError();
                if (error != ERROR_NO_MORE_FILES) {
                    return failure(error, "GetFileInformationByHandleEx");
                }
                exhausted = true;
            }
        }
        for (std::size_t offset = 0; !exhausted && !descended;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(&buffer[offset]);
            const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(WCHAR));
            if (name != L"." && name != L"..") {
                if (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (folder.removed.contains(name)) {
                        return failure(ERROR_DIR_NOT_EMPTY, "GetFileInformationByHandleEx");
                    }
                    OpenedEntry child = open_relative(
                        folder.handle.get(), name,
                        DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, EntryKind::folder);
                    if (child.handle) {
                        const bool is_link =
                            is_reparse_point(child.handle.get(), info->FileAttributes);
                        // The folder reference may not outlive the push.
                        stack.push_back({std::move(child.handle), is_link, std::wstring(name)});
                        descended = true;
                        break;
                    }
                    if (!has_gone(child.error)) {
                        return failure(child.error, "NtCreateFile");
                    }
                } else {
                    const DWORD error = remove_entry(folder.handle.get(), name);
                    if (error != ERROR_SUCCESS && !has_gone(error)) {
                        return failure(error, "SetFileInformationByHandle");
                    }
                }
            }
            if (info->NextEntryOffset == 0) {
                break;  // this batch is done; the next query goes on with the listing
            }
            offset += info->NextEntryOffset;
        }
        if (!exhausted) {
            continue;
        }

        const DWORD error = stack.size() == 1 ? remove_top_folder(wide)
                                              : remove_emptied_folder(folder.handle.get());
        if (error != ERROR_SUCCESS && !has_gone(error)) {
            return failure(error, "SetFileInformationByHandle");
        }
        std::wstring removed = std::move(folder.name);
        stack.pop_back();
        if (!stack.empty()) {
            stack.back().from_start = true;
            stack.back().removed.insert(std::move(removed));
        }
    }
    return success();
}

}  // namespace sysapi::win32
