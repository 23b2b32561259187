#include "fatal_report.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace native {

void write_stderr(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // no standard error, or one that cannot be written: nothing to report to
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void report_fatal_stop(std::string_view thread_name, const shell::FatalStop& stop) {
    std::string report = "thread '";
    report += thread_name;
    report += "' stopped fatally at ";
    report += stop.where().file_name();
    report += ":" + std::to_string(stop.where().line()) + ":\n";
    report += stop.message();
    report += "\n";
    write_stderr(report);
}

}  // namespace native
