#include "app_config.hpp"

#include <set>
#include <sstream>
#include <vector>

#include "cpp_text.hpp"
#include "json_input.hpp"

namespace context_gen {

namespace {

enum class Kind { text, optional_text, flag, optional_flag, number, optional_number, page };

struct WindowKey {
    const char* name;
    Kind kind;
};

// The window members a configuration may set; the others keep the shell's defaults.
constexpr WindowKey window_keys[] = {
    {"label", Kind::text},
    {"create", Kind::flag},
    {"url", Kind::page},
    {"userAgent", Kind::optional_text},
    {"dragDropEnabled", Kind::flag},
    {"center", Kind::flag},
    {"x", Kind::optional_number},
    {"y", Kind::optional_number},
    {"width", Kind::number},
    {"height", Kind::number},
    {"minWidth", Kind::optional_number},
    {"minHeight", Kind::optional_number},
    {"maxWidth", Kind::optional_number},
    {"maxHeight", Kind::optional_number},
    {"resizable", Kind::flag},
    {"maximizable", Kind::flag},
    {"minimizable", Kind::flag},
    {"closable", Kind::flag},
    {"title", Kind::text},
    {"fullscreen", Kind::flag},
    {"focus", Kind::flag},
    {"focusable", Kind::flag},
    {"transparent", Kind::flag},
    {"maximized", Kind::flag},
    {"visible", Kind::flag},
    {"decorations", Kind::flag},
    {"alwaysOnBottom", Kind::flag},
    {"alwaysOnTop", Kind::flag},
    {"visibleOnAllWorkspaces", Kind::flag},
    {"contentProtected", Kind::flag},
    {"skipTaskbar", Kind::flag},
    {"windowClassname", Kind::optional_text},
    {"hiddenTitle", Kind::flag},
    {"acceptFirstMouse", Kind::flag},
    {"tabbingIdentifier", Kind::optional_text},
    {"additionalBrowserArgs", Kind::optional_text},
    {"shadow", Kind::flag},
    {"incognito", Kind::flag},
    {"parent", Kind::optional_text},
    {"proxyUrl", Kind::optional_text},
    {"zoomHotkeysEnabled", Kind::flag},
    {"browserExtensionsEnabled", Kind::flag},
    {"useHttpsScheme", Kind::flag},
    {"devtools", Kind::optional_flag},
    {"javascriptDisabled", Kind::flag},
    {"allowLinkPreview", Kind::flag},
    {"disableInputAccessoryView", Kind::flag},
    {"dataDirectory", Kind::optional_text},
    {"activityName", Kind::optional_text},
    {"createdByActivityName", Kind::optional_text},
    {"requestedBySceneIdentifier", Kind::optional_text},
    {"generalAutofillEnabled", Kind::flag},
};

bool is_address(const std::string& text) {
    return text.find("://") != std::string::npos;
}

std::string window_value(const JsonFile& file, const nlohmann::json& value, Kind kind,
                         const std::string& entry) {
    switch (kind) {
        case Kind::text:
        case Kind::optional_text:
            return cpp_owned(require_string(file, value, entry));
        case Kind::flag:
        case Kind::optional_flag:
            return require_bool(file, value, entry) ? "true" : "false";
        case Kind::number:
        case Kind::optional_number:
            return cpp_double(require_number(file, value, entry));
        case Kind::page: {
            const std::string page = require_string(file, value, entry);
            return is_address(page) ? "shell::ExternalUrl{" + cpp_owned(page) + "}"
                                    : "shell::AppPage{" + cpp_owned(page) + "}";
        }
    }
    return {};
}

void emit_windows(std::ostringstream& out, const JsonFile& file, const nlohmann::json& app) {
    const nlohmann::json& list = require_member(file, app, "app", "windows");
    if (!list.is_array()) {
        refuse(file.path, "app.windows", "must be a list of windows");
    }
    out << "std::vector<shell::WindowSettings> windows() {\n"
        << "    std::vector<shell::WindowSettings> list;\n";
    std::set<std::string> labels;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string entry = "app.windows[" + std::to_string(i) + "]";
        const nlohmann::json& window = require_object(file, list[i], entry);
        std::vector<std::string> known;
        for (const auto& key : window_keys) {
            known.emplace_back(key.name);
        }
        refuse_unknown_members(file, window, entry, known);
        std::string label = "main";
        if (window.contains("label")) {
            label = require_string(file, window["label"], entry + ".label");
        }
        if (label.empty()) {
            refuse(file.path, entry + ".label", "must not be empty");
        }
        if (!labels.insert(label).second) {
            refuse(file.path, entry + ".label", "\"" + label + "\" labels another window too");
        }
        out << "    {\n        shell::WindowSettings window;\n";
        for (const auto& key : window_keys) {
            if (window.contains(key.name)) {
                out << "        window." << key.name << " = "
                    << window_value(file, window[key.name], key.kind, entry + "." + key.name)
                    << ";\n";
            }
        }
        out << "        list.push_back(std::move(window));\n    }\n";
    }
    out << "    return list;\n}\n\n";
}

// A JSON value as a C++ expression building it, so nothing is parsed at run time.
std::string json_expression(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "nlohmann::json(nullptr)";
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "nlohmann::json(true)" : "nlohmann::json(false)";
        case nlohmann::json::value_t::number_integer:
            return "nlohmann::json(std::int64_t{" + std::to_string(value.get<std::int64_t>()) +
                   "})";
        case nlohmann::json::value_t::number_unsigned:
            return "nlohmann::json(std::uint64_t{" + std::to_string(value.get<std::uint64_t>()) +
                   "u})";
        case nlohmann::json::value_t::number_float:
            return "nlohmann::json(" + cpp_double(value.get<double>()) + ")";
        case nlohmann::json::value_t::string:
            return "nlohmann::json(" + cpp_owned(value.get<std::string>()) + ")";
        case nlohmann::json::value_t::array: {
            std::string text = "[] { auto v = nlohmann::json::array(); ";
            for (const auto& item : value) {
                text += "v.push_back(" + json_expression(item) + "); ";
            }
            return text + "return v; }()";
        }
        case nlohmann::json::value_t::object: {
            std::string text = "[] { auto v = nlohmann::json::object(); ";
            for (const auto& item : value.items()) {
                text +=
                    "v[" + cpp_owned(item.key()) + "] = " + json_expression(item.value()) + "; ";
            }
            return text + "return v; }()";
        }
        default:
            break;
    }
    return "nlohmann::json()";
}

void emit_build(std::ostringstream& out, const JsonFile& file) {
    out << "shell::BuildSettings build() {\n    shell::BuildSettings settings;\n";
    if (file.root.contains("build")) {
        const nlohmann::json& build = require_object(file, file.root["build"], "build");
        refuse_unknown_members(file, build, "build", {"pageSource"});
        if (build.contains("pageSource")) {
            const nlohmann::json& source = build["pageSource"];
            if (source.is_array()) {
                out << "    shell::PageSourceFiles files;\n";
                for (const auto& path : require_string_list(file, source, "build.pageSource")) {
                    out << "    files.paths.emplace_back(" << cpp_owned(path) << ");\n";
                }
                out << "    settings.page_source = std::move(files);\n";
            } else {
                const std::string text = require_string(file, source, "build.pageSource");
                out << "    settings.page_source = "
                    << (is_address(text) ? "shell::PageSourceUrl{" : "shell::PageSourceFolder{")
                    << cpp_owned(text) << "};\n";
            }
        }
    }
    out << "    return settings;\n}\n\n";
}

std::string package_kind(const JsonFile& file, const nlohmann::json& value,
                         const std::string& entry) {
    static const std::set<std::string> kinds = {"deb",  "rpm", "appimage", "msi",
                                                "nsis", "app", "dmg"};
    const std::string kind = require_string(file, value, entry);
    if (!kinds.contains(kind)) {
        refuse(file.path, entry, "\"" + kind + "\" is no package kind");
    }
    return "shell::PackageKind::" + kind;
}

void emit_bundle(std::ostringstream& out, const JsonFile& file) {
    out << "shell::BundleSettings bundle() {\n    shell::BundleSettings settings;\n";
    if (file.root.contains("bundle")) {
        const nlohmann::json& bundle = require_object(file, file.root["bundle"], "bundle");
        refuse_unknown_members(file, bundle, "bundle", {"active", "targets", "iconPaths"});
        if (bundle.contains("active")) {
            out << "    settings.active = "
                << (require_bool(file, bundle["active"], "bundle.active") ? "true" : "false")
                << ";\n";
        }
        if (bundle.contains("targets")) {
            const nlohmann::json& targets = bundle["targets"];
            if (targets.is_array()) {
                out << "    settings.targets = std::vector<shell::PackageKind>{";
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    out << (i ? ", " : "")
                        << package_kind(file, targets[i],
                                        "bundle.targets[" + std::to_string(i) + "]");
                }
                out << "};\n";
            } else if (targets == "all") {
                out << "    settings.targets = shell::AllPackageKinds{};\n";
            } else {
                out << "    settings.targets = " << package_kind(file, targets, "bundle.targets")
                    << ";\n";
            }
        }
        if (bundle.contains("iconPaths")) {
            for (const auto& path :
                 require_string_list(file, bundle["iconPaths"], "bundle.iconPaths")) {
                out << "    settings.icon_paths.emplace_back(" << cpp_owned(path) << ");\n";
            }
        }
    }
    out << "    return settings;\n}\n\n";
}

}  // namespace

std::string emit_app_config(const std::filesystem::path& config_file) {
    const JsonFile file = load_json_file(config_file);
    require_object(file, file.root, "(file)");
    refuse_unknown_members(
        file, file.root, "",
        {"productName", "version", "identifier", "package", "build", "app", "bundle", "plugins"});
    const auto text = [&](const nlohmann::json& object, const std::string& parent,
                          const std::string& key) {
        const std::string entry = parent.empty() ? key : parent + "." + key;
        return require_string(
            file, require_member(file, object, parent.empty() ? "(file)" : parent, key), entry);
    };
    const std::string identifier = text(file.root, "", "identifier");
    if (identifier.empty()) {
        refuse(config_file, "identifier", "must not be empty");
    }
    const nlohmann::json& package =
        require_object(file, require_member(file, file.root, "(file)", "package"), "package");
    refuse_unknown_members(file, package, "package", {"name", "authors", "description"});

    std::ostringstream out;
    out << "Identity identity() {\n    return {" << cpp_view(text(file.root, "", "productName"))
        << ", " << cpp_view(text(file.root, "", "version")) << ", " << cpp_view(identifier)
        << ",\n            " << cpp_view(text(package, "package", "name")) << ", "
        << cpp_view(text(package, "package", "authors")) << ",\n            "
        << cpp_view(text(package, "package", "description")) << "};\n}\n\n";

    const nlohmann::json& app =
        require_object(file, require_member(file, file.root, "(file)", "app"), "app");
    refuse_unknown_members(file, app, "app", {"withGlobalBridge", "windows", "security"});
    bool global_bridge = false;
    if (app.contains("withGlobalBridge")) {
        global_bridge = require_bool(file, app["withGlobalBridge"], "app.withGlobalBridge");
    }
    out << "AppFlags app_flags() {\n    return {false, " << (global_bridge ? "true" : "false")
        << ", false};\n}\n\n";
    emit_windows(out, file, app);
    if (app.contains("security")) {
        refuse_unknown_members(file, require_object(file, app["security"], "app.security"),
                               "app.security", {});
    }
    out << "shell::SecuritySettings security() {\n    return {};\n}\n\n";
    emit_build(out, file);
    emit_bundle(out, file);

    out << "shell::PluginSettings plugins() {\n    shell::PluginSettings settings;\n";
    if (file.root.contains("plugins")) {
        const nlohmann::json& plugins = require_object(file, file.root["plugins"], "plugins");
        for (const auto& plugin : plugins.items()) {
            out << "    settings.emplace(" << cpp_owned(plugin.key()) << ", "
                << json_expression(plugin.value()) << ");\n";
        }
    }
    out << "    return settings;\n}\n\n";
    return out.str();
}

}  // namespace context_gen
