#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fixture_folder.hpp"
#include "sysapi/system.hpp"
#include "win32_handle.hpp"

namespace {

using quorvane_test::FixtureFolder;
using quorvane_test::wide;

sysapi::System& layer() {
    return sysapi::platform_system();
}

// Every name of a listing, or the error code that ended it.
struct Listed {
    std::vector<std::string> names;
    std::optional<unsigned long> entry_error;
};

Listed list_all(sysapi::FolderListing& listing) {
    Listed listed;
    for (;;) {
        sysapi::NextEntry next = layer().next_folder_entry(listing);
        if (auto* entry = std::get_if<sysapi::FolderEntry>(&next)) {
            listed.names.push_back(entry->name);
        } else {
            if (auto* error = std::get_if<sysapi::SysError>(&next)) {
                listed.entry_error = error->code;
            }
            std::sort(listed.names.begin(), listed.names.end());
            return listed;
        }
    }
}

TEST(Win32Listing, ListsEveryEntryButSelfAndParent) {
    FixtureFolder fixture;
    fixture.make_file("folder\\a.tmp");
    fixture.make_file("folder\\ফাইল.txt");
    fixture.make_folder("folder\\sub");
    fixture.make_folder("empty");

    const std::vector<std::string> expected = {"a.tmp", "sub", "ফাইল.txt"};
    for (const std::string& folder : {fixture.at("folder"), fixture.at("folder") + "\\"}) {
        auto listing = layer().list_folder(folder);
        ASSERT_TRUE(listing) << folder;
        EXPECT_EQ(listing.value()->folder_path(), folder);
        const Listed listed = list_all(*listing.value());
        EXPECT_EQ(listed.names, expected) << folder;
        EXPECT_FALSE(listed.entry_error);
    }

    auto empty = layer().list_folder(fixture.at("empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(list_all(*empty.value()).names.empty());
}

TEST(Win32Listing, RefusesWhatIsNoListableFolder) {
    FixtureFolder fixture;
    const std::string file = fixture.make_file("plain.txt");
    for (const std::string& folder : {std::string(), fixture.at("missing"), file}) {
        EXPECT_FALSE(layer().list_folder(folder)) << "'" << folder << "'";
    }
}

TEST(Win32Listing, EntryPathJoinsWithOneBackslash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"C:\\x", "a", "C:\\x\\a"},
        {"C:\\x\\", "a", "C:\\x\\a"},
        {"C:\\", "ফোল্ডার", "C:\\ফোল্ডার"},
        {"C:/x/", "a", "C:/x/\\a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer().entry_path(c.folder, sysapi::FolderEntry{c.name}), c.path) << c.folder;
    }
}

TEST(Win32Attributes, TellFilesFromFolders) {
    FixtureFolder fixture;
    struct Case {
        std::string path;
        bool is_file;
        bool is_folder;
    };
    const Case cases[] = {
        {fixture.make_file("file.txt"), true, false},
        {fixture.make_folder("folder"), false, true},
        {fixture.at("missing"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer().path_is_file(c.path), c.is_file) << c.path;
        EXPECT_EQ(layer().path_is_folder(c.path), c.is_folder) << c.path;
    }
}

TEST(Win32DeleteFile, RemovesAFileAndReportsWhatStopsIt) {
    FixtureFolder fixture;
    EXPECT_TRUE(layer().delete_file(fixture.make_file("plain.txt")));
    EXPECT_FALSE(fixture.exists("plain.txt"));

    const sysapi::Status missing = layer().delete_file(fixture.at("missing.txt"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));

    const std::string held = fixture.make_file("held.txt");
    auto holder = quorvane_test::hold_without_delete_sharing(held);
    ASSERT_TRUE(holder);
    const sysapi::Status refused = layer().delete_file(held);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(fixture.exists("held.txt"));
}

TEST(Win32DeleteFile, RemovesAReadOnlyFile) {
    FixtureFolder fixture;
    if (!quorvane_test::extended_disposition_available(fixture)) {
        GTEST_SKIP() << "this system refuses FileDispositionInfoEx";
    }
    const std::string file = fixture.make_file("read-only.txt");
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(layer().delete_file(file));
    EXPECT_FALSE(fixture.exists("read-only.txt"));
}

TEST(Win32DeleteTree, RemovesAFolderWithEverythingInIt) {
    FixtureFolder fixture;
    fixture.make_file("tree\\top.txt");
    fixture.make_file("tree\\a\\b\\c\\deep.txt");
    fixture.make_folder("tree\\a\\empty");
    fixture.make_file("tree\\ফোল্ডার\\ফাইল.txt");
    // More entries than one listing batch holds, so the walk reads on past the first.
    for (int i = 0; i < 700; ++i) {
        fixture.make_file("tree\\many\\entry-with-a-longish-name-" + std::to_string(i) + ".tmp");
    }
    fixture.make_file("beside.txt");

    EXPECT_TRUE(layer().delete_tree(fixture.at("tree")));
    EXPECT_FALSE(fixture.exists("tree"));
    EXPECT_TRUE(fixture.exists("beside.txt"));
}

TEST(Win32DeleteTree, RefusesWhatIsNoFolder) {
    FixtureFolder fixture;
    const std::string file = fixture.make_file("plain.txt");
    const sysapi::Status not_folder = layer().delete_tree(file);
    ASSERT_FALSE(not_folder);
    EXPECT_EQ(not_folder.error().code, static_cast<unsigned long>(ERROR_DIRECTORY));
    EXPECT_TRUE(fixture.exists("plain.txt"));

    const sysapi::Status missing = layer().delete_tree(fixture.at("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32DeleteTree, StopsAtAFileHeldWithoutDeleteSharing) {
    FixtureFolder fixture;
    const std::string held = fixture.make_file("tree\\inner\\held.txt");
    auto holder = quorvane_test::hold_without_delete_sharing(held);
    ASSERT_TRUE(holder);

    const sysapi::Status result = layer().delete_tree(fixture.at("tree"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(fixture.exists("tree\\inner\\held.txt"));

    holder.reset();
    EXPECT_TRUE(layer().delete_tree(fixture.at("tree")));
    EXPECT_FALSE(fixture.exists("tree"));
}

TEST(Win32DeleteTree, StopsAtAFolderThatStaysListedAfterItsRemovalWasAccepted) {
    FixtureFolder fixture;
    if (quorvane_test::extended_disposition_available(fixture)) {
        GTEST_SKIP() << "POSIX delete semantics take a held folder out of its listing at once";
    }
    fixture.make_file("tree\\before.txt");
    const std::string held = fixture.make_folder("tree\\held");
    fixture.make_file("tree\\later\\after.txt");
    // Another program's handle that allows deletion: the removal is accepted, but the folder
    // stays listed, delete pending, until this handle closes.
    sysapi::win32::FileHandle holder(
        ::CreateFileW(wide(held).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(holder);

    // On a thread of its own, so that a walk that never ends fails the test instead of hanging
    // it: when the reaper's time is up the hold goes, which lets such a walk end.
    std::promise<sysapi::Status> done;
    std::future<sysapi::Status> walked = done.get_future();
    std::thread walker([&] { done.set_value(layer().delete_tree(fixture.at("tree"))); });
    const bool ended = walked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
        holder.reset();
    }
    walker.join();
    ASSERT_TRUE(ended) << "the walk entered the held folder again and again";

    const sysapi::Status result = walked.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, static_cast<unsigned long>(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(fixture.exists("tree\\held"));

    holder.reset();
    EXPECT_TRUE(layer().delete_tree(fixture.at("tree")));
    EXPECT_FALSE(fixture.exists("tree"));
}

TEST(Win32DeleteTree, RemovesReadOnlyFilesInside) {
    FixtureFolder fixture;
    if (!quorvane_test::extended_disposition_available(fixture)) {
        GTEST_SKIP() << "this system refuses FileDispositionInfoEx";
    }
    const std::string file = fixture.make_file("tree\\sub\\read-only.txt");
    ASSERT_TRUE(::SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(layer().delete_tree(fixture.at("tree")));
    EXPECT_FALSE(fixture.exists("tree"));
}

TEST(Win32DeleteTree, RemovesFolderLinksAsLinks) {
    FixtureFolder fixture;
    fixture.make_file("target\\kept.txt");
    fixture.make_folder("tree");
    if (!quorvane_test::make_junction(fixture.at("tree\\link"), fixture.at("target")) ||
        !quorvane_test::make_junction(fixture.at("top-link"), fixture.at("target")) ||
        !quorvane_test::make_junction(fixture.at("dangling"), fixture.at("missing"))) {
        GTEST_SKIP() << "this system cannot make junctions";
    }
    EXPECT_TRUE(layer().path_is_folder(fixture.at("top-link")));
    EXPECT_FALSE(layer().path_is_folder(fixture.at("dangling")));
    EXPECT_FALSE(layer().path_is_file(fixture.at("dangling")));

    EXPECT_TRUE(layer().delete_tree(fixture.at("tree")));
    EXPECT_TRUE(layer().delete_tree(fixture.at("top-link")));
    EXPECT_FALSE(fixture.exists("tree"));
    EXPECT_FALSE(fixture.exists("top-link"));
    EXPECT_TRUE(fixture.exists("target\\kept.txt"));
}

}  // namespace
