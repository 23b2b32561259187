#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sysapi_posix_test {

// A fresh folder of the test's own under the system's temporary folder, removed afterwards
// (std::filesystem::remove_all never follows a link).
class FixtureFolder {
  public:
    FixtureFolder();
    ~FixtureFolder();
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& text = "junk");
std::string read_file(const std::filesystem::path& path);
bool exists_as_itself(const std::filesystem::path& path);  // lstat: links count as they are

// Sets (or with nullopt unsets) an environment variable; puts the old value back afterwards.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Makes `folder` this process's current folder; puts the old one back afterwards.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::filesystem::path& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// Makes the test fail instead of hanging: the process is ended by SIGALRM after `seconds`.
class Reaper {
  public:
    explicit Reaper(unsigned seconds = 60);
    ~Reaper();
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
};

// A child process the test starts; killed and reaped when the object goes.
class ChildProcess {
  public:
    // `sleep` holding `held_file` open as descriptor 3 (when given), in `current_folder`
    // (when given).
    static ChildProcess sleeper(const std::optional<std::filesystem::path>& held_file,
                                const std::optional<std::filesystem::path>& current_folder);
    // The map helper on `file`; returns once the helper has read all of the file.
    static ChildProcess map_reader(const std::filesystem::path& file);
    // A child forked from this process that runs `hold` and then waits until it is stopped
    // (or this process ends); nullopt, the child reaped, when `hold` gave false.
    static std::optional<ChildProcess> forked(const std::function<bool()>& hold);
    // The same, but once `hold` is done the child's main thread ends (pthread_exit) and the
    // threads it started live on: the process stays, its leader a zombie. Returns once the
    // leader has ended.
    static std::optional<ChildProcess> forked_with_ended_leader(const std::function<bool()>& hold);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    void stop();

  private:
    enum class Leader { waits, ends };
    static std::optional<ChildProcess> fork_holding(const std::function<bool()>& hold,
                                                    Leader leader);
    ChildProcess(pid_t pid, int stdin_fd) : pid_(pid), stdin_fd_(stdin_fd) {}
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
};

// Runs `hold` in a new thread of this process that lives on after it; gives what `hold` gave.
bool in_lasting_thread(const std::function<bool()>& hold);

// Runs `body` in a child process forked from this one; gives what `body` gave there.
std::optional<std::string> run_in_child(const std::function<std::optional<std::string>()>& body);

// Runs `body` in a child process that has a mount namespace of its own, private, so that no
// mount it makes is seen outside it or outlives it. Gives what `body` gave, or nullopt when
// the child could not get such a namespace or `body` gave nullopt (it could not mount).
std::optional<std::string> run_with_private_mounts(
    const std::function<std::optional<std::string>()>& body);

// Gives this process (a child of the test's) such a namespace.
bool enter_private_mount_namespace();

// Inside such a namespace: a bind mount of `source` on `target`, or a small tmpfs on `target`.
bool bind_mount(const std::filesystem::path& source, const std::filesystem::path& target);
bool mount_tmpfs(const std::filesystem::path& target);

// A child process that holds a tmpfs mounted on each of `targets` in a private mount namespace
// of its own, until the object goes. Its view of the file system is `root()`: paths under it
// cross its mounts, while this process's namespace has none of them.
class MountHolder {
  public:
    explicit MountHolder(const std::vector<std::filesystem::path>& targets);
    ~MountHolder();
    MountHolder(const MountHolder&) = delete;
    MountHolder& operator=(const MountHolder&) = delete;

    bool mounted() const { return mounted_; }
    std::filesystem::path root() const;

  private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    bool mounted_ = false;
};

// A Unix socket of this process, bound to `path` and listening while the object lives.
class ListeningSocket {
  public:
    explicit ListeningSocket(const std::filesystem::path& path);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool listening() const { return fd_ >= 0; }
    void close();

  private:
    int fd_ = -1;
};

// Every entry under `folder`, links never followed, by its path below the folder: its kind
// and, for a file, its size and a hash of its bytes; for a link, its target.
std::map<std::string, std::string> fingerprint(const std::filesystem::path& folder);

// A folder `levels` deep below `top` (made with descriptors, so any depth works), with a file
// at the bottom.
void make_deep_tree(const std::filesystem::path& top, int levels);

// A value of /proc/PID/status in kB ("VmRSS", "RssFile"), or -1.
long status_kilobytes(pid_t pid, const std::string& key);

}  // namespace sysapi_posix_test
