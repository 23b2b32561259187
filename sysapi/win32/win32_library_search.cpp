#include <windows.h>

#include "sysapi/library_search.hpp"

namespace sysapi {

Status restrict_library_search() {
    if (!::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return SysError{::GetLastError(), "SetDefaultDllDirectories"};
    }
    return success();
}

}  // namespace sysapi
