#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace context_gen {

// Stops the generator: prints "<file>: <entry>: <message>" and exits with status 1, so the
// build fails naming what is wrong.
[[noreturn]] void refuse(const std::filesystem::path& file, std::string_view entry,
                         std::string_view message);

// One input file, parsed, with its path kept for messages.
struct JsonFile {
    std::filesystem::path path;
    nlohmann::json root;
};

JsonFile load_json_file(const std::filesystem::path& path);

// Readers of a member of an object; each refuses a wrong type, naming `entry`.
const nlohmann::json& require_member(const JsonFile& file, const nlohmann::json& object,
                                     const std::string& entry, const std::string& key);
const nlohmann::json& require_object(const JsonFile& file, const nlohmann::json& value,
                                     const std::string& entry);
std::string require_string(const JsonFile& file, const nlohmann::json& value,
                           const std::string& entry);
bool require_bool(const JsonFile& file, const nlohmann::json& value, const std::string& entry);
double require_number(const JsonFile& file, const nlohmann::json& value, const std::string& entry);
std::vector<std::string> require_string_list(const JsonFile& file, const nlohmann::json& value,
                                             const std::string& entry);

// Refuses any member of `object` not named in `known`.
void refuse_unknown_members(const JsonFile& file, const nlohmann::json& object,
                            const std::string& entry, const std::vector<std::string>& known);

}  // namespace context_gen
