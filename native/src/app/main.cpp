#include <exception>

#include "fatal_report.hpp"
#include "shell/fatal_stop.hpp"
#include "start_app.hpp"

// The start-up guard: a fatal stop that leaves start_app ends here with status 101. The
// program takes no options; its arguments are never read.
int main() {
    try {
        native::start_app();
    } catch (const shell::FatalStop& stop) {
        native::report_fatal_stop("main", stop);
    } catch (const std::exception& failure) {
        native::report_fatal_stop("main", shell::FatalStop(failure.what()));
    }
    return 101;
}
