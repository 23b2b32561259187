#pragma once

#include "builtin_platform.hpp"

namespace shell::gtk {

class GtkRuntime;

// The built-in groups' platform side on GTK: windows' state from GTK and GDK, event callbacks
// run in the page through WebKit.
class GtkBuiltinPlatform final : public BuiltinPlatform {
  public:
    explicit GtkBuiltinPlatform(GtkRuntime& runtime) : runtime_(runtime) {}

    std::vector<std::string> window_labels() const override;
    std::optional<WindowFacts> window_facts(std::string_view label) const override;
    bool page_is_open(const std::shared_ptr<void>& page) const override;
    void deliver_event(const std::shared_ptr<void>& page, std::uint32_t handler,
                       const std::string& event_json) override;

  private:
    GtkRuntime& runtime_;
};

}  // namespace shell::gtk
