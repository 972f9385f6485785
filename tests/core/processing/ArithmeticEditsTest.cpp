/*
 * Checks the edits that scale, shift and correct measured steps, from the typed text to the
 * changed numbers. The Read functions turn texts and unit indices into a run or refuse them; the
 * Run functions then walk a scope, edit the steps with data in place and return a summary. The
 * same edit can also be computed on copies by ComputeEditPass and written back by
 * ApplyEditedSteps. The per-step routines report Changed, Unchanged or Empty and are tested
 * directly as well. Window means are compared with NumPy and with plain sums.
 */
#include "core/processing/tools/ArithmeticEdits.h"

#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/TypedInput.h"
#include "support/MovingAverageReplica.h"
#include "support/NumpyReference.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>

namespace ovalis::processing::tools {
namespace {

    using test::points;

    // t, E, I of five DC points and F, Re, Im of two AC points, sweep rate 0.5.
    data::StepRecord baseStep()
    {
        // The fixture takes E first, then I, then T, unlike the t, e, i order of the expected
        // values below. The sweep rate is a power of two, so dividing by it is exact.
        data::StepRecord step = test::dcStep({1, 2, 3, 4, 5}, {0.5, -1, 2, 0, 1}, {0, 1, 2, 3, 4});
        step.appendAcPoint(1000.0, 10.0, 5.0);
        step.appendAcPoint(10.0, 20.0, -3.0);
        step.ScanRate = 0.5;
        return step;
    }

    // The lengths count as well: the size of each list is the number of points the step must
    // report, DcCount for the first three and AcCount for the last two.
    struct Expected
    {
        std::vector<double> t, e, i, re, im;
    };

    void expectStep(const data::StepRecord &s, const Expected &x)
    {
        // The size check keeps the loop inside both lists. A failed ASSERT leaves just this
        // lambda, so the remaining series of the step are still compared.
        const auto near = [](const std::vector<double> &got, const std::vector<double> &want) {
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < want.size(); ++k)
                EXPECT_NEAR(got[k], want[k], 1e-12) << "point " << k + 1;
        };
        near(points(s.T, s.DcCount), x.t);
        near(points(s.E, s.DcCount), x.e);
        near(points(s.I, s.DcCount), x.i);
        near(points(s.Re, s.AcCount), x.re);
        near(points(s.Im, s.AcCount), x.im);
    }

    // Each row runs one routine on a fresh step and names all five series, so a routine that
    // touches a series it should leave alone fails too.
    TEST(ArithmeticEdits, EachRoutineOnAWorkedStep)
    {
        const std::vector<double> t{0, 1, 2, 3, 4}, e{1, 2, 3, 4, 5}, i{0.5, -1, 2, 0, 1};
        const std::vector<double> re{10, 20}, im{5, -3};

        struct Case
        {
            const char *name;
            std::function<StepOutcome(data::StepRecord &)> run;
            StepOutcome outcome;
            Expected expected;
        };

        // The moving average takes the window that starts at the point itself: with width 3 the
        // first current becomes 0,5 - (0,5 - 1 + 2) / 3 = 0, and five points shrink to three.
        // Inductance takes 2 * pi * F * L off Im, at 1000 Hz and 1 uH 0,00628. The ohmic drop
        // takes I * R off E, 1 - 0,5 * 2000 = -999, and, if asked, R off Re, 10 - 2000 = -1990.
        const Case cases[] = {
                {"current x2", [](auto &s) { return ScaleStepCurrent(s, 2.0); },
                        StepOutcome::Changed, {t, e, {1, -2, 4, 0, 2}, re, im}},
                {"potential x-1", [](auto &s) { return ScaleStepPotential(s, -1.0); },
                        StepOutcome::Changed, {t, {-1, -2, -3, -4, -5}, i, re, im}},
                {"factor 0 zeroes", [](auto &s) { return ScaleStepCurrent(s, 0.0); },
                        StepOutcome::Changed, {t, e, {0, 0, 0, 0, 0}, re, im}},
                {"time x2 leaves AC and counts", [](auto &s) { return ScaleStepTime(s, 2.0); },
                        StepOutcome::Changed, {{0, 2, 4, 6, 8}, e, i, re, im}},
                {"impedance x0.5", [](auto &s) { return ScaleStepImpedance(s, 0.5); },
                        StepOutcome::Changed, {t, e, i, {5, 10}, {2.5, -1.5}}},
                {"divide by rate 0.5", [](auto &s) { return DivideCurrentBySweepRate(s); },
                        StepOutcome::Changed, {t, e, {1, -2, 4, 0, 2}, re, im}},
                {"divide by reverse rate -0.5",
                        [](auto &s) {
                            // Division uses the size of the rate and not its direction, so 0,5
                            // becomes 1 and not -1 on a reverse sweep.
                            s.ScanRate = -0.5;
                            return DivideCurrentBySweepRate(s);
                        },
                        StepOutcome::Changed, {t, e, {1, -2, 4, 0, 2}, re, im}},
                {"no sweep keeps the current",
                        [](auto &s) {
                            // With rate 0 there is nothing to divide by; the step keeps its
                            // current and says so through the outcome instead of filling with
                            // infinities.
                            s.ScanRate = 0.0;
                            return DivideCurrentBySweepRate(s);
                        },
                        StepOutcome::Unchanged, {t, e, i, re, im}},
                {"current + 0.25", [](auto &s) { return ShiftStepCurrent(s, 0.25); },
                        StepOutcome::Changed, {t, e, {0.75, -0.75, 2.25, 0.25, 1.25}, re, im}},
                {"potential - 1", [](auto &s) { return ShiftStepPotential(s, -1.0); },
                        StepOutcome::Changed, {t, {0, 1, 2, 3, 4}, i, re, im}},
                {"moving average 3 shortens", [](auto &s) { return SubtractMovingAverage(s, 3); },
                        StepOutcome::Changed,
                        {{0, 1, 2}, {-1, -1, -1}, {0.0, -1.0 - 1.0 / 3.0, 1.0}, re, im}},
                {"moving average of every point",
                        [](auto &s) { return SubtractMovingAverage(s, 5); }, StepOutcome::Unchanged,
                        {t, e, i, re, im}},
                {"inductance 1 uH", [](auto &s) { return SubtractInductance(s, 1.0); },
                        StepOutcome::Changed,
                        {t, e, i, re, {5.0 - 0.006283185307179586, -3.0 - 0.00006283185307179586}}},
                {"ohmic drop with Re", [](auto &s) { return SubtractOhmicDrop(s, 2000.0, true); },
                        StepOutcome::Changed,
                        {t, {-999, 2002, -3997, 4, -1995}, i, {-1990, -1980}, im}},
                {"ohmic drop without Re",
                        [](auto &s) { return SubtractOhmicDrop(s, 2000.0, false); },
                        StepOutcome::Changed, {t, {-999, 2002, -3997, 4, -1995}, i, re, im}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            data::StepRecord step = baseStep();
            EXPECT_EQ(c.run(step), c.outcome);
            expectStep(step, c.expected);
        }
        // A step without points is told apart from one that a rule left alone, whether the routine
        // works on DC data, on AC data or with a window.
        data::StepRecord empty;
        EXPECT_EQ(ScaleStepCurrent(empty, 2.0), StepOutcome::Empty);
        EXPECT_EQ(SubtractInductance(empty, 2.0), StepOutcome::Empty);
        EXPECT_EQ(SubtractMovingAverage(empty, 2), StepOutcome::Empty);
    }

    // Unit indices count along the list of units. The current and potential rows follow 10^(-3 *
    // unit), so index 1 turns 5 into 0,005. The resistance rows start at 10^12 and follow 10^(12 -
    // 3 * unit), so index 3 gives 1000 and index 5 gives 0,001. Index -1 passes the number
    // through.
    TEST(ArithmeticEdits, TypedValuesReachSiThroughTheirUnits)
    {
        struct Case
        {
            double (*convert)(double, int);
            int unit;
            double typed;
            double si;
        };

        const Case cases[] = {
                {CurrentFromDisplayUnit, 1, 5.0, 0.005}, // "мА"
                {CurrentFromDisplayUnit, 4, 3.0, 3e-12}, // "пА"
                {PotentialFromDisplayUnit, 3, 5.0, 5e-9}, // "нВ"
                {PotentialFromDisplayUnit, 0, 5.0, 5.0}, // "В"
                {ResistanceFromDisplayUnit, 3, 2.0, 2000.0}, // "КОм"
                {ResistanceFromDisplayUnit, 5, 2.0, 0.002}, // "мОм"
                {ResistanceFromDisplayUnit, 0, 1.0, 1e12}, // "ТОм"
                {ResistanceFromDisplayUnit, -1, 7.0, 7.0}, // no unit chosen
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.unit);
            // The tolerance is relative, since a fixed one wide enough for 10^12 would accept
            // anything for a value of 3e-12.
            EXPECT_NEAR(c.convert(c.typed, c.unit), c.si, std::abs(c.si) * 1e-15);
        }
    }

    // The text is rounded, moved by one and then limited. Ahead applies just the limit the arrow
    // moves towards: 150 going down becomes 149 although the maximum is 100, and -5 going up
    // becomes -4 although the minimum is 2. Both applies the two limits whatever the direction, so
    // 0 going up passes 1 and ends at 2.
    TEST(ArithmeticEdits, SteppersRoundStepAndClamp)
    {
        constexpr StepLimits Ahead = StepLimits::Ahead;
        constexpr StepLimits Both = StepLimits::Both;

        struct Case
        {
            const char *typed;
            int delta, min, max;
            StepLimits limits;
            const char *result;
        };

        // The first row rounds 4,5 to 4 and then steps to 5; rounding the half upwards would have
        // given 6. The row with 1e12 exceeds a 32-bit int and still has to end at the upper limit.
        const Case cases[] = {
                {"4,5", +1, 1, 820000, Ahead, "5"}, // halves go to the even neighbour first
                {"820000", +1, 1, 820000, Ahead, "820000"},
                {"1", -1, 1, 820000, Ahead, "1"},
                {"100", +1, 2, 100, Ahead, "100"}, // the smoothing strength
                {"50", +1, 2, 10, Ahead, "10"}, // its wavelet and outlier limit
                {"2", -1, 2, 100, Ahead, "2"},
                {"150", -1, 2, 100, Ahead, "149"}, // a typed value beyond moves towards the limit
                {"-5", +1, 2, 100, Ahead, "-4"},
                // The analysis period: whatever was typed, an arrow leaves it within 2..20000.
                {"-5", +1, 2, 20000, Both, "2"},
                {"-5", -1, 2, 20000, Both, "2"},
                {"99999", -1, 2, 20000, Both, "20000"},
                {"99999", +1, 2, 20000, Both, "20000"},
                {"1e12", -1, 2, 20000, Both, "20000"},
                {"0", +1, 2, 20000, Both, "2"},
                {"2", +1, 2, 20000, Both, "3"},
                {"2", -1, 2, 20000, Both, "2"},
                {"20000", -1, 2, 20000, Both, "19999"},
                {"20000", +1, 2, 20000, Both, "20000"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (c.delta > 0 ? " up" : " down"));
            Result<std::string> text =
                    StepTypedCount(c.typed, c.delta, c.min, c.max, ',', c.limits);
            ASSERT_TRUE(text.ok());
            EXPECT_EQ(*text, c.result);
        }
        // A text that is no number gives an error rather than the nearest limit, under either
        // limit rule.
        EXPECT_FALSE(StepTypedCount("1-2", 1, 1, 100, ',').ok());
        EXPECT_FALSE(StepTypedCount("", -1, 1, 820000, ',').ok());
        EXPECT_FALSE(StepTypedCount("abc", -1, 2, 20000, ',', Both).ok());
    }

    // A scope of the listed steps, in order.
    ScopeWalk over(std::vector<std::tuple<int, int, int>> steps)
    {
        // The list is captured by value, so the walk stays usable after the argument given to
        // over() is gone.
        return [steps](const VisitStep &visit) {
            for (const auto &[b, c, s] : steps)
                visit(b, c, s);
        };
    }

    // Every step of blocks 1..100, as the widest scope visits them.
    void everyStep(const VisitStep &visit)
    {
        // That makes 100 * 100 * 10 = 100000 visits, nearly all to steps that hold nothing. A run
        // has to pass over them without creating them.
        for (int b = 1; b <= 100; ++b)
            for (int c = 1; c <= 100; ++c)
                for (int s = 1; s <= 10; ++s)
                    visit(b, c, s);
    }

    // The runs build on one another: the ohmic drop further down uses the current that the first
    // shift changed, so their order matters.
    TEST(ArithmeticEdits, TabRunsConvertTheirUnitsAndVisitOnlyStepsWithData)
    {
        data::OpenDataStore store;
        store.block(1).step(1, 1) = baseStep();
        store.block(3).step(2, 4) = baseStep();

        // The typed 5 with unit 1 means 0,005, so I[1] goes from 0,5 to 0,505. The third text is a
        // count of points; it comes back as Edit20 even though this shift does not use it.
        Result<ShiftRun> shift =
                ReadShift({ShiftChoice::AddCurrent, "5", "", "3", "", 1 /* мА */, 0}, ',');
        ASSERT_TRUE(shift.ok());
        EXPECT_EQ(shift->Edit20, "3");
        EditRunSummary summary = RunShift(
                store, everyStep, *shift, FitResults{}, FitRanges{}, FittedQuantity::Other);
        EXPECT_EQ(summary.Changed, 2);
        EXPECT_NEAR(store.block(3).step(2, 4).I[1], 0.505, 1e-15);
        // The empty blocks were visited but never taken into use.
        EXPECT_FALSE(std::as_const(store).block(50).hasCycle(1));
        EXPECT_FALSE(std::as_const(store).block(1).hasCycle(2));

        // Here the decimal separator is a point, and the count 1e9 is limited to 10000 instead of
        // being refused.
        shift = ReadShift({ShiftChoice::AddPotential, "", "5", "1e9", "", 0, 3 /* нВ */}, '.');
        ASSERT_TRUE(shift.ok());
        EXPECT_EQ(shift->Points, 10000);
        RunShift(store, over({{1, 1, 1}}), *shift, {}, {}, FittedQuantity::Other);
        EXPECT_NEAR(store.block(1).step(1, 1).E[1], 1.0 + 5e-9, 1e-15);

        // The text is read as a number and written back in short form, so "2,0" returns as "2".
        // Unit 3 makes it 2000 Ohm, and false keeps Re out of the correction.
        Result<OhmicDropRun> ohmic = ReadOhmicDrop("2,0", 3 /* КОм */, false, ',');
        ASSERT_TRUE(ohmic.ok());
        EXPECT_EQ(ohmic->Edit16, "2");
        RunOhmicDrop(store, over({{3, 2, 4}}), *ohmic);
        // The current is 0,505 since the first shift, so E[1] becomes 1 - 2000 * 0,505 = -1009.
        // The potential shift had visited block 1 alone and left this step's E at 1.
        EXPECT_NEAR(store.block(3).step(2, 4).E[1], 1.0 - 2000.0 * 0.505, 1e-12);
        EXPECT_EQ(store.block(3).step(2, 4).Re[1], 10.0);

        // Steps the rule leaves alone are counted and named; a reverse sweep is said too.
        store.block(1).step(1, 2) = baseStep();
        // The three steps now have the rates 0,5, 0 and -2: one is divided plainly, one is left
        // alone, and one is divided by 2 and mentioned in the note.
        store.block(1).step(1, 2).ScanRate = 0.0;
        store.block(1).step(1, 3) = baseStep();
        store.block(1).step(1, 3).ScanRate = -2.0;
        // Dividing by the sweep rate needs no typed factor, so the empty text is accepted here,
        // while a scaling choice refuses it.
        summary = RunMultiplyDivide(store, over({{1, 1, 1}, {1, 1, 2}, {1, 1, 3}}),
                *ReadMultiplyDivide(MultiplyDivideChoice::DivideBySweepRate, "", ','));
        EXPECT_EQ(summary.Changed, 2);
        EXPECT_EQ(summary.Unchanged, 1);
        EXPECT_NE(summary.Note.find("1"), std::string::npos);
        EXPECT_NE(summary.Note.find("отрицательной"), std::string::npos);
        // The current -1 is divided by 2, the size of the rate, and keeps its sign.
        EXPECT_EQ(store.block(1).step(1, 3).I[2], -0.5);
    }

    // Reading is separate from running, so a refusal comes before any step is touched. All fields
    // of a shift are checked, not just the one its choice needs: the second call has a good
    // current of 5 and fails on its point count "2-3".
    TEST(ArithmeticEdits, ATextThatIsNoNumberIsRefusedBeforeAnyChange)
    {
        EXPECT_FALSE(ReadMultiplyDivide(MultiplyDivideChoice::ScaleCurrent, "1-2", ',').ok());
        EXPECT_FALSE(ReadShift({ShiftChoice::AddCurrent, "5", "", "2-3", "", 0, 0}, ',').ok());
        EXPECT_FALSE(
                ReadShift({ShiftChoice::SubtractInductance, "", "", "5", "E5", 0, 0}, ',').ok());
        EXPECT_FALSE(ReadOhmicDrop("1-2", 4, true, ',').ok());
        // A text without a digit is refused too, never read as a factor of 0; one with digits
        // keeps the tolerant reading.
        for (const char *typed : {"abc", "-", ""}) {
            // A scaling by 0 would wipe the series, which is why an unreadable factor must never
            // turn into 0. The message quotes the text exactly as typed, even when it is empty.
            const Result<MultiplyDivideRun> none =
                    ReadMultiplyDivide(MultiplyDivideChoice::ScalePotential, typed, ',');
            ASSERT_FALSE(none.ok()) << typed;
            EXPECT_EQ(none.message(), "«" + std::string(typed) + "» не является числом");
        }
        // The letters around the number are skipped and 2,5 is read, in contrast to "1-2", whose
        // digits form no single number.
        Result<MultiplyDivideRun> tolerant =
                ReadMultiplyDivide(MultiplyDivideChoice::ScalePotential, "x2,5 раза", ',');
        ASSERT_TRUE(tolerant.ok());
        EXPECT_EQ(tolerant->Factor, 2.5);
    }

    // A step whose result would overflow keeps its data, whether the pass runs in place or on
    // copies; the others change, and the note says how many were left. A value that was already
    // no number does not stop a step.
    TEST(ArithmeticEdits, AResultThatOverflowsLeavesItsStepAsItWas)
    {
        // Builds the same three steps each time: the first holds 1e308, which times 10 exceeds the
        // largest double, the second is plain, and the third holds a value that is no number from
        // the start. The untouched original, the store edited in place and the one edited through
        // copies thus begin equal.
        auto make = [] {
            data::OpenDataStore store;
            store.block(1).step(1, 1) = baseStep();
            store.block(1).step(1, 1).I[2] = 1e308;
            store.block(1).step(1, 2) = baseStep();
            store.block(1).step(1, 3) = baseStep();
            store.block(1).step(1, 3).I[4] = std::nan("");
            return store;
        };
        const data::OpenDataStore original = make();
        const Result<MultiplyDivideRun> run =
                ReadMultiplyDivide(MultiplyDivideChoice::ScaleCurrent, "10", ',');
        ASSERT_TRUE(run.ok());
        const ScopeWalk all = over({{1, 1, 1}, {1, 1, 2}, {1, 1, 3}});

        data::OpenDataStore inPlace = make();
        const EditRunSummary direct = RunMultiplyDivide(inPlace, all, *run);
        data::OpenDataStore onCopies = make();
        // All steps are computed before the first is written back. Both routes must end with the
        // same counts, note and data, which the loop below checks for each.
        const EditRunSummary applied = ApplyEditedSteps(
                onCopies, ComputeEditPass(onCopies, all, MultiplyDividePass(*run)));
        for (const auto &[store, summary] :
                {std::pair{&inPlace, direct}, std::pair{&onCopies, applied}}) {
            EXPECT_EQ(summary.Changed, 2);
            EXPECT_EQ(summary.NonFinite, 1);
            EXPECT_EQ(summary.Note,
                    "Оставлено без изменений шагов: 1 (результат вышел за пределы чисел)");
            const data::StepRecord &kept = store->block(1).step(1, 1);
            // The whole current series is compared, so the small values that could have been
            // multiplied without harm must be unchanged as well: a step is edited completely or
            // not at all.
            EXPECT_EQ(kept.I, original.block(1).step(1, 1).I);
            EXPECT_EQ(kept.Re, original.block(1).step(1, 1).Re);
            EXPECT_EQ(store->block(1).step(1, 2).I[1], 5.0);
            // The third step was edited in spite of its NaN: 0,5 * 10 = 5. What counts is whether
            // the edit made a finite value non-finite.
            EXPECT_EQ(store->block(1).step(1, 3).I[1], 5.0);
        }
    }

    // Both curves are subtracted point by point between the first and last fitted point, ends
    // included, and from the chosen quantity alone. If the stored data do not cover what the fit
    // claims, the step stays whole instead of being corrected in part.
    TEST(ArithmeticEdits, FittedCurvesAreSubtractedOnlyInsideTheFittedRange)
    {
        std::vector<double> e(20, 10.0);
        const data::StepRecord original = test::dcStep(e, e);
        data::SpectrumEntry coefficients; // degree 1: 1 + 2 t
        // Coefficients start at index 1, with the values in X, the powers in F and one spare
        // element at each end. PointCount is therefore 2 for degree 1.
        coefficients.X = {0.0, 1.0, 2.0, 0.0};
        coefficients.F = {0.0, 0.0, 1.0, 0.0};
        coefficients.PointCount = 2;
        FitResults fit;
        fit.Degree = 1;
        fit.Method = 2;

        data::StepRecord step = original;
        EXPECT_EQ(SubtractFittedPolynomial(
                          step, FittedQuantity::Potential, fit, {10, 20}, coefficients),
                StepOutcome::Changed);
        for (int k = 1; k <= 20; ++k) {
            SCOPED_TRACE(k);
            // No times were given, and the step counts them 1, 2, 3 and so on, so t equals k. From
            // point 10 on, 10 - (1 + 2 * k) = 9 - 2 * k; at point 10 that is -11, while point 9
            // keeps its 10.
            EXPECT_EQ(step.E[static_cast<std::size_t>(k)], k < 10 ? 10.0 : 9.0 - 2.0 * k);
            EXPECT_EQ(step.I[static_cast<std::size_t>(k)], 10.0);
        }
        step = original;
        // Degree 2 needs three coefficients. Using the two that exist would subtract a different
        // curve from the one that was fitted.
        fit.Degree = 2; // the step holds two coefficients only
        EXPECT_EQ(
                SubtractFittedPolynomial(step, FittedQuantity::Current, fit, {1, 20}, coefficients),
                StepOutcome::Unchanged);
        EXPECT_EQ(step.I, original.I);

        data::ChebyshevCurve curve;
        // The point number is the index, and 20 points take 22 elements. Point 5 drops from 10 to
        // 6, and point 6 lies inside the range but has the curve value 0. Cut to 20 elements, the
        // curve ends at index 19 and misses point 20.
        curve.Curve.assign(22, 0.0);
        curve.Curve[5] = 4.0;
        step = original;
        EXPECT_EQ(SubtractFittedChebyshev(step, FittedQuantity::Current, {5, 6}, curve),
                StepOutcome::Changed);
        EXPECT_EQ(step.I[5], 6.0);
        EXPECT_EQ(step.I[6], 10.0);
        // A curve one element short would be read past its end at the last point.
        curve.Curve.resize(20);
        step = original;
        EXPECT_EQ(SubtractFittedChebyshev(step, FittedQuantity::Current, {1, 20}, curve),
                StepOutcome::Unchanged);
        EXPECT_EQ(SubtractFittedChebyshev(step, FittedQuantity::Other, {1, 20}, curve),
                StepOutcome::Unchanged);
    }

    // The same signal goes to WindowMeans, to the Python replica (m) and to NumPy's convolution
    // (c). The fixed seed repeats the data in each run.
    TEST(ArithmeticEdits, WindowMeansAgreeWithNumpy)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        std::mt19937_64 random(3);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> x(100'003);
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = 0.4 + 0.1 * std::sin(1e-3 * static_cast<double>(k)) + 1e-3 * noise(random);
        // Spikes, as the benchmark's step has them, widen the range to a measured step's: over
        // the smooth part's narrow range alone, the replica's own running sum strays from the
        // sums in order by more than 1e-12 of it.
        for (std::size_t k = 500; k < x.size(); k += 1000)
            x[k] *= 100.0;
        // The mode 'valid' keeps the positions where the whole window fits, which gives x.size() -
        // n + 1 means, the same number as the C++ side fills.
        const auto ref = test::runPythonReference(std::string(test::MovingAverageReplica)
                        + "for n in (2, 7, 100, 3000):\n"
                          "    out['m%d' % n] = moving_average(inp['x'], n)\n"
                          "    out['c%d' % n] = np.convolve(inp['x'], np.ones(n) / n, 'valid')\n",
                {{"x", x}});
        ASSERT_FALSE(ref.empty());
        const auto [low, high] = std::minmax_element(x.begin(), x.end());
        // The tolerance scales with the spread of the data, so the spikes above also set how
        // closely the three have to agree.
        const double tolerance = 1e-12 * (*high - *low);
        for (int n : {2, 7, 100, 3000}) {
            SCOPED_TRACE(n);
            std::vector<double> means(x.size() - static_cast<std::size_t>(n) + 1);
            WindowMeans(x.data(), static_cast<int>(x.size()), n, means.data());
            for (const char *kind : {"m", "c"}) {
                const std::vector<double> &want = ref.at(kind + std::to_string(n));
                ASSERT_EQ(means.size(), want.size());
                for (std::size_t k = 0; k < want.size(); ++k)
                    ASSERT_NEAR(means[k], want[k], tolerance) << kind << " " << k;
            }
        }
    }

    // A sum carried from window to window takes the rounding of every update with it: over a
    // long series with a large offset it would drift far from the sum of the window's points
    // in order, whose rounding stays near the square root of its additions.
    TEST(ArithmeticEdits, WindowMeansStayWithTheSumsInOrder)
    {
        std::mt19937_64 random(17);
        std::normal_distribution<double> noise(0.0, 1.0);
        const std::size_t count = 1'000'003;
        std::vector<double> x(count);
        for (double &v : x)
            v = 1e6 + noise(random);
        for (int n : {2, 100, 3000}) {
            SCOPED_TRACE(n);
            const auto width = static_cast<std::size_t>(n);
            // A window of n points can start at count - n + 1 places; with n = 3000 that leaves
            // 997004 windows.
            const std::size_t windows = count - width + 1;
            std::vector<double> means(windows);
            WindowMeans(x.data(), static_cast<int>(count), n, means.data());
            // The bound grows with the square root of the window and does not fall below the value
            // for 256 points: about 1,1e-8 for n = 2 and 100, and 3,7e-8 for n = 3000.
            const double tolerance = 3.0 * std::numeric_limits<double>::epsilon() * 1e6
                    * std::sqrt(std::max(n, 256));
            // The sums in order cost n additions a window: every window near the start and
            // the end, a sample of those between.
            const std::size_t stride = std::max<std::size_t>(1, width / 16);
            // Starts are checked one by one in the first and last 5000 windows, and with the
            // stride between them. The stride is 187 for n = 3000, 6 for n = 100, and 1 for n = 2,
            // where width / 16 would be 0 and the loop would never advance.
            for (std::size_t i = 0; i < windows; i += i < 5000 || i + 5000 > windows ? 1 : stride) {
                double sum = 0.0;
                for (std::size_t j = i; j < i + width; ++j)
                    sum += x[j];
                ASSERT_NEAR(means[i], sum / n, tolerance) << i;
            }
            // In place, as the smoothing runs, the same means, and the points after the last
            // window as they were.
            std::vector<double> y = x;
            // Input and output are the same array here, so a mean may only overwrite a point that
            // is no longer needed. Exact equality shows that the overlap changes nothing, and the
            // last n - 1 points, where no window starts, must keep their values.
            WindowMeans(y.data(), static_cast<int>(count), n, y.data());
            ASSERT_TRUE(std::equal(means.begin(), means.end(), y.begin()));
            ASSERT_TRUE(std::equal(x.begin() + static_cast<std::ptrdiff_t>(windows), x.end(),
                    y.begin() + static_cast<std::ptrdiff_t>(windows)));
        }
    }

} // namespace
} // namespace ovalis::processing::tools
