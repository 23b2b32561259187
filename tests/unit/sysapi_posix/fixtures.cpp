#include "fixtures.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace sysapi_posix_test {

namespace fs = std::filesystem;

FixtureFolder::FixtureFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvane-posix-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

FixtureFolder::~FixtureFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists_as_itself(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        previous_ = old;
    }
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

Reaper::Reaper(unsigned seconds) {
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
}

Reaper::~Reaper() {
    ::alarm(0);
}

namespace {

class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

pid_t spawn(const char* program, std::vector<std::string> arguments, SpawnActions& actions) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program, actions.get(), nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error(std::string("cannot start ") + program);
    }
    return pid;
}

}  // namespace

ChildProcess ChildProcess::sleeper(const std::optional<fs::path>& held_file,
                                   const std::optional<fs::path>& current_folder) {
    SpawnActions actions;
    if (held_file) {
        ::posix_spawn_file_actions_addopen(actions.get(), 3, held_file->c_str(), O_RDONLY, 0);
    }
    if (current_folder) {
        ::posix_spawn_file_actions_addchdir_np(actions.get(), current_folder->c_str());
    }
    // posix_spawn returns only once the child has run its file actions and exec'd.
    return ChildProcess(spawn("/bin/sleep", {"sleep", "1000"}, actions), -1);
}

ChildProcess ChildProcess::map_reader(const fs::path& file) {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), to_child[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), from_child[1], STDOUT_FILENO);
    const pid_t pid = spawn(QUORVANE_MAP_HELPER, {"map_helper", file.string()}, actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    ChildProcess child(pid, to_child[1]);
    char line[6];
    std::size_t got = 0;
    while (got < sizeof line) {
        const ssize_t n = ::read(from_child[0], line + got, sizeof line - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(from_child[0]);
    if (got != sizeof line) {
        throw std::runtime_error("the map helper did not get ready");
    }
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), stdin_fd_(std::exchange(other.stdin_fd_, -1)) {}

ChildProcess::~ChildProcess() {
    stop();
}

void ChildProcess::stop() {
    if (stdin_fd_ >= 0) {
        ::close(stdin_fd_);
        stdin_fd_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

long status_kilobytes(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

}  // namespace sysapi_posix_test
