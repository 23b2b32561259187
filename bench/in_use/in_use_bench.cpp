// What the Linux layer's picture of what is in use costs the junk walk. Its fixed cost, on an
// empty folder, with 2,000 extra processes and with one extra process of 2,000 threads, against
// a plain walk of /proc that lists each process's descriptors and threads in the same state;
// and a flat folder of 100,000 files, as root and as nobody, against `rm -rf` of a copy. Each
// side runs five (flat: three) times in alternating order; each ratio is the median of ours
// over the median of the baseline's.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/median.hpp"
#include "bench/rm_rf.hpp"
#include "bench/walk_like_the_command.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int fixed_runs = 5;
constexpr int flat_runs = 3;
constexpr int extra_processes = 2000;
constexpr int extra_threads = 2000;
constexpr int flat_files = 100000;
constexpr uid_t nobody = 65534;

void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lists a folder, giving the number of its entries; -1 when it cannot be opened.
int count_entries(int parent_fd, const char* name) {
    const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    DIR* folder = ::fdopendir(fd);
    int count = 0;
    while (::readdir(folder) != nullptr) {
        ++count;
    }
    ::closedir(folder);
    return count;
}

// The baseline of the fixed cost: every process's descriptor folder and thread folder
// listed, as any tool that looks at what processes hold must at least do.
int walk_proc() {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* processes = ::fdopendir(proc);
    int listed = 0;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        const std::string process = entry->d_name;
        listed += count_entries(proc, (process + "/fd").c_str()) >= 0 ? 1 : 0;
        listed += count_entries(proc, (process + "/task").c_str()) >= 0 ? 1 : 0;
    }
    ::closedir(processes);
    return listed;
}

// Children that only wait, stopped and reaped when the object goes.
class Children {
  public:
    ~Children() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
        }
        for (const pid_t pid : pids_) {
            ::waitpid(pid, nullptr, 0);
        }
    }
    // `count` processes that each sleep.
    void add_sleepers(int count) {
        for (int i = 0; i < count; ++i) {
            add([] {});
        }
    }
    // One process that starts `threads` threads which sleep.
    void add_threaded(int threads) {
        add([threads] {
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, 64 * 1024);
            for (int i = 0; i < threads; ++i) {
                pthread_t thread;
                if (pthread_create(
                        &thread, &attributes,
                        [](void*) -> void* {
                            for (;;) {
                                ::pause();
                            }
                        },
                        nullptr) != 0) {
                    ::_exit(1);
                }
            }
        });
    }

  private:
    void add(const std::function<void()>& before_sleeping) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            fail("pipe");
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            fail("fork");
        }
        if (pid == 0) {
            before_sleeping();
            ::close(ready[1]);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char byte;
        while (::read(ready[0], &byte, 1) < 0) {
        }
        ::close(ready[0]);
        pids_.push_back(pid);
    }

    std::vector<pid_t> pids_;
};

struct Measured {
    double ours;
    double baseline;
};

std::optional<Measured> measure_fixed(const fs::path& place) {
    const fs::path empty = place / "empty";
    fs::create_directory(empty);
    std::vector<double> ours;
    std::vector<double> baseline;
    for (int run = 0; run < fixed_runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const auto start = Clock::now();
            if ((run + side) % 2 == 0) {
                if (bench::walk_like_the_command(empty.string()) != 0) {
                    return std::nullopt;
                }
                ours.push_back(seconds_since(start));
            } else {
                walk_proc();
                baseline.push_back(seconds_since(start));
            }
        }
    }
    fs::remove(empty);
    return Measured{bench::median(ours), bench::median(baseline)};
}

bool become(uid_t user) {
    return user == 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0 &&
                         ::setresuid(user, user, user) == 0);
}

// Runs `work` in a child that has become `user`; gives the seconds it reported, or -1.
double timed_as(uid_t user, const std::function<double()>& work) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const double took = become(user) ? work() : -1;
        [[maybe_unused]] const ssize_t told = ::write(pipe_fds[1], &took, sizeof took);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    double took = -1;
    if (::read(pipe_fds[0], &took, sizeof took) != static_cast<ssize_t>(sizeof took)) {
        took = -1;
    }
    ::close(pipe_fds[0]);
    ::waitpid(pid, nullptr, 0);
    return took;
}

void make_flat(const fs::path& folder) {
    fs::create_directory(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < flat_files; ++i) {
        const std::string name = "junk-" + std::to_string(i) + ".tmp";
        const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0) {
            ::_exit(1);
        }
        ::close(file);
    }
    ::close(fd);
}

// The flat folder cleaned by the walk and by `rm -rf`, both run by `user`, the files its own.
std::optional<Measured> measure_flat(const fs::path& place, uid_t user) {
    std::vector<double> ours;
    std::vector<double> baseline;
    for (int run = 0; run < flat_runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const fs::path folder =
                place / ("flat-" + std::to_string(run) + "-" + std::to_string(side));
            if (timed_as(user, [&] {
                    make_flat(folder);
                    return 0.0;
                }) < 0) {
                return std::nullopt;
            }
            ::sync();
            const bool walk = (run + side) % 2 == 0;
            const double took = timed_as(user, [&] {
                const auto start = Clock::now();
                if (walk) {
                    if (bench::walk_like_the_command(folder.string()) != flat_files) {
                        return -1.0;
                    }
                } else if (!bench::rm_rf(folder)) {
                    return -1.0;
                }
                return seconds_since(start);
            });
            if (took < 0) {
                std::printf("in_use_flat: a side failed as user %u\n", user);
                return std::nullopt;
            }
            (walk ? ours : baseline).push_back(took);
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
    return Measured{bench::median(ours), bench::median(baseline)};
}

// On tmpfs where there is room, so the files' own cost stays small beside the walk's.
std::optional<fs::path> bench_place() {
    fs::path base = "/dev/shm";
    struct statvfs space {};
    if (::access(base.c_str(), W_OK) != 0 || ::statvfs(base.c_str(), &space) != 0 ||
        static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize) < 1e9) {
        base = fs::read_symlink("/proc/self/exe").parent_path();
    }
    std::string pattern = (base / "quorvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    // Open to nobody, who makes and cleans a folder of its own in it.
    fs::permissions(pattern, fs::perms::all);
    return fs::path(pattern);
}

void report(const char* name, const Measured& measured, const char* baseline) {
    std::printf("in_use_%s: ours %.4f s, %s %.4f s (medians)\n", name, measured.ours, baseline,
                measured.baseline);
    std::printf("ratio in_use_%s %.3f\n", name, measured.ours / measured.baseline);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto place = bench_place();
    if (!place) {
        std::printf("in_use: no folder to work in\n");
        return 1;
    }
    bool failed = false;
    std::optional<double> headline;
    if (const auto measured = measure_fixed(*place)) {
        report("fixed", *measured, "/proc walk");
    }
    {
        Children children;
        children.add_sleepers(extra_processes);
        if (const auto measured = measure_fixed(*place)) {
            report("fixed_2000_processes", *measured, "/proc walk");
            headline = measured->ours / measured->baseline;
        } else {
            failed = true;
        }
    }
    {
        Children children;
        children.add_threaded(extra_threads);
        if (const auto measured = measure_fixed(*place)) {
            report("fixed_2000_threads", *measured, "/proc walk");
        } else {
            failed = true;
        }
    }
    std::vector<uid_t> users = {::geteuid()};
    if (::geteuid() == 0) {
        users.push_back(nobody);
    } else {
        std::printf("in_use_flat_nobody: left out, becoming nobody needs root\n");
    }
    for (const uid_t user : users) {
        const auto measured = measure_flat(*place, user);
        if (!measured) {
            failed = true;
            continue;
        }
        report(user == 0        ? "flat_root"
               : user == nobody ? "flat_nobody"
                                : "flat_runner",
               *measured, "rm -rf");
    }
    std::error_code ignored;
    fs::remove_all(*place, ignored);
    if (failed || !headline) {
        std::printf("in_use failed\n");
        return 1;
    }
    std::printf("ratio in_use %.3f\n", *headline);
    return 0;
}
