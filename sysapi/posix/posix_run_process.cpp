#include "posix_run_process.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "posix_error.hpp"
#include "posix_paths.hpp"

extern char** environ;

namespace sysapi::posix {

namespace {

std::optional<std::string> own_executable_folder() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> program_search_folders() {
    std::vector<std::string> folders;
    if (auto own = own_executable_folder()) {
        folders.push_back(std::move(*own));
    }
    for (const char* system_folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        folders.emplace_back(system_folder);
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!folder.empty() && folder.front() == '/') {
            folders.emplace_back(folder);
        }
    }
    return folders;
}

std::optional<std::string> find_program(std::string_view program) {
    if (program.empty() || program.find('/') != std::string_view::npos ||
        program.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    for (const std::string& folder : program_search_folders()) {
        std::string candidate = join_path(folder, program);
        if (is_executable_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

Result<std::uint32_t> run_and_wait(std::string_view program,
                                   const std::vector<std::string>& arguments) {
    const auto path = find_program(program);
    if (!path) {
        return error_of(ENOENT, "program not found");
    }
    std::string name(program);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(name.data());
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, path->c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        return error_of(spawned, "posix_spawn");
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return last_error("waitpid");
        }
    }
    if (WIFEXITED(status)) {
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    }
    return static_cast<std::uint32_t>(128 + WTERMSIG(status));
}

}  // namespace sysapi::posix
