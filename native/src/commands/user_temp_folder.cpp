#include "commands/user_temp_folder.hpp"

namespace native {

std::optional<std::string> user_temp_folder_to_clean(sysapi::System& system) {
    if (!system.temp_folder_named_by_absolute_path()) {
        return std::nullopt;
    }
    std::string folder = system.temp_folder();
    switch (system.unelevated_access(folder)) {
        case sysapi::UnelevatedAccess::not_elevated:
        case sysapi::UnelevatedAccess::allowed:
            return folder;
        case sysapi::UnelevatedAccess::refused:
        case sysapi::UnelevatedAccess::unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace native
