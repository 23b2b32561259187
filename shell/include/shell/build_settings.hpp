#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

struct CommandWithOptions {
    std::string command;
    std::optional<std::string> working_folder;
    std::optional<std::vector<std::string>> arguments;
};
using RunnerCommand = std::variant<std::string, CommandWithOptions>;

// Where the pages come from: an address, a folder, or a list of files.
struct PageSourceUrl {
    std::string url;
};
struct PageSourceFolder {
    std::string path;
};
struct PageSourceFiles {
    std::vector<std::string> paths;
};
using PageSource = std::variant<PageSourceUrl, PageSourceFolder, PageSourceFiles>;

struct DevHookScript {
    std::string script;
    std::optional<std::string> working_folder;
    bool wait = false;
};
struct HookScript {
    std::string script;
    std::optional<std::string> working_folder;
};
using DevHookCommand = std::variant<std::string, DevHookScript>;
using HookCommand = std::variant<std::string, HookScript>;

struct BuildSettings {
    std::optional<RunnerCommand> runner_command;
    std::optional<std::string> dev_server_url;
    std::optional<PageSource> page_source;
    std::optional<DevHookCommand> before_dev_hook;
    std::optional<HookCommand> before_build_hook;
    std::optional<HookCommand> before_bundle_hook;
    std::optional<std::vector<std::string>> build_features;
    bool strip_ungranted_commands = false;
    std::vector<std::string> extra_watch_folders;
};

}  // namespace shell
