#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "fixtures.hpp"
#include "posix_environment.hpp"
#include "posix_paths.hpp"
#include "sysapi/system.hpp"

namespace sysapi_posix_test {
namespace {

TEST(EntryPath, JoinsFolderAndNameWithOneSeparator) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"/x/tmp", "a.txt", "/x/tmp/a.txt"},
        {"/x/tmp/", "a.txt", "/x/tmp/a.txt"},
        {"/x/win\\Temp", "a", "/x/win/Temp/a"},
        {"/x/win\\SoftwareDistribution\\Download", "a", "/x/win/SoftwareDistribution/Download/a"},
        // Only the separators the command writes after the Windows folder are separators; a
        // backslash of the value itself is part of a name.
        {"/x/w\\in\\Temp", "a", "/x/w\\in/Temp/a"},
        {"/x/my\\tmp/", "a", "/x/my\\tmp/a"},
        {"/x/win\\Temp\\", "a", "/x/win\\Temp\\/a"},
        {"/x\\tmp", "a\\b", "/x\\tmp/a\\b"},
        // A name from a listing is never re-read: backslashes and dots stay part of it.
        {"/x/tmp", "..\\..\\etc", "/x/tmp/..\\..\\etc"},
    };
    sysapi::System& system = sysapi::platform_system();
    for (const Case& c : cases) {
        EXPECT_EQ(system.entry_path(c.folder, sysapi::FolderEntry{c.name}), c.path)
            << c.folder << " + " << c.name;
    }
}

TEST(SplitParent, GivesTheFolderAndTheLastComponent) {
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    };
    const Case cases[] = {
        {"/x/tmp/a", "/x/tmp", "a"},
        {"/x/tmp/a/", "/x/tmp", "a"},
        {"/a", "/", "a"},
        {"a", ".", "a"},
        {"/x/..\\..\\etc", "/x", "..\\..\\etc"},
        {"/x/tmp/..", "/x/tmp", ""},
        {"/x/tmp/.", "/x/tmp", ""},
        {"/", "/", ""},
        {"", ".", ""},
    };
    for (const Case& c : cases) {
        const auto parts = sysapi::posix::split_parent(c.path);
        EXPECT_EQ(parts.name, c.name) << c.path;
        if (!parts.name.empty()) {
            EXPECT_EQ(parts.parent, c.parent) << c.path;
        }
    }
}

TEST(ReadEnvVar, GivesTheValueOrSaysWhyNot) {
    struct Case {
        std::optional<std::string> value;
        std::variant<std::string, sysapi::EnvError> expected;
    };
    const Case cases[] = {
        {std::string("/x/win"), std::string("/x/win")},
        {std::string(""), std::string("")},
        {std::string("সফলভাবে"), std::string("সফলভাবে")},
        {std::string("\xF0\x9F\x98\x80"), std::string("\xF0\x9F\x98\x80")},
        {std::nullopt, sysapi::EnvError::absent},
        {std::string("a\xFF"), sysapi::EnvError::not_unicode},
        {std::string("\xC0\xAF"), sysapi::EnvError::not_unicode},          // overlong "/"
        {std::string("\xED\xA0\x80"), sysapi::EnvError::not_unicode},      // a surrogate
        {std::string("\xF4\x90\x80\x80"), sysapi::EnvError::not_unicode},  // past U+10FFFF
        {std::string("\xE0\xA4"), sysapi::EnvError::not_unicode},          // cut short
    };
    sysapi::System& system = sysapi::platform_system();
    for (const Case& c : cases) {
        ScopedEnv env("QUORVANE_TEST_VALUE", c.value);
        EXPECT_EQ(system.read_env_var("QUORVANE_TEST_VALUE"), c.expected)
            << c.value.value_or("(unset)");
    }
    // A name with a NUL in it must not be read as the shorter name before it.
    using namespace std::literals;
    ScopedEnv env("QUORVANE_TEST_VALUE", std::string("set"));
    EXPECT_EQ(system.read_env_var("QUORVANE_TEST_VALUE\0PATH"sv),
              sysapi::EnvValue(sysapi::EnvError::absent));
}

TEST(TempFolder, IsTmpdirOrTmpEndingWithASeparator) {
    struct Case {
        std::optional<std::string> tmpdir;
        const char* folder;
    };
    const Case cases[] = {
        {std::nullopt, "/tmp/"},
        {std::string(""), "/tmp/"},
        {std::string("/x/tmp"), "/x/tmp/"},
        {std::string("/x/tmp/"), "/x/tmp/"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("TMPDIR", c.tmpdir);
        EXPECT_EQ(sysapi::platform_system().temp_folder(), c.folder)
            << c.tmpdir.value_or("(unset)");
    }
}

TEST(WindowsFolder, IsAnAbsoluteWindirOrNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> windir;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"absolute", std::string("/x/win"), std::string("/x/win")},
        {"the root", std::string("/"), std::string("/")},
        {"unset", std::nullopt, std::nullopt},
        // "{}\\Temp" of an empty value would be /Temp, at the root.
        {"empty", std::string(""), std::nullopt},
        {"a Windows path, relative here", std::string("C:\\Windows"), std::nullopt},
        {"relative", std::string("win"), std::nullopt},
        {"not UTF-8", std::string("/x/w\xFF"), std::nullopt},
    };
    for (const Case& c : cases) {
        ScopedEnv env("WINDIR", c.windir);
        EXPECT_EQ(sysapi::platform_system().windows_folder(), c.folder) << c.name;
    }
}

}  // namespace
}  // namespace sysapi_posix_test
