#include "start_up_guard.hpp"

#include <exception>

#include "fatal_report.hpp"
#include "shell/fatal_stop.hpp"
#include "start_app.hpp"

namespace native {

int run_guarded_start() {
    try {
        start_app();
    } catch (const shell::FatalStop& stop) {
        report_fatal_stop("main", stop);
    } catch (const std::exception& failure) {
        report_fatal_stop("main", shell::FatalStop(failure.what()));
    }
    return 101;
}

}  // namespace native
