#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend_runtime.hpp"
#include "bridge_dispatch.hpp"
#include "builtin_groups.hpp"
#include "gtk_handles.hpp"
#include "gtk_object.hpp"
#include "locked_access_rules.hpp"
#include "shell/asset_provider.hpp"
#include "shell/forward.hpp"
#include "shell/menu.hpp"
#include "shell_builtin_platform.hpp"
#include "shell_runtime.hpp"

namespace shell {

// What a web view's handle points at; outlives the widget so late answers find it gone.
struct PlatformWebView {
    WebKitWebView* view = nullptr;  // cleared when the widget is destroyed
    std::string label;
};

}  // namespace shell

namespace shell::gtk {

class GtkRuntime;

struct WindowRecord {
    GtkRuntime* runtime = nullptr;  // what the record's signal callbacks reach
    std::uint32_t id = 0;
    std::string label;
    GObjectRef<GtkWidget> window;
    WebKitWebView* webview = nullptr;  // owned by the window
    GObjectRef<WebKitUserContentManager> content;
    std::shared_ptr<PlatformWebView> view_state;
    // Disconnected first: declared after the objects they point at.
    SignalConnections signals;
    int last_x = 0;
    int last_y = 0;
    int last_width = 0;
    int last_height = 0;
    // Where the window's frame was when it was last hidden: GTK places a window anew each
    // time it is mapped, and a shown window must come back where it was.
    std::optional<std::pair<int, int>> hidden_position;
};

struct TrayRecord {
    GtkRuntime* runtime = nullptr;  // what the record's signal callbacks reach
    std::string id;
    GObjectRef<GtkStatusIcon> icon;
    GObjectRef<GtkWidget> menu;
    std::shared_ptr<const MenuData> menu_data;
    bool menu_on_left_click = true;
    bool menu_on_right_click = true;
    // The icon's and the menu items' connections; disconnected first.
    SignalConnections signals;
};

// The shell on GTK 3 and WebKitGTK: the GLib main loop, windows with web views, the page
// server behind a URI scheme, the script bridge and the tray.
class GtkRuntime final : public BackendRuntime<WindowRecord> {
  public:
    static ShellResult<std::shared_ptr<GtkRuntime>> create(ShellBuilder&& builder,
                                                           AppContext&& context);
    ~GtkRuntime() override;

    // The built-in groups' platform side: windows' state from GTK and GDK, event callbacks
    // run in the page through WebKit.
    static WindowFacts facts_of(const WindowRecord& record);
    static bool page_is_live(const PlatformWebView& page);
    static void run_page_script(PlatformWebView& page, const std::string& script);

    // Pieces of the backend, one file each.
    void on_page_request(WebKitURISchemeRequest* request);
    void on_bridge_message(WindowRecord& window, WebKitJavascriptResult* message);
    gboolean on_close_request(WindowRecord& window);
    void on_window_notice(WindowRecord& window, WindowNotice notice);
    void on_window_destroyed(std::uint32_t id);

  private:
    GtkRuntime(ShellBuilder&& builder, AppContext&& context);

    ShellStatus create_window_impl(const WindowSettings& settings) override;
    void run_loop_impl() override;
    void stop_loop_impl(std::int32_t exit_code) override;
    ShellStatus apply_window_request_impl(const WindowRequest& request) override;
    ShellStatus create_tray_impl(const TraySettings& settings) override;
    void release_impl() override;

    void prepare_content(WindowRecord& record);
    void drain_queue();

    UniqueMainLoop loop_;
    AttachedSource queue_source_;
    GObjectRef<WebKitWebContext> web_context_;
    std::vector<std::unique_ptr<TrayRecord>> trays_;
    std::uint32_t next_window_id_ = 1;

    friend struct QueueSource;
};

// The canonical form of a page address of ours ("quorvane://localhost/x" is
// "http://quorvane.localhost/x"); other addresses are left as they are.
std::string canonical_page_url(std::string_view uri);

inline constexpr const char* page_scheme = "quorvane";
inline constexpr const char* page_start_url = "quorvane://localhost/";

}  // namespace shell::gtk
