#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fixture_folder.hpp"
#include "sysapi/system.hpp"
#include "win32_environment.hpp"
#include "win32_handle.hpp"
#include "win32_process_start.hpp"

namespace {

using quorvane_test::EnvOverride;
using quorvane_test::FixtureFolder;
using quorvane_test::SystemFileSwap;
using quorvane_test::utf8;
using quorvane_test::wide;
using sysapi::win32::KernelHandle;

sysapi::System& layer() {
    return sysapi::platform_system();
}

TEST(Win32Environment, ReadsVariablesAsUtf8) {
    const std::wstring lone_surrogate = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EnvOverride plain(L"QUORVANE_PLAIN", L"C:\\Windows");
    EnvOverride bengali(L"QUORVANE_BENGALI", wide("জাঙ্ক"));
    EnvOverride empty(L"QUORVANE_EMPTY", L"");
    EnvOverride broken(L"QUORVANE_BROKEN", lone_surrogate);
    EnvOverride long_value(L"QUORVANE_LONG", std::wstring(1000, L'x'));
    EnvOverride absent(L"QUORVANE_ABSENT", std::nullopt);

    struct Case {
        const char* name;
        sysapi::EnvValue value;
    };
    const Case cases[] = {
        {"QUORVANE_PLAIN", std::string("C:\\Windows")},
        {"QUORVANE_BENGALI", std::string("জাঙ্ক")},
        {"QUORVANE_EMPTY", std::string()},
        {"QUORVANE_LONG", std::string(1000, 'x')},
        {"QUORVANE_BROKEN", sysapi::EnvError::not_unicode},
        {"QUORVANE_ABSENT", sysapi::EnvError::absent},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer().read_env_var(c.name), c.value) << c.name;
    }
}

TEST(Win32Environment, TempFolderIsTheOneTheSystemReports) {
    FixtureFolder fixture;
    const std::string folder = fixture.make_folder("temp");
    EnvOverride tmp(L"TMP", wide(folder));
    EXPECT_EQ(layer().temp_folder(), folder + "\\");
}

// GetTempPath2W takes the folder from TMP, then TEMP, each when set and not empty, then from
// USERPROFILE, then it gives the Windows folder; a relative value it resolves against the
// current folder. Only an absolute TMP or TEMP names a temporary folder.
TEST(Win32Environment, TempFolderIsNamedAbsolutelyOnlyByAnAbsoluteTmpOrTemp) {
    FixtureFolder fixture;
    const std::wstring folder = wide(fixture.make_folder("temp"));
    const std::wstring other = wide(fixture.make_folder("other"));
    const std::wstring windows = wide(quorvane_test::windows_folder());
    struct Case {
        const char* name;
        std::optional<std::wstring> tmp, temp, profile;
        bool absolute;
        std::optional<std::wstring> reported;  // what temp_folder gives, without the separator
    };
    const Case cases[] = {
        {"TMP a drive's path", folder, other, other, true, folder},
        {"TMP with forward slashes", L"C:/Users/me/Temp", other, other, true, std::nullopt},
        {"TMP a UNC path", L"\\\\server\\share\\temp", other, other, true, std::nullopt},
        {"TMP a device path", L"\\\\?\\C:\\temp", other, other, true, std::nullopt},
        {"TMP the current folder", L".", folder, folder, false, std::nullopt},
        {"TMP the current folder's parent", L"..", folder, folder, false, std::nullopt},
        {"TMP a relative name", L"temp", folder, folder, false, std::nullopt},
        {"TMP relative to a drive's current folder", L"C:temp", folder, folder, false,
         std::nullopt},
        {"TMP relative to the current drive's root", L"\\temp", folder, folder, false,
         std::nullopt},
        {"TMP empty: TEMP is taken", L"", folder, other, true, folder},
        {"TMP empty, TEMP relative", L"", L".", other, false, std::nullopt},
        {"TMP unset: TEMP is taken", std::nullopt, folder, other, true, folder},
        {"TMP unset, TEMP relative", std::nullopt, L"temp", other, false, std::nullopt},
        {"neither: the profile is no temporary folder", std::nullopt, std::nullopt, other, false,
         other},
        {"none: nor is the Windows folder", std::nullopt, std::nullopt, std::nullopt, false,
         windows},
    };
    for (const Case& c : cases) {
        EnvOverride tmp(L"TMP", c.tmp);
        EnvOverride temp(L"TEMP", c.temp);
        EnvOverride profile(L"USERPROFILE", c.profile);
        EXPECT_EQ(layer().temp_folder_named_by_absolute_path(), c.absolute) << c.name;
        if (c.reported) {
            EXPECT_EQ(layer().temp_folder(), utf8(*c.reported) + "\\") << c.name;
        }
    }
}

const char* name_of(sysapi::UnelevatedAccess access) {
    switch (access) {
        case sysapi::UnelevatedAccess::not_elevated:
            return "not_elevated";
        case sysapi::UnelevatedAccess::allowed:
            return "allowed";
        case sysapi::UnelevatedAccess::refused:
            return "refused";
        case sysapi::UnelevatedAccess::unknown:
            return "unknown";
    }
    return "?";
}

TEST(Win32UnelevatedAccess, ChecksAFolderAgainstTheUsersUnelevatedToken) {
    if (!quorvane_test::elevated_from_split_token()) {
        GTEST_SKIP() << "not elevated from a split token: there is no unelevated token";
    }
    FixtureFolder fixture;
    const std::string closed = fixture.make_folder("closed");
    const quorvane_test::ClosedToUser closing(closed);
    ASSERT_TRUE(closing.closed());
    using Access = sysapi::UnelevatedAccess;
    struct Case {
        const char* name;
        std::string folder;
        Access access;
    };
    const Case cases[] = {
        {"a folder of the user's own", fixture.make_folder("open"), Access::allowed},
        {"the same, as GetTempPath2W ends it", fixture.at("open") + "\\", Access::allowed},
        {"a folder the user may only read", closed, Access::refused},
        {"a missing folder", fixture.at("missing"), Access::unknown},
        {"no folder", "", Access::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(name_of(layer().unelevated_access(c.folder)), name_of(c.access)) << c.name;
    }
}

TEST(Win32Environment, WindowsFolderIsTheSystemsNotTheUsersWindir) {
    FixtureFolder fixture;
    EnvOverride windir(L"WINDIR", wide(fixture.make_folder("windows")));
    EnvOverride system_root(L"SystemRoot", wide(fixture.at("windows")));
    wchar_t reported[MAX_PATH] = {};
    ASSERT_GT(::GetSystemWindowsDirectoryW(reported, MAX_PATH), 0u);
    EXPECT_EQ(layer().windows_folder(), std::optional<std::string>(utf8(reported)));
}

// A child of the test's own, ended when the object goes.
class Child {
  public:
    explicit Child(const std::wstring& arguments) {
        std::wstring line = L"\"" + quorvane_test::stand_in_program() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        if (::CreateProcessW(quorvane_test::stand_in_program().c_str(), line.data(), nullptr,
                             nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
            process_.reset(started.hProcess);
            KernelHandle thread(started.hThread);
            id_ = started.dwProcessId;
        }
    }
    ~Child() {
        if (process_) {
            ::TerminateProcess(process_.get(), 1);
            ::WaitForSingleObject(process_.get(), 10000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    std::uint32_t id() const { return id_; }
    HANDLE process() const { return process_.get(); }

  private:
    KernelHandle process_;
    std::uint32_t id_ = 0;
};

std::vector<std::uint32_t> listed_processes() {
    std::vector<std::uint32_t> ids(2048);
    std::uint32_t bytes = 0;
    if (!layer().EnumProcesses(ids.data(), ids.size() * 4, &bytes)) {
        return {};
    }
    ids.resize(bytes / 4);
    return ids;
}

TEST(Win32Processes, TrimsAChildOfTheTest) {
    Child child(L"--sleep");
    ASSERT_NE(child.id(), 0u);
    const std::vector<std::uint32_t> ids = listed_processes();
    EXPECT_NE(std::find(ids.begin(), ids.end(), child.id()), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), ::GetCurrentProcessId()), ids.end());

    const sysapi::ProcessHandle handle = layer().OpenProcess(
        sysapi::process_query_information | sysapi::process_set_quota, false, child.id());
    ASSERT_NE(handle, sysapi::no_handle);
    EXPECT_TRUE(layer().EmptyWorkingSet(handle));
    EXPECT_TRUE(layer().CloseHandle(handle));
}

// Arguments that the standard parsing reads in surprising ways.
const std::vector<std::string> tricky_arguments = {
    "plain",
    "",
    "two words",
    "tab\there",
    "quote\"inside",
    "\"",
    "trailing\\",
    "trailing space\\",
    "back\\\\\"slashes",
    "\\\\server\\share\\",
    "a\\b c",
    "ends with quote\"",
    "Clear-RecycleBin -Force -ErrorAction SilentlyContinue",
    "বাংলা লেখা",
};

TEST(Win32CommandLine, QuotingRoundTripsThroughTheArgvParser) {
    std::vector<std::wstring> arguments;
    for (const std::string& argument : tricky_arguments) {
        arguments.push_back(wide(argument));
    }
    const std::wstring line = sysapi::win32::command_line(L"C:\\Program Files\\x.exe", arguments);
    int count = 0;
    wchar_t** parsed = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::string> back;
    for (int i = 0; i < count; ++i) {
        back.push_back(utf8(parsed[i]));
    }
    ::LocalFree(parsed);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0], "C:\\Program Files\\x.exe");
    EXPECT_EQ(std::vector<std::string>(back.begin() + 1, back.end()), tricky_arguments);
}

TEST(Win32RunProcess, ChildReceivesExactlyTheArgumentsAndIsWaitedFor) {
    if (!quorvane_test::running_under_wine()) {
        GTEST_SKIP() << "puts a program into the system folder: only in wine's prefix";
    }
    SystemFileSwap recorder(quorvane_test::system_folder() + "\\quorvane-recorder.exe",
                            SystemFileSwap::Holds::stand_in);
    quorvane_test::set_stand_in_exit_code(recorder.path(), 7);

    const auto status = layer().run_process_and_wait("quorvane-recorder", tricky_arguments,
                                                     sysapi::create_no_window);
    ASSERT_TRUE(status);
    EXPECT_EQ(status.value(), 7u);
    const auto recorded = quorvane_test::read_recorded_arguments(recorder.path());
    ASSERT_TRUE(recorded);
    for (const auto* parsed : {&recorded->by_argv_parser, &recorded->by_runtime}) {
        ASSERT_FALSE(parsed->empty());
        EXPECT_EQ(std::vector<std::string>(parsed->begin() + 1, parsed->end()), tricky_arguments);
    }
}

// Where the elevated program may take PowerShell from: the system's own folders, best first.
TEST(Win32RunProcess, PowerShellComesFromTheSystemsFoldersOnly) {
    if (!quorvane_test::running_under_wine()) {
        GTEST_SKIP() << "puts programs into the system's folders: only in wine's prefix";
    }
    FixtureFolder fixture;
    const std::string own_home =
        quorvane_test::system_folder() + "\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::string in_system = quorvane_test::system_folder() + "\\powershell.exe";
    const std::string in_windows = quorvane_test::windows_folder() + "\\powershell.exe";

    // Places a user can write to, each holding a PowerShell that must never run: beside the
    // program, the current folder, PATH, and a WINDIR and SystemRoot of the user's choosing.
    const std::string own_folder = utf8(sysapi::win32::own_executable_folder());
    struct RemoveOnExit {
        std::string path;
        ~RemoveOnExit() {
            ::DeleteFileW(wide(path).c_str());
            quorvane_test::remove_stand_in_records(path);
        }
    } remove_beside{quorvane_test::place_stand_in(own_folder, "powershell")};
    std::vector<std::string> never_to_run = {remove_beside.path};
    for (const char* folder : {"current", "path", "windir", "windir\\System32",
                               "windir\\System32\\WindowsPowerShell\\v1.0"}) {
        never_to_run.push_back(quorvane_test::place_stand_in(fixture.at(folder), "powershell"));
    }
    EnvOverride path(L"PATH", wide(fixture.at("path")));
    EnvOverride windir(L"WINDIR", wide(fixture.at("windir")));
    EnvOverride system_root(L"SystemRoot", wide(fixture.at("windir")));
    const quorvane_test::CurrentFolder current(fixture.at("current"));
    ASSERT_TRUE(current.entered());

    using Holds = SystemFileSwap::Holds;
    struct Case {
        const char* name;
        std::vector<std::string> holding;  // of own_home, in_system, in_windows
        std::string chosen;                // "" when nothing is to run
    };
    const Case cases[] = {
        {"its own folder first", {own_home, in_system, in_windows}, own_home},
        {"then the system folder", {in_system, in_windows}, in_system},
        {"then the Windows folder", {in_windows}, in_windows},
        {"none of them: nothing runs", {}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<SystemFileSwap>> swaps;
        for (const std::string& place : {own_home, in_system, in_windows}) {
            const bool holds =
                std::find(c.holding.begin(), c.holding.end(), place) != c.holding.end();
            swaps.push_back(
                std::make_unique<SystemFileSwap>(place, holds ? Holds::stand_in : Holds::nothing));
        }
        const auto status = layer().run_process_and_wait("powershell", {}, 0);
        for (const std::string& place : {own_home, in_system, in_windows}) {
            const auto recorded = quorvane_test::read_recorded_arguments(place);
            if (place != c.chosen) {
                EXPECT_FALSE(recorded) << c.name << ": ran " << place;
                continue;
            }
            ASSERT_TRUE(recorded) << c.name;
            EXPECT_EQ(recorded->by_argv_parser.at(0), c.chosen) << c.name;
        }
        for (const std::string& place : never_to_run) {
            EXPECT_FALSE(quorvane_test::read_recorded_arguments(place))
                << c.name << ": ran " << place;
        }
        if (c.chosen.empty()) {
            ASSERT_FALSE(status) << c.name;
            EXPECT_EQ(status.error().call, "program not found");
        } else {
            EXPECT_TRUE(status) << c.name;
        }
    }
    // A name that is a path below a system folder is no program name.
    {
        SystemFileSwap home(own_home, Holds::stand_in);
        EXPECT_FALSE(layer().run_process_and_wait("WindowsPowerShell\\v1.0\\powershell", {}, 0));
    }
}

// The ways for any program of the user to choose code that runs in an elevated .NET program,
// a marker, and the places the user's variables name: none reaches the program started.
TEST(Win32RunProcess, ChildGetsTheSystemsVariablesOnlyAndTheSystemFolderAsItsCurrentOne) {
    if (!quorvane_test::running_under_wine()) {
        GTEST_SKIP() << "puts a program into the system folder: only in wine's prefix";
    }
    FixtureFolder fixture;
    SystemFileSwap recorder(quorvane_test::system_folder() + "\\quorvane-recorder.exe",
                            SystemFileSwap::Holds::stand_in);
    const std::string users = fixture.make_folder("users-choice");
    const quorvane_test::CurrentFolder current(users);
    ASSERT_TRUE(current.entered());
    const std::string marker = "quorvane-marker-7c1f";
    std::vector<std::unique_ptr<EnvOverride>> users_variables;
    for (const auto& [name, value] : std::vector<std::pair<std::wstring, std::string>>{
             {L"COR_ENABLE_PROFILING", "1"},
             {L"COR_PROFILER", "{" + marker + "}"},
             {L"COR_PROFILER_PATH", users + "\\profiler.dll"},
             {L"COMPlus_ProfAPI_ProfilerCompatibilitySetting", marker},
             {L"PSModulePath", users + "\\modules"},
             {L"QUORVANE_MARKER", marker},
             {L"PATH", users + "\\bin"},
             {L"SystemRoot", users},
             {L"SystemDrive", "Q:"},
             {L"windir", users},
             {L"TMP", users},
             {L"TEMP", users},
         }) {
        users_variables.push_back(std::make_unique<EnvOverride>(name, wide(value)));
    }

    ASSERT_TRUE(layer().run_process_and_wait("quorvane-recorder", {}, sysapi::create_no_window));
    const auto environment = quorvane_test::read_recorded_environment(recorder.path());
    ASSERT_TRUE(environment);
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::optional<std::string> system_root;
    std::optional<std::string> system_drive;
    for (const std::string& variable : *environment) {
        EXPECT_EQ(lower(variable).find(lower(users)), std::string::npos) << variable;
        EXPECT_EQ(variable.find(marker), std::string::npos) << variable;
        EXPECT_NE(lower(variable).rfind("cor_", 0), 0u) << variable;
        if (lower(variable).rfind("systemroot=", 0) == 0) {
            system_root = variable.substr(11);
        }
        if (lower(variable).rfind("systemdrive=", 0) == 0) {
            system_drive = variable.substr(12);
        }
    }
    EXPECT_EQ(system_root, quorvane_test::windows_folder());
    EXPECT_EQ(system_drive, quorvane_test::windows_folder().substr(0, 2));
    EXPECT_EQ(lower(quorvane_test::read_recorded_current_folder(recorder.path()).value_or("")),
              lower(quorvane_test::system_folder()));
    // The program's own environment is as it was.
    wchar_t own_root[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"SystemRoot", own_root, MAX_PATH);
    EXPECT_EQ(utf8(own_root), users);
}

}  // namespace
