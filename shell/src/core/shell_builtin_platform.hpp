#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_platform.hpp"
#include "page_events.hpp"

namespace shell {

// The built-in groups' platform side over a backend's runtime. The runtime gives its windows
// in the order in which they were made (`windows()`, records with a `label`) and, as static
// functions, what only the platform knows: `facts_of(record)`, `page_is_live(page)` (its
// web view may be gone while a listener's handle lives) and `run_page_script(page, script)`.
template <typename Runtime>
class ShellBuiltinPlatform final : public BuiltinPlatform {
  public:
    explicit ShellBuiltinPlatform(const Runtime& runtime) : runtime_(runtime) {}

    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        for (const auto* record : runtime_.windows()) {
            labels.push_back(record->label);
        }
        return labels;
    }

    std::optional<WindowFacts> window_facts(std::string_view label) const override {
        for (const auto* record : runtime_.windows()) {
            if (record->label == label) {
                return Runtime::facts_of(*record);
            }
        }
        return std::nullopt;
    }

    bool page_is_open(const std::shared_ptr<PlatformWebView>& page) const override {
        return page && Runtime::page_is_live(*page);
    }

    void deliver_event(const std::shared_ptr<PlatformWebView>& page, std::uint32_t handler,
                       const std::string& event_json) override {
        if (page_is_open(page)) {
            Runtime::run_page_script(*page, event_callback_script(handler, event_json));
        }
    }

  private:
    const Runtime& runtime_;
};

}  // namespace shell
