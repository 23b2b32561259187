/*
 * Reads JSON input files and checks their shape, stopping the whole run at the first problem.
 * load_json_file yields a JsonFile whose path each require_ helper passes to refuse, so every
 * message names the file and the entry as the caller spells it, such as "permissions[2]".
 */
#include "json_input.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace context_gen {

void refuse(const std::filesystem::path& file, std::string_view entry, std::string_view message) {
    std::fprintf(stderr, "context_gen: error: %s: %.*s: %.*s\n", file.string().c_str(),
                 static_cast<int>(entry.size()), entry.data(), static_cast<int>(message.size()),
                 message.data());
    // Exit status 1 marks bad input; usage errors in main exit with 2.
    std::exit(1);
}

JsonFile load_json_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        refuse(path, "(file)", "cannot be read");
    }
    // Reads the whole file as bytes, with no newline conversion, before parsing.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    JsonFile file{path, {}};
    try {
        file.root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& failure) {
        // Only parse errors are caught; the library's message is appended.
        refuse(path, "(file)", std::string("is not valid JSON: ") + failure.what());
    }
    return file;
}

const nlohmann::json& require_member(const JsonFile& file, const nlohmann::json& object,
                                     const std::string& entry, const std::string& key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        // Nothing is returned for a missing key since refuse exits; the reference points into
        // object and lives as long as it does.
        refuse(file.path, entry, "missing member \"" + key + "\"");
    }
    return *found;
}

const nlohmann::json& require_object(const JsonFile& file, const nlohmann::json& value,
                                     const std::string& entry) {
    if (!value.is_object()) {
        refuse(file.path, entry, "must be an object");
    }
    return value;
}

std::string require_string(const JsonFile& file, const nlohmann::json& value,
                           const std::string& entry) {
    if (!value.is_string()) {
        refuse(file.path, entry, "must be a string");
    }
    return value.get<std::string>();
}

bool require_bool(const JsonFile& file, const nlohmann::json& value, const std::string& entry) {
    if (!value.is_boolean()) {
        refuse(file.path, entry, "must be true or false");
    }
    return value.get<bool>();
}

double require_number(const JsonFile& file, const nlohmann::json& value, const std::string& entry) {
    if (!value.is_number()) {
        refuse(file.path, entry, "must be a number");
    }
    // Integer JSON values are accepted and read as double too.
    return value.get<double>();
}

std::vector<std::string> require_string_list(const JsonFile& file, const nlohmann::json& value,
                                             const std::string& entry) {
    if (!value.is_array()) {
        refuse(file.path, entry, "must be a list of strings");
    }
    std::vector<std::string> list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Each element is named by its index, so a bad third element is reported as entry[2].
        list.push_back(require_string(file, value[i], entry + "[" + std::to_string(i) + "]"));
    }
    return list;
}

void refuse_unknown_members(const JsonFile& file, const nlohmann::json& object,
                            const std::string& entry, const std::vector<std::string>& known) {
    // Refuses the first unknown member in the object's iteration order; with an empty entry the
    // member is named bare, otherwise as entry.member.
    for (const auto& member : object.items()) {
        if (std::find(known.begin(), known.end(), member.key()) == known.end()) {
            refuse(file.path, entry.empty() ? member.key() : entry + "." + member.key(),
                   "unknown member");
        }
    }
}

}  // namespace context_gen
