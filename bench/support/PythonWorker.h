#pragma once

#include "support/HeldToProcessor.h"
#include "support/Samples.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ovalis::bench {

/// Settings of the C library's allocator under which a process keeps the memory it frees for
/// its next allocations. By default a block above a threshold (128 KiB at start, then following
/// the largest such block freed, at most 32 MiB) is mapped from the system and unmapped when
/// freed, and free memory at the top of the heap beyond twice that threshold is given back:
/// numpy's temporaries of several MB are then faulted in again, page by page, at every call
/// that makes them anew.
inline constexpr const char *KeptFreedMemory = "GLIBC_TUNABLES=glibc.malloc.mmap_threshold="
                                               "268435456:glibc.malloc.trim_threshold=1073741824";

/// A Python reference kept running beside a benchmark, so that its rounds can alternate with
/// ours in the same minute: `setup` runs once in Debian's interpreter (numpy is `np`, `os` and
/// `time` are imported, `args` holds the arguments given), then every round() runs `timed` once
/// and returns its milliseconds, timed inside Python. The interpreter inherits our environment,
/// with the "NAME=value" entries of `environment` set over it. A negative time means the
/// reference failed (python3-numpy missing, the script raising).
class PythonWorker
{
public:
    PythonWorker(const std::string &setup, const std::string &timed,
            const std::vector<std::string> &args = {},
            const std::vector<std::string> &environment = {})
    {
        namespace fs = std::filesystem;
        static std::mt19937_64 names{std::random_device{}()};
        m_script = fs::temp_directory_path() / ("ovalis-worker-" + std::to_string(names()) + ".py");
        m_timed = m_script;
        m_timed += ".timed";
        std::ofstream(m_timed) << timed << "\n";
        std::ofstream script(m_script);
        script << "import numpy as np, os, sys, time\nargs = sys.argv[2:]\n"
               << setup << "\ntimed = compile(open(sys.argv[1]).read(), 'timed', 'exec')\n"
               << "for request in sys.stdin:\n"
               << "    start = time.perf_counter()\n"
               << "    exec(timed, globals())\n"
               << "    print(repr((time.perf_counter() - start) * 1e3), flush=True)\n";
        script.close();
        // The child's arguments and environment are made before the fork: a benchmark may run
        // threads of its own, and after a fork only the calling thread goes on in the child.
        std::vector<std::string> words{"/usr/bin/python3", m_script.string(), m_timed.string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> variables;
        for (char **entry = environ; *entry != nullptr; ++entry) {
            const std::string_view variable(*entry);
            const std::string_view name = variable.substr(0, variable.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(),
                        [name](const std::string &set) { return set.starts_with(name); }))
                variables.emplace_back(variable);
        }
        variables.insert(variables.end(), environment.begin(), environment.end());
        std::vector<char *> argv = pointers(words);
        std::vector<char *> envp = pointers(variables);
        // A reference that dies must fail its rounds, not end the benchmark.
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        int fromChild[2];
        // Closed on exec, so that a worker started later does not hold this one's pipes open:
        // its interpreter would keep this one from seeing the end of its requests.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::execve(argv[0], argv.data(), envp.data());
            std::_Exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_requests = ::fdopen(toChild[1], "w");
        m_replies = ::fdopen(fromChild[0], "r");
    }

    PythonWorker(const PythonWorker &) = delete;
    PythonWorker &operator=(const PythonWorker &) = delete;

    ~PythonWorker()
    {
        if (m_requests)
            std::fclose(m_requests);
        if (m_replies)
            std::fclose(m_replies);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove(m_script, ignored);
        std::filesystem::remove(m_timed, ignored);
    }

    /// One run of the timed statement, in milliseconds; negative when it failed. It runs on
    /// the processor the caller is on, and the caller wakes on it again: on a virtual machine
    /// the same work can take half as long again on one processor as on another (numpy and
    /// our code alike, which processors are slow changing from minute to minute), so with the
    /// two processes where the scheduler put them the ratio measured the processors as much
    /// as the programs. The caller's own processors come back before it returns, so threads
    /// it starts later are not held to one; threads the interpreter starts itself keep theirs.
    double round()
    {
        if (m_pid <= 0)
            return -1.0;
        const HeldToProcessor held(m_pid);
        if (!m_requests || !m_replies || std::fputs("go\n", m_requests) < 0
                || std::fflush(m_requests) != 0)
            return -1.0;
        char reply[64] = {};
        if (!std::fgets(reply, sizeof reply, m_replies))
            return -1.0;
        return std::atof(reply);
    }

private:
    static std::vector<char *> pointers(std::vector<std::string> &texts)
    {
        std::vector<char *> out;
        for (std::string &text : texts)
            out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    }

    std::filesystem::path m_script;
    std::filesystem::path m_timed;
    pid_t m_pid = -1;
    FILE *m_requests = nullptr;
    FILE *m_replies = nullptr;
};

} // namespace ovalis::bench
