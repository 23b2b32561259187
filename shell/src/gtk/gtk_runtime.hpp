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

#include "bridge_dispatch.hpp"
#include "builtin_groups.hpp"
#include "gtk_builtin_platform.hpp"
#include "gtk_object.hpp"
#include "locked_access_rules.hpp"
#include "shell/asset_provider.hpp"
#include "shell/forward.hpp"
#include "shell/menu.hpp"
#include "shell_runtime.hpp"
#include "window_table.hpp"

namespace shell::gtk {

class GtkRuntime;

// What a web view's handle points at; outlives the widget so late answers find it gone.
struct WebViewState {
    WebKitWebView* view = nullptr;  // cleared when the widget is destroyed
    std::string label;
};

struct WindowRecord {
    GtkRuntime* runtime = nullptr;  // what the record's signal callbacks reach
    std::uint32_t id = 0;
    std::string label;
    GObjectRef<GtkWidget> window;
    WebKitWebView* webview = nullptr;  // owned by the window
    GObjectRef<WebKitUserContentManager> content;
    std::shared_ptr<WebViewState> view_state;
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
class GtkRuntime final : public ShellRuntime {
  public:
    static ShellResult<std::shared_ptr<GtkRuntime>> create(ShellBuilder&& builder,
                                                           AppContext&& context);
    ~GtkRuntime() override;

    bool on_main_thread() const override;
    std::optional<ShellWindow> find_window(std::string_view label) override;
    ShellStatus apply_window_request(const WindowRequest& request) override;
    ShellStatus create_tray(const TraySettings& settings) override;
    void end_loop(std::int32_t exit_code) override;
    void release_platform_resources() override;
    [[noreturn]] void run(ShellApp& app) override;

    // Runs a step of a GTK callback; a fatal stop ends the loop and leaves run() afterwards.
    void guarded(const std::function<void()>& step);

    const AppContext& context() const { return *context_; }
    WindowRecord* window_by_id(std::uint32_t id);
    // The shell's handle on the record's window and its web view.
    ShellWindow shell_window(const WindowRecord& record);
    std::vector<const WindowRecord*> windows() const;

    // Pieces of the backend, one file each.
    void on_page_request(WebKitURISchemeRequest* request);
    void on_bridge_message(WindowRecord& window, WebKitJavascriptResult* message);
    gboolean on_close_request(WindowRecord& window);
    void on_window_notice(WindowRecord& window, WindowNotice notice);
    void on_window_destroyed(std::uint32_t id);

  protected:
    bool handle_own_notice(const ShellWindow& window, const WindowNotice& notice) override;

  private:
    GtkRuntime(ShellBuilder&& builder, AppContext&& context);

    ShellStatus create_window(const WindowSettings& settings);
    void prepare_content(WindowRecord& record);
    void drain_queue();

    // Behind a pointer, so that the files of the backend need not all read its settings.
    std::unique_ptr<AppContext> context_;
    LockedAccessRules rules_;
    AssetProvider assets_;
    std::string bridge_key_;
    GtkBuiltinPlatform builtin_platform_;
    std::unique_ptr<BuiltinGroups> builtins_;
    GMainLoop* loop_ = nullptr;
    GSource* queue_source_ = nullptr;
    GObjectRef<WebKitWebContext> web_context_;
    WindowTable<WindowRecord> windows_;
    std::vector<std::unique_ptr<TrayRecord>> trays_;
    std::uint32_t next_window_id_ = 1;
    std::int32_t exit_code_ = 0;
    std::exception_ptr fatal_;

    friend struct QueueSource;
};

// The canonical form of a page address of ours ("quorvane://localhost/x" is
// "http://quorvane.localhost/x"); other addresses are left as they are.
std::string canonical_page_url(std::string_view uri);

inline constexpr const char* page_scheme = "quorvane";
inline constexpr const char* page_start_url = "quorvane://localhost/";

std::string make_bridge_key();
std::string bridge_init_script(const SecuritySettings& security, const std::string& key);
inline constexpr const char* bridge_channel = "quorvane";

}  // namespace shell::gtk
