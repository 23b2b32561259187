#include "bench/rm_rf.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace bench {

bool rm_rf(const std::filesystem::path& tree) {
    std::string program = "rm";
    std::string flags = "-rf";
    std::string target = tree.string();
    char* argv[] = {program.data(), flags.data(), target.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, "/bin/rm", nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
