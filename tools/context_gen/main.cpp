// Compiles the application's configuration, its capabilities and the shell's permission
// definitions into C++: the settings, the permission manifests by the pair rule and the allow
// list resolved from the capabilities. Any broken or inconsistent input fails the run with a
// message naming the file and the entry.
//
//   context_gen --config quorvane.json --capability main.json... --permissions group.json...
//               --output compiled_context.cpp

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_config.hpp"
#include "capability.hpp"
#include "cpp_text.hpp"
#include "json_input.hpp"
#include "permission_groups.hpp"

namespace {

// Paths from the command line; read_arguments guarantees every field is non-empty.
struct Arguments {
    std::filesystem::path config;
    std::vector<std::filesystem::path> capabilities;
    std::vector<std::filesystem::path> permissions;
    std::filesystem::path output;
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr,
                 "context_gen: %s\nusage: context_gen --config FILE --capability FILE... "
                 "--permissions FILE... --output FILE\n",
                 problem.c_str());
    // Status 2 separates command-line mistakes from the input errors that refuse reports with 1.
    std::exit(2);
}

Arguments read_arguments(int argc, char** argv) {
    Arguments arguments;
    // The list that bare words currently go to: set by --capability or --permissions, cleared by
    // --config and --output.
    std::vector<std::filesystem::path>* list = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // --config or --output as the last word has no value and falls through to the refusal.
        const bool has_value = i + 1 < argc;
        if (word == "--config" && has_value) {
            arguments.config = argv[++i];
            list = nullptr;
        } else if (word == "--output" && has_value) {
            arguments.output = argv[++i];
            list = nullptr;
        } else if (word == "--capability") {
            list = &arguments.capabilities;
        } else if (word == "--permissions") {
            list = &arguments.permissions;
        } else if (list != nullptr && !word.starts_with("--")) {
            list->emplace_back(word);
        } else {
            usage("unexpected argument \"" + word + "\"");
        }
    }
    // A list flag followed by no files leaves its list empty and is refused here too.
    if (arguments.config.empty() || arguments.output.empty() || arguments.permissions.empty() ||
        arguments.capabilities.empty()) {
        usage("missing an input or the output");
    }
    return arguments;
}

void emit_view_list(std::ostringstream& out, const std::string& name,
                    const std::vector<std::string>& items) {
    // Callers must pass a non-empty list, since an empty C++ array is ill-formed; list_or_empty
    // guards that.
    out << "constexpr std::string_view " << name << "[] = {";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out << (i ? ", " : "") << context_gen::cpp_view(items[i]);
    }
    out << "};\n";
}

// An array name when the list has members; an empty span otherwise (C++ has no empty arrays).
std::string list_or_empty(std::ostringstream& out, const std::string& name,
                          const std::vector<std::string>& items) {
    if (items.empty()) {
        return "{}";
    }
    emit_view_list(out, name, items);
    return name;
}

// Arrays are written to out as they are made while the rows wait in table until the end, so every
// array is defined before the manifest_table row that names it.
void emit_manifests(std::ostringstream& out, const context_gen::ManifestSet& manifests) {
    std::ostringstream table;
    std::size_t index = 0;
    for (const auto& [key, manifest] : manifests) {
        // Tags follow the map's iteration order, so manifest 0's second permission gets the array
        // command_0_1.
        const std::string tag = std::to_string(index++);
        // Stays "{}", an empty span, for a manifest without permissions.
        std::string permissions = "{}";
        if (!manifest.permissions.empty()) {
            std::size_t command_index = 0;
            std::ostringstream rows;
            for (const auto& [identifier, permission] : manifest.permissions) {
                const std::string list = "command_" + tag + "_" + std::to_string(command_index++);
                // Each permission's command becomes a one-element array, placed in the allow slot
                // or the deny slot of its row with an empty span in the other.
                emit_view_list(out, list, {permission.command});
                rows << "    {" << context_gen::cpp_view(identifier) << ", "
                     << (permission.allows ? list + ", {}" : "{}, " + list) << "},\n";
            }
            permissions = "permissions_" + tag;
            out << "constexpr Permission " << permissions << "[] = {\n" << rows.str() << "};\n";
        }
        const std::string defaults =
            list_or_empty(out, "defaults_" + tag, manifest.default_members);
        table << "    {" << context_gen::cpp_view(key) << ", " << permissions << ", " << defaults
              << "},\n";
    }
    out << "constexpr Manifest manifest_table[] = {\n" << table.str() << "};\n\n";
}

// Gives the expression of the grant table: an array name, or an empty span.
std::string emit_grants(std::ostringstream& out, const std::string& name,
                        const context_gen::GrantMap& grants) {
    // An empty map gives an empty span, not a zero-length array.
    if (grants.empty()) {
        return "{}";
    }
    std::ostringstream table;
    std::size_t index = 0;
    for (const auto& [key, entries] : grants) {
        for (const auto& entry : entries) {
            // One row per pair of key and capability entry, numbered across the whole table; the
            // table's name prefixes each array, so allowed_table_0_windows and
            // denied_table_0_windows never clash.
            const std::string tag = name + "_" + std::to_string(index++);
            const std::string windows = list_or_empty(out, tag + "_windows", entry.window_patterns);
            const std::string webviews =
                list_or_empty(out, tag + "_webviews", entry.webview_patterns);
            // A key granted by two capabilities thus appears in two rows.
            table << "    {" << context_gen::cpp_view(key) << ", " << windows << ", " << webviews
                  << "},\n";
        }
    }
    out << "constexpr Grant " << name << "[] = {\n" << table.str() << "};\n\n";
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = read_arguments(argc, argv);
    // Permissions are read first because capabilities are resolved against them.
    const context_gen::ManifestSet manifests =
        context_gen::read_permission_groups(arguments.permissions);
    const context_gen::ResolvedGrants grants =
        context_gen::resolve_capabilities(arguments.capabilities, manifests);
    const std::string settings = context_gen::emit_app_config(arguments.config);

    // Manifests and both grant tables share one stream, so all their array definitions land inside
    // the generated anonymous namespace.
    std::ostringstream tables;
    emit_manifests(tables, manifests);
    const std::string allowed = emit_grants(tables, "allowed_table", grants.allowed);
    const std::string denied = emit_grants(tables, "denied_table", grants.denied);

    std::ostringstream out;
    out << "// Generated by context_gen; edit the configuration it was made from instead.\n"
        << "#include <cstdint>\n#include <string>\n#include <string_view>\n#include <utility>\n"
        << "#include <vector>\n\n#include <nlohmann/json.hpp>\n\n"
        << "#include \"context/compiled_configuration.hpp\"\n\n"
        << "namespace native::compiled {\n\nnamespace {\n\n"
        << tables.str() << "}  // namespace\n\n"
        << settings << "std::span<const Manifest> manifests() {\n    return manifest_table;\n}\n\n"
        << "std::span<const Grant> allowed_commands() {\n    return " << allowed << ";\n}\n\n"
        << "std::span<const Grant> denied_commands() {\n    return " << denied << ";\n}\n\n"
        << "}  // namespace native::compiled\n";

    // Written aside and moved in place, so a failed run never leaves half a file behind.
    const std::filesystem::path partial = arguments.output.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << out.str();
        // The flush result tests the stream state, catching a partial file that could not be
        // opened as well as failed writes.
        if (!file.flush()) {
            context_gen::refuse(arguments.output, "(file)", "cannot be written");
        }
    }
    std::error_code failure;
    // The error_code overload reports a failed rename instead of throwing, so it can be refused
    // with the system's message.
    std::filesystem::rename(partial, arguments.output, failure);
    if (failure) {
        context_gen::refuse(arguments.output, "(file)", "cannot be written: " + failure.message());
    }
    return 0;
}
