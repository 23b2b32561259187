#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/shell_handle.hpp"
#include "shell/shell_window.hpp"
#include "shell/web_view_handle.hpp"
#include "shell_runtime.hpp"

namespace shell {

// The runtime a backend derives from: the shell's runtime with the table of the backend's
// window records and the lookups in it. A record has the window's id, its label (the web
// view's too) and the backend's web-view state.
template <typename Record>
class BackendRuntime : public ShellRuntime {
  public:
    Record* window_by_id(std::uint32_t id) {
        auto found = windows_.find(id);
        return found == windows_.end() ? nullptr : found->second.get();
    }
    std::vector<const Record*> windows() const {
        std::vector<const Record*> all;
        for (const auto& [id, record] : windows_) {
            all.push_back(record.get());
        }
        return all;
    }
    // The shell's handle on the record's window and its web view.
    ShellWindow shell_window(const Record& record) {
        return ShellWindow(ShellHandle{shared_from_this()}, record.id, record.label,
                           WebViewHandle{record.label, record.label, record.view_state});
    }

  protected:
    using ShellRuntime::ShellRuntime;

    // The backend's windows by id, each record owned here.
    std::map<std::uint32_t, std::unique_ptr<Record>> windows_;

  private:
    std::optional<ShellWindow> find_window_impl(std::string_view label) override {
        for (const auto& [id, record] : windows_) {
            if (record->label == label) {
                return shell_window(*record);
            }
        }
        return std::nullopt;
    }
};

}  // namespace shell
