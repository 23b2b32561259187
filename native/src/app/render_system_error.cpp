#include "render_system_error.hpp"

#include "sysapi/system_error_text.hpp"

namespace native {

std::string render_system_error(const sysapi::SysError& error) {
    std::string rendered(error.call);
    rendered += ": ";
    rendered += sysapi::system_error_text(error.code);
    rendered += " (os error ";
    rendered += std::to_string(error.code);
    rendered += ')';
    return rendered;
}

}  // namespace native
