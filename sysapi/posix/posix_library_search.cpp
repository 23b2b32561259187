#include "sysapi/library_search.hpp"

namespace sysapi {

// The Linux program loads no library by name after its start; the dynamic loader's own search
// is set before any code of the program runs.
Status restrict_library_search() {
    return success();
}

}  // namespace sysapi
