// An editing run of the processing window as the window makes it, with its undo: the snapshot
// it takes before the tool writes, the tool's write, the check whether the run changed the open
// data, and "Отменить". A program of its own, so that no benchmark before it leaves freed memory
// for the snapshot to reuse: a first touch of a page is part of what the user waits for.
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/UndoStore.h"
#include "support/AlternatingReplica.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <sys/resource.h>

namespace {

using namespace ovalis;
using Clock = std::chrono::steady_clock;

constexpr int Blocks = 4;
constexpr std::size_t StepPoints = 745000;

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

void BM_UndoRunAndRestore(benchmark::State &state)
{
    using processing::tools::UndoStore;
    using processing::tools::UndoTab;
    data::OpenDataStore &store = fourRuns();
    const auto firstWritten = [&store] {
        return std::as_const(store).block(Blocks).step(1, 1).E[1];
    };
    const double measured = firstWritten();
    UndoStore undo;
    PlainCopy copy(store);
    bool restored = true;
    std::vector<double> faults;
    auto ours = [&] {
        const long faultsBefore = minorFaults();
        const auto start = Clock::now();
        UndoStore before = undo.BeginRun(store, UndoTab::MultiplyDivide);
        toolWrite(store);
        undo.EndRun(store, std::move(before));
        restored = undo.RestoreUndoSnapshot(store) && restored;
        const double ms = elapsedMs(start);
        faults.push_back(static_cast<double>(minorFaults() - faultsBefore));
        return ms;
    };
    bench::alternateWithReplica(state, copy, ours, 1,
            "editing run with its undo snapshot and \"Отменить\", 4 runs of 745 000 points",
            "plain copy out, the write, copy back", "< 100 ms");
    // The first round, which takes the session's first snapshot, is not among these.
    faults.erase(faults.begin());
    bench::reportSpread(state, "page_faults", faults);
    if (!restored || firstWritten() != measured)
        state.SkipWithError("the snapshot was not restored");
}

BENCHMARK(BM_UndoRunAndRestore)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

} // namespace
