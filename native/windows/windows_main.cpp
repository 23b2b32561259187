#include "start_up_guard.hpp"
#include "sysapi/library_search.hpp"

// The entry point of a GUI-subsystem program, called by the C runtime's start-up code (the
// image is linked with -municode). Declared by its C name only: the program takes no options,
// so none of its parameters is read, and no system header is needed for their types.
extern "C" int wWinMain(void* /*instance*/, void* /*previous*/, wchar_t* /*command_line*/,
                        int /*show*/) {
    // Before anything can load a library by name. Windows 10 and 11, which the program needs,
    // always grant it; the start goes on either way.
    (void)sysapi::restrict_library_search();
    return native::run_guarded_start();
}
