#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/shell_handle.hpp"
#include "shell/shell_window.hpp"
#include "shell_runtime.hpp"
#include "window_table.hpp"

namespace shell {

// The runtime a backend derives from: the shell's runtime with the table of the backend's
// window records and the lookups in it.
template <typename Record>
class BackendRuntime : public ShellRuntime {
  public:
    Record* window_by_id(std::uint32_t id) { return window_in(windows_, id); }
    std::vector<const Record*> windows() const { return windows_in(windows_); }
    // The shell's handle on the record's window and its web view.
    ShellWindow shell_window(const Record& record) {
        return shell_window_of(ShellHandle{shared_from_this()}, record);
    }

  protected:
    using ShellRuntime::ShellRuntime;

    WindowTable<Record> windows_;

  private:
    std::optional<ShellWindow> find_window_impl(std::string_view label) override {
        return find_window_in(ShellHandle{shared_from_this()}, windows_, label);
    }
};

}  // namespace shell
