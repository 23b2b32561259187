#pragma once

#include <string_view>

#include "shell/fatal_stop.hpp"

namespace native {

// Writes the text to standard error; skipped without error when the process has none. A write
// that fails otherwise is a fatal stop.
void write_stderr(std::string_view text);

// The report of a fatal stop: the thread, the place and the message. Nothing is left to report
// a failed write of it to, so such a failure is ignored.
void report_fatal_stop(std::string_view thread_name, const shell::FatalStop& stop) noexcept;

}  // namespace native
