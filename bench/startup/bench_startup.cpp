// Start-up benchmark: the time from exec to the page's first paint, and the memory of the whole
// process tree at that paint and once it has settled, of the program against a bare WebKitGTK
// window loading the same page. Both run on one Xvfb display of the benchmark's own, in
// alternating rounds, judged by one criterion: a window titled "Quorvane" shows the page's
// gradient at both of its top corners.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/median.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 5;
// The first rounds also keep each side running until its memory has settled: both grow for
// about 8 s after the first paint (the page's animated, blurred discs fill their caches) and
// stay level from then on.
constexpr int settled_rounds = 3;
constexpr auto settled_after = std::chrono::seconds(10);
constexpr auto paint_timeout = std::chrono::seconds(20);

struct Colour {
    int red, green, blue;
};
constexpr Colour gradient_left{0x14, 0x1e, 0x30};
constexpr Colour gradient_right{0x24, 0x3b, 0x55};

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench-startup: %s\n", why.c_str());
    std::exit(1);
}

// Child processes are started in a process group of their own and ended through it.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }
    pid_t pid() const { return pid_; }
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(-pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_;
};

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            int keep_fd = -1) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork failed");
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        for (const auto& var : env) {
            ::putenv(const_cast<char*>(var.c_str()));
        }
        if (keep_fd >= 0) {
            ::fcntl(keep_fd, F_SETFD, 0);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
}

int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

bool near(unsigned long pixel, Colour colour) {
    const int red = static_cast<int>((pixel >> 16) & 0xff);
    const int green = static_cast<int>((pixel >> 8) & 0xff);
    const int blue = static_cast<int>(pixel & 0xff);
    return std::abs(red - colour.red) <= 8 && std::abs(green - colour.green) <= 8 &&
           std::abs(blue - colour.blue) <= 8;
}

std::optional<unsigned long> pixel_at(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

bool titled_quorvane(Display* display, Window window) {
    char* name = nullptr;
    const bool match = XFetchName(display, window, &name) != 0 && name != nullptr &&
                       std::string(name) == "Quorvane";
    if (name != nullptr) {
        XFree(name);
    }
    return match;
}

// The first-paint criterion, the same for both sides.
bool page_painted(Display* display) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) ==
        0) {
        return false;
    }
    bool painted = false;
    for (unsigned int i = 0; i < count && !painted; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.width < 100 ||
            !titled_quorvane(display, children[i])) {
            continue;
        }
        const auto left = pixel_at(display, children[i], 3, 3);
        const auto right = pixel_at(display, children[i], attributes.width - 4, 3);
        painted = left && right && near(*left, gradient_left) && near(*right, gradient_right);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return painted;
}

std::vector<pid_t> process_tree(pid_t top) {
    std::vector<std::pair<pid_t, pid_t>> parents;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0) {
                continue;
            }
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            parents.emplace_back(pid, parent);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> tree{top};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i]) {
                tree.push_back(pid);
            }
        }
    }
    return tree;
}

// Proportional resident size, so libraries shared by the processes of one tree count once.
long resident_kb(pid_t top) {
    long total = 0;
    for (const pid_t pid : process_tree(top)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string label;
        long value = 0;
        while (rollup >> label) {
            if (label == "Pss:" && rollup >> value) {
                total += value;
                break;
            }
        }
    }
    return total;
}

struct Sample {
    double startup_ms;
    long first_paint_kb;
    std::optional<long> settled_kb;
};

Sample measure(Display* display, const std::string& program, const std::vector<std::string>& env,
               bool until_settled) {
    const auto start = Clock::now();
    Child child(spawn({program}, env));
    auto ended = [&] { return ::waitpid(child.pid(), nullptr, WNOHANG) == child.pid(); };
    while (!page_painted(display)) {
        if (Clock::now() - start > paint_timeout) {
            fail(program + " showed no page within " + std::to_string(paint_timeout.count()) +
                 " s");
        }
        if (ended()) {
            fail(program + " ended before it showed the page");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Sample sample{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                  resident_kb(child.pid()), std::nullopt};
    if (until_settled) {
        while (Clock::now() - start < settled_after) {
            if (ended()) {
                fail(program + " ended before its memory settled");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        sample.settled_kb = resident_kb(child.pid());
    }
    return sample;
}

std::string start_display(std::optional<Child>& server) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        fail("pipe failed");
    }
    server.emplace(spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                          "1280x800x24", "-nolisten", "tcp", "-noreset"},
                         {}, pipe_fds[1]));
    ::close(pipe_fds[1]);
    std::string number;
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&ready, 1, 15000) == 1 && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') {
        number.push_back(c);
    }
    ::close(pipe_fds[0]);
    if (number.empty()) {
        fail("Xvfb did not report its display number");
    }
    return ":" + number;
}

}  // namespace

int main() {
    std::optional<Child> server;
    const std::string display_name = start_display(server);
    XSetErrorHandler(ignore_x_errors);
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        fail("cannot open display " + display_name);
    }

    const std::string work = QUORVANE_BENCH_WORK_DIR;
    ::mkdir(work.c_str(), 0700);
    std::vector<std::string> env{"DISPLAY=" + display_name, "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"};
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
        const std::string folder = work + "/" + name;
        ::mkdir(folder.c_str(), 0700);
        env.push_back(std::string(name) + "=" + folder);
    }

    struct Side {
        std::vector<double> ms;
        std::vector<long> first_paint_kb, settled_kb;
    } bare, program;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which side goes first, so neither always meets a warmer cache.
        for (int turn = 0; turn < 2; ++turn) {
            const bool is_bare = (round + turn) % 2 == 0;
            Side& side = is_bare ? bare : program;
            const Sample sample =
                measure(display, is_bare ? QUORVANE_BARE_WINDOW : QUORVANE_PROGRAM, env,
                        round < settled_rounds);
            side.ms.push_back(sample.startup_ms);
            side.first_paint_kb.push_back(sample.first_paint_kb);
            if (sample.settled_kb) {
                side.settled_kb.push_back(*sample.settled_kb);
            }
        }
    }
    XCloseDisplay(display);

    auto ratio = [](long program_kb, long bare_kb) {
        return static_cast<double>(program_kb) / static_cast<double>(bare_kb);
    };
    std::printf("start-up to first paint, median of %d: bare window %.1f ms, program %.1f ms\n",
                rounds, bench::median(bare.ms), bench::median(program.ms));
    std::printf(
        "PSS of the process tree at first paint, median of %d: bare window %ld kB, program %ld "
        "kB\n",
        rounds, bench::median(bare.first_paint_kb), bench::median(program.first_paint_kb));
    std::printf(
        "PSS of the process tree %lld s after start, settled, median of %d: bare window %ld kB, "
        "program %ld kB\n",
        static_cast<long long>(settled_after.count()), settled_rounds,
        bench::median(bare.settled_kb), bench::median(program.settled_kb));
    std::printf("ratio startup_memory_at_first_paint %.3f\n",
                ratio(bench::median(program.first_paint_kb), bench::median(bare.first_paint_kb)));
    std::printf("ratio startup_memory %.3f\n",
                ratio(bench::median(program.settled_kb), bench::median(bare.settled_kb)));
    std::printf("ratio startup %.3f\n", bench::median(program.ms) / bench::median(bare.ms));
    return 0;
}
