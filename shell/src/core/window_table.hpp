#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/shell_handle.hpp"
#include "shell/shell_window.hpp"
#include "shell/web_view_handle.hpp"

namespace shell {

// A backend's windows by id, each record owned by the table. A record has the window's id,
// its label (the web view's too) and the backend's web-view state.
template <typename Record>
using WindowTable = std::map<std::uint32_t, std::unique_ptr<Record>>;

template <typename Record>
Record* window_in(const WindowTable<Record>& table, std::uint32_t id) {
    auto found = table.find(id);
    return found == table.end() ? nullptr : found->second.get();
}

template <typename Record>
std::vector<const Record*> windows_in(const WindowTable<Record>& table) {
    std::vector<const Record*> all;
    for (const auto& [id, record] : table) {
        all.push_back(record.get());
    }
    return all;
}

template <typename Record>
ShellWindow shell_window_of(ShellHandle app, const Record& record) {
    return ShellWindow(std::move(app), record.id, record.label,
                       WebViewHandle{record.label, record.label, record.view_state});
}

template <typename Record>
std::optional<ShellWindow> find_window_in(ShellHandle app, const WindowTable<Record>& table,
                                          std::string_view label) {
    for (const auto& [id, record] : table) {
        if (record->label == label) {
            return shell_window_of(std::move(app), *record);
        }
    }
    return std::nullopt;
}

}  // namespace shell
