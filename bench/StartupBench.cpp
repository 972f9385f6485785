// Time from process start to the end of the program's start-up, offscreen, against an empty Qt
// application started the same way. Each iteration starts this program again as a child that
// either builds the whole program and waits for StartupComplete, or shows one empty main window;
// the child writes the monotonic time at that moment into a pipe.

#include "main/ProgramCore.h"
#include "main/ProgramWindows.h"
#include "main/TMainForm.h"
#include "settings/SetupFile.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

/// The pauses the start-up sequence makes on purpose: the 250 ms deferral, eight 20 ms steps
/// and the 250 ms look at the finished progress panel.
constexpr double FixedPausesMs = 250 + 8 * 20 + 250;

std::string selfPath;

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void reportAndQuit(int pipeFd)
{
    std::string stamp = std::to_string(monotonicMs());
    if (::write(pipeFd, stamp.data(), stamp.size()) < 0)
        std::_Exit(3);
    ::close(pipeFd);
    QCoreApplication::quit();
}

int runProgram(int argc, char **argv, int pipeFd)
{
    QApplication app(argc, argv);
    ovalis::ui::ProgramCore core;
    core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
    ovalis::ui::ProgramWindows windows(core.objects());
    windows.MainForm->show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (windows.MainForm->StartupComplete == 1) {
            watch.stop();
            reportAndQuit(pipeFd);
        }
    });
    watch.start(1);
    return QApplication::exec();
}

int runEmpty(int argc, char **argv, int pipeFd)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, [pipeFd] { reportAndQuit(pipeFd); });
    return QApplication::exec();
}

/// Starts this program as a child in `mode`; the milliseconds from its start to its report.
double startChild(const char *mode)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    char *argv[] = {selfPath.data(), const_cast<char *>(mode), fd.data(), nullptr};
    double started = monotonicMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, selfPath.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    ::close(fds[1]);
    char buffer[64]{};
    ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::strtod(buffer, nullptr) - started;
}

void measure(benchmark::State &state, const char *mode)
{
    double total = 0;
    for (auto _ : state) {
        double ms = startChild(mode);
        if (ms < 0) {
            state.SkipWithError("the child did not start up");
            return;
        }
        state.SetIterationTime(ms / 1e3);
        total += ms;
    }
    state.counters["ms"] = total / static_cast<double>(state.iterations());
}

void EmptyQtApplication(benchmark::State &state)
{
    measure(state, "--empty");
}

void ProgramStartup(benchmark::State &state)
{
    static double baselineMs = [] {
        double sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += startChild("--empty");
        return sum / 3;
    }();
    measure(state, "--program");
    double ms = state.counters["ms"];
    state.counters["vs_empty"] = ms / baselineMs;
    // What the start-up costs beside its deliberate pauses.
    state.counters["vs_empty_without_pauses"] = (ms - FixedPausesMs) / baselineMs;
}

BENCHMARK(EmptyQtApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ProgramStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3
            && (std::strcmp(argv[1], "--program") == 0 || std::strcmp(argv[1], "--empty") == 0)) {
        int pipeFd = std::atoi(argv[2]);
        int qtArgc = 1;
        if (std::strcmp(argv[1], "--empty") == 0)
            return runEmpty(qtArgc, argv, pipeFd);
        return runProgram(qtArgc, argv, pipeFd);
    }
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    // The child starts in a program folder of its own, with its settings file.
    std::filesystem::path folder = std::filesystem::temp_directory_path()
            / ("ovalis-startup-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    if (!ovalis::settings::WriteSetupFile(
                ovalis::settings::setupFilePath(folder), ovalis::settings::InitialSetupLines))
        return 1;
    std::filesystem::current_path(folder);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
