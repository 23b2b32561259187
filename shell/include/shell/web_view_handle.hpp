#pragma once

#include <memory>
#include <string>

namespace shell {

// The shell's handle on one web view and, through it, its window. Copies share the backend
// object; the labels are what the access check matches against.
struct WebViewHandle {
    std::string window_label;
    std::string webview_label;
    std::shared_ptr<void> backend;  // the backend's own web-view object; empty in tests
};

}  // namespace shell
