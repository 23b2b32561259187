#pragma once

#include <string>

#include "shell/shell_handle.hpp"

namespace shell {

// The id of the chosen menu entry; every menu listener receives a copy of its own.
struct MenuChoice {
    std::string id;
};

// An application-wide menu listener: called on the main thread for every menu choice.
using MenuHandler = void (*)(const ShellHandle& app, MenuChoice choice);

}  // namespace shell
