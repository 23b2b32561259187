#pragma once

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "builtin_groups.hpp"
#include "builtin_platform.hpp"
#include "shell/app_context.hpp"
#include "shell/command_request.hpp"
#include "shell/shell_app.hpp"
#include "shell_runtime.hpp"

// The page of the fake runtime's one window.
struct shell::PlatformWebView {
    bool open = true;
};

// The built-in groups' platform side of a runtime without windows: its one page is open until
// a test closes it, and the events delivered to it are recorded.
class RecordingPlatform final : public shell::BuiltinPlatform {
  public:
    struct Delivered {
        std::uint32_t handler;
        nlohmann::json event;
    };

    std::vector<std::string> window_labels() const override { return {}; }
    std::optional<shell::WindowFacts> window_facts(std::string_view) const override {
        return std::nullopt;
    }
    bool page_is_open(const std::shared_ptr<shell::PlatformWebView>& page) const override {
        return page->open;
    }
    void deliver_event(const std::shared_ptr<shell::PlatformWebView>&, std::uint32_t handler,
                       const std::string& event_json) override {
        delivered.push_back({handler, nlohmann::json::parse(event_json)});
    }

    std::vector<Delivered> delivered;
};

// Runs the step on a thread of its own, never the main thread, and gives what it gave; what it
// throws is thrown here.
template <typename Step>
auto off_the_main_thread(Step&& step) {
    using Result = std::invoke_result_t<Step&>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        std::thread([&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        std::optional<Result> result;
        std::thread([&] {
            try {
                result.emplace(step());
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*result);
    }
}

// A runtime without a display: records what the shell's operations ask of the backend and
// runs posted events only when a test drains the queue.
class FakeRuntime final : public shell::ShellRuntime {
  public:
    struct Options {
        bool loop_reachable = true;
        bool has_window = true;
        std::optional<shell::IconImage> icon;
        std::optional<std::string> tray_failure;
        std::optional<std::string> window_request_failure;
        shell::ShellBuilder builder;
    };

    static std::shared_ptr<FakeRuntime> make(Options options) {
        return std::shared_ptr<FakeRuntime>(new FakeRuntime(std::move(options)));
    }

    // Runs every event posted so far, in order, as the loop does on the main thread.
    void drain() {
        while (auto event = queue().take()) {
            (*event)();
        }
    }

    // The window's page asks the event group to be told of `event`, as its script does.
    void page_listens_for(std::string event, std::uint32_t handler) {
        shell::CommandRequest request;
        request.source_webview = webview();
        request.command_name = "plugin:event|listen";
        request.arguments =
            shell::JsonValue(nlohmann::json{{"event", std::move(event)}, {"handler", handler}});
        builtins().run("event", "listen", std::move(request));
    }
    void close_page() { page_->open = false; }
    // The events the window's page was given.
    const std::vector<RecordingPlatform::Delivered>& delivered() const {
        return platform_->delivered;
    }

    std::vector<shell::WindowRequest> requests;
    std::vector<shell::TraySettings> trays;
    std::optional<std::int32_t> ended_with;
    bool released = false;

  private:
    explicit FakeRuntime(Options options)
        : FakeRuntime(std::move(options), new RecordingPlatform) {}
    // The runtime owns the platform; the fake keeps its address to read what was delivered.
    FakeRuntime(Options options, RecordingPlatform* platform)
        : ShellRuntime(std::move(options.builder), context_with(options.icon), "fake key",
                       std::unique_ptr<RecordingPlatform>(platform),
                       [reachable = options.loop_reachable] { return reachable; }),
          options_(std::move(options)),
          platform_(platform) {}

    shell::WebViewHandle webview() const { return shell::WebViewHandle{"main", "main", page_}; }

    static shell::AppContext context_with(std::optional<shell::IconImage> icon) {
        shell::AppContext context;
        context.window_icon = std::move(icon);
        return context;
    }

    std::optional<shell::ShellWindow> find_window_impl(std::string_view label) override {
        if (!options_.has_window || label != "main") {
            return std::nullopt;
        }
        return shell::ShellWindow(shell::ShellHandle{shared_from_this()}, 7, "main", webview());
    }

    shell::ShellStatus create_window_impl(const shell::WindowSettings&) override {
        return shell::shell_success();
    }

    [[noreturn]] void run_loop_impl() override { std::abort(); }

    shell::ShellStatus apply_window_request_impl(const shell::WindowRequest& request) override {
        if (options_.window_request_failure) {
            return shell::ShellError{*options_.window_request_failure};
        }
        requests.push_back(request);
        return shell::shell_success();
    }

    shell::ShellStatus create_tray_impl(const shell::TraySettings& settings) override {
        if (options_.tray_failure) {
            return shell::ShellError{*options_.tray_failure};
        }
        trays.push_back(settings);
        return shell::shell_success();
    }

    void stop_loop_impl(std::int32_t exit_code) override { ended_with = exit_code; }

    void release_impl() override {
        released = true;
        std::fputs("platform resources released\n", stderr);
    }

    Options options_;
    RecordingPlatform* platform_;
    std::shared_ptr<shell::PlatformWebView> page_ = std::make_shared<shell::PlatformWebView>();
};
