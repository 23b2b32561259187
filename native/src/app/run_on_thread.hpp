#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "fatal_report.hpp"
#include "render_system_error.hpp"
#include "shell/fatal_stop.hpp"
#include "sysapi/named_thread.hpp"
#include "sysapi/result.hpp"
#include "sysapi/try.hpp"

namespace native {

// Runs `work` once on a thread of its own and waits for it to end. Gives the work's result, or
// nothing when it stopped fatally (its report already written, naming the thread); an error
// when the thread could not be started, in which case the work never ran. A wait the system
// refuses is a fatal stop.
template <typename T>
sysapi::Result<std::optional<T>> run_on_named_thread(const sysapi::ThreadSettings& settings,
                                                     std::function<T()> work) {
    // The result slot, shared with the thread; whichever side lets go last releases it.
    auto slot = std::make_shared<std::optional<T>>();
    auto body = [slot, name = settings.name, work = std::move(work)]() mutable {
        try {
            slot->emplace(work());
        } catch (const shell::FatalStop& stop) {
            report_fatal_stop(name, stop);
        } catch (const std::exception& failure) {
            // Any other escape ends the thread the same way rather than the process.
            report_fatal_stop(name, shell::FatalStop(failure.what()));
        }
    };
    SYSAPI_TRY_BIND(auto thread, sysapi::spawn_named_thread(settings, std::move(body)));
    sysapi::Status joined = std::move(thread).join();
    if (!joined) {
        throw shell::FatalStop("failed to join thread: " + render_system_error(joined.error()));
    }
    return std::move(*slot);
}

}  // namespace native
