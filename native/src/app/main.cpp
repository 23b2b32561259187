#include "start_up_guard.hpp"

// The program takes no options; its arguments are never read.
int main() {
    return native::run_guarded_start();
}
