// A context builder that always stops fatally, linked only into the test build
// quorvane_failing_context in place of the real one.
#include "context/build_app_context.hpp"
#include "shell/fatal_stop.hpp"

namespace native {

shell::AppContext build_app_context(shell::AssetTable) {
    throw shell::FatalStop("the test build of the application context always fails");
}

}  // namespace native
