// The path group: lexical work on path texts, touching no file. Resolving well-known folders
// is not carried out.
#include <filesystem>

#include "builtin_groups.hpp"
#include "builtin_request.hpp"

namespace shell {

bool run_path_command(std::string_view command, CommandRequest&& request) {
    namespace fs = std::filesystem;
    // A missing or non-text path becomes an empty path, so basename gives an empty text and
    // is_absolute false.
    const fs::path path(text_argument(request, "path"));
    nlohmann::json result;
    if (command == "basename") {
        result = path.filename().string();
    } else if (command == "dirname") {
        result = path.parent_path().string();
    } else if (command == "extname") {
        const std::string extension = path.extension().string();
        // The extension keeps its dot, which is dropped: "a/b.tar.gz" gives "gz", and a name with
        // no extension gives an empty text.
        result = extension.empty() ? extension : extension.substr(1);
    } else if (command == "is_absolute") {
        result = path.is_absolute();
    } else if (command == "normalize") {
        result = path.lexically_normal().string();
    } else if (command == "join") {
        // Non-text parts and a paths argument that is not an array are skipped, so the result is
        // empty when nothing usable is given; an absolute part replaces what came before, as
        // operator/= does.
        fs::path joined;
        const nlohmann::json parts = json_argument(request, "paths");
        if (parts.is_array()) {
            for (const nlohmann::json& part : parts) {
                if (part.is_string()) {
                    joined /= part.get<std::string>();
                }
            }
        }
        result = joined.lexically_normal().string();
    } else {
        return decline_request(std::move(request));
    }
    return answer_request(std::move(request), result);
}

}  // namespace shell
