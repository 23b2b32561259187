#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "fatal_report.hpp"
#include "render_system_error.hpp"
#include "shell/fatal_stop.hpp"
#include "sysapi/standard_error.hpp"
#include "sysapi/system_error_text.hpp"

namespace {

// Standard error pointed at another descriptor (or closed) for one test, and put back after it.
class StandardErrorSwap {
  public:
    explicit StandardErrorSwap(int replacement) : saved_(::dup(STDERR_FILENO)) {
        if (replacement < 0) {
            ::close(STDERR_FILENO);
        } else {
            ::dup2(replacement, STDERR_FILENO);
        }
    }
    ~StandardErrorSwap() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StandardErrorSwap(const StandardErrorSwap&) = delete;
    StandardErrorSwap& operator=(const StandardErrorSwap&) = delete;

  private:
    int saved_;
};

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        close_reader();
        close_writer();
    }
    void close_reader() {
        if (ends[0] >= 0) {
            ::close(ends[0]);
            ends[0] = -1;
        }
    }
    void close_writer() {
        if (ends[1] >= 0) {
            ::close(ends[1]);
            ends[1] = -1;
        }
    }
    std::string read_all() {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
};

TEST(RuntimeStandardError, WritesTheWholeText) {
    Pipe pipe;
    const std::string text = "জাঙ্ক line\n" + std::string(5000, 'x');
    {
        StandardErrorSwap swap(pipe.ends[1]);
        EXPECT_TRUE(sysapi::write_standard_error(text));
    }
    pipe.close_writer();
    EXPECT_EQ(pipe.read_all(), text);
}

TEST(RuntimeStandardError, IsSkippedWithoutErrorWhenTheProcessHasNone) {
    StandardErrorSwap swap(-1);
    EXPECT_TRUE(sysapi::write_standard_error("nobody reads this\n"));
    EXPECT_NO_THROW(native::write_stderr("nobody reads this either\n"));
}

TEST(RuntimeStandardError, AnyOtherFailedWriteIsAnErrorAndForTheProgramAFatalStop) {
    Pipe pipe;
    pipe.close_reader();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    ::sigaction(SIGPIPE, &ignore, &previous);
    {
        StandardErrorSwap swap(pipe.ends[1]);
        auto written = sysapi::write_standard_error("lost\n");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, static_cast<unsigned long>(EPIPE));
        try {
            native::write_stderr("lost\n");
            ADD_FAILURE() << "no fatal stop";
        } catch (const shell::FatalStop& stop) {
            EXPECT_EQ(stop.message(),
                      "failed to write to standard error: write: Broken pipe (os error 32)");
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST(RuntimeSystemErrorText, IsThePlatformsOwnWords) {
    EXPECT_EQ(sysapi::system_error_text(ENOENT), "No such file or directory");
    EXPECT_EQ(native::render_system_error(sysapi::SysError{EAGAIN, "pthread_create"}),
              "pthread_create: Resource temporarily unavailable (os error 11)");
}

}  // namespace
