#include "fatal_report.hpp"

#include <string>

#include "render_system_error.hpp"
#include "sysapi/standard_error.hpp"

namespace native {

void write_stderr(std::string_view text) {
    sysapi::Status written = sysapi::write_standard_error(text);
    if (!written) {
        throw shell::FatalStop("failed to write to standard error: " +
                               render_system_error(written.error()));
    }
}

void report_fatal_stop(std::string_view thread_name, const shell::FatalStop& stop) noexcept {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) inside the standard library
    // at -O3 when a literal and a std::string are added with operator+.
    std::string report = "thread '";
    report += thread_name;
    report += "' stopped fatally at ";
    report += stop.where().file_name();
    report += ':';
    report += std::to_string(stop.where().line());
    report += ":\n";
    report += stop.message();
    report += '\n';
    (void)sysapi::write_standard_error(report);
}

}  // namespace native
