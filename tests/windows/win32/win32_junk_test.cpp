#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixture_folder.hpp"

namespace {

namespace fs = std::filesystem;

using quorvane_test::EnvOverride;
using quorvane_test::FixtureFolder;
using quorvane_test::SystemFileSwap;
using quorvane_test::wide;

std::string junk_answer(std::int32_t cleaned, std::int32_t skipped) {
    return native::format_text(native::junk_result_template, {cleaned, skipped});
}

const std::vector<std::string> recycle_bin_arguments = {
    "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
    "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"};

std::string powershell_home() {
    return quorvane_test::system_folder() + "\\WindowsPowerShell\\v1.0\\powershell.exe";
}

// A folder below the system's Windows folder; what the test makes of its path is removed again
// with all it holds.
class WindowsSubfolder {
  public:
    explicit WindowsSubfolder(std::string relative)
        : path_(quorvane_test::windows_folder() + "\\" + relative) {
        for (fs::path folder(wide(path_)); !fs::exists(folder); folder = folder.parent_path()) {
            made_ = folder;
        }
        fs::create_directories(fs::path(wide(path_)));
    }
    ~WindowsSubfolder() {
        if (!made_.empty()) {
            std::error_code ignored;
            fs::remove_all(made_, ignored);
        }
    }
    WindowsSubfolder(const WindowsSubfolder&) = delete;
    WindowsSubfolder& operator=(const WindowsSubfolder&) = delete;

    const std::string& path() const { return path_; }
    std::string at(std::string_view name) const { return path_ + "\\" + std::string(name); }

  private:
    std::string path_;
    fs::path made_;  // the outermost folder the test made, if any
};

// The system's three Windows folders, each made for the object's lifetime when missing.
class SystemJunkFolders {
  public:
    // How many entries they hold: what a run is to clean besides the user's temporary folder.
    std::int32_t entries() const {
        std::int32_t count = 0;
        for (const WindowsSubfolder* folder : {&temp_, &prefetch_, &download_}) {
            for ([[maybe_unused]] const auto& entry :
                 fs::directory_iterator(fs::path(wide(folder->path())))) {
                ++count;
            }
        }
        return count;
    }

  private:
    WindowsSubfolder temp_{"Temp"};
    WindowsSubfolder prefetch_{"Prefetch"};
    WindowsSubfolder download_{"SoftwareDistribution\\Download"};
};

// A file of ours held open without delete sharing, as another program might hold one, and
// removed when the test ends.
class HeldFile {
  public:
    explicit HeldFile(std::string path) : path_(std::move(path)) {
        std::ofstream(fs::path(wide(path_))) << "held";
        holder_ = quorvane_test::hold_without_delete_sharing(path_);
    }
    ~HeldFile() {
        holder_.reset();
        ::DeleteFileW(wide(path_).c_str());
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return static_cast<bool>(holder_); }

  private:
    std::string path_;
    sysapi::win32::FileHandle holder_;
};

// The user's places (TMP, TEMP, WINDIR, SystemRoot, PATH) pointed at fixture folders, a
// PowerShell in each place the user controls, and the system's own PowerShell replaced by the
// stand-in or by nothing. The run cleans the Windows folder of the system itself, which under
// wine is the tier's own prefix: only there do these tests run.
class JunkFixture {
  public:
    enum class SystemPowerShell { stand_in, none };

    JunkFixture(const FixtureFolder& fixture, std::string user_temp, SystemPowerShell powershell)
        : tmp_(L"TMP", wide(user_temp)),
          temp_(L"TEMP", wide(user_temp)),
          windir_(L"WINDIR", wide(fixture.at("windows"))),
          system_root_(L"SystemRoot", wide(fixture.at("windows"))),
          path_(L"PATH", wide(fixture.at("bin"))) {
        fixture.make_folder("windows\\Temp");
        fixture.make_folder("windows\\Prefetch");
        for (const char* folder : {"bin", "windows", "windows\\System32",
                                   "windows\\System32\\WindowsPowerShell\\v1.0"}) {
            users_powershells_.push_back(
                quorvane_test::place_stand_in(fixture.at(folder), "powershell"));
        }
        using Holds = SystemFileSwap::Holds;
        swaps_.push_back(std::make_unique<SystemFileSwap>(
            powershell_home(),
            powershell == SystemPowerShell::stand_in ? Holds::stand_in : Holds::nothing));
        for (const std::string& other : {quorvane_test::system_folder() + "\\powershell.exe",
                                         quorvane_test::windows_folder() + "\\powershell.exe"}) {
            swaps_.push_back(std::make_unique<SystemFileSwap>(other, Holds::nothing));
        }
    }

    // What the system's own PowerShell, when it is the stand-in, was started with.
    static std::optional<quorvane_test::RecordedArguments> system_powershell_call() {
        return quorvane_test::read_recorded_arguments(powershell_home());
    }

    // The PowerShells in the places the user chose (PATH, WINDIR) that ran.
    std::vector<std::string> users_powershells_run() const {
        std::vector<std::string> run;
        for (const std::string& program : users_powershells_) {
            if (quorvane_test::read_recorded_arguments(program)) {
                run.push_back(program);
            }
        }
        return run;
    }

  private:
    EnvOverride tmp_, temp_, windir_, system_root_, path_;
    std::vector<std::unique_ptr<SystemFileSwap>> swaps_;
    std::vector<std::string> users_powershells_;
};

class Win32CleanJunkFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!quorvane_test::running_under_wine()) {
            GTEST_SKIP() << "cleans the system's Windows folder: only in wine's prefix";
        }
    }
};

TEST_F(Win32CleanJunkFiles, EmptiesTheSystemsFoldersThenRunsItsPowerShell) {
    FixtureFolder fixture;
    JunkFixture places(fixture, fixture.make_folder("user-temp"),
                       JunkFixture::SystemPowerShell::stand_in);
    WindowsSubfolder temp("Temp");
    WindowsSubfolder prefetch("Prefetch");
    WindowsSubfolder download("SoftwareDistribution\\Download");

    fixture.make_file("user-temp\\a.tmp");
    fixture.make_file("user-temp\\ফাইল.tmp");
    fixture.make_file("user-temp\\sub\\nested\\x.tmp");
    fixture.make_file("windows\\Temp\\t.tmp");
    fixture.make_file("windows\\Prefetch\\p.pf");
    fixture.make_file("windows\\SoftwareDistribution\\Download\\pkg\\part1");

    const HeldFile held(temp.at("quorvane-held.tmp"));
    ASSERT_TRUE(held.held());
    std::ofstream(fs::path(wide(temp.at("quorvane-t.tmp")))) << "junk";
    std::ofstream(fs::path(wide(prefetch.at("QUORVANE.pf")))) << "junk";
    fs::create_directories(fs::path(wide(download.at("quorvane-pkg"))));
    std::ofstream(fs::path(wide(download.at("quorvane-pkg\\part1")))) << "junk";
    std::ofstream(fs::path(wide(download.at("quorvane-pkg\\part2")))) << "junk";
    // What else the prefix keeps there is cleaned too and counted.
    std::int32_t in_system_folders = 0;
    for (const WindowsSubfolder* folder : {&temp, &prefetch, &download}) {
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(fs::path(wide(folder->path())))) {
            ++in_system_folders;
        }
    }

    EXPECT_EQ(native::clean_junk_files(), junk_answer(3 + in_system_folders - 1, 1));

    EXPECT_TRUE(fixture.names_in("user-temp").empty());
    std::vector<std::string> left_in_temp;
    for (const auto& entry : fs::directory_iterator(fs::path(wide(temp.path())))) {
        left_in_temp.push_back(quorvane_test::utf8(entry.path().filename().wstring()));
    }
    EXPECT_EQ(left_in_temp, std::vector<std::string>{"quorvane-held.tmp"});
    EXPECT_TRUE(fs::is_empty(fs::path(wide(prefetch.path()))));
    EXPECT_TRUE(fs::is_empty(fs::path(wide(download.path()))));
    // The user's WINDIR is nothing the elevated program cleans.
    for (const char* kept : {"windows\\Temp\\t.tmp", "windows\\Prefetch\\p.pf",
                             "windows\\SoftwareDistribution\\Download\\pkg\\part1"}) {
        EXPECT_TRUE(fixture.exists(kept)) << kept;
    }

    // Recorded only after a delay in the stand-in: present now means the command waited.
    const auto recorded = JunkFixture::system_powershell_call();
    ASSERT_TRUE(recorded);
    for (const auto* parsed : {&recorded->by_argv_parser, &recorded->by_runtime}) {
        ASSERT_EQ(parsed->size(), 6u);
        EXPECT_EQ((*parsed)[0], powershell_home());
        EXPECT_EQ(std::vector<std::string>(parsed->begin() + 1, parsed->end()),
                  recycle_bin_arguments);
    }
}

TEST_F(Win32CleanJunkFiles, WalksTheTemporaryFolderTwiceWhenItIsTheWindowsOne) {
    FixtureFolder fixture;
    WindowsSubfolder temp("Temp");
    JunkFixture places(fixture, temp.path(), JunkFixture::SystemPowerShell::none);
    std::ofstream(fs::path(wide(temp.at("quorvane-gone.tmp")))) << "junk";
    const HeldFile held(temp.at("quorvane-held.tmp"));
    ASSERT_TRUE(held.held());

    // No prefetch or update-download folder and no PowerShell: all passed over.
    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 2));
    EXPECT_FALSE(fs::exists(fs::path(wide(temp.at("quorvane-gone.tmp")))));
    EXPECT_FALSE(JunkFixture::system_powershell_call());
    EXPECT_EQ(places.users_powershells_run(), std::vector<std::string>{});
}

// The system resolves a relative TMP against the current folder: for a program started from
// Explorer, the folder it was started from, such as Downloads.
TEST_F(Win32CleanJunkFiles, PassesOverATemporaryFolderNamedByARelativePath) {
    FixtureFolder fixture;
    const std::string current = fixture.make_folder("current");
    const quorvane_test::CurrentFolder in_current(current);
    ASSERT_TRUE(in_current.entered());
    struct Case {
        const char* name;
        std::string tmp;  // TEMP too
        bool emptied;
    };
    const Case cases[] = {
        {"named by its absolute path, it is emptied", current, true},
        {"the current folder", ".", false},
        {"the current folder by way of its parent", "..\\current", false},
        {"the current folder of its drive", current.substr(0, 2) + ".", false},
        {"from the root of the current drive", current.substr(2), false},
    };
    for (const Case& c : cases) {
        JunkFixture places(fixture, c.tmp, JunkFixture::SystemPowerShell::none);
        const SystemJunkFolders system_folders;
        fixture.make_file("current\\planted.exe");
        fixture.make_file("current\\sub\\nested.txt");
        const std::int32_t in_system = system_folders.entries();

        EXPECT_EQ(native::clean_junk_files(), junk_answer(in_system + (c.emptied ? 2 : 0), 0))
            << c.name;
        const std::vector<std::string> kept = {"planted.exe", "sub"};
        EXPECT_EQ(fixture.names_in("current"), c.emptied ? std::vector<std::string>() : kept)
            << c.name;
    }
}

// Run elevated, the program empties a temporary folder only when its user could empty it
// without the elevation.
TEST_F(Win32CleanJunkFiles, PassesOverATemporaryFolderItsUserCouldNotEmpty) {
    if (!quorvane_test::elevated_from_split_token()) {
        GTEST_SKIP() << "not elevated from a split token: there is no unelevated token";
    }
    FixtureFolder fixture;
    JunkFixture places(fixture, fixture.make_folder("user-temp"),
                       JunkFixture::SystemPowerShell::none);
    const SystemJunkFolders system_folders;
    fixture.make_file("user-temp\\planted.tmp");
    {
        const quorvane_test::ClosedToUser closing(fixture.at("user-temp"));
        ASSERT_TRUE(closing.closed());
        const std::int32_t in_system = system_folders.entries();
        EXPECT_EQ(native::clean_junk_files(), junk_answer(in_system, 0));
        EXPECT_EQ(fixture.names_in("user-temp"), std::vector<std::string>{"planted.tmp"});
    }
    // Open to its user again, the same folder is emptied.
    const std::int32_t in_system = system_folders.entries();
    EXPECT_EQ(native::clean_junk_files(), junk_answer(in_system + 1, 0));
    EXPECT_TRUE(fixture.names_in("user-temp").empty());
}

TEST_F(Win32CleanJunkFiles, AnswersTheSameWhetherTheSystemsPowerShellRunsOrNot) {
    using SystemPowerShell = JunkFixture::SystemPowerShell;
    for (const SystemPowerShell powershell : {SystemPowerShell::stand_in, SystemPowerShell::none}) {
        const bool with_stand_in = powershell == SystemPowerShell::stand_in;
        FixtureFolder fixture;
        JunkFixture places(fixture, fixture.make_folder("user-temp"), powershell);
        fixture.make_file("user-temp\\a.tmp");
        EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 0)) << with_stand_in;
        EXPECT_EQ(JunkFixture::system_powershell_call().has_value(), with_stand_in);
        // The PowerShells on PATH and in the user's WINDIR never run.
        EXPECT_EQ(places.users_powershells_run(), std::vector<std::string>{}) << with_stand_in;
    }
}

TEST_F(Win32CleanJunkFiles, RemovesAReadOnlyFile) {
    FixtureFolder fixture;
    if (!quorvane_test::extended_disposition_available(fixture)) {
        GTEST_SKIP() << "this system refuses FileDispositionInfoEx";
    }
    JunkFixture places(fixture, fixture.make_folder("user-temp"),
                       JunkFixture::SystemPowerShell::none);
    const std::string file = fixture.make_file("user-temp\\read-only.tmp");
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 0));
    EXPECT_FALSE(fixture.exists("user-temp\\read-only.tmp"));
}

}  // namespace
