// An editing run of the processing window as the window makes it, with its undo: the snapshot
// it takes before the tool writes, the tool's write, the check whether the run changed the open
// data, and "Отменить". The four runs are channel files read as the navigator reads them, so
// that their series have the length and memory the reader gives them. A program of its own, so
// that no benchmark before it leaves freed memory for the snapshot to reuse: a first touch of a
// page is part of what the user waits for. The first and the second run after the data are
// opened are each timed in a process of their own every round, as a user meets them after each
// load, once the memory the window makes ready after a load is ready (the user looks at the
// data first); the runs that follow them, in this one. Each round's plain copy runs in the same
// process beside it, its buffers taken as the run's are: made ready before either clock starts,
// or, where the user clicks before the memory is ready, new and faulted in within each clock,
// since the cost of a first touch of memory changes from minute to minute.
#include "core/common/HugePages.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/LiveDataStore.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/FirstRunMemory.h"
#include "core/processing/tools/UndoStore.h"
#include "support/AlternatingReplica.h"
#include "support/ChannelFile.h"
#include "support/ChildRound.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace ovalis;
using Clock = std::chrono::steady_clock;

constexpr int Blocks = 4;
constexpr std::size_t StepPoints = 745000;

namespace fs = std::filesystem;

std::string selfPath;

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

fs::path runFile(const fs::path &folder, int b)
{
    return folder / ("run " + std::to_string(b) + ".vdf");
}

/// Four channel files of one 745 000-point step each, as a one-channel instrument saves its
/// runs, in a folder of this process.
fs::path writeRuns()
{
    const fs::path folder =
            fs::temp_directory_path() / ("ovalis-undo-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int b = 1; b <= Blocks; ++b) {
        auto live = std::make_unique<device::LiveDataStore>();
        {
            auto channel = live->channel(1);
            channel->setCycleUsed(1);
            device::StepData &step = *channel->step(1, 1);
            step.setDcPointCount(static_cast<std::int32_t>(StepPoints));
            for (std::size_t k = 1; k <= StepPoints; ++k) {
                const double t = 1e-3 * static_cast<double>(k);
                step.setDcPoint(static_cast<std::int32_t>(k),
                        {static_cast<float>(std::sin(t + b)),
                                static_cast<float>(1e-6 * std::cos(t)), static_cast<float>(t)});
            }
            channel->CurrentCycle = 1;
        }
        if (!bench::saveChannelFile(runFile(folder, b), *live))
            std::abort();
    }
    return folder;
}

/// The four runs opened one after the other, as the navigator opens them.
std::unique_ptr<data::OpenDataStore> openRuns(const fs::path &folder)
{
    auto store = std::make_unique<data::OpenDataStore>();
    for (int b = 1; b <= Blocks; ++b)
        if (!data::ReadDataFile(*store, runFile(folder, b)))
            return nullptr;
    if (store->BlockCount() != Blocks
            || std::as_const(*store).block(Blocks).step(1, 1).DcCount
                    != static_cast<std::int32_t>(StepPoints))
        return nullptr;
    return store;
}

/// The potential the tool writes first, to tell that "Отменить" brought the measured one back.
double firstWritten(const data::OpenDataStore &store)
{
    return store.block(Blocks).step(1, 1).E[1];
}

/// The tool's write: "Умножение-деление" of the last run's potential, computed on a copy of the
/// step and applied as the window's editing tabs run it, with the memory the window keeps
/// for the copies.
void toolWrite(data::OpenDataStore &store, processing::tools::EditMemory &memory)
{
    using namespace processing::tools;
    const MultiplyDivideRun run{MultiplyDivideChoice::ScalePotential, 2.0, "2"};
    const ScopeWalk walk = scopeWalk(ProcessingScope::ActiveStep, StepAddress{Blocks, 1, 1});
    EditedSteps edited = ComputeEditPass(store, walk, MultiplyDividePass(run), {}, &memory);
    benchmark::DoNotOptimize(ApplyEditedSteps(store, std::move(edited), &memory).Changed);
}

/// What the processing window keeps across its editing runs.
struct Session
{
    processing::tools::UndoStore Undo;
    processing::tools::EditMemory Memory;
    processing::tools::FirstRunMemory Ready;

    /// The window's tick after the data are opened.
    void opened(const data::OpenDataStore &store) { Ready.prepare(store, Undo, Memory); }
};

/// The memory the process holds, in MB.
double residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/// One editing run with its snapshot and "Отменить", as the window's buttons call them.
struct EditRun
{
    double Ms = 0.0;
    double PageFaults = 0.0;
    bool Restored = false;
};

EditRun editAndUndo(data::OpenDataStore &store, Session &session)
{
    using processing::tools::UndoTab;
    const double measured = firstWritten(store);
    const long faultsBefore = minorFaults();
    const auto start = Clock::now();
    session.Ready.handOver(store, session.Undo, session.Memory);
    processing::tools::UndoStore before = session.Undo.BeginRun(store, UndoTab::MultiplyDivide);
    toolWrite(store, session.Memory);
    session.Undo.EndRun(store, std::move(before));
    const bool restored = session.Undo.RestoreUndoSnapshot(store);
    EditRun run;
    run.Ms = elapsedMs(start);
    run.PageFaults = static_cast<double>(minorFaults() - faultsBefore);
    run.Restored = restored && firstWritten(store) == measured;
    return run;
}

/// The least a run with its undo can cost: the same bytes copied out into buffers that already
/// exist, the same write, and the bytes copied back. Its buffers, and the memory of its write's
/// copy, are taken and touched when it is made: made beside the window's memory made ready
/// after the open, they are as warm as the run's.
class PlainCopy
{
public:
    explicit PlainCopy(data::OpenDataStore &store) : m_store(store)
    {
        for (int b = 1; b <= Blocks; ++b) {
            const data::StepRecord &st = std::as_const(store).block(b).step(1, 1);
            for (const auto *series : {&st.T, &st.E, &st.I}) {
                m_copies.emplace_back(series->size());
                // The write's copy of the step finds memory already touched, as ours does
                // from its second run on.
                if (b == Blocks)
                    m_memory.keep(std::vector<double>(series->size()));
            }
        }
    }

    double round()
    {
        const auto start = Clock::now();
        std::size_t k = 0;
        for (int b = 1; b <= Blocks; ++b) {
            const data::StepRecord &st = std::as_const(m_store).block(b).step(1, 1);
            for (const auto *series : {&st.T, &st.E, &st.I})
                std::copy(series->begin(), series->end(), m_copies[k++].begin());
        }
        toolWrite(m_store, m_memory);
        k = 0;
        for (int b = 1; b <= Blocks; ++b) {
            data::StepRecord &st = m_store.block(b).step(1, 1);
            for (auto *series : {&st.T, &st.E, &st.I}) {
                std::copy(m_copies[k].begin(), m_copies[k].end(), series->begin());
                ++k;
            }
        }
        return elapsedMs(start);
    }

private:
    data::OpenDataStore &m_store;
    std::vector<std::vector<double>> m_copies;
    processing::tools::EditMemory m_memory;
};

/// The plain copy of a run that finds no memory made ready: its buffers are new mappings,
/// advised into huge pages as the snapshot's are, that the copy out touches for the first time
/// inside its clock, and the write's copy of the step takes new memory too. It holds what it
/// took, and the series its write replaced, until it goes: as the run keeps its snapshot, and
/// so that a run after it finds no memory it freed.
class FreshPlainCopy
{
public:
    explicit FreshPlainCopy(data::OpenDataStore &store) : m_store(store) { }

    /// The only round: the time, and the pages faulted in within it.
    EditRun round()
    {
        m_copies.reserve(Blocks * 3);
        const long faultsBefore = minorFaults();
        const auto start = Clock::now();
        for (int b = 1; b <= Blocks; ++b) {
            const data::StepRecord &st = std::as_const(m_store).block(b).step(1, 1);
            for (const auto *series : {&st.T, &st.E, &st.I}) {
                Buffer &copy = m_copies.emplace_back();
                copy.reserve(series->size());
                copy.assign(series->begin(), series->end());
            }
        }
        toolWrite(m_store, m_memory);
        std::size_t k = 0;
        for (int b = 1; b <= Blocks; ++b) {
            data::StepRecord &st = m_store.block(b).step(1, 1);
            for (auto *series : {&st.T, &st.E, &st.I}) {
                std::copy(m_copies[k].begin(), m_copies[k].end(), series->begin());
                ++k;
            }
        }
        EditRun run;
        run.Ms = elapsedMs(start);
        run.PageFaults = static_cast<double>(minorFaults() - faultsBefore);
        run.Restored = true;
        return run;
    }

private:
    using Buffer = std::vector<double, common::HugePageAllocator<double>>;

    data::OpenDataStore &m_store;
    std::vector<Buffer> m_copies;
    processing::tools::EditMemory m_memory;
};

/// The child of a round of the first or second run: opens the data, lets the window's tick
/// after the open make its memory ready and makes the plain copy beside it, waits until the
/// memory is ready, makes `run` - 1 editing runs untimed and times the next, then the plain
/// copy, and writes "ms page-faults copy-ms copy-page-faults ready-ms opened-MB edited-MB" to
/// `pipeFd`: the time from the tick to the memory being ready (to the click, at once), and the
/// memory held then and after the timed run. At once (`atOnce`), the user clicks as soon as the
/// tick has started the preparation, and the plain copy beside the run takes its memory as
/// fresh as the run finds it, before the tick (`copyFirst`) or after the run, so that neither
/// always finds the memory the other left the system.
int editInChild(const fs::path &folder, int run, bool atOnce, bool copyFirst, int pipeFd)
{
    std::unique_ptr<data::OpenDataStore> store = openRuns(folder);
    if (!store)
        return 2;
    EditRun copy;
    std::optional<FreshPlainCopy> fresh;
    if (atOnce)
        fresh.emplace(*store);
    if (atOnce && copyFirst)
        copy = fresh->round();
    Session session;
    const auto opened = Clock::now();
    session.opened(*store);
    std::optional<PlainCopy> warm;
    if (!atOnce) {
        warm.emplace(*store);
        session.Ready.wait();
    }
    const double readyMs = elapsedMs(opened);
    const double openedMb = residentMb();
    for (int k = 1; k < run; ++k)
        if (!editAndUndo(*store, session).Restored)
            return 2;
    const EditRun timed = editAndUndo(*store, session);
    if (!timed.Restored)
        return 2;
    const double editedMb = residentMb();
    if (atOnce && !copyFirst) {
        copy = fresh->round();
    } else if (!atOnce) {
        const long faultsBefore = minorFaults();
        copy.Ms = warm->round();
        copy.PageFaults = static_cast<double>(minorFaults() - faultsBefore);
    }
    char text[256];
    const int n = std::snprintf(text, sizeof text, "%.6f %.0f %.6f %.0f %.3f %.1f %.1f", timed.Ms,
            timed.PageFaults, copy.Ms, copy.PageFaults, readyMs, openedMb, editedMb);
    if (n <= 0 || ::write(pipeFd, text, static_cast<std::size_t>(n)) < 0)
        return 3;
    ::close(pipeFd);
    return 0;
}

bool runsWritten = false;

/// The folder of the runs' files, written at the first round that needs them (a listing of the
/// benchmarks writes none).
const fs::path &runsFolder()
{
    static const fs::path folder = [] {
        runsWritten = true;
        return writeRuns();
    }();
    return folder;
}

/// What a child round reports besides the timed run.
struct ChildFigures
{
    double CopyMs = 0.0;
    double CopyPageFaults = 0.0;
    double ReadyMs = 0.0;
    double OpenedMb = 0.0;
    double EditedMb = 0.0;
};

/// Runs one child round of run `run`; false when it failed.
bool childEditRound(int run, bool atOnce, bool copyFirst, EditRun &timed, ChildFigures &figures)
{
    const char *mode = !atOnce ? "--edit"
            : copyFirst        ? "--edit-at-once-copy-first"
                               : "--edit-at-once";
    const std::optional<std::string> written =
            bench::childRound(selfPath, {mode, std::to_string(run), runsFolder().string()});
    return written
            && std::sscanf(written->c_str(), "%lf %lf %lf %lf %lf %lf %lf", &timed.Ms,
                       &timed.PageFaults, &figures.CopyMs, &figures.CopyPageFaults,
                       &figures.ReadyMs, &figures.OpenedMb, &figures.EditedMb)
            == 7;
}

/// The label and counters the closing table reads the undo rows from: ours_ms with its lowest
/// and highest round, replica_ms (the plain copy), x_copy (the rounds' ratios of ours to the
/// copy beside it), page_faults.
void reportRounds(benchmark::State &state, const std::vector<double> &oursMs,
        const std::vector<double> &copyMs, const std::vector<double> &faults,
        const std::string &hotPath, const std::string &reference)
{
    std::vector<double> ratios;
    for (std::size_t k = 0; k < oursMs.size(); ++k)
        ratios.push_back(oursMs[k] / copyMs[k]);
    bench::reportSpread(state, "ours_ms", oursMs);
    state.counters["replica_ms"] = bench::median(copyMs);
    bench::reportSpread(state, "x_copy", ratios);
    bench::reportSpread(state, "page_faults", faults);
    state.counters["rounds"] = static_cast<double>(oursMs.size());
    bench::labelRow(state, hotPath, reference, "<= 1.5x, < 100 ms");
}

/// Rounds of the `run`-th editing run after the data are opened, each in a new process.
void editAfterOpen(
        benchmark::State &state, int run, const std::string &hotPath, bool atOnce = false)
{
    std::vector<double> oursMs, copyMs, faults, copyFaults, readyMs, openedMb, editedMb;
    for (auto _ : state) {
        EditRun timed;
        ChildFigures figures;
        if (!childEditRound(run, atOnce, oursMs.size() % 2 == 1, timed, figures)) {
            state.SkipWithError("the child did not open the runs, make its editing runs, or "
                                "undo them");
            return;
        }
        state.SetIterationTime(timed.Ms / 1e3);
        oursMs.push_back(timed.Ms);
        copyMs.push_back(figures.CopyMs);
        faults.push_back(timed.PageFaults);
        copyFaults.push_back(figures.CopyPageFaults);
        readyMs.push_back(figures.ReadyMs);
        openedMb.push_back(figures.OpenedMb);
        editedMb.push_back(figures.EditedMb);
    }
    reportRounds(state, oursMs, copyMs, faults, hotPath,
            atOnce ? "plain copy out into new memory in huge pages, the write on a new copy, "
                     "copy back (in the run's process, before its open's tick or after it in "
                     "turn, every page faulted in within its clock)"
                   : "plain copy out, the write, copy back (after the run, in its process, its "
                     "memory made ready beside the run's)");
    bench::reportSpread(state, "replica_page_faults", copyFaults);
    bench::reportSpread(state, "ready_ms", readyMs);
    bench::reportSpread(state, "opened_mb", openedMb);
    bench::reportSpread(state, "edited_mb", editedMb);
}

void BM_FirstEditAfterOpen(benchmark::State &state)
{
    editAfterOpen(state, 1,
            "first editing run after the data are opened, with its undo snapshot and "
            "\"Отменить\", 4 channel files of 745 000 points read as the navigator reads them, "
            "each round a new process");
}

BENCHMARK(BM_FirstEditAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_FirstEditAtOnceAfterOpen(benchmark::State &state)
{
    editAfterOpen(state, 1,
            "first editing run at once after the data are opened, with its undo snapshot and "
            "\"Отменить\", the memory being made ready stopped and handed over as it is, the "
            "same files, each round a new process",
            true);
}

BENCHMARK(BM_FirstEditAtOnceAfterOpen)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(9)
        ->UseManualTime();

void BM_SecondEditAfterOpen(benchmark::State &state)
{
    editAfterOpen(state, 2,
            "second editing run after the data are opened, with its undo snapshot and "
            "\"Отменить\", the same files, each round a new process after its first run");
}

BENCHMARK(BM_SecondEditAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_LaterEditsAfterOpen(benchmark::State &state)
{
    const std::unique_ptr<data::OpenDataStore> store = openRuns(runsFolder());
    if (!store) {
        state.SkipWithError("the runs' files could not be read");
        return;
    }
    Session session;
    session.opened(*store);
    PlainCopy copy(*store);
    session.Ready.wait();
    // The first and the second run, which the benchmarks above time in processes of their own.
    bool restored = editAndUndo(*store, session).Restored && editAndUndo(*store, session).Restored;
    std::vector<double> oursMs, copyMs, faults;
    for (auto _ : state) {
        const bool copyFirst = oursMs.size() % 2 == 1;
        double c = copyFirst ? copy.round() : 0.0;
        const EditRun run = editAndUndo(*store, session);
        if (!copyFirst)
            c = copy.round();
        state.SetIterationTime(run.Ms / 1e3);
        restored = restored && run.Restored;
        oursMs.push_back(run.Ms);
        copyMs.push_back(c);
        faults.push_back(run.PageFaults);
    }
    reportRounds(state, oursMs, copyMs, faults,
            "editing runs after the second, with their undo snapshot and \"Отменить\", the "
            "same files read in this process",
            "plain copy out, the write, copy back (alternating)");
    if (!restored)
        state.SkipWithError("the snapshot was not restored");
}

BENCHMARK(BM_LaterEditsAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--edit") == 0)
        return editInChild(argv[3], std::atoi(argv[2]), false, false, std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "--edit-at-once") == 0)
        return editInChild(argv[3], std::atoi(argv[2]), true, false, std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "--edit-at-once-copy-first") == 0)
        return editInChild(argv[3], std::atoi(argv[2]), true, true, std::atoi(argv[4]));
    selfPath = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (runsWritten)
        fs::remove_all(runsFolder(), ignored);
    return 0;
}
