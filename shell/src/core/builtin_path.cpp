// The path group: lexical work on path texts, touching no file. Resolving well-known folders
// is not carried out.
#include <filesystem>

#include "builtin_groups.hpp"
#include "builtin_request.hpp"

namespace shell {

namespace {

namespace fs = std::filesystem;

// Path texts are UTF-8 on every platform: a path made from a plain string would be read in the
// system's code page on Windows.
fs::path path_of(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string text_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

bool run_path_command(std::string_view command, CommandRequest&& request) {
    const fs::path path = path_of(text_argument(request, "path"));
    nlohmann::json result;
    if (command == "basename") {
        result = text_of(path.filename());
    } else if (command == "dirname") {
        result = text_of(path.parent_path());
    } else if (command == "extname") {
        const std::string extension = text_of(path.extension());
        result = extension.empty() ? extension : extension.substr(1);
    } else if (command == "is_absolute") {
        result = path.is_absolute();
    } else if (command == "normalize") {
        result = text_of(path.lexically_normal());
    } else if (command == "join") {
        fs::path joined;
        const nlohmann::json parts = json_argument(request, "paths");
        if (parts.is_array()) {
            for (const nlohmann::json& part : parts) {
                if (part.is_string()) {
                    joined /= path_of(part.get<std::string>());
                }
            }
        }
        result = text_of(joined.lexically_normal());
    } else {
        return decline_request(std::move(request));
    }
    return answer_request(std::move(request), result);
}

}  // namespace shell
