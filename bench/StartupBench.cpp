// What a person waits for when the program starts: the time from process start to the main
// window's first paint, offscreen and, when an X server is there (DISPLAY), on it, against a
// program of its own that shows a window of the main window's size with the same kinds of
// widgets and none of the logic (startup_reference), started the same way in the same round,
// the two taking turns to go first; and the time to
// StartupComplete, the end of the start-up sequence. Each measurement starts this program again
// as a child that runs the whole program; every child writes the monotonic time of the moment
// into a pipe. A first paint is taken as done when the event loop comes back after the window's
// first paint event, so the whole first frame is drawn.

#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/settings/SetupFile.h"
#include "support/ChildRound.h"
#include "support/FirstPaintWatch.h"
#include "support/Samples.h"
#include "ui/main/TMainForm.h"
#include "ui/widgets/ProgramWindow.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

using ovalis::bench::FirstPaintWatch;
using ovalis::bench::reportAndQuit;

/// The pauses the start-up sequence must make: the 250 ms deferral of the sequence after the
/// window is shown, the 20 ms pause before each of its eight steps, and the 250 ms for which the
/// finished progress panel stays readable.
constexpr double DeferralMs = 250;
constexpr double StepPausesMs = 8 * 20;
constexpr double FinishedPanelMs = 250;
constexpr double RequiredPausesMs = DeferralMs + StepPausesMs + FinishedPanelMs;

std::string selfPath;
const std::string ReferencePath = OVALIS_STARTUP_REFERENCE;

int runProgram(int argc, char **argv, int pipeFd, bool toFirstPaint)
{
    // Assembled as the program's main() assembles it, its translations and name included.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ovalis"));
    ovalis::ui::loadStandardTranslations();
    ovalis::ui::ProgramCore core;
    core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
    core.State.DecimalSeparator = ovalis::ui::regionalDecimalSeparator();
    ovalis::ui::ProgramWindows windows(
            core.objects(), ovalis::ui::ProgramWindows::MainWindowFirst{});
    std::optional<FirstPaintWatch> paint;
    if (toFirstPaint)
        paint.emplace(windows.MainForm.get(), pipeFd);
    windows.showMainWindowFirst();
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

/// The environment of a child: ours, with the platform plugin given.
std::vector<char *> childEnvironment(std::vector<std::string> &storage, const char *platform)
{
    storage.clear();
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
            storage.emplace_back(*entry);
    storage.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    std::vector<char *> pointers;
    for (std::string &entry : storage)
        pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Starts `program` with `arguments` and a pipe's descriptor last, on `platform`; the
/// milliseconds from its start to its report, negative when it failed.
double startChild(
        const std::string &program, std::vector<std::string> arguments, const char *platform)
{
    std::vector<std::string> storage;
    std::vector<char *> envp = childEnvironment(storage, platform);
    const double started = ovalis::bench::monotonicMs();
    const std::optional<std::string> report =
            ovalis::bench::childRound(program, std::move(arguments), envp.data());
    return report ? std::strtod(report->c_str(), nullptr) - started : -1;
}

const char *platformOf(const benchmark::State &state)
{
    return state.range(0) == 1 ? "xcb" : "offscreen";
}

/// The time to the main window's first paint, each round paired with the reference's, the two
/// taking turns to go first; `x_reference` is the median of the rounds' ratios (target: at most
/// 1.3), with its lowest and highest.
void FirstPaint(benchmark::State &state)
{
    const char *platform = platformOf(state);
    if (state.range(0) == 1 && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X server (DISPLAY)");
        return;
    }
    std::vector<double> program;
    std::vector<double> reference;
    std::vector<double> ratios;
    for (auto _ : state) {
        const bool referenceFirst = program.size() % 2 == 1;
        double referenceMs = referenceFirst ? startChild(ReferencePath, {}, platform) : 0.0;
        const double programMs = startChild(selfPath, {"--first-paint"}, platform);
        if (!referenceFirst)
            referenceMs = startChild(ReferencePath, {}, platform);
        if (referenceMs < 0 || programMs < 0) {
            state.SkipWithError("a child did not start up");
            return;
        }
        state.SetIterationTime(programMs / 1e3);
        program.push_back(programMs);
        reference.push_back(referenceMs);
        ratios.push_back(programMs / referenceMs);
    }
    ovalis::bench::reportSpread(state, "ms", program);
    state.counters["reference_ms"] = ovalis::bench::median(reference);
    ovalis::bench::reportSpread(state, "x_reference", ratios);
}

/// The time to StartupComplete; `required_pauses_ms` are the pauses above, `beyond_pauses_ms`
/// what the sequence costs besides them: medians of the rounds, with the lowest and highest.
void ToStartupComplete(benchmark::State &state)
{
    std::vector<double> times;
    std::vector<double> beyond;
    for (auto _ : state) {
        double ms = startChild(selfPath, {"--startup"}, "offscreen");
        if (ms < 0) {
            state.SkipWithError("the child did not start up");
            return;
        }
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
        beyond.push_back(ms - RequiredPausesMs);
    }
    ovalis::bench::reportSpread(state, "ms", times);
    state.counters["required_pauses_ms"] = RequiredPausesMs;
    ovalis::bench::reportSpread(state, "beyond_pauses_ms", beyond);
}

BENCHMARK(FirstPaint)
        ->ArgName("xvfb")
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15);
BENCHMARK(ToStartupComplete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3) {
        const int pipeFd = std::atoi(argv[2]);
        int qtArgc = 1;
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

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
