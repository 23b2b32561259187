#pragma once

#include <string_view>

#include "shell/fatal_stop.hpp"

namespace native {

// Writes the text to standard error; skipped without error when the process has none.
void write_stderr(std::string_view text);

// The report of a fatal stop: the thread, the place and the message.
void report_fatal_stop(std::string_view thread_name, const shell::FatalStop& stop);

}  // namespace native
