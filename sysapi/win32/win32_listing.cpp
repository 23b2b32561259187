#include "win32_listing.hpp"

#include <windows.h>

#include <optional>
#include <string>

#include "sysapi/try.hpp"
#include "sysapi/utf16.hpp"
#include "win32_handle.hpp"
#include "win32_paths.hpp"

namespace sysapi::win32 {

namespace {

class FindListing final : public FolderListing {
  public:
    FindListing(std::string folder, FindHandle find, std::optional<WIN32_FIND_DATAW> first)
        : folder_(std::move(folder)), find_(std::move(find)), pending_(first) {}

    const std::string& folder_path() const override { return folder_; }

    NextEntry next() {
        for (;;) {
            if (!pending_) {
                if (!find_) {
                    return EndOfListing{};
                }
                WIN32_FIND_DATAW data;
                if (!::FindNextFileW(find_.get(), &data)) {
                    const DWORD error = ::GetLastError();
                    find_.reset();
                    if (error == ERROR_NO_MORE_FILES) {
                        return EndOfListing{};
                    }
                    return SysError{error, "FindNextFileW"};
                }
                pending_ = data;
            }
            const std::wstring_view name(pending_->cFileName);
            const bool self_or_parent = name == L"." || name == L"..";
            std::string utf8 = self_or_parent
                                   ? std::string()
                                   : utf8_from_utf16<wchar_t>(name, IllFormedText::keep_surrogates);
            pending_.reset();
            if (!self_or_parent) {
                return FolderEntry{std::move(utf8)};
            }
        }
    }

  private:
    std::string folder_;
    FindHandle find_;
    std::optional<WIN32_FIND_DATAW> pending_;
};

}  // namespace

Result<std::unique_ptr<FolderListing>> list_folder(std::string_view folder) {
    // Without this, "" would become the pattern "\*": the root of the current drive.
    if (folder.empty()) {
        return SysError{ERROR_PATH_NOT_FOUND, "FindFirstFileExW"};
    }
    SYSAPI_TRY_BIND(const std::wstring pattern,
                    wide_path(join_path(folder, "*"), "FindFirstFileExW"));
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        const DWORD error = ::GetLastError();
        // A folder with no entry at all (a drive root can be one) lists nothing.
        if (error == ERROR_FILE_NOT_FOUND) {
            return std::unique_ptr<FolderListing>(
                std::make_unique<FindListing>(std::string(folder), FindHandle(), std::nullopt));
        }
        return SysError{error, "FindFirstFileExW"};
    }
    return std::unique_ptr<FolderListing>(
        std::make_unique<FindListing>(std::string(folder), std::move(find), data));
}

NextEntry next_folder_entry(FolderListing& listing) {
    return static_cast<FindListing&>(listing).next();
}

}  // namespace sysapi::win32
