// What a person waits for when the program starts, offscreen: the time from process start to
// the main window's first paint, against an empty Qt Widgets application's first paint started
// the same way in the same iteration (the reference); and the time to StartupComplete, the end
// of the start-up sequence. Each measurement starts this program again as a child that builds
// the whole program or shows one empty main window; the child writes the monotonic time of the
// moment into a pipe. A first paint is taken as done when the event loop comes back after the
// window's first paint event, so the whole first frame is drawn.

#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/settings/SetupFile.h"
#include "ui/main/TMainForm.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

/// The pauses the start-up sequence must make: the 250 ms deferral of the sequence after the
/// window is shown, the 20 ms pause before each of its eight steps, and the 250 ms for which the
/// finished progress panel stays readable.
constexpr double DeferralMs = 250;
constexpr double StepPausesMs = 8 * 20;
constexpr double FinishedPanelMs = 250;
constexpr double RequiredPausesMs = DeferralMs + StepPausesMs + FinishedPanelMs;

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

/// Reports once, after the first paint of `window` or of any widget inside it has been handled.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, int pipeFd) : m_window(window), m_pipeFd(pipeFd)
    {
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == m_window || m_window->isAncestorOf(widget)) {
                m_seen = true;
                QTimer::singleShot(0, this, [this] { reportAndQuit(m_pipeFd); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    int m_pipeFd;
    bool m_seen = false;
};

int runProgram(int argc, char **argv, int pipeFd, bool toFirstPaint)
{
    QApplication app(argc, argv);
    ovalis::ui::ProgramCore core;
    core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
    ovalis::ui::ProgramWindows windows(core.objects());
    std::optional<FirstPaintWatch> paint;
    if (toFirstPaint)
        paint.emplace(windows.MainForm.get(), pipeFd);
    windows.MainForm->show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!toFirstPaint && windows.MainForm->StartupComplete == 1) {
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
    FirstPaintWatch paint(&window, pipeFd);
    window.show();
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

/// The time to the main window's first paint, each iteration paired with an empty
/// application's; `x_empty` is the plain ratio of the two means (target: at most 1.5).
void FirstPaint(benchmark::State &state)
{
    double program = 0;
    double empty = 0;
    for (auto _ : state) {
        double emptyMs = startChild("--empty");
        double programMs = startChild("--first-paint");
        if (emptyMs < 0 || programMs < 0) {
            state.SkipWithError("a child did not start up");
            return;
        }
        state.SetIterationTime(programMs / 1e3);
        program += programMs;
        empty += emptyMs;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = program / n;
    state.counters["empty_ms"] = empty / n;
    state.counters["x_empty"] = program / empty;
}

/// The time to StartupComplete; `required_pauses_ms` are the pauses above, `beyond_pauses_ms`
/// what the sequence costs besides them.
void ToStartupComplete(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        double ms = startChild("--startup");
        if (ms < 0) {
            state.SkipWithError("the child did not start up");
            return;
        }
        state.SetIterationTime(ms / 1e3);
        total += ms;
    }
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["required_pauses_ms"] = RequiredPausesMs;
    state.counters["beyond_pauses_ms"] = ms - RequiredPausesMs;
}

BENCHMARK(FirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ToStartupComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3) {
        const int pipeFd = std::atoi(argv[2]);
        int qtArgc = 1;
        if (std::strcmp(argv[1], "--empty") == 0)
            return runEmpty(qtArgc, argv, pipeFd);
        if (std::strcmp(argv[1], "--first-paint") == 0)
            return runProgram(qtArgc, argv, pipeFd, true);
        if (std::strcmp(argv[1], "--startup") == 0)
            return runProgram(qtArgc, argv, pipeFd, false);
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
