/*
 * Checks the sine generators and the array averagers against hand-worked values and against NumPy.
 * Each test builds steps point by point in memory, runs a tool on them and compares the step it
 * writes with the expected numbers, often also checking that the source steps kept theirs.
 * AverageArrays folds the steps of one cycle into its step 1, RunArrayAveraging picks the cycles
 * and reports the outcome, and AverageReOverBlocks folds the same step of several blocks into
 * block 1. Points sit at index 1 and up in a step's series, while NumPy results and the per-step
 * arrays start at 0, hence the k - 1 and s - 1.
 */
#include "core/processing/tools/ArrayAveraging.h"
#include "core/processing/tools/Generators.h"
#include "support/NumpyReference.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ovalis::processing::tools {
namespace {

    TEST(Generators, CreateWritesTheSineIntoBothSeriesAndAddTouchesOnlyThePotential)
    {
        data::StepRecord step;
        // The starting values 0.5 and 2e-3 are non-zero so that a sine added to them, instead of
        // replacing them, would show.
        for (int k = 0; k < 9; ++k)
            step.appendDcPoint(0.025 * k, 0.5, 2e-3);
        // Frequency first, then amplitude. At 10 Hz a spacing of 0.025 s advances the phase by 2 *
        // pi * 10 * 0.025 = pi / 2, so the nine points step through 0, 1, 0, -1 for two full
        // periods.
        const SineSettings sine{10.0, 1.0};
        CreateSine(step, sine);
        const double quarterTurns[] = {0, 1, 0, -1, 0, 1, 0, -1, 0};
        for (std::size_t k = 1; k <= 9; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(step.E[k], quarterTurns[k - 1], 1e-12);
            // Exact equality holds because both series must receive the same computed value, not
            // two separate evaluations.
            EXPECT_EQ(step.I[k], step.E[k]);
        }
        // The copy keeps the created sine as the baseline; two additions on top of it give 1 + 1 +
        // 1 = 3 times its potential, while the current must stay bit for bit the same.
        const data::StepRecord created = step;
        AddSine(step, sine);
        AddSine(step, sine);
        for (std::size_t k = 1; k <= 9; ++k) {
            EXPECT_NEAR(step.E[k], 3.0 * created.E[k], 1e-12);
            EXPECT_EQ(step.I[k], created.I[k]);
        }
        // A step without points must pass through both generators without gaining any.
        data::StepRecord empty;
        CreateSine(empty, sine);
        AddSine(empty, sine);
        EXPECT_EQ(empty.DcCount, 0);
    }

    TEST(Generators, ThePointsAgreeWithNumpyAtTheStepsOwnTimes)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        std::mt19937_64 random(5);
        // Uneven gaps make the result depend on each point's stored time; a sine computed from the
        // point index and a fixed spacing would drift away from the reference.
        std::uniform_real_distribution<double> gap(1e-4, 3e-3);
        data::StepRecord step;
        double t = 0.0;
        for (int k = 0; k < 1000; ++k) {
            t += gap(random);
            step.appendDcPoint(t, 0.1, 0.0);
        }
        // Taken before AddSine, since NumPy needs the original potential to add its own sine to.
        const data::StepRecord before = step;
        AddSine(step, {37.5, 0.02});
        // The slices drop slot 0, so the reference has 1000 values and its element k - 1 belongs
        // to point k.
        const auto ref = test::runPythonReference(
                "out['e'] = inp['e'][1:] + 0.02 * np.sin(2 * np.pi * 37.5 * inp['t'][1:])\n",
                {{"t", before.T}, {"e", before.E}});
        ASSERT_EQ(ref.at("e").size(), 1000u);
        for (std::size_t k = 1; k <= 1000; ++k)
            EXPECT_NEAR(step.E[k], ref.at("e")[k - 1], 1e-14);
    }

    // Block 1, cycle 1: step s holds the value s at each of its points.
    data::OpenDataStore storeOfSteps(const std::array<int, 10> &points)
    {
        data::OpenDataStore store;
        for (int s = 1; s <= 10; ++s) {
            data::StepRecord &step = store.block(1).step(1, s);
            data::SpectrumEntry &x = store.Spectra.entry(1, 1, s);
            // Fills slot 0 so that the first push_back lands at index 1, in line with the DC
            // series. A step with 0 points keeps just this slot.
            x.X.assign(1, 0.0);
            for (int k = 1; k <= points[static_cast<std::size_t>(s - 1)]; ++k) {
                // The current is ten times the potential, so reading the wrong series gives 5.5
                // where 55 is expected, or the reverse.
                step.appendDcPoint(k, s, 10.0 * s);
                x.X.push_back(s);
            }
            x.PointCount = points[static_cast<std::size_t>(s - 1)];
        }
        return store;
    }

    TEST(ArrayAveraging, EachStepChoiceAveragesItsStepsIntoStepOne)
    {
        std::array<bool, 10> secondAndThird{};
        // Ticked is indexed by step number minus one, so these are steps 2 and 3.
        secondAndThird[1] = secondAndThird[2] = true;

        struct Case
        {
            ArrayDataKind kind;
            ArrayStepChoice steps;
            std::array<bool, 10> ticked;
            double expected;
        };

        // Step s holds s, so the means can be worked by hand. Even also counts step 1: (1 + 2 + 4
        // + 6 + 8 + 10) / 6 = 31 / 6. Odd gives 25 / 5 and WithoutTenth 45 / 9, both 5. Selected
        // takes the ticked steps alone, (2 + 3) / 2 = 2.5, without step 1 even though the result
        // is written there.
        const Case cases[] = {
                {ArrayDataKind::Potential, ArrayStepChoice::All, {}, 5.5},
                {ArrayDataKind::Potential, ArrayStepChoice::Even, {}, 31.0 / 6.0},
                {ArrayDataKind::Potential, ArrayStepChoice::Odd, {}, 5.0},
                {ArrayDataKind::Potential, ArrayStepChoice::WithoutTenth, {}, 5.0},
                {ArrayDataKind::Current, ArrayStepChoice::All, {}, 55.0},
                {ArrayDataKind::Spectrum, ArrayStepChoice::All, {}, 5.5},
                {ArrayDataKind::Spectrum, ArrayStepChoice::Selected, secondAndThird, 2.5},
                // The ticked steps count for the spectra only.
                {ArrayDataKind::Potential, ArrayStepChoice::Selected, secondAndThird, 1.0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.steps) * 10 + static_cast<int>(c.kind));
            data::OpenDataStore store = storeOfSteps({4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
            ArrayAveragingSettings settings;
            settings.Kind = c.kind;
            settings.Steps = c.steps;
            settings.Ticked = c.ticked;
            AverageArrays(store, 1, 1, settings);
            const data::StepRecord &first = store.block(1).step(1, 1);
            const std::vector<double> &v = c.kind == ArrayDataKind::Potential ? first.E
                    : c.kind == ArrayDataKind::Current                        ? first.I
                                                       : store.Spectra.at(1, 1, 1).X;
            for (std::size_t k = 1; k <= 4; ++k)
                EXPECT_DOUBLE_EQ(v[k], c.expected);
            // Steps 2 and 3 are sources only and keep their own values; just step 1 is rewritten.
            EXPECT_EQ(store.block(1).step(1, 2).E[1], 2.0);
            EXPECT_EQ(store.Spectra.at(1, 1, 3).X[1], 3.0);
        }
    }

    // A sum that overflows leaves step 1 as it was and the run says so; "По циклам Re" too.
    TEST(ArrayAveraging, AMeanThatOverflowsLeavesStepOneAsItWas)
    {
        data::OpenDataStore store = storeOfSteps({4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
        // Ten values of 1e308 add up to 1e309, above the largest double of about 1.8e308, although
        // their mean would fit. The other points average normally, so comparing the whole series
        // shows that no partial result is written.
        for (int s = 1; s <= 10; ++s)
            store.block(1).step(1, s).E[2] = 1e308;
        const std::vector<double> before = store.block(1).step(1, 1).E;
        ArrayAveragingSettings settings;
        settings.Kind = ArrayDataKind::Potential;
        settings.Cycles = ArrayCycleChoice::ActiveCycle;
        store.Selection.ActiveBlock = 1;
        store.Selection.ActiveCycle = 1;
        EXPECT_FALSE(AverageArrays(store, 1, 1, settings));
        EXPECT_EQ(store.block(1).step(1, 1).E, before);
        // The run is not refused here: it went ahead, and the message reports the one step it had
        // to leave alone.
        const ArrayAveragingOutcome outcome = RunArrayAveraging(store, settings);
        EXPECT_FALSE(outcome.Refused);
        EXPECT_EQ(outcome.Message,
                "Оставлено без изменений шагов: 1 (результат вышел за пределы чисел)");
        EXPECT_EQ(store.block(1).step(1, 1).E, before);

        data::OpenDataStore blocks;
        // Two blocks are enough: 1e308 + 1e308 already overflows at the first point. The return
        // value 0 says that no block was averaged.
        for (int b = 1; b <= 2; ++b)
            blocks.block(b).step(1, 1) = test::acStep({1.0, 2.0}, {1e308, 1.0}, {0.0, 0.0});
        EXPECT_EQ(AverageReOverBlocks(blocks, 1, 1), 0);
        EXPECT_EQ(blocks.block(1).step(1, 1).Re[1], 1e308);
    }

    TEST(ArrayAveraging, AShorterStepCountsOnlyAtThePointsItHolds)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        // The divisor changes from point to point: nine steps hold point 1, eight hold points 2
        // and 3, seven hold points 4 and 5, and six hold point 6.
        const std::array<int, 10> points = {6, 6, 3, 6, 0, 6, 5, 6, 6, 1};
        data::OpenDataStore store = storeOfSteps(points);
        // Random values, so a wrong divisor or a stale value read past a step's end shows.
        std::mt19937_64 random(3);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        test::ReferenceArrays padded;
        for (int s = 1; s <= 10; ++s) {
            data::StepRecord &step = store.block(1).step(1, s);
            step.E.resize(8, 99.0); // beyond the count: never data
            // NaN marks the points a step lacks, and nanmean leaves them out of both the sum and
            // the divisor. Step 1 holds all six points, so no column is entirely NaN.
            std::vector<double> row(6, std::nan(""));
            for (int k = 1; k <= points[static_cast<std::size_t>(s - 1)]; ++k) {
                step.E[static_cast<std::size_t>(k)] = u(random);
                row[static_cast<std::size_t>(k - 1)] = step.E[static_cast<std::size_t>(k)];
            }
            padded["s" + std::to_string(s)] = row;
        }
        ArrayAveragingSettings settings;
        settings.Kind = ArrayDataKind::Potential;
        AverageArrays(store, 1, 1, settings);
        const auto ref = test::runPythonReference(
                "out['mean'] = np.nanmean([inp['s%d' % s] for s in range(1, 11)], axis=0)\n",
                padded);
        ASSERT_EQ(ref.at("mean").size(), 6u);
        for (std::size_t k = 1; k <= 6; ++k)
            EXPECT_NEAR(store.block(1).step(1, 1).E[k], ref.at("mean")[k - 1], 1e-15);
    }

    TEST(ArrayAveraging, TheRunVisitsTheChosenCyclesAndRefusesAnEmptyChoice)
    {
        // Each of the four cycles has 1.0 in step 1 and 3.0 in step 2, so a visited cycle shows
        // 2.0 in step 1 and an unvisited one still shows 1.0.
        const auto filled = [] {
            data::OpenDataStore store;
            for (int b = 1; b <= 2; ++b) {
                for (int c = 1; c <= 2; ++c) {
                    store.block(b).step(c, 1).appendDcPoint(0.0, 1.0, 0.0);
                    store.block(b).step(c, 2).appendDcPoint(0.0, 3.0, 0.0);
                }
            }
            store.Selection.ActiveBlock = 2;
            store.Selection.ActiveCycle = 2;
            return store;
        };

        struct Case
        {
            ArrayCycleChoice cycles;
            int averaged; // (block, cycle) pairs now at (1 + 3) / 2 = 2
        };

        for (const Case c :
                {Case{ArrayCycleChoice::AllBlocks, 4}, Case{ArrayCycleChoice::ActiveBlock, 2},
                        Case{ArrayCycleChoice::ActiveCycle, 1}}) {
            SCOPED_TRACE(c.averaged);
            data::OpenDataStore store = filled();
            ArrayAveragingSettings settings;
            settings.Kind = ArrayDataKind::Potential;
            settings.Steps = ArrayStepChoice::Even;
            settings.Cycles = c.cycles;
            const ArrayAveragingOutcome out = RunArrayAveraging(store, settings);
            EXPECT_FALSE(out.Refused);
            EXPECT_EQ(out.Status, "Преобразование завершено");
            int averaged = 0;
            for (int b = 1; b <= 2; ++b) {
                for (int cy = 1; cy <= 2; ++cy)
                    averaged += store.block(b).step(cy, 1).E[1] == 2.0;
            }
            EXPECT_EQ(averaged, c.averaged);
            // Block 2, cycle 2 is the active pair, so it belongs to each of the three choices; the
            // count alone would not tell whether the right cycles were visited.
            EXPECT_EQ(store.block(2).step(2, 1).E[1], 2.0);
        }

        data::OpenDataStore store = filled();
        ArrayAveragingSettings settings;
        // No step is ticked, so there is nothing to average and the run must refuse with a
        // message.
        settings.Steps = ArrayStepChoice::Selected;
        const ArrayAveragingOutcome refused = RunArrayAveraging(store, settings);
        EXPECT_TRUE(refused.Refused);
        EXPECT_FALSE(refused.Message.empty());
        settings.Steps = ArrayStepChoice::All;
        settings.Kind = ArrayDataKind::Potential;
        // With Averaging off, the run leaves step 1 at its original 1.0.
        settings.Averaging = false;
        RunArrayAveraging(store, settings);
        EXPECT_EQ(store.block(1).step(1, 1).E[1], 1.0);
    }

    // A run that changes no value anywhere is refused with its reason; one changed cycle among
    // unchanged ones is a run.
    TEST(ArrayAveraging, ARunThatChangesNothingIsRefusedWithWhy)
    {
        std::array<bool, 10> second{};
        second[1] = true;

        struct Case
        {
            std::array<int, 10> points;
            ArrayDataKind kind;
            ArrayStepChoice steps;
            const char *why; ///< the start of the message; null: a run
        };

        // Counts left out of the braces are 0, so {3} means that step 1 alone has points. The
        // second case shows that step 1 must hold data itself: step 2's three points do not help.
        // In the last, steps 1 and 3 give (1 + 3) / 2 = 2.
        const Case cases[] = {
                {{3, 3}, ArrayDataKind::Potential, ArrayStepChoice::Selected,
                        "Усреднение невозможно! В выбранных шагах усредняются только данные X(F)"},
                {{0, 3}, ArrayDataKind::Current, ArrayStepChoice::All,
                        "Усреднение невозможно! В шаге 1 выбранных циклов нет данных I(t),"},
                {{3}, ArrayDataKind::Potential, ArrayStepChoice::All,
                        "Данные не изменены: в выбранных шагах циклов нет других данных E(t)"},
                // Step 3 alone differs from step 1, and the even steps leave it out.
                {{3, 0, 3}, ArrayDataKind::Spectrum, ArrayStepChoice::Even,
                        "Данные не изменены: в выбранных шагах циклов нет других данных X(F)"},
                {{3, 0, 3}, ArrayDataKind::Spectrum, ArrayStepChoice::Odd, nullptr},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(&c - cases));
            data::OpenDataStore store = storeOfSteps(c.points);
            store.Selection.ActiveBlock = 1;
            store.Selection.ActiveCycle = 1;
            const std::vector<double> before = store.block(1).step(1, 1).E;
            ArrayAveragingSettings settings;
            settings.Kind = c.kind;
            settings.Steps = c.steps;
            // Set for each case, though only the Selected choice looks at the ticks.
            settings.Ticked = second;
            const ArrayAveragingOutcome out = RunArrayAveraging(store, settings);
            if (c.why == nullptr) {
                EXPECT_FALSE(out.Refused);
                EXPECT_EQ(out.Message, "");
                EXPECT_EQ(store.Spectra.at(1, 1, 1).X[1], 2.0);
                continue;
            }
            EXPECT_TRUE(out.Refused);
            // rfind with position 0 can match only at the start, which makes this a prefix test;
            // the text after the prefix is left open.
            EXPECT_EQ(out.Message.rfind(c.why, 0), 0u) << out.Message;
            EXPECT_EQ(store.block(1).step(1, 1).E, before);
        }
    }

    TEST(ArrayAveraging, ReOverBlocksAveragesTheBlocksOfTheSamePointCountIntoBlockOne)
    {
        data::OpenDataStore store;
        // Block 3 has 40 points against 50 in block 1, so it stays out and the call returns 2. The
        // mean of 10 + k and 20 + k is 15 + k; with block 3 included, the first 40 points would
        // give 20 + k.
        const int counts[] = {50, 50, 40};
        for (int b = 1; b <= 3; ++b) {
            for (int k = 1; k <= counts[b - 1]; ++k)
                store.block(b).step(2, 3).appendAcPoint(k, 10.0 * b + k, -1.0 * b);
        }
        EXPECT_EQ(ReAveragingPointCount(store, 2, 3), 50);
        EXPECT_EQ(AverageReOverBlocks(store, 2, 3), 2);
        const data::StepRecord &first = store.block(1).step(2, 3);
        for (int k = 1; k <= 50; ++k)
            EXPECT_DOUBLE_EQ(first.Re[static_cast<std::size_t>(k)], 15.0 + k);
        // Only the real part is averaged: the imaginary part keeps block 1's -1.0 instead of the
        // mean -1.5.
        EXPECT_EQ(first.Im[1], -1.0);
        EXPECT_EQ(store.block(2).step(2, 3).Re[1], 21.0);

        // Without impedance points in block 1 every block without them counts, and nothing moves.
        EXPECT_EQ(AverageReOverBlocks(store, 1, 1), 100);
        // Cycles are numbered from 1, so cycle 0 is out of range and the call averages nothing.
        EXPECT_EQ(AverageReOverBlocks(store, 0, 3), 0);
    }

} // namespace
} // namespace ovalis::processing::tools
