#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fixture_folder.hpp"

namespace {

using quorvane_test::EnvOverride;
using quorvane_test::FixtureFolder;
using quorvane_test::wide;

std::string junk_answer(std::int32_t cleaned, std::int32_t skipped) {
    return native::format_text(native::junk_result_template, {cleaned, skipped});
}

// The system's own places, replaced by fixture folders for the length of one test.
class JunkFixture {
  public:
    explicit JunkFixture(const FixtureFolder& fixture, std::string user_temp)
        : tmp_(L"TMP", wide(user_temp)),
          temp_(L"TEMP", wide(user_temp)),
          windir_(L"WINDIR", wide(fixture.at("windows"))),
          path_(L"PATH", wide(fixture.at("bin"))),
          record_(L"QUORVANE_ARGS_RECORD", wide(fixture.at("record"))) {
        fixture.make_folder("bin");
        fixture.make_folder("windows\\Temp");
        fixture.make_folder("windows\\Prefetch");
    }

  private:
    EnvOverride tmp_, temp_, windir_, path_, record_;
};

TEST(Win32CleanJunkFiles, EmptiesTheFourFoldersThenTheRecycleBin) {
    FixtureFolder fixture;
    JunkFixture places(fixture, fixture.make_folder("user-temp"));
    quorvane_test::place_stand_in(fixture.at("bin"), "powershell");

    fixture.make_file("user-temp\\a.tmp");
    fixture.make_file("user-temp\\ফাইল.tmp");
    fixture.make_file("user-temp\\sub\\nested\\x.tmp");
    fixture.make_file("windows\\Temp\\t.tmp");
    auto holder =
        quorvane_test::hold_without_delete_sharing(fixture.make_file("windows\\Temp\\held.tmp"));
    ASSERT_TRUE(holder);
    fixture.make_file("windows\\Prefetch\\p.pf");
    fixture.make_file("windows\\SoftwareDistribution\\Download\\pkg\\part1");
    fixture.make_file("windows\\SoftwareDistribution\\Download\\pkg\\part2");
    fixture.make_file("windows\\beside.txt");

    EXPECT_EQ(native::clean_junk_files(), junk_answer(6, 1));

    EXPECT_TRUE(fixture.names_in("user-temp").empty());
    EXPECT_EQ(fixture.names_in("windows\\Temp"), std::vector<std::string>{"held.tmp"});
    EXPECT_TRUE(fixture.names_in("windows\\Prefetch").empty());
    EXPECT_TRUE(fixture.names_in("windows\\SoftwareDistribution\\Download").empty());
    EXPECT_TRUE(fixture.exists("windows\\beside.txt"));

    // Recorded only after a delay in the stand-in: present now means the command waited.
    const auto recorded = quorvane_test::read_recorded_arguments(fixture.at("record"));
    ASSERT_TRUE(recorded);
    const std::vector<std::string> arguments = {
        "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
        "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"};
    for (const auto* parsed : {&recorded->by_argv_parser, &recorded->by_runtime}) {
        ASSERT_EQ(parsed->size(), 6u);
        EXPECT_EQ((*parsed)[0], fixture.at("bin\\powershell.exe"));
        EXPECT_EQ(std::vector<std::string>(parsed->begin() + 1, parsed->end()), arguments);
    }
}

TEST(Win32CleanJunkFiles, WalksTheTemporaryFolderTwiceWhenItIsTheWindowsOne) {
    FixtureFolder fixture;
    JunkFixture places(fixture, fixture.at("windows\\Temp"));
    fixture.make_file("windows\\Temp\\gone.tmp");
    auto holder =
        quorvane_test::hold_without_delete_sharing(fixture.make_file("windows\\Temp\\held.tmp"));
    ASSERT_TRUE(holder);

    // No update-download folder and no PowerShell: both are passed over.
    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 2));
    EXPECT_EQ(fixture.names_in("windows\\Temp"), std::vector<std::string>{"held.tmp"});
    EXPECT_FALSE(quorvane_test::read_recorded_arguments(fixture.at("record")));
}

TEST(Win32CleanJunkFiles, AnswersAloneWhenPowerShellIsMissing) {
    if (sysapi::win32::FileHandle probe(::CreateFileW(L"C:\\Windows\\System32\\powershell.exe", 0,
                                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                                      nullptr));
        probe) {
        GTEST_SKIP() << "this system has a PowerShell of its own in the system folder";
    }
    for (const bool with_stand_in : {true, false}) {
        FixtureFolder fixture;
        JunkFixture places(fixture, fixture.make_folder("user-temp"));
        if (with_stand_in) {
            quorvane_test::place_stand_in(fixture.at("bin"), "powershell");
        }
        fixture.make_file("user-temp\\a.tmp");
        EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 0)) << with_stand_in;
        EXPECT_EQ(quorvane_test::read_recorded_arguments(fixture.at("record")).has_value(),
                  with_stand_in);
    }
}

TEST(Win32CleanJunkFiles, RemovesAReadOnlyFile) {
    FixtureFolder fixture;
    if (!quorvane_test::extended_disposition_available(fixture)) {
        GTEST_SKIP() << "this system refuses FileDispositionInfoEx";
    }
    JunkFixture places(fixture, fixture.make_folder("user-temp"));
    const std::string file = fixture.make_file("user-temp\\read-only.tmp");
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 0));
    EXPECT_FALSE(fixture.exists("user-temp\\read-only.tmp"));
}

}  // namespace
