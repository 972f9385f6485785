#pragma once

#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ovalis::bench {

/// Runs `program` with `arguments` and, after them, the number of the write end of a pipe, for
/// a round that must start in a process of its own (nothing an earlier round left in memory);
/// the line the child wrote into the pipe in one write, or nothing when it could not start,
/// wrote nothing or ended other than with status 0. The child's environment is `envp`.
inline std::optional<std::string> childRound(
        const std::string &program, std::vector<std::string> arguments, char **envp = environ)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    arguments.insert(arguments.begin(), program);
    arguments.push_back(std::to_string(fds[1]));
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    ::close(fds[1]);
    // The child writes its line at once, shorter than a pipe writes whole.
    char buffer[256];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace ovalis::bench
