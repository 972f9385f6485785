// An editing run of the processing window as the window makes it, with its undo: the snapshot
// it takes before the tool writes, the tool's write, the check whether the run changed the open
// data, and "Отменить". A program of its own, so that no benchmark before it leaves freed memory
// for the snapshot to reuse: a first touch of a page is part of what the user waits for. The
// first run after the data are opened is timed in a process of its own every round, as a user
// meets it after each load; the runs that follow it, in this one.
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/UndoStore.h"
#include "support/AlternatingReplica.h"
#include "support/ChildRound.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::string selfPath;

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Four runs of one 745 000-point step each, open at once.
data::OpenDataStore &fourRuns()
{
    static data::OpenDataStore store = [] {
        data::OpenDataStore s;
        for (int b = 0; b < Blocks; ++b) {
            data::DataBlock blk;
            data::StepRecord &st = blk.step(1, 1);
            st.T.assign(StepPoints + 2, 0.0);
            st.E.assign(StepPoints + 2, 0.0);
            st.I.assign(StepPoints + 2, 0.0);
            for (std::size_t i = 1; i <= StepPoints; ++i) {
                st.T[i] = 1e-3 * static_cast<double>(i);
                st.E[i] = std::sin(st.T[i] + b);
                st.I[i] = 1e-6 * std::cos(st.T[i]);
            }
            st.DcCount = static_cast<std::int32_t>(StepPoints);
            s.appendBlock(std::move(blk));
        }
        return s;
    }();
    return store;
}

/// The potential the tool writes first, to tell that "Отменить" brought the measured one back.
double firstWritten(const data::OpenDataStore &store)
{
    return store.block(Blocks).step(1, 1).E[1];
}

/// The tool's write: "Умножение-деление" of the last run's potential, computed on a copy of the
/// step and applied as the window's editing tabs run it.
void toolWrite(data::OpenDataStore &store)
{
    using namespace processing::tools;
    const MultiplyDivideRun run{MultiplyDivideChoice::ScalePotential, 2.0, "2"};
    const ScopeWalk walk = scopeWalk(ProcessingScope::ActiveStep, StepAddress{Blocks, 1, 1});
    EditedSteps edited = ComputeEditPass(store, walk, MultiplyDividePass(run));
    benchmark::DoNotOptimize(ApplyEditedSteps(store, std::move(edited)).Changed);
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

EditRun editAndUndo(data::OpenDataStore &store, processing::tools::UndoStore &undo)
{
    using processing::tools::UndoTab;
    const double measured = firstWritten(store);
    const long faultsBefore = minorFaults();
    const auto start = Clock::now();
    processing::tools::UndoStore before = undo.BeginRun(store, UndoTab::MultiplyDivide);
    toolWrite(store);
    undo.EndRun(store, std::move(before));
    const bool restored = undo.RestoreUndoSnapshot(store);
    EditRun run;
    run.Ms = elapsedMs(start);
    run.PageFaults = static_cast<double>(minorFaults() - faultsBefore);
    run.Restored = restored && firstWritten(store) == measured;
    return run;
}

/// The least a run with its undo can cost: the same bytes copied out into buffers that already
/// exist, the same write, and the bytes copied back.
class PlainCopy
{
public:
    explicit PlainCopy(data::OpenDataStore &store) : m_store(store)
    {
        for (int b = 1; b <= Blocks; ++b) {
            const data::StepRecord &st = std::as_const(store).block(b).step(1, 1);
            for (const auto *series : {&st.T, &st.E, &st.I})
                m_copies.emplace_back(series->size());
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
        toolWrite(m_store);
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
};

/// The child of a BM_FirstEditAfterOpen round: opens the data, makes the session's first
/// editing run, then the plain copy, and writes "ms page-faults copy-ms" to `pipeFd`.
int firstEditInChild(int pipeFd)
{
    data::OpenDataStore &store = fourRuns();
    processing::tools::UndoStore undo;
    const EditRun first = editAndUndo(store, undo);
    if (!first.Restored)
        return 2;
    PlainCopy copy(store);
    const double copyMs = copy.round();
    char text[128];
    const int n =
            std::snprintf(text, sizeof text, "%.6f %.0f %.6f", first.Ms, first.PageFaults, copyMs);
    if (n <= 0 || ::write(pipeFd, text, static_cast<std::size_t>(n)) < 0)
        return 3;
    ::close(pipeFd);
    return 0;
}

/// Runs one child round; false when it failed.
bool firstEditRound(EditRun &first, double &copyMs)
{
    const std::optional<std::string> written = bench::childRound(selfPath, {"--first-edit"});
    return written
            && std::sscanf(written->c_str(), "%lf %lf %lf", &first.Ms, &first.PageFaults, &copyMs)
            == 3;
}

/// The label and counters the closing table reads the undo rows from: ours_ms with its lowest
/// and highest round, replica_ms (the plain copy), x_replica, page_faults.
void reportRounds(benchmark::State &state, const std::vector<double> &oursMs,
        const std::vector<double> &copyMs, const std::vector<double> &faults,
        const std::string &hotPath, const std::string &reference)
{
    std::vector<double> ratios;
    for (std::size_t k = 0; k < oursMs.size(); ++k)
        ratios.push_back(copyMs[k] / oursMs[k]);
    bench::reportSpread(state, "ours_ms", oursMs);
    state.counters["replica_ms"] = bench::median(copyMs);
    bench::reportSpread(state, "x_replica", ratios);
    bench::reportSpread(state, "page_faults", faults);
    state.counters["rounds"] = static_cast<double>(oursMs.size());
    bench::labelRow(state, hotPath, reference, "< 100 ms");
}

void BM_FirstEditAfterOpen(benchmark::State &state)
{
    std::vector<double> oursMs, copyMs, faults;
    for (auto _ : state) {
        EditRun first;
        double copy = 0.0;
        if (!firstEditRound(first, copy)) {
            state.SkipWithError("the child did not make its editing run, or did not undo it");
            return;
        }
        state.SetIterationTime(first.Ms / 1e3);
        oursMs.push_back(first.Ms);
        copyMs.push_back(copy);
        faults.push_back(first.PageFaults);
    }
    reportRounds(state, oursMs, copyMs, faults,
            "first editing run after the data are opened, with its undo snapshot and "
            "\"Отменить\", 4 runs of 745 000 points, each round a new process",
            "plain copy out, the write, copy back (after the run, in its process)");
}

BENCHMARK(BM_FirstEditAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_UndoRunAndRestore(benchmark::State &state)
{
    data::OpenDataStore &store = fourRuns();
    processing::tools::UndoStore undo;
    PlainCopy copy(store);
    // The session's first run, which the benchmark above times in processes of their own.
    bool restored = editAndUndo(store, undo).Restored;
    std::vector<double> oursMs, copyMs, faults;
    for (auto _ : state) {
        const bool copyFirst = oursMs.size() % 2 == 1;
        double c = copyFirst ? copy.round() : 0.0;
        const EditRun run = editAndUndo(store, undo);
        if (!copyFirst)
            c = copy.round();
        state.SetIterationTime(run.Ms / 1e3);
        restored = restored && run.Restored;
        oursMs.push_back(run.Ms);
        copyMs.push_back(c);
        faults.push_back(run.PageFaults);
    }
    reportRounds(state, oursMs, copyMs, faults,
            "editing runs after the first, with their undo snapshot and \"Отменить\", 4 runs of "
            "745 000 points",
            "plain copy out, the write, copy back (alternating)");
    if (!restored)
        state.SkipWithError("the snapshot was not restored");
}

BENCHMARK(BM_UndoRunAndRestore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first-edit") == 0)
        return firstEditInChild(std::atoi(argv[2]));
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
