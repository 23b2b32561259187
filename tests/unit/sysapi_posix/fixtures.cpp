#include "fixtures.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>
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

CurrentFolder::CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    fs::current_path(previous_);
}

Reaper::Reaper(unsigned seconds) {
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(seconds);
}

Reaper::~Reaper() {
    ::alarm(0);
}

namespace {

// A child's wait for its parent: until the parent closes its end of the pipe, or ends.
void wait_until_closed(int fd) {
    char byte;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) {
            return;
        }
    }
}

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

std::optional<ChildProcess> ChildProcess::forked(const std::function<bool()>& hold) {
    return fork_holding(hold, Leader::waits);
}

std::optional<ChildProcess> ChildProcess::forked_with_ended_leader(
    const std::function<bool()>& hold) {
    return fork_holding(hold, Leader::ends);
}

namespace {

// Whether the main thread of this process has ended and waits, a zombie, for the others.
bool leader_has_ended() {
    const std::string stat = read_file("/proc/self/task/" + std::to_string(::getpid()) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0;
}

// A forked child's last steps: tells the parent whether it holds, and if it does, waits until
// it is stopped; never returns.
[[noreturn]] void tell_and_wait(int tell_fd, int wait_fd, bool ready) {
    const char answer = ready ? '+' : '-';
    [[maybe_unused]] const ssize_t told = ::write(tell_fd, &answer, 1);
    if (ready) {
        wait_until_closed(wait_fd);
    }
    ::_exit(0);
}

}  // namespace

std::optional<ChildProcess> ChildProcess::fork_holding(const std::function<bool()>& hold,
                                                       Leader leader) {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::close(to_child[1]);
        ::close(from_child[0]);
        const bool held = hold();
        if (!held || leader == Leader::waits) {
            tell_and_wait(from_child[1], to_child[0], held);
        }
        std::thread([tell = from_child[1], wait = to_child[0]] {
            for (int tries = 0; tries < 5000 && !leader_has_ended(); ++tries) {
                ::usleep(1000);
            }
            tell_and_wait(tell, wait, leader_has_ended());
        }).detach();
        // The thread alone, without unwinding: the test's objects above it belong to the parent.
        ::syscall(SYS_exit, 0);
        ::_exit(1);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ChildProcess child(pid, to_child[1]);
    char ready = '-';
    while (::read(from_child[0], &ready, 1) < 0 && errno == EINTR) {
    }
    ::close(from_child[0]);
    if (ready != '+') {
        return std::nullopt;
    }
    return child;
}

bool in_lasting_thread(const std::function<bool()>& hold) {
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    std::thread([&hold, &done] {
        done.set_value(hold());
        for (;;) {
            ::pause();
        }
    }).detach();
    return result.get();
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

namespace sysapi_posix_test {

bool enter_private_mount_namespace() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

namespace {

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

void wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<std::string> run_with_private_mounts(
    const std::function<std::optional<std::string>()>& body) {
    return run_in_child([&body]() -> std::optional<std::string> {
        if (!enter_private_mount_namespace()) {
            return std::nullopt;
        }
        return body();
    });
}

std::optional<std::string> run_in_child(const std::function<std::optional<std::string>()>& body) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const std::optional<std::string> result = body();
        write_all(pipe_fds[1], result ? "+" + *result : std::string("-"));
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    const std::string text = read_all(pipe_fds[0]);
    ::close(pipe_fds[0]);
    wait_for(pid);
    if (text.empty() || text[0] != '+') {
        return std::nullopt;
    }
    return text.substr(1);
}

bool bind_mount(const fs::path& source, const fs::path& target) {
    return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool mount_tmpfs(const fs::path& target) {
    return ::mount("quorvane-test", target.c_str(), "tmpfs", 0, "size=1m") == 0;
}

MountHolder::MountHolder(const std::vector<fs::path>& targets) {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::close(to_child[1]);
        ::close(from_child[0]);
        bool ok = enter_private_mount_namespace();
        for (const fs::path& target : targets) {
            ok = ok && mount_tmpfs(target);
        }
        write_all(from_child[1], ok ? "+" : "-");
        ::close(from_child[1]);
        wait_until_closed(to_child[0]);
        ::_exit(0);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_child_ = to_child[1];
    mounted_ = read_all(from_child[0]) == "+";
    ::close(from_child[0]);
}

MountHolder::~MountHolder() {
    ::close(to_child_);
    wait_for(pid_);
}

fs::path MountHolder::root() const {
    return fs::path("/proc") / std::to_string(pid_) / "root";
}

ListeningSocket::ListeningSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                     ::listen(fd_, 1) != 0)) {
        close();
    }
}

ListeningSocket::~ListeningSocket() {
    close();
}

void ListeningSocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::map<std::string, std::string> fingerprint(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string key = fs::relative(path, folder).string();
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            entries[key] = "link " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            entries[key] = "folder";
        } else if (fs::is_regular_file(status)) {
            const std::string bytes = read_file(path);
            entries[key] = "file " + std::to_string(bytes.size()) + " " +
                           std::to_string(std::hash<std::string>()(bytes));
        } else {
            entries[key] = "other";
        }
    }
    return entries;
}

void make_deep_tree(const fs::path& top, int levels) {
    fs::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        ::mkdirat(fd, "d", 0700);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) {
        throw std::runtime_error("cannot make the deep tree");
    }
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(file);
    ::close(fd);
}

}  // namespace sysapi_posix_test
