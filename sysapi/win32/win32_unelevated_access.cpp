#include "win32_unelevated_access.hpp"

#include <windows.h>

#include <optional>
#include <vector>

#include "win32_handle.hpp"
#include "win32_paths.hpp"

namespace sysapi::win32 {

namespace {

// The token to check against, or nothing when the process holds no rights beyond its user's.
struct UserToken {
    bool elevated = false;
    KernelHandle token;  // an impersonation token, as AccessCheck takes it
};

std::optional<UserToken> unelevated_user_token() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return std::nullopt;
    }
    const KernelHandle own(opened);
    TOKEN_ELEVATION_TYPE elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(own.get(), TokenElevationType, &elevation, sizeof(elevation),
                               &size)) {
        return std::nullopt;
    }
    // Default: UAC is off, or this is the built-in Administrator, whose only identity this is.
    // Limited: the process already runs with the user's own rights.
    if (elevation != TokenElevationTypeFull) {
        return UserToken{};
    }
    TOKEN_LINKED_TOKEN linked{};
    if (!::GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof(linked), &size)) {
        return std::nullopt;
    }
    KernelHandle user(linked.LinkedToken);
    TOKEN_TYPE type{};
    if (!::GetTokenInformation(user.get(), TokenType, &type, sizeof(type), &size)) {
        return std::nullopt;
    }
    // Without the TCB privilege the linked token comes as an identification token already.
    if (type == TokenPrimary) {
        HANDLE duplicate = nullptr;
        if (!::DuplicateToken(user.get(), SecurityIdentification, &duplicate)) {
            return std::nullopt;
        }
        user.reset(duplicate);
    }
    return UserToken{true, std::move(user)};
}

std::optional<std::vector<unsigned char>> security_descriptor(const std::wstring& path) {
    // Owner and group as AccessCheck requires them, and the mandatory label, so that a folder
    // above the user's integrity level counts as closed to them.
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                       DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
    DWORD needed = 0;
    std::vector<unsigned char> descriptor;
    for (int attempt = 0; attempt < 4; ++attempt) {
        descriptor.resize(needed);
        if (::GetFileSecurityW(path.c_str(), parts,
                               descriptor.empty() ? nullptr : descriptor.data(),
                               static_cast<DWORD>(descriptor.size()), &needed)) {
            return descriptor;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

UnelevatedAccess unelevated_access(std::string_view folder) {
    std::optional<UserToken> user = unelevated_user_token();
    if (!user) {
        return UnelevatedAccess::unknown;
    }
    if (!user->elevated) {
        return UnelevatedAccess::not_elevated;
    }
    const Result<std::wstring> path = wide_path(folder, "GetFileSecurityW");
    if (!path || path.value().empty()) {
        return UnelevatedAccess::unknown;
    }
    std::optional<std::vector<unsigned char>> descriptor = security_descriptor(path.value());
    if (!descriptor) {
        return UnelevatedAccess::unknown;
    }
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    const DWORD wanted = FILE_DELETE_CHILD | FILE_ADD_FILE;
    // Room for the privileges a check may report using; these rights need none.
    struct {
        PRIVILEGE_SET set;
        LUID_AND_ATTRIBUTES more[8];
    } privileges{};
    DWORD privileges_size = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    if (!::AccessCheck(descriptor->data(), user->token.get(), wanted, &mapping, &privileges.set,
                       &privileges_size, &granted, &status)) {
        return UnelevatedAccess::unknown;
    }
    return status && (granted & wanted) == wanted ? UnelevatedAccess::allowed
                                                  : UnelevatedAccess::refused;
}

}  // namespace sysapi::win32
