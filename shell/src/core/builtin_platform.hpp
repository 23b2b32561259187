#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/web_view_handle.hpp"

namespace shell {

struct PhysicalSize {
    int width = 0;
    int height = 0;
};

struct PhysicalPosition {
    int x = 0;
    int y = 0;
};

// What the window group's queries answer for one window, as the platform sees it now. Sizes
// and positions are in physical pixels.
struct WindowFacts {
    std::string title;
    bool visible = false;
    bool focused = false;
    bool decorated = false;
    bool resizable = false;
    bool maximizable = false;
    bool minimizable = false;
    bool closable = false;
    bool enabled = false;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool always_on_top = false;
    double scale_factor = 1.0;
    PhysicalSize inner_size;
    PhysicalSize outer_size;
    PhysicalSize webview_size;
    PhysicalPosition inner_position;
    PhysicalPosition outer_position;
    PhysicalPosition webview_position;
};

// The platform's side of the built-in command groups: everything else of them is portable.
// Called on the main thread only. A page is named by its web view handle's backend object.
class BuiltinPlatform {
  public:
    virtual ~BuiltinPlatform() = default;

    // The labels of the shell's windows, in the order in which they were made.
    virtual std::vector<std::string> window_labels() const = 0;
    // Nothing when no window carries the label.
    virtual std::optional<WindowFacts> window_facts(std::string_view label) const = 0;

    // Whether the page still exists: its web view may be gone while a listener's handle lives.
    virtual bool page_is_open(const std::shared_ptr<PlatformWebView>& page) const = 0;
    // Calls the page's callback `handler` with the event, given as the JSON text of
    // {"event", "id", "payload"}. Called only for pages that are open.
    virtual void deliver_event(const std::shared_ptr<PlatformWebView>& page, std::uint32_t handler,
                               const std::string& event_json) = 0;
};

}  // namespace shell
