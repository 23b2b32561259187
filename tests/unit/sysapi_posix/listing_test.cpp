#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <variant>

#include <sys/stat.h>

#include "fixtures.hpp"
#include "sysapi/system.hpp"

namespace sysapi_posix_test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> list_all(const std::string& folder) {
    sysapi::System& system = sysapi::platform_system();
    auto listing = system.list_folder(folder);
    EXPECT_TRUE(listing.ok()) << folder;
    std::set<std::string> names;
    if (!listing) {
        return names;
    }
    EXPECT_EQ(listing.value()->folder_path(), folder);
    for (;;) {
        sysapi::NextEntry next = system.next_folder_entry(*listing.value());
        if (auto* entry = std::get_if<sysapi::FolderEntry>(&next)) {
            names.insert(entry->name);
            continue;
        }
        EXPECT_TRUE(std::holds_alternative<sysapi::EndOfListing>(next));
        // Once over, the listing stays over.
        EXPECT_TRUE(std::holds_alternative<sysapi::EndOfListing>(
            system.next_folder_entry(*listing.value())));
        return names;
    }
}

TEST(ListFolder, GivesEveryEntryButDotAndDotDot) {
    FixtureFolder root;
    fs::create_directories(root / "win/Temp/sub");
    write_file(root / "win/Temp/a.txt");
    write_file(root / "win/Temp/..\\..\\etc");
    fs::create_symlink("missing", root / "win/Temp/dangling");

    const std::set<std::string> expected = {"sub", "a.txt", "..\\..\\etc", "dangling"};
    EXPECT_EQ(list_all((root / "win/Temp").string()), expected);
    EXPECT_EQ(list_all((root / "win").string() + "\\Temp"), expected);  // Windows separator
    EXPECT_EQ(list_all((root / "win/Temp/sub").string()), std::set<std::string>{});
}

TEST(ListFolder, ManyEntriesCrossTheReadBuffer) {
    FixtureFolder root;
    for (int i = 0; i < 3000; ++i) {
        write_file(root / ("entry-with-a-rather-long-name-" + std::to_string(i)));
    }
    EXPECT_EQ(list_all(root.path().string()).size(), 3000U);
}

TEST(ListFolder, RefusesWhatIsNoListableFolder) {
    FixtureFolder root;
    write_file(root / "file");
    struct Case {
        std::string folder;
        unsigned long code;
    };
    const Case cases[] = {
        {"", ENOENT},
        {(root / "missing").string(), ENOENT},
        {(root / "file").string(), ENOTDIR},
    };
    for (const Case& c : cases) {
        auto listing = sysapi::platform_system().list_folder(c.folder);
        ASSERT_FALSE(listing.ok()) << c.folder;
        EXPECT_EQ(listing.error().code, c.code) << c.folder;
    }
}

TEST(PathKind, FollowsLinksAndIsFalseWhenAttributesCannotBeRead) {
    FixtureFolder root;
    write_file(root / "file");
    fs::create_directory(root / "folder");
    fs::create_symlink(root / "file", root / "link-to-file");
    fs::create_symlink(root / "folder", root / "link-to-folder");
    fs::create_symlink(root / "missing", root / "dangling");
    fs::create_symlink(root / "loop", root / "loop");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool file;
        bool folder;
    };
    const Case cases[] = {
        {"file", true, false},           {"folder", false, true},    {"link-to-file", true, false},
        {"link-to-folder", false, true}, {"dangling", false, false}, {"loop", false, false},
        {"fifo", false, false},          {"missing", false, false},
    };
    sysapi::System& system = sysapi::platform_system();
    for (const Case& c : cases) {
        const std::string path = (root / c.name).string();
        EXPECT_EQ(system.path_is_file(path), c.file) << c.name;
        EXPECT_EQ(system.path_is_folder(path), c.folder) << c.name;
    }
}

}  // namespace
}  // namespace sysapi_posix_test
