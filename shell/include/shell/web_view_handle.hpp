#pragma once

#include <memory>
#include <string>

namespace shell {

// Each backend's own web-view object, defined by the backend.
struct PlatformWebView;

// The shell's handle on one web view and, through it, its window. Copies share the backend
// object; the labels are what the access check matches against.
struct WebViewHandle {
    std::string window_label;
    std::string webview_label;
    std::shared_ptr<PlatformWebView> backend;  // empty in tests
};

}  // namespace shell
