// The context generator refuses broken or inconsistent configuration, naming file and entry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The baseline inputs that the generator accepts; each broken case overwrites one file by name.
// main.json grants core:default, which core.json resolves to core:alpha:default and in turn to
// allow-read-value only. So write_value and beta's ping stay ungranted, as
// CompilesAValidConfiguration checks.
const std::map<std::string, std::string> valid_inputs = {
    {"quorvane.json", R"({
  "productName": "demo", "version": "1.2.3", "identifier": "org.example.demo",
  "package": {"name": "app", "authors": "me", "description": "A demo"},
  "app": {"windows": [{"label": "main", "title": "Demo", "width": 640}]}
})"},
    {"main.json",
     R"({"identifier": "main", "windows": ["main"], "local": true, "permissions": ["core:default"]})"},
    {"core.json", R"({"key": "core", "commands": [], "default": ["core:alpha:default"]})"},
    {"alpha.json", R"({"key": "core:alpha", "group": "alpha",
  "commands": ["read_value", "write_value"], "default": ["allow-read-value"]})"},
    {"beta.json", R"({"key": "core:beta", "group": "beta", "commands": ["ping"], "default": []})"},
};

// The fields hold the generator's exit code, its stderr text and its output file. status stays -1
// when the process did not exit normally.
struct GeneratorRun {
    int status = -1;
    std::string errors;
    std::string output;
};

// Writes the inputs into a directory named after the case under CONTEXT_GEN_FIXTURES and runs the
// generator at CONTEXT_GEN_PATH through the shell, with stderr sent to a file. It then collects
// the exit code, errors and output, and deletes the directory.
GeneratorRun run_generator(const std::map<std::string, std::string>& replaced,
                           const std::string& name) {
    const fs::path dir = fs::path(CONTEXT_GEN_FIXTURES) / name;
    // Clears anything left over from an earlier interrupted run, so stale files cannot mix into
    // this case's inputs or output.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::map<std::string, std::string> inputs = valid_inputs;
    // operator[] replaces the baseline text when the file name already exists, or adds a new file
    // when it does not.
    for (const auto& [file, text] : replaced) {
        inputs[file] = text;
    }
    for (const auto& [file, text] : inputs) {
        std::ofstream(dir / file) << text;
    }
    std::string permissions;
    // Every file except the configuration and the capability is passed as a permission manifest.
    // std::map order puts them as alpha.json, beta.json, core.json.
    for (const auto& [file, text] : inputs) {
        if (file != "quorvane.json" && file != "main.json") {
            permissions += " '" + (dir / file).string() + "'";
        }
    }
    const fs::path output = dir / "out.cpp";
    const fs::path errors = dir / "errors.txt";
    // Each path is wrapped in single quotes so the shell keeps paths with spaces as one argument.
    const std::string command = std::string("'") + CONTEXT_GEN_PATH + "' --config '" +
                                (dir / "quorvane.json").string() + "' --capability '" +
                                (dir / "main.json").string() + "' --permissions" + permissions +
                                " --output '" + output.string() + "' 2>'" + errors.string() + "'";
    const int raw = std::system(command.c_str());
    GeneratorRun run;
    // std::system returns a wait status, and WEXITSTATUS extracts the exit code. A run killed by a
    // signal records -1, which matches neither success (0) nor refusal (1).
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream error_file(errors);
    run.errors.assign(std::istreambuf_iterator<char>(error_file), {});
    // A refused run may write no output file. output then stays empty, which is what the broken
    // cases require.
    if (std::ifstream out_file(output); out_file) {
        run.output.assign(std::istreambuf_iterator<char>(out_file), {});
    }
    fs::remove_all(dir);
    return run;
}

TEST(ContextGenerator, CompilesAValidConfiguration) {
    const GeneratorRun run = run_generator({}, "valid");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("\"plugin:alpha|read_value\""), std::string::npos);
    // Present in a manifest but reached by no default set, so it must not be granted.
    EXPECT_EQ(run.output.find("\"plugin:alpha|write_value\""), std::string::npos);
    EXPECT_EQ(run.output.find("\"plugin:beta|ping\""), std::string::npos);
    // Denying permissions are still emitted in the manifest data even though nothing grants them.
    EXPECT_NE(run.output.find("\"deny-write-value\""), std::string::npos);
    EXPECT_NE(run.output.find("window.width = 640.0;"), std::string::npos);
}

// name also names the fixture directory. file and text replace one baseline input.
struct BrokenCase {
    const char* name;
    const char* file;
    const char* text;
    const char* entry;    // must appear in the message, beside the file's name
    const char* problem;  // likewise
};

const BrokenCase broken_cases[] = {
    {"default_member_naming_no_permission", "alpha.json",
     R"({"key": "core:alpha", "group": "alpha", "commands": ["read_value"],
        "default": ["allow-read-valu"]})",
     "default[0] \"allow-read-valu\"", "names no permission of this manifest"},
    {"duplicate_command", "alpha.json",
     R"({"key": "core:alpha", "group": "alpha", "commands": ["read_value", "read_value"],
        "default": []})",
     "commands[1] \"read_value\"", "duplicate command"},
    {"denying_permission_in_default_set", "alpha.json",
     R"({"key": "core:alpha", "group": "alpha", "commands": ["read_value"],
        "default": ["deny-read-value"]})",
     "default[0] \"deny-read-value\"", "denying permission"},
    {"command_name_not_lower_case", "beta.json",
     R"({"key": "core:beta", "group": "beta", "commands": ["Ping"], "default": []})",
     "commands[0] \"Ping\"", "lower-case words joined by underscores"},
    {"aggregate_naming_a_missing_set", "core.json",
     R"({"key": "core", "commands": [], "default": ["core:gamma:default"]})",
     "default[0] \"core:gamma:default\"", "names no permission set"},
    {"capability_naming_a_missing_manifest", "main.json",
     R"({"identifier": "main", "windows": ["main"], "local": true,
        "permissions": ["core:gamma:default"]})",
     "permissions \"core:gamma:default\"", "names no permission manifest"},
    {"capability_naming_a_missing_set", "main.json",
     R"({"identifier": "main", "windows": ["main"], "local": true,
        "permissions": ["core:alpha:everything"]})",
     "permissions \"core:alpha:everything\"", "names no permission set"},
    {"sets_naming_each_other", "alpha.json",
     R"({"key": "core:alpha", "group": "alpha", "commands": ["read_value"],
        "default": ["allow-read-value", "core:default"]})",
     "default[1] \"core:default\"", "cycle"},
    {"duplicate_manifest_key", "beta.json",
     R"({"key": "core:alpha", "group": "beta", "commands": [], "default": []})", "key",
     "is also the key of"},
    {"not_json", "alpha.json", R"({"key": "core:alpha",)", "(file)", "is not valid JSON"},
    {"unknown_window_member", "quorvane.json",
     R"({"productName": "demo", "version": "1.2.3", "identifier": "org.example.demo",
        "package": {"name": "app", "authors": "me", "description": "A demo"},
        "app": {"windows": [{"label": "main", "colour": "red"}]}})",
     "app.windows[0].colour", "unknown member"},
    {"window_width_not_a_number", "quorvane.json",
     R"({"productName": "demo", "version": "1.2.3", "identifier": "org.example.demo",
        "package": {"name": "app", "authors": "me", "description": "A demo"},
        "app": {"windows": [{"width": "800"}]}})",
     "app.windows[0].width", "must be a number"},
    {"missing_identifier", "quorvane.json",
     R"({"productName": "demo", "version": "1.2.3",
        "package": {"name": "app", "authors": "me", "description": "A demo"},
        "app": {"windows": []}})",
     "(file)", "missing member \"identifier\""},
};

TEST(ContextGenerator, RefusesBrokenConfigurationNamingFileAndEntry) {
    for (const auto& broken : broken_cases) {
        const GeneratorRun run = run_generator({{broken.file, broken.text}}, broken.name);
        // Exit code 1 marks a deliberate refusal, as distinct from success (0) or a crash (-1).
        EXPECT_EQ(run.status, 1) << broken.name;
        // For example, "alpha.json: default[0] \"allow-read-valu\"". "(file)" is the entry used
        // for problems with the file as a whole.
        const std::string expected = std::string(broken.file) + ": " + broken.entry;
        EXPECT_NE(run.errors.find(expected), std::string::npos)
            << broken.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(broken.problem), std::string::npos)
            << broken.name << ": " << run.errors;
        EXPECT_TRUE(run.output.empty()) << broken.name << ": no output on failure";
    }
}

}  // namespace
