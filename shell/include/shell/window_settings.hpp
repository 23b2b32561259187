/*
 * Describes one window and its web view as plain data: where the page comes from (an application
 * page or an outside address), size and position, appearance, and per-platform web-view options.
 * The small types before WindowSettings are used as its members. Its default member initialisers
 * carry the shell's defaults, so an untouched WindowSettings describes a visible, resizable 800 by
 * 600 window labelled main that shows the application page index.html.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

// A page of the application (a path answered from the embedded assets through the shell's own
// page origin) or an outside address.
struct AppPage {
    std::string path;
    friend bool operator==(const AppPage&, const AppPage&) = default;
};
struct ExternalUrl {
    std::string url;
    friend bool operator==(const ExternalUrl&, const ExternalUrl&) = default;
};
using PageReference = std::variant<AppPage, ExternalUrl>;

struct LogicalSize {
    double width = 0.0;
    double height = 0.0;
};
struct LogicalPosition {
    double x = 0.0;
    double y = 0.0;
};
// Keep the window inside the monitor's work area: yes/no, or with a margin.
using PreventOverflow = std::variant<bool, LogicalSize>;

// A default Color has all four channels at 0, alpha included.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};

enum class Theme { light, dark };
enum class TitleBarStyle { plain, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { default_style, fluent_overlay };

enum class WindowEffect {
    mica,
    mica_dark,
    mica_light,
    acrylic,
    blur,
    tabbed,
    tabbed_dark,
    tabbed_light
};
enum class WindowEffectState { follows_window_active_state, active, inactive };
struct WindowEffects {
    std::vector<WindowEffect> effects;
    std::optional<WindowEffectState> state;
    std::optional<double> radius;
    std::optional<Color> color;
};

// One window's description. Every member starts at the shell's own default; the member names
// are the shell's configuration keys for a window.
struct WindowSettings {
    // Labels are what the access check matches windows and web views against, so two windows
    // sharing a label would match the same grants.
    std::string label = "main";
    bool create = true;
    // Without a setting the window shows the application page index.html from the embedded assets.
    PageReference url = AppPage{"index.html"};
    std::optional<std::string> userAgent;
    bool dragDropEnabled = true;
    bool center = false;
    // Unlike width and height, the position has no default; an empty optional means no position
    // was given.
    std::optional<double> x;
    std::optional<double> y;
    double width = 800.0;
    double height = 600.0;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    // Three states are kept apart here: unset, a contained yes/no, or a contained margin size.
    std::optional<PreventOverflow> preventOverflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = "Quorvane Shell";
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnBottom = false;
    bool alwaysOnTop = false;
    bool visibleOnAllWorkspaces = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> windowClassname;
    std::optional<Theme> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::plain;
    std::optional<LogicalPosition> trafficLightPosition;
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow = true;
    std::optional<WindowEffects> windowEffects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    // An empty optional is distinct from false: only a set value says devtools were asked for or
    // refused.
    std::optional<bool> devtools;
    std::optional<Color> backgroundColor;
    std::optional<BackgroundThrottling> backgroundThrottling;
    bool javascriptDisabled = false;
    bool allowLinkPreview = true;
    bool disableInputAccessoryView = false;
    std::optional<std::string> dataDirectory;
    // A fixed 16-byte identifier; the array size is part of the type, so no other length can be
    // stored.
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    ScrollBarStyle scrollBarStyle = ScrollBarStyle::default_style;
    std::optional<std::string> activityName;
    std::optional<std::string> createdByActivityName;
    std::optional<std::string> requestedBySceneIdentifier;
    // Of the platform switches at the end, this one and allowLinkPreview default to true.
    bool generalAutofillEnabled = true;
};

}  // namespace shell
