// The automatic Tafel search as the user waits for it: from the step's copy to the chosen pair,
// on search windows of about 80 and 200 points, against the Python replica of the same rules on
// the same curve, rounds of the two alternating.
#include "core/processing/tools/TafelSearch.h"
#include "support/AlternatingReplica.h"
#include "support/PolarisationCurve.h"
#include "support/TafelSearchReplica.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace ovalis {
namespace {

    using processing::tools::TafelSearchOutcome;

    // 2.5 mV steps put about 80 points within the standard 100 mV of the minimum, 1 mV about 200.
    // The hardest curve is one where no pair is acceptable: every pair of lines is then tried.
    enum class Curve { Window80, Window200, NoPair200 };

    data::StepRecord curveFor(Curve curve)
    {
        const double step = curve == Curve::Window80 ? 2.5e-3 : 1e-3;
        return test::sweep({-0.45, 1e-6, 0.06, 0.12, 0.02, step, 0.25, 1, false, 0.0,
                curve == Curve::NoPair200});
    }

    TafelSearchOutcome searchOnce(const data::StepRecord &step)
    {
        using namespace processing::tools;
        const TafelSearchPlan plan =
                PlanTafelSearch(CopyTafelCurve(step), TafelSettings{}, 1000.0, true, ',');
        return RunTafelSearch(plan, ToolControl{});
    }

    void BM_TafelSearch(benchmark::State &state)
    {
        const auto curve = static_cast<Curve>(state.range(0));
        const data::StepRecord step = curveFor(curve);
        // A search of the short window takes a fraction of a millisecond: a round repeats it
        // so that the clock and the machine's load weigh little beside it.
        const int repeat = curve == Curve::Window80 ? 20 : 1;
        bool asMade = true;
        auto ours = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < repeat; ++k) {
                TafelSearchOutcome outcome = searchOnce(step);
                benchmark::DoNotOptimize(outcome);
                asMade = asMade && outcome.Found != (curve == Curve::NoPair200);
            }
            const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - start;
            return took.count();
        };
        const bench::ReplicaArrays arrays({{"E", step.E}, {"I", step.I}});
        bench::PythonWorker replica(arrays.load() + test::TafelSearchReplicaPy
                        + "\nE = inp['E'].tolist()\nI = inp['I'].tolist()\n",
                bench::repeated("tafel_search(E, I, len(E) - 1, 2.0, 100.0, 3, 4)", repeat));
        const char *label[] = {"automatic Tafel search, 80-point window",
                "automatic Tafel search, 200-point window",
                "automatic Tafel search, 200-point window, no acceptable pair"};
        bench::alternateWithReplica(state, replica, ours, repeat, label[state.range(0)],
                "Python replica", curve == Curve::Window80 ? ">= 100x" : "< 1000 ms");
        if (!asMade)
            state.SkipWithError("the search did not end as the curve was made for");
    }

} // namespace
} // namespace ovalis

BENCHMARK(ovalis::BM_TafelSearch)
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Iterations(9)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
