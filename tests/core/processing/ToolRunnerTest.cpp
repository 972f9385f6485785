#include "core/processing/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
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
        int pumps = 0;
        std::string lastStatus;
        const std::vector<double> there = runWhilePumping<std::vector<double>>(
                [input](const ToolControl &control) { return runningSums(input, control); },
                [&](ToolRunner<std::vector<double>> &runner) {
                    ++pumps;
                    if (auto status = runner.takeStatus())
                        lastStatus = *status;
                },
                std::chrono::milliseconds(1));
        ASSERT_EQ(there.size(), here.size());
        EXPECT_EQ(0, std::memcmp(there.data(), here.data(), here.size() * sizeof(double)));
        if (pumps > 0) {
            EXPECT_EQ(lastStatus.rfind("Точка ", 0), 0u) << lastStatus;
        }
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

} // namespace
} // namespace ovalis::processing::tools
