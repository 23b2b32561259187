#include "win32_relative_open.hpp"

#include <winternl.h>

namespace sysapi::win32 {

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
using StatusToErrorCall = ULONG(NTAPI*)(NTSTATUS);

struct NtCalls {
    NtCreateFileCall create_file = nullptr;
    StatusToErrorCall status_to_error = nullptr;
};

template <typename Call>
Call find_call(HMODULE module, const char* name) {
    FARPROC found = module ? ::GetProcAddress(module, name) : nullptr;
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

const NtCalls& nt_calls() {
    static const NtCalls calls = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return NtCalls{find_call<NtCreateFileCall>(ntdll, "NtCreateFile"),
                       find_call<StatusToErrorCall>(ntdll, "RtlNtStatusToDosError")};
    }();
    return calls;
}

constexpr NTSTATUS status_delete_pending = static_cast<NTSTATUS>(0xC0000056L);

}  // namespace

OpenedEntry open_relative(HANDLE parent, std::wstring_view name, ACCESS_MASK access,
                          EntryKind kind) {
    const NtCalls& calls = nt_calls();
    if (calls.create_file == nullptr || calls.status_to_error == nullptr) {
        return {FileHandle(), ERROR_PROC_NOT_FOUND};
    }
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        return {FileHandle(), ERROR_FILENAME_EXCED_RANGE};
    }
    UNICODE_STRING object_name;
    object_name.Buffer = const_cast<wchar_t*>(name.data());
    object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    object_name.MaximumLength = object_name.Length;

    // Case-sensitive: the name is exactly as the listing gave it, and a case-blind match could
    // meet a different entry in a case-sensitive folder.
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, 0, parent, nullptr);

    ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;
    if (kind == EntryKind::folder) {
        options |= FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT;
    }
    HANDLE opened = nullptr;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = calls.create_file(
        &opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, options, nullptr, 0);
    if (status < 0) {
        // The usual mapping turns a pending delete into access denied, which is not "gone".
        const DWORD error =
            status == status_delete_pending ? ERROR_DELETE_PENDING : calls.status_to_error(status);
        return {FileHandle(), error};
    }
    return {FileHandle(opened), ERROR_SUCCESS};
}

}  // namespace sysapi::win32
