/*
 * Checks the search for the two straight lines on either side of a polarisation curve's current
 * minimum. CopyTafelCurve copies a step, PlanTafelSearch turns the copy and the settings into a
 * plan with window, refusal, memo and preview, and RunTafelSearch works through the plan while it
 * reports progress and watches the stop flag of a ToolControl. Results are compared bit for bit
 * with a Python replica. Other tests stop the search, disturb the source step while it runs, or
 * hand over curves that the plan refuses. The typed settings are read, clamped and written back in
 * a test of their own.
 */
#include "core/processing/tools/TafelSearch.h"

#include "core/processing/tools/ToolRunner.h"
#include "support/NumpyReference.h"
#include "support/PolarisationCurve.h"
#include "support/TafelSearchReplica.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <random>
#include <sstream>
#include <thread>

namespace ovalis::processing::tools {
namespace {

    // Joins a curve's parameters to the settings for searching it. As an aggregate with a base,
    // each row in curves() gives the base in its first inner braces and the settings in its
    // second; empty second braces mean the default settings.
    struct Polarisation : test::Polarisation
    {
        TafelSettings settings;
    };

    TafelSearchOutcome search(const data::StepRecord &step, const TafelSettings &settings,
            const ToolControl &control = {},
            const std::function<void(const TafelRanges &)> &accepted = {})
    {
        const TafelSearchPlan plan =
                PlanTafelSearch(CopyTafelCurve(step), settings, 1000.0, false, ',');
        return RunTafelSearch(plan, control, accepted);
    }

    // The position in this list names the replica's arrays and results ("E0", "I0", "full0"), and
    // several tests take curve 0 as their example, so the order matters.
    const std::vector<Polarisation> &curves()
    {
        static const std::vector<Polarisation> c = {
                // About 80 points within 100 mV of the minimum.
                {{-0.45, 1e-6, 0.06, 0.12, 0.02, 2.5e-3, 0.25, 1, false}, {}},
                {{0.1, 3e-8, 0.04, 0.09, 0.05, 2.5e-3, 0.25, 2, true}, {}},
                {{-0.2, 5e-5, 0.1, 0.05, 0.01, 2e-3, 0.3, 3, false}, {5.0, 150.0, 5, 8}},
                {{-0.3, 2e-7, 0.07, 0.07, 0.1, 2.5e-3, 0.2, 4, false}, {1.0, 80.0, 2, 3}},
                // Currents at a resolution of 1 nA, 1 mV steps: many lines share their R².
                {{-0.5, 1e-7, 0.05, 0.1, 0.0, 1e-3, 0.2, 5, false, 1e-9}, {3.0, 60.0, 3, 4}},
                {{-0.45, 1e-6, 0.06, 0.12, 0.0, 2.5e-3, 0.25, 6, false, 0.0, true}, {}},
        };
        return c;
    }

    std::string settingsArgs(const TafelSettings &s)
    {
        std::ostringstream a;
        // 17 significant digits bring a double back unchanged when Python reads the text. Fewer
        // could give the replica slightly different settings and break the exact comparison.
        a.precision(17);
        a << s.ToleranceMv << ", " << s.WindowMv << ", " << s.Offset << ", " << s.MinLength;
        return a.str();
    }

    // The replica's result as a flat array: refusal, A, G, Z, found, a1, b1, a2, b2, s1, i1, R1,
    // s2, i2, R2, lg of the crossing current, crossing potential, R1·R2.
    std::string replicaCall(std::size_t c, const std::string &name, const std::string &limit)
    {
        const std::string e = "inp['E" + std::to_string(c) + "'].tolist()";
        const std::string i = "inp['I" + std::to_string(c) + "'].tolist()";
        // The point count is the list's length less one because index 0 is no point. The defaults
        // in the get calls keep the array at 1 + 3 + 1 + 4 + 9 = 18 numbers even when the replica
        // refuses the curve or finds no pair.
        return "r = tafel_search(" + e + ", " + i + ", len(" + e + ") - 1, "
                + settingsArgs(curves()[c].settings) + ", " + limit + ")\n" + "out['" + name
                + "'] = [r['refusal'], r.get('A', 0), r.get('G', 0), r.get('Z', 0), "
                  "'ranges' in r] + list(r.get('ranges', (0,) * 4)) + "
                  "list(r.get('lines', (0.0,) * 9))\n";
    }

    void expectSameAsReplica(const TafelSearchOutcome &o, const std::vector<double> &r)
    {
        // A failed ASSERT leaves only this function, not the calling test, so the caller goes on
        // after it.
        ASSERT_EQ(r.size(), 18u);
        ASSERT_EQ(r[0], 0.0) << "the replica refused the curve";
        ASSERT_EQ(o.Found, r[4] != 0.0);
        if (!o.Found)
            return;
        EXPECT_EQ(o.Ranges,
                (TafelRanges{static_cast<int>(r[5]), static_cast<int>(r[6]), static_cast<int>(r[7]),
                        static_cast<int>(r[8])}));
        // Same additions in the same order: the same bits.
        EXPECT_EQ(o.Lines.Slope1, r[9]);
        EXPECT_EQ(o.Lines.Intercept1, r[10]);
        EXPECT_EQ(o.Lines.RSquared1, r[11]);
        EXPECT_EQ(o.Lines.Slope2, r[12]);
        EXPECT_EQ(o.Lines.Intercept2, r[13]);
        EXPECT_EQ(o.Lines.RSquared2, r[14]);
        EXPECT_EQ(o.Lines.CrossLogCurrent, r[15]);
        EXPECT_EQ(o.Lines.CrossPotential, r[16]);
        EXPECT_EQ(o.BestRSquared, r[17]);
    }

    TEST(TafelSearch, FindsTheSamePairsAsTheReplicaOnNoisyButlerVolmerCurves)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        test::ReferenceArrays inputs;
        std::string script = test::TafelSearchReplicaPy;
        // The calls for all curves are gathered into one script, so Python is run once for the
        // whole test.
        for (std::size_t c = 0; c < curves().size(); ++c) {
            const data::StepRecord s = test::sweep(curves()[c]);
            inputs["E" + std::to_string(c)] = s.E;
            inputs["I" + std::to_string(c)] = s.I;
            script += replicaCall(c, "full" + std::to_string(c), "None");
        }
        // The limit 1 confines the replica to the first start of the first line. This is the
        // reference for the stopped search at the end of the test.
        script += replicaCall(0, "first", "1");
        const auto ref = test::runPythonReference(script, inputs);
        ASSERT_FALSE(ref.empty());

        for (std::size_t c = 0; c < curves().size(); ++c) {
            SCOPED_TRACE(c);
            const Polarisation &p = curves()[c];
            // The sweep is made a second time here, so it must give the same points for the same
            // parameters as the one sent to Python.
            const data::StepRecord step = test::sweep(p);
            std::vector<TafelRanges> improvements;
            const TafelSearchOutcome o = search(
                    step, p.settings, {}, [&](const TafelRanges &r) { improvements.push_back(r); });
            expectSameAsReplica(o, ref.at("full" + std::to_string(c)));
            // For such a curve the replica must not refuse but finish without a pair, which
            // expectSameAsReplica has already checked. There are no lines to look at further.
            if (p.oneSigned) {
                EXPECT_FALSE(o.Found);
                continue;
            }
            ASSERT_TRUE(o.Found);
            // The callback receives each pair as it becomes the best so far, so the last one
            // received must be the final result.
            EXPECT_EQ(improvements.back(), o.Ranges);
            EXPECT_TRUE(o.Finished);
            EXPECT_TRUE(o.Messages.empty());
            // The lines bracket the minimum and tell its kinetics roughly.
            const double corrosion = std::pow(10.0, o.Lines.CrossLogCurrent);
            EXPECT_GT(corrosion, p.icorr / 5.0);
            EXPECT_LT(corrosion, p.icorr * 5.0);
            // The setting is in millivolts and the potentials in volts. With a tolerance of 5 mV
            // the crossing may lie 0.005 + 0.01 = 0.015 V from the true potential.
            EXPECT_NEAR(o.Lines.CrossPotential, p.ecorr, p.settings.ToleranceMv / 1000.0 + 0.01);
        }

        // Stopped while the second first-line start begins: the best of the first start stays.
        const data::StepRecord step = test::sweep(curves()[0]);
        const data::StepRecord before = step;
        std::atomic<bool> stop{false};
        int reports = 0;
        const ToolControl control{[&](const std::string &) {
                                      // One report comes at the beginning of each start of the
                                      // first line. Setting the flag in the second report lets the
                                      // first start finish and keeps the second from adding
                                      // anything, which matches the replica's limit of 1.
                                      if (++reports == 2)
                                          stop = true;
                                  },
                &stop};
        const TafelSearchOutcome stopped = search(step, {}, control);
        EXPECT_TRUE(stopped.Stopped);
        EXPECT_TRUE(stopped.Finished);
        expectSameAsReplica(stopped, ref.at("first"));
        EXPECT_EQ(step.E, before.E);
        EXPECT_EQ(step.I, before.I);
    }

    TEST(TafelSearch, WorksOnItsCopyWhateverHappensToTheStep)
    {
        data::StepRecord step = test::sweep(curves()[0]);
        const TafelSearchOutcome undisturbed = search(step, {});
        // The plan must be made before the callback below empties the step. It differs from the
        // one in search() in its third argument too, 1.0 instead of 1000.0, and the pair found has
        // to be the same regardless.
        const TafelSearchPlan plan = PlanTafelSearch(CopyTafelCurve(step), {}, 1.0, false, ',');
        const ToolControl control{[&](const std::string &) {
            step.E.assign(step.E.size(), 0.0);
            step.I.clear();
            step.DcCount = 0;
        }};
        const TafelSearchOutcome disturbed = RunTafelSearch(plan, control);
        ASSERT_TRUE(undisturbed.Found);
        EXPECT_EQ(disturbed.Ranges, undisturbed.Ranges);
        EXPECT_EQ(disturbed.BestRSquared, undisturbed.BestRSquared);

        // On the tool frame's worker thread, the same pair.
        int pumps = 0;
        // The plan is used for a second run here, so RunTafelSearch must leave it as it was.
        const TafelSearchOutcome worker = runWhilePumping<TafelSearchOutcome>(
                [&plan](const ToolControl &c) { return RunTafelSearch(plan, c); },
                [&](ToolRunner<TafelSearchOutcome> &) { ++pumps; });
        EXPECT_EQ(worker.Ranges, undisturbed.Ranges);
        EXPECT_EQ(worker.BestRSquared, undisturbed.BestRSquared);
    }

    // Two promises fix the order between the threads: the worker sends its first report and waits,
    // this thread sets the stop flag, and only then is the worker let go. The search therefore
    // meets the flag before it has tried a single pair, whatever the speed of the threads.
    TEST(TafelSearch, AStopFromAnotherThreadEndsTheSearchWithNothingFound)
    {
        const data::StepRecord step = test::sweep(curves()[0]);
        const TafelSearchPlan plan = PlanTafelSearch(CopyTafelCurve(step), {}, 1.0, false, ',');
        std::atomic<bool> stop{false};
        std::promise<std::string> firstReport;
        std::promise<void> stopped;
        std::shared_future<void> resume = stopped.get_future().share();
        bool told = false;
        const ToolControl control{[&](const std::string &text) {
                                      // A promise can be set only once and throws on a second
                                      // attempt, so later reports must return here.
                                      if (told)
                                          return;
                                      told = true;
                                      firstReport.set_value(text);
                                      resume.wait();
                                  },
                &stop};
        TafelSearchOutcome outcome;
        std::jthread worker([&] { outcome = RunTafelSearch(plan, control); });
        const std::string text = firstReport.get_future().get();
        stop = true;
        stopped.set_value();
        // `outcome` is written by the worker without a lock and may be read only after the join.
        worker.join();

        // The number of starts for the first line, with offset 3 and minimum length 4. If the
        // minimum lies 40 points after the window's start, there are 40 - 3 - 4 + 1 = 34.
        const int of = plan.Minimum - plan.WindowStart - 3 - 4 + 1;
        EXPECT_EQ(text, "Идет расчет. Обрабатываю точку 1 из " + std::to_string(of));
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_FALSE(outcome.Found);
        EXPECT_FALSE(outcome.Tried);
        EXPECT_TRUE(outcome.Finished);
        ASSERT_EQ(outcome.Messages.size(), 1u);
        EXPECT_EQ(outcome.Messages[0].size(), TafelTexts::NotFound.size());
        EXPECT_EQ(outcome.Messages[0][0], TafelTexts::NotFound[0]);
    }

    TEST(TafelSearch, RefusalsShowTheirMessagesAndOnlyTheLaterOnesCloseThePanel)
    {
        // The current is smallest at `minimumAt` and grows by `current` with each point away from
        // it: with 1e-6 it is 1e-6 at the minimum and 3e-6 two points further. A `current` of 0
        // makes the whole curve zero.
        const auto stepOf = [](int n, int minimumAt, double current) {
            data::StepRecord s;
            for (int k = 1; k <= n; ++k)
                s.appendDcPoint(k, -0.5 + k / 64.0, current * (1 + std::abs(k - minimumAt)));
            return s;
        };
        const std::string zero(TafelTexts::ZeroCurrent);
        const std::string shortText(TafelTexts::TooShort);
        const std::string edge(TafelTexts::MinimumAtEdge);
        const std::string failed(TafelTexts::NotFound[0]);

        struct Case
        {
            const char *name;
            data::StepRecord step;
            TafelRefusal refusal;
            std::vector<std::string> firstLines; // of each message shown
            bool finished;
        };

        const Case cases[] = {
                {"empty step", data::StepRecord{}, TafelRefusal::ZeroCurrent, {}, false},
                {"zero current", stepOf(20, 10, 0.0), TafelRefusal::ZeroCurrent, {zero}, false},
                // 8 <= M + K + 2 with the standard settings.
                {"eight points", stepOf(8, 4, 1e-6), TafelRefusal::TooShort, {shortText}, false},
                // The failure replaces the message about the edge.
                {"minimum at point 3", stepOf(50, 3, 1e-6), TafelRefusal::MinimumAtEdge,
                        {edge, failed}, true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const TafelSearchPlan plan =
                    PlanTafelSearch(CopyTafelCurve(c.step), {}, 1.0, true, ',');
            EXPECT_EQ(plan.Refusal, c.refusal);
            // A refused plan may be run as well: it finds nothing and hands out the messages. An
            // empty step shares its refusal with a zero current but shows no message.
            const TafelSearchOutcome o = RunTafelSearch(plan, {});
            EXPECT_FALSE(o.Found);
            EXPECT_EQ(o.Finished, c.finished);
            ASSERT_EQ(o.Messages.size(), c.firstLines.size());
            for (std::size_t m = 0; m < o.Messages.size(); ++m)
                EXPECT_EQ(o.Messages[m][0], c.firstLines[m]);
            // The memo describes the window, so it exists only for the refusal that comes after
            // the window has been laid out.
            EXPECT_EQ(plan.MemoLines.empty(), c.refusal != TafelRefusal::MinimumAtEdge);
        }
    }

    TEST(TafelSearch, TheReportAndThePreviewFrameTheWindowAroundTheMinimum)
    {
        // Potentials in steps of 1/64 V and a window of 62.5 mV: four steps on each side of the
        // zero current at point 15.
        data::StepRecord step;
        for (int k = 1; k <= 30; ++k)
            step.appendDcPoint(k, -0.5 + (k - 1) / 64.0, k == 15 ? 0.0 : 1e-6 * (k - 15));
        TafelSettings settings;
        settings.WindowMv = 62.5;
        // The steps of 1/64 V = 15.625 mV are exact in binary, so the points exactly 62.5 mV from
        // the minimum fall inside the window without rounding trouble. Point 11 lies at -0.5 +
        // 10/64 = -0.34375 V.
        const TafelSearchPlan plan =
                PlanTafelSearch(CopyTafelCurve(step), settings, 1000.0, true, ',');
        EXPECT_EQ(plan.WindowStart, 11);
        EXPECT_EQ(plan.Minimum, 15);
        EXPECT_EQ(plan.WindowEnd, 19);
        // The current at point 15 is zero, which has no logarithm; 1e-12 stands in its place and
        // gives the preview its lower edge at -12.
        EXPECT_EQ(plan.MinimumCurrent, 1e-12);
        const std::vector<std::string> memo = {"Идет расчет",
                "Старт расчета в точке 11, при потенциале -343,75 мВ",
                "Минимум тока в точке 15, при потенциале -281,25 мВ",
                "Конец расчета в точке 19, при потенциале -218,75 мВ"};
        EXPECT_EQ(plan.MemoLines, memo);
        const double top = std::log10(4e-6);
        // Four corners and the first one again, to close the frame. The upper edge is the current
        // at both window ends, four steps of 1e-6 A from zero.
        ASSERT_EQ(plan.Preview.size(), 5u);
        const double expected[5][2] = {{-12.0, -343.75}, {top, -343.75}, {top, -218.75},
                {-12.0, -218.75}, {-12.0, -343.75}};
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_DOUBLE_EQ(plan.Preview[k].LogCurrent, expected[k][0]);
            EXPECT_DOUBLE_EQ(plan.Preview[k].Potential, expected[k][1]);
        }
        // Offset 3 and length 4 need the minimum 7 points from either end of 11..19.
        EXPECT_EQ(plan.Refusal, TafelRefusal::MinimumAtEdge);
        EXPECT_TRUE(PlanTafelSearch(CopyTafelCurve(step), settings, 1000.0, false, ',')
                            .Preview.empty());
    }

    TEST(TafelSettingsTest, TypedSettingsAreClampedAndWrittenBack)
    {
        struct Case
        {
            TafelSettingsTexts typed;
            TafelSettingsTexts shown;
        };

        // The rows show the limits: 0.2 to 20 for the tolerance, 10 to 700 for the window, 2 to 50
        // for the offset and 2 to 100 for the length. "1,5" is read although the separator given
        // is a point, and is written back as "1.5".
        const Case cases[] = {
                {{"0.05", "5", "1", "150"}, {"0.2", "10", "2", "100"}},
                {{"25", "5 мВ", "51", "1"}, {"20", "10", "50", "2"}},
                {{"1,5", "1000", "-4", "0"}, {"1.5", "700", "2", "2"}},
                {StandardTafelSettingsTexts(), {"2", "100", "3", "4"}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed[0]);
            // Reading does not clamp: a text out of range is a valid number here and is brought
            // into range only by ClampTafelSettings, while an unreadable one fails at once.
            const Result<TafelSettings> in = ReadTafelSettings(c.typed, '.');
            ASSERT_TRUE(in.ok());
            EXPECT_EQ(TafelSettingsToTexts(ClampTafelSettings(*in), '.'), c.shown);
        }
        const Result<TafelSettings> bad = ReadTafelSettings({"2", "100", "abc", "4"}, '.');
        ASSERT_FALSE(bad.ok());
        EXPECT_NE(bad.message().find("abc"), std::string::npos);
        EXPECT_FALSE(ReadTafelSettings({"1-2", "100", "3", "4"}, '.').ok());
        // A text without a digit is no number in any field.
        EXPECT_EQ(ReadTafelSettings({"2", "abc", "3", "4"}, '.').message(),
                "«abc» не является числом");
    }

} // namespace
} // namespace ovalis::processing::tools
