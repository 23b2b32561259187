#include "fatal_report.hpp"
#include "shell/fatal_stop.hpp"

// The desktop shell has only its Linux backend, so on Windows the start-up guard meets a start
// that stops at once: the image carries the program's resources and its guard, nothing more.
int main() {
    try {
        throw shell::FatalStop("the desktop shell has no Windows backend in this build");
    } catch (const shell::FatalStop& stop) {
        native::report_fatal_stop("main", stop);
    }
    return 101;
}
