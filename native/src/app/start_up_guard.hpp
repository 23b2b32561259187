#pragma once

namespace native {

// The start-up guard around start_app: a fatal stop that leaves it is reported on standard
// error and ends the program with status 101, which this returns.
int run_guarded_start();

}  // namespace native
