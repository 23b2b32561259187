#include "posix_environment.hpp"

#include <cstdlib>
#include <variant>

#include "posix_paths.hpp"
#include "sysapi/utf8.hpp"

namespace sysapi::posix {

EnvValue read_environment_variable(std::string_view name) {
    const std::string key(name);
    if (key.empty() || key.find_first_of(std::string_view("=\0", 2)) != std::string::npos) {
        return EnvError::absent;
    }
    const char* value = std::getenv(key.c_str());
    if (value == nullptr) {
        return EnvError::absent;
    }
    std::string text(value);
    if (!is_valid_utf8(text)) {
        return EnvError::not_unicode;
    }
    return text;
}

std::string temporary_folder() {
    const char* value = std::getenv("TMPDIR");
    std::string folder = (value != nullptr && *value != '\0') ? value : "/tmp";
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

std::optional<std::string> windows_folder_from_environment() {
    EnvValue value = read_environment_variable("WINDIR");
    auto* text = std::get_if<std::string>(&value);
    if (text == nullptr || !is_absolute_path(*text)) {
        return std::nullopt;
    }
    return std::move(*text);
}

}  // namespace sysapi::posix
