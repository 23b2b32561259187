#include "posix_environment.hpp"

#include <cstdlib>

namespace sysapi::posix {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;  // bounds of the second byte, narrowed for some leads
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) {
                low = 0xA0;  // overlong below U+0800
            } else if (lead == 0xED) {
                high = 0x9F;  // UTF-16 surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                low = 0x90;  // overlong below U+10000
            } else if (lead == 0xF4) {
                high = 0x8F;  // past U+10FFFF
            }
        } else {
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (byte < min || byte > max) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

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

}  // namespace sysapi::posix
