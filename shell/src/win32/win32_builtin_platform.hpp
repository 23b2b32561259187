#pragma once

#include "builtin_platform.hpp"

namespace shell::win32 {

class Win32Runtime;

// The built-in groups' platform side on Win32: windows' state from the window manager of the
// system, event callbacks run in the page through the web view's ExecuteScript.
class Win32BuiltinPlatform final : public BuiltinPlatform {
  public:
    explicit Win32BuiltinPlatform(Win32Runtime& runtime) : runtime_(runtime) {}

    std::vector<std::string> window_labels() const override;
    std::optional<WindowFacts> window_facts(std::string_view label) const override;
    bool page_is_open(const std::shared_ptr<void>& page) const override;
    void deliver_event(const std::shared_ptr<void>& page, std::uint32_t handler,
                       const std::string& event_json) override;

  private:
    Win32Runtime& runtime_;
};

}  // namespace shell::win32
