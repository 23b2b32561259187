#include "fixture_folder.hpp"

#include <gtest/gtest.h>

#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sysapi/utf16.hpp"
#include "win32_compat.hpp"
#include "win32_environment.hpp"

namespace quorvane_test {

namespace fs = std::filesystem;

std::wstring wide(std::string_view utf8_text) {
    return sysapi::utf16_from_utf8<wchar_t>(utf8_text, sysapi::IllFormedText::keep_surrogates)
        .value();
}

std::string utf8(std::wstring_view wide_text) {
    return sysapi::utf8_from_utf16<wchar_t>(wide_text, sysapi::IllFormedText::keep_surrogates);
}

namespace {

void make_writable(const fs::path& root) {
    std::error_code ignored;
    ::SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

std::string current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "fx";
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
    return name;
}

}  // namespace

FixtureFolder::FixtureFolder() {
    const fs::path folder =
        fs::path(sysapi::win32::own_executable_folder()) / L"fixtures" /
        wide(current_test_name() + "-" + std::to_string(::GetCurrentProcessId()));
    std::error_code ignored;
    make_writable(folder);
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    path_ = utf8(folder.wstring());
}

FixtureFolder::~FixtureFolder() {
    const fs::path folder(wide(path_));
    std::error_code ignored;
    make_writable(folder);
    fs::remove_all(folder, ignored);
}

std::string FixtureFolder::at(std::string_view relative) const {
    return path_ + "\\" + std::string(relative);
}

std::string FixtureFolder::make_folder(std::string_view relative) const {
    const std::string folder = at(relative);
    fs::create_directories(fs::path(wide(folder)));
    return folder;
}

std::string FixtureFolder::make_file(std::string_view relative, std::string_view content) const {
    const std::string file = at(relative);
    const fs::path path(wide(file));
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return file;
}

bool FixtureFolder::exists(std::string_view relative) const {
    return ::GetFileAttributesW(wide(at(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FixtureFolder::names_in(std::string_view relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(wide(at(relative))))) {
        names.push_back(utf8(entry.path().filename().wstring()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

EnvOverride::EnvOverride(std::wstring name, std::optional<std::wstring> value)
    : name_(std::move(name)) {
    const DWORD needed = ::GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (needed != 0) {
        std::wstring old(needed, L'\0');
        old.resize(::GetEnvironmentVariableW(name_.c_str(), old.data(), needed));
        previous_ = std::move(old);
    }
    ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
}

EnvOverride::~EnvOverride() {
    ::SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

CurrentFolder::CurrentFolder(const std::string& folder) {
    previous_.resize(32768);
    previous_.resize(
        ::GetCurrentDirectoryW(static_cast<DWORD>(previous_.size()), previous_.data()));
    entered_ = !previous_.empty() && ::SetCurrentDirectoryW(wide(folder).c_str());
}

CurrentFolder::~CurrentFolder() {
    if (entered_) {
        ::SetCurrentDirectoryW(previous_.c_str());
    }
}

bool elevated_from_split_token() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return false;
    }
    const sysapi::win32::KernelHandle token(opened);
    TOKEN_ELEVATION_TYPE elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevationType, &elevation, sizeof(elevation),
                                 &size) &&
           elevation == TokenElevationTypeFull;
}

namespace {

std::wstring own_user_sid() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return {};
    }
    const sysapi::win32::KernelHandle token(opened);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    wchar_t* text = nullptr;
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size) ||
        !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        return {};
    }
    const sysapi::win32::LocalText owned(text);
    return text;
}

}  // namespace

ClosedToUser::ClosedToUser(std::string folder) : folder_(std::move(folder)) {
    const std::wstring path = wide(folder_);
    DWORD size = 0;
    ::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    previous_.resize(size);
    const std::wstring user = own_user_sid();
    if (size == 0 || user.empty() ||
        !::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, previous_.data(), size,
                            &size)) {
        ADD_FAILURE() << "cannot read the access list of " << folder_;
        return;
    }
    // Protected, so that nothing is inherited: reading (FILE_GENERIC_READ | FILE_EXECUTE).
    const std::wstring closed = L"D:P(A;OICI;0x1200a9;;;" + user + L")(A;OICI;0x1200a9;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(closed.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        ADD_FAILURE() << "cannot make the access list " << utf8(closed);
        return;
    }
    closed_ = ::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    ::LocalFree(descriptor);
    EXPECT_TRUE(closed_) << "cannot close " << folder_ << ": " << ::GetLastError();
}

ClosedToUser::~ClosedToUser() {
    if (closed_) {
        ::SetFileSecurityW(wide(folder_).c_str(), DACL_SECURITY_INFORMATION, previous_.data());
    }
}

sysapi::win32::FileHandle hold_without_delete_sharing(const std::string& path) {
    return sysapi::win32::FileHandle(::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring stand_in_program() {
    return (fs::path(sysapi::win32::own_executable_folder()).parent_path() / L"stand_in" /
            L"args_recorder.exe")
        .wstring();
}

std::string place_stand_in(const std::string& folder, std::string_view name) {
    fs::create_directories(fs::path(wide(folder)));
    const std::string program = folder + "\\" + std::string(name) + ".exe";
    // Not fs::copy_file: mingw's refuses to overwrite an existing file whatever it is told.
    EXPECT_TRUE(::CopyFileW(stand_in_program().c_str(), wide(program).c_str(), FALSE))
        << "cannot put the stand-in at " << program;
    return program;
}

bool running_under_wine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string system_folder() {
    return utf8(sysapi::win32::system_directory());
}

std::string windows_folder() {
    return utf8(sysapi::win32::system_windows_directory());
}

namespace {

bool file_exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

SystemFileSwap::SystemFileSwap(std::string path, Holds holds)
    : path_(std::move(path)), kept_(path_ + ".quorvane-kept") {
    const std::wstring file = wide(path_);
    const std::wstring kept = wide(kept_);
    remove_stand_in_records(path_);
    if (file_exists(kept)) {
        ::DeleteFileW(file.c_str());
        ::MoveFileW(kept.c_str(), file.c_str());
    }
    if (file_exists(file)) {
        kept_aside_ = ::MoveFileW(file.c_str(), kept.c_str()) != 0;
        EXPECT_TRUE(kept_aside_) << "cannot keep " << path_ << " aside";
    }
    if (holds == Holds::stand_in) {
        placed_ = ::CopyFileW(stand_in_program().c_str(), file.c_str(), TRUE) != 0;
        EXPECT_TRUE(placed_) << "cannot put the stand-in at " << path_;
    }
}

SystemFileSwap::~SystemFileSwap() {
    const std::wstring file = wide(path_);
    if (placed_) {
        ::DeleteFileW(file.c_str());
    }
    remove_stand_in_records(path_);
    if (kept_aside_) {
        ::MoveFileW(wide(kept_).c_str(), file.c_str());
    }
}

namespace {

std::optional<std::vector<std::string>> read_nul_separated(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::optional<RecordedArguments> read_recorded_arguments(const std::string& program) {
    auto by_parser = read_nul_separated(fs::path(wide(program + ".argv")));
    auto by_runtime = read_nul_separated(fs::path(wide(program + ".crt")));
    if (!by_parser || !by_runtime) {
        return std::nullopt;
    }
    return RecordedArguments{std::move(*by_parser), std::move(*by_runtime)};
}

std::optional<std::vector<std::string>> read_recorded_environment(const std::string& program) {
    return read_nul_separated(fs::path(wide(program + ".env")));
}

std::optional<std::string> read_recorded_current_folder(const std::string& program) {
    std::ifstream in(fs::path(wide(program + ".cwd")), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void set_stand_in_exit_code(const std::string& program, int code) {
    std::ofstream(fs::path(wide(program + ".exit-code")), std::ios::binary) << code;
}

void remove_stand_in_records(const std::string& program) {
    for (const char* suffix : {".argv", ".crt", ".env", ".cwd", ".exit-code"}) {
        ::DeleteFileW(wide(program + suffix).c_str());
    }
}

bool make_junction(const std::string& link, const std::string& target) {
    if (!::CreateDirectoryW(wide(link).c_str(), nullptr)) {
        return false;
    }
    sysapi::win32::FileHandle folder(
        ::CreateFileW(wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) {
        return false;
    }
    // A mount-point reparse buffer: the NT target path, then the path as shown to people.
    const std::wstring substitute = L"\\??\\" + wide(target);
    const std::wstring shown = wide(target);
    const std::size_t names_bytes = (substitute.size() + shown.size() + 2) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(8 + 8 + names_bytes);
    auto put16 = [&buffer](std::size_t at, std::size_t value) {
        buffer[at] = static_cast<unsigned char>(value & 0xFF);
        buffer[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof(tag));
    put16(4, 8 + names_bytes);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, shown.size() * sizeof(wchar_t));
    std::memcpy(&buffer[16], substitute.data(), substitute.size() * sizeof(wchar_t));
    std::memcpy(&buffer[16 + (substitute.size() + 1) * sizeof(wchar_t)], shown.data(),
                shown.size() * sizeof(wchar_t));
    DWORD returned = 0;
    const bool made =
        ::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    folder.reset();
    if (!made) {
        ::RemoveDirectoryW(wide(link).c_str());
    }
    return made;
}

bool extended_disposition_available(const FixtureFolder& fixture) {
    const std::string probe = fixture.make_file("disposition-probe");
    ::SetFileAttributesW(wide(probe).c_str(), FILE_ATTRIBUTE_READONLY);
    sysapi::win32::FileHandle entry(::CreateFileW(
        wide(probe).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    sysapi::win32::FileDispositionInfoEx info{FILE_DISPOSITION_FLAG_DELETE |
                                              FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                                              FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
    const bool marked =
        entry && ::SetFileInformationByHandle(entry.get(), sysapi::win32::file_disposition_info_ex,
                                              &info, sizeof(info));
    entry.reset();
    ::SetFileAttributesW(wide(probe).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(wide(probe).c_str());
    return marked;
}

}  // namespace quorvane_test
