#include "core/processing/tools/ToolRunner.h"

#include "core/data/StepWalk.h"
#include "core/processing/tools/EditPass.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ovalis::processing::tools {
namespace {

    /// A long computation over its own copy of the points: a running sum that reports its
    /// progress every 1000 points and stops when asked.
    std::vector<double> runningSums(std::vector<double> points, const ToolControl &control)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (k % 1000 == 0) {
                if (control.stopped())
                    return {};
                control.progress("Точка " + std::to_string(k));
            }
            sum += std::sin(points[k]) * 1e-3;
            points[k] = sum;
        }
        return points;
    }

    std::vector<double> ramp(std::size_t n)
    {
        std::vector<double> v(n);
        for (std::size_t k = 0; k < n; ++k)
            v[k] = 0.37 * static_cast<double>(k);
        return v;
    }

    TEST(ToolRunner, AWorkerRunGivesTheNumbersOfARunOnTheCallingThread)
    {
        const std::vector<double> input = ramp(200000);
        const std::vector<double> here = runningSums(input, ToolControl{});
        std::vector<std::string> statuses;
        const std::vector<double> there = runWhilePumping<std::vector<double>>(
                [input](const ToolControl &control) { return runningSums(input, control); },
                [&](ToolRunner<std::vector<double>> &runner) {
                    if (auto status = runner.takeStatus())
                        statuses.push_back(*status);
                },
                std::chrono::milliseconds(1));
        ASSERT_EQ(there.size(), here.size());
        EXPECT_EQ(0, std::memcmp(there.data(), here.data(), here.size() * sizeof(double)));
        // A pump may come before the first report, or every report after the last pump: what
        // the pumps do take is the run's own progress.
        for (const std::string &status : statuses)
            EXPECT_EQ(status.rfind("Точка ", 0), 0u) << status;
    }

    TEST(ToolRunner, TheStopButtonEndsTheRunEarly)
    {
        std::atomic<bool> started{false};
        ToolRunner<int> runner([&started](const ToolControl &control) {
            started = true;
            int turns = 0;
            while (!control.stopped())
                ++turns;
            return turns >= 0 ? -1 : 0;
        });
        while (!started)
            std::this_thread::yield();
        EXPECT_FALSE(runner.finished());
        runner.requestStop();
        EXPECT_TRUE(runner.waitFor(std::chrono::seconds(10)));
        EXPECT_EQ(runner.take(), -1);
    }

    TEST(ToolRunner, AFailureOfTheComputationReachesTheCallerOnItsThread)
    {
        ToolRunner<int> runner(
                [](const ToolControl &) -> int { throw std::runtime_error("деление на ноль"); });
        EXPECT_TRUE(runner.waitFor(std::chrono::seconds(10)));
        EXPECT_THROW(
                {
                    try {
                        runner.take();
                    } catch (const std::runtime_error &e) {
                        EXPECT_STREQ(e.what(), "деление на ноль");
                        throw;
                    }
                },
                std::runtime_error);
    }

    TEST(ToolRunner, ARunnerDestroyedMidRunStopsAndJoinsItsWorker)
    {
        std::atomic<bool> sawStop{false};
        {
            ToolRunner<int> runner([&sawStop](const ToolControl &control) {
                while (!control.stopped())
                    std::this_thread::yield();
                sawStop = true;
                return 0;
            });
        }
        EXPECT_TRUE(sawStop);
    }

    /// Two blocks of three cycles of two steps, each with its own 200 DC points.
    data::OpenDataStore openSteps()
    {
        data::OpenDataStore store;
        for (int b = 1; b <= 2; ++b) {
            data::DataBlock block;
            for (int c = 1; c <= 3; ++c)
                for (int s = 1; s <= 2; ++s) {
                    std::vector<double> e(200);
                    for (std::size_t k = 0; k < e.size(); ++k)
                        e[k] = std::sin(0.01 * static_cast<double>(k) + b + 0.1 * c + 0.01 * s);
                    block.cycle(c).step(s) = test::dcStep(e);
                }
            EXPECT_TRUE(store.appendBlock(std::move(block)));
        }
        return store;
    }

    // The editing tools' worker reads the open data in place. That holds while the caller's
    // thread only reads them (the window's redraw) until the run has ended and writes the
    // result after it; the thread sanitizer runs this to see the runner order both.
    TEST(ToolRunner, AWorkerReadsTheOpenDataInPlaceWhileTheCallerOnlyReadsThem)
    {
        std::atomic<int> callerReads{0};
        EditPass pass;
        pass.Kind = data::PointKind::Dc;
        pass.Edit = [&callerReads](data::StepRecord &step, StepAddress, EditRunSummary &summary) {
            // Both threads read the data at once: the worker goes on only once the caller has.
            while (callerReads.load() < 2)
                std::this_thread::yield();
            for (int k = 1; k <= step.DcCount; ++k)
                step.E[static_cast<std::size_t>(k)] *= -2.0;
            CountOutcome(summary, StepOutcome::Changed);
        };
        const ScopeWalk all = scopeWalk(ProcessingScope::AllBlocks, {1, 1, 1});

        data::OpenDataStore expected = openSteps();
        callerReads = 2;
        const EditRunSummary here = RunEditPass(expected, all, pass);
        callerReads = 0;

        data::OpenDataStore store = openSteps();
        double seen = 0.0;
        EditedSteps edited = runWhilePumping<EditedSteps>(
                [&](const ToolControl &control) {
                    return ComputeEditPass(store, all, pass, control);
                },
                [&](ToolRunner<EditedSteps> &) {
                    data::forEachStep(std::as_const(store),
                            [&seen](int, int, int, const data::StepRecord &step) {
                                if (step.DcCount > 0)
                                    seen += step.E[1];
                            });
                    ++callerReads;
                },
                std::chrono::milliseconds(1));
        EXPECT_NE(seen, 0.0);
        const EditRunSummary there = ApplyEditedSteps(store, std::move(edited));

        EXPECT_EQ(there.Changed, here.Changed);
        EXPECT_EQ(there.Changed, 12);
        data::forEachStep(std::as_const(expected),
                [&store](int b, int c, int s, const data::StepRecord &step) {
                    EXPECT_EQ(std::as_const(store).block(b).step(c, s).E, step.E)
                            << b << " " << c << " " << s;
                });
    }

} // namespace
} // namespace ovalis::processing::tools
