#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "builtin_platform.hpp"
#include "shell/app_context.hpp"
#include "shell/shell_app.hpp"
#include "shell_runtime.hpp"

// The built-in groups' platform side of a runtime without windows or pages.
class NoPlatform final : public shell::BuiltinPlatform {
  public:
    std::vector<std::string> window_labels() const override { return {}; }
    std::optional<shell::WindowFacts> window_facts(std::string_view) const override {
        return std::nullopt;
    }
    bool page_is_open(const std::shared_ptr<shell::PlatformWebView>&) const override {
        return false;
    }
    void deliver_event(const std::shared_ptr<shell::PlatformWebView>&, std::uint32_t,
                       const std::string&) override {}
};

// A runtime without a display: records what the shell's operations ask of the backend and
// runs posted events only when a test drains the queue.
class FakeRuntime final : public shell::ShellRuntime {
  public:
    struct Options {
        bool main_thread = true;
        bool loop_reachable = true;
        bool has_window = true;
        bool page_keeps_closing_window = false;
        std::optional<shell::IconImage> icon;
        std::optional<std::string> tray_failure;
        std::optional<std::string> window_request_failure;
        shell::ShellBuilder builder;
    };

    static std::shared_ptr<FakeRuntime> make(Options options) {
        return std::shared_ptr<FakeRuntime>(new FakeRuntime(std::move(options)));
    }

    // Runs every event posted so far, in order.
    void drain() {
        draining_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{draining_};
        while (auto event = queue().take()) {
            (*event)();
        }
    }

    std::vector<shell::WindowRequest> requests;
    std::vector<std::string> own_handling;
    std::vector<shell::TraySettings> trays;
    std::optional<std::int32_t> ended_with;
    bool released = false;

  protected:
    bool handle_own_notice(const shell::ShellWindow&, const shell::WindowNotice& notice) override {
        own_handling.push_back(notice.kind == shell::WindowNoticeKind::close_requested ? "close"
                                                                                       : "other");
        return options_.page_keeps_closing_window;
    }

  private:
    explicit FakeRuntime(Options options)
        : ShellRuntime(std::move(options.builder), context_with(options.icon), "fake key",
                       std::make_unique<NoPlatform>(),
                       [reachable = options.loop_reachable] { return reachable; }),
          options_(std::move(options)) {}

    static shell::AppContext context_with(std::optional<shell::IconImage> icon) {
        shell::AppContext context;
        context.window_icon = std::move(icon);
        return context;
    }

    // Events the test drains run on the loop, so on the main thread.
    bool on_main_thread_impl() const override { return options_.main_thread || draining_; }

    std::optional<shell::ShellWindow> find_window_impl(std::string_view label) override {
        if (!options_.has_window || label != "main") {
            return std::nullopt;
        }
        return shell::ShellWindow(shell::ShellHandle{shared_from_this()}, 7, "main",
                                  shell::WebViewHandle{"main", "main", nullptr});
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
    bool draining_ = false;
};
