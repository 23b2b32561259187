#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "commands/clean_junk_files.hpp"
#include "commands/format_text.hpp"
#include "commands/result_templates.hpp"
#include "fake_system.hpp"

namespace {

std::string junk_answer(int cleaned, int skipped) {
    return native::format_text(native::junk_result_template, {cleaned, skipped});
}

std::vector<std::string> calls_named(const test::FakeSystem& fake, const std::string& call) {
    std::vector<std::string> found;
    for (const std::string& line : fake.log) {
        if (line.rfind(call + " ", 0) == 0) {
            found.push_back(line.substr(call.size() + 1));
        }
    }
    return found;
}

std::size_t position_of(const test::FakeSystem& fake, const std::string& line) {
    return static_cast<std::size_t>(std::find(fake.log.begin(), fake.log.end(), line) -
                                    fake.log.begin());
}

TEST(CleanJunkFiles, WindowsFoldersBelowTheSystemsWindowsFolderByPlainConcatenation) {
    struct Case {
        const char* name;
        std::optional<std::string> windows;  // as the system reports it
    };
    const Case cases[] = {
        {"the usual folder", std::string("C:\\Windows")},
        {"another drive", std::string("D:\\Win")},
        {"a trailing separator is not trimmed", std::string("D:\\Win\\")},
        {"no Windows folder: the temporary folder alone", std::nullopt},
    };
    for (const Case& c : cases) {
        test::FakeSystem fake;
        fake.windows = c.windows;
        // The user's own WINDIR, which the elevated program must not follow.
        fake.windir = std::string("E:\\Chosen");
        sysapi::SystemOverride use_fake(fake);

        EXPECT_EQ(native::clean_junk_files(), junk_answer(0, 0)) << c.name;
        std::vector<std::string> expected = {fake.temp};
        if (c.windows) {
            for (const char* below : {"\\Temp", "\\Prefetch", "\\SoftwareDistribution\\Download"}) {
                expected.push_back(*c.windows + below);
            }
        }
        EXPECT_EQ(calls_named(fake, "list_folder"), expected) << c.name;
        EXPECT_TRUE(calls_named(fake, "read_env_var").empty()) << c.name;
        EXPECT_LT(position_of(fake, "temp_folder"), position_of(fake, "list_folder " + fake.temp));
        EXPECT_EQ(fake.log.back(), "run_process_and_wait powershell") << c.name;
    }
}

// The user's temporary folder is emptied only when the system took it from an absolute path
// and, run elevated, only when the user could empty it without the elevation; otherwise it is
// passed over as a missing folder is, and the rest of the run goes on.
TEST(CleanJunkFiles, EmptiesTheTemporaryFolderOnlyWhereItsUserCouldUnelevated) {
    using Access = sysapi::UnelevatedAccess;
    struct Case {
        const char* name;
        bool named_absolutely;
        Access access;
        bool emptied;
    };
    const Case cases[] = {
        {"not elevated", true, Access::not_elevated, true},
        {"elevated, and the user may empty it", true, Access::allowed, true},
        {"elevated, and the user may not", true, Access::refused, false},
        {"elevated, and the check fails", true, Access::unknown, false},
        {"a relative path", false, Access::not_elevated, false},
        {"a relative path the user may empty", false, Access::allowed, false},
    };
    for (const Case& c : cases) {
        test::FakeSystem fake;
        fake.temp_named_absolutely = c.named_absolutely;
        fake.temp_access = c.access;
        fake.folders[fake.temp] = {"planted.exe"};
        fake.files = {fake.temp + "planted.exe", "C:\\Windows\\Temp\\t.tmp"};
        fake.folders["C:\\Windows\\Temp"] = {"t.tmp"};
        sysapi::SystemOverride use_fake(fake);

        EXPECT_EQ(native::clean_junk_files(), junk_answer(c.emptied ? 2 : 1, 0)) << c.name;
        std::vector<std::string> removed = {"C:\\Windows\\Temp\\t.tmp"};
        if (c.emptied) {
            removed.insert(removed.begin(), fake.temp + "planted.exe");
        }
        EXPECT_EQ(calls_named(fake, "delete_file"), removed) << c.name;
        const std::vector<std::string> listed = calls_named(fake, "list_folder");
        EXPECT_EQ(std::count(listed.begin(), listed.end(), fake.temp), c.emptied ? 1 : 0) << c.name;
        EXPECT_EQ(listed.size(), c.emptied ? 4u : 3u) << c.name;
        // The check is of the folder as the system reported it, the one that would be walked.
        if (c.named_absolutely) {
            EXPECT_EQ(calls_named(fake, "unelevated_access"), std::vector<std::string>{fake.temp})
                << c.name;
        }
        EXPECT_EQ(fake.log.back(), "run_process_and_wait powershell") << c.name;
    }
}

TEST(CleanJunkFiles, CountsRemovedAndFailedEntriesOfEveryFolder) {
    test::FakeSystem fake;
    const std::string temp = fake.temp;
    fake.folders[temp] = {"a.tmp", "locked.tmp", "sub", "dangling", "busy-dir"};
    fake.files = {temp + "a.tmp", temp + "locked.tmp"};
    fake.subfolders = {temp + "sub", temp + "busy-dir"};
    fake.removal_fails = {temp + "locked.tmp", temp + "busy-dir"};
    fake.folders["C:\\Windows\\Prefetch"] = {"X.pf"};
    fake.files.insert("C:\\Windows\\Prefetch\\X.pf");
    // Temp and SoftwareDistribution\Download are missing and passed over.
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::clean_junk_files(), junk_answer(3, 2));
    EXPECT_EQ(calls_named(fake, "delete_file"),
              (std::vector<std::string>{temp + "a.tmp", temp + "locked.tmp",
                                        "C:\\Windows\\Prefetch\\X.pf"}));
    EXPECT_EQ(calls_named(fake, "delete_tree"),
              (std::vector<std::string>{temp + "sub", temp + "busy-dir"}));
    EXPECT_EQ(calls_named(fake, "list_folder").size(), 4u);
}

TEST(CleanJunkFiles, ListingErrorEndsThatFolderOnly) {
    test::FakeSystem fake;
    const std::string temp = fake.temp;
    fake.folders[temp] = {"one", "two", "three"};
    fake.files = {temp + "one", temp + "two", temp + "three", "C:\\Windows\\Temp\\four"};
    fake.listing_error_at[temp] = 1;
    fake.folders["C:\\Windows\\Temp"] = {"four"};
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::clean_junk_files(), junk_answer(2, 0));
    EXPECT_EQ(calls_named(fake, "delete_file"),
              (std::vector<std::string>{temp + "one", "C:\\Windows\\Temp\\four"}));
}

TEST(CleanJunkFiles, SameFolderTwiceIsWalkedTwiceAndCountedTwice) {
    test::FakeSystem fake;
    fake.temp = "C:\\Windows\\Temp";
    fake.folders[fake.temp] = {"stuck.log"};
    fake.files = {"C:\\Windows\\Temp\\stuck.log"};
    fake.removal_fails = {"C:\\Windows\\Temp\\stuck.log"};
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::clean_junk_files(), junk_answer(0, 2));
}

TEST(CleanJunkFiles, RecycleBinStepRunsAfterTheWalksAndItsOutcomeChangesNothing) {
    const std::optional<sysapi::SysError> outcomes[] = {std::nullopt,
                                                        sysapi::SysError{2, "program not found"}};
    for (const auto& outcome : outcomes) {
        test::FakeSystem fake;
        fake.folders[fake.temp] = {"a"};
        fake.files = {fake.temp + "a"};
        fake.powershell_error = outcome;
        sysapi::SystemOverride use_fake(fake);

        EXPECT_EQ(native::clean_junk_files(), junk_answer(1, 0));
        EXPECT_EQ(
            fake.last_arguments,
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                      "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"}));
        EXPECT_EQ(fake.last_flags, sysapi::create_no_window);
        // Last call of the run: after the fourth folder's listing is closed.
        EXPECT_EQ(fake.log.back(), "run_process_and_wait powershell");
        EXPECT_LT(position_of(fake, "list_folder C:\\Windows\\SoftwareDistribution\\Download"),
                  fake.log.size() - 1);
    }
}

TEST(CleanJunkFiles, EntriesThatAreNeitherFileNorFolderAreLeftUncounted) {
    test::FakeSystem fake;
    fake.folders[fake.temp] = {"dangling-link", "unreadable"};
    sysapi::SystemOverride use_fake(fake);

    EXPECT_EQ(native::clean_junk_files(), junk_answer(0, 0));
    EXPECT_TRUE(calls_named(fake, "delete_file").empty());
    EXPECT_TRUE(calls_named(fake, "delete_tree").empty());
}

}  // namespace
