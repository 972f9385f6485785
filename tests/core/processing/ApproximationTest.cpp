/*
 * Fits lines, polynomials, Chebyshev series and circles to small in-memory stores whose answers
 * are known beforehand, and checks the memo text, the stored coefficients and the drawn-fit state.
 * ComputeApproximation reads store, fit state and settings and returns a result;
 * ApplyApproximation then takes that result over and writes it into the store and the fit state.
 * Some tests stop after the first half, others go through run(), which does both in order. The
 * worker test relies on this split to compute away from the calling thread. The last test checks
 * control states and typed range texts without a store.
 */
#include "core/processing/tools/Approximation.h"

#include "core/processing/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovalis::processing::tools {
namespace {

    using data::OpenDataStore;
    using data::StepRecord;
    using Lines = std::vector<std::string>;

    /// One open block; step (1, 1, 1) holds the given DC points.
    OpenDataStore oneStep(const std::vector<std::array<double, 3>> &points)
    {
        // Points, cycles, steps and blocks all count from 1: the first row becomes T[1], E[1],
        // I[1], and the first appended block is block 1, which is what Active = {1, 1, 1} refers
        // to.
        OpenDataStore store;
        data::DataBlock blk;
        for (const auto &[t, e, i] : points)
            blk.step(1, 1).appendDcPoint(t, e, i);
        store.appendBlock(std::move(blk));
        return store;
    }

    // Baseline the tests start from: the active step alone, over its whole length. A test that
    // wants a typed range has to clear AllData and set FirstPoint and LastPoint. Active is given
    // as block, cycle, step.
    ApproximationSettings settingsFor(ApproximationMethod method, DcDiagramType type)
    {
        ApproximationSettings s;
        s.Method = method;
        s.DcType = type;
        s.AllData = true;
        s.Scope = ProcessingScope::ActiveStep;
        s.Active = {1, 1, 1};
        return s;
    }

    ApproximationResult run(OpenDataStore &store, FitState &fit, const ApproximationSettings &s)
    {
        // ApplyApproximation receives its argument by move, so it gets a copy and the caller keeps
        // the memo, range and message to check. Store and fit state hold the applied values
        // afterwards, so a second run() on the same pair starts from what the first one left.
        ApproximationResult r = ComputeApproximation(store, fit, s);
        ApproximationResult copy = r;
        ApplyApproximation(store, fit, std::move(copy));
        return r;
    }

    // The slope is 0 because (-1)(-1/3) + 0 + (1)(-1/3) vanishes, which leaves the mean 1/3. The
    // residuals -1/3, 2/3, -1/3 have the mean square 2/9, whose root is 0,4714; the line explains
    // none of the spread, so R^2 is 0. KU equals (18/81)/2 over (2/9)^2 = 2,25 and SK equals
    // (6/27)/2 over 0,4714^3 = 1,06066: both divide by n - 1 = 2, while the deviation divides by n
    // = 3.
    TEST(Approximation, ALineReportsItsEquationAndStatistics)
    {
        OpenDataStore store = oneStep({{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {2.0, 0.0, 0.0}});
        FitState fit;
        ApproximationSettings s = settingsFor(ApproximationMethod::Line, DcDiagramType::Et);
        s.Verbose = true;
        const ApproximationResult r = run(store, fit, s);
        // The whole memo is compared letter by letter, so wording, line order, the decimal comma
        // and the closing empty line are part of the contract.
        EXPECT_EQ(r.Memo,
                (Lines{"Аппроксимация прямой:", "Уравнение: Y = 0 * X + 0,33333",
                        "Достоверность аппроксимации R^2: 0",
                        "Среднеквадратичное отклоненние: 0,4714", "KU: 2,25", "SK: 1,06066",
                        "Аппрокс.Bl:1, Cy:1, St: 1", ""}));
        // Results.Method numbers the kind of fit: 1 for a line here, and in the tests below 2 for
        // a polynomial, 3 for a circle and 4 for a Chebyshev series.
        EXPECT_EQ(fit.Results.Method, 1);
        EXPECT_EQ(fit.Results.FitValid, 1);
        // First and Last are point numbers with both ends included, so three points give 1..3.
        EXPECT_EQ(r.First, 1);
        EXPECT_EQ(r.Last, 3);
        // The compute half also runs on a const store, so the redraw request comes from applying
        // the result.
        EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
    }

    // The resistance must not depend on which axis carries the current. For I(E) it is the
    // reciprocal of the slope, 1 / 0,001 = 1000; for E(I) the slope 1000 is the resistance itself,
    // and the intercept becomes -0,0005 * 1000 = -0,5. Mixing up the two axes would print 0,001 in
    // one of the rows.
    TEST(Approximation, PolarisationResistanceFollowsTheShownAxes)
    {
        // I = E / 1000 + 0.5 mA: a 1 kOhm slope in I(E), its inverse in E(I).
        std::vector<std::array<double, 3>> points;
        for (int k = 0; k < 5; ++k)
            points.push_back({k * 1.0, 0.1 * k, 0.1 * k / 1000.0 + 0.0005});

        struct Case
        {
            DcDiagramType type;
            DisplayMode mode;
            Lines expected;
        };

        // The residuals are rounding noise, so the RMS line is checked by its words only.
        const Case cases[] = {
                {DcDiagramType::IE, DisplayMode::AcDc,
                        {"Аппроксимация прямой:", "Уравнение: Y = 0,001 * X + 0,0005",
                                "Достоверность аппроксимации R^2: 1", "R поляризационное 1000Ом"}},
                {DcDiagramType::EI, DisplayMode::Dc,
                        {"Аппроксимация прямой:", "Уравнение: Y = 1000 * X - 0,5",
                                "Достоверность аппроксимации R^2: 1", "R поляризационное 1000Ом"}},
                // In mode "AC" no DC line is fitted at all.
                {DcDiagramType::IE, DisplayMode::Ac, {"Аппрокс.Bl:1, Cy:1, St: 1", ""}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.mode));
            OpenDataStore store = oneStep(points);
            FitState fit;
            ApproximationSettings s = settingsFor(ApproximationMethod::Line, c.type);
            s.Mode = c.mode;
            Lines memo = ComputeApproximation(store, fit, s).Memo;
            // A fitted line yields seven memo lines. The deviation at index 3 is checked by its
            // opening words and erased, then the rest is cut to four, so that the resistance ends
            // up last as the table has it. The size is asserted first because the indexing and the
            // erase need those lines to exist.
            if (c.mode != DisplayMode::Ac) {
                ASSERT_EQ(memo.size(), 7u);
                EXPECT_EQ(memo[3].rfind("Среднеквадратичное отклоненние: ", 0), 0u);
                memo.erase(memo.begin() + 3);
                memo.resize(4);
            }
            EXPECT_EQ(memo, c.expected);
        }

        // I(E) with a = 0 writes 999999 as it stands.
        OpenDataStore flat = oneStep({{0.0, 0.1, 1e-3}, {1.0, 0.2, 1e-3}, {2.0, 0.3, 1e-3}});
        FitState fit;
        // A constant current gives slope 0, which has no reciprocal, so a fixed number takes its
        // place in the memo. The fit itself is not singular, since E still varies from point to
        // point.
        const ApproximationResult r = ComputeApproximation(
                flat, fit, settingsFor(ApproximationMethod::Line, DcDiagramType::IE));
        EXPECT_EQ(r.Memo.at(4), "R поляризационное 999999Ом");
    }

    // With t = E = 0, 1, 2 and I = 1, the charges 1, 2, 3 lie on Y = X + 1 and the powers E * I =
    // 0, 1, 2 on Y = X. The fourth point has no interval after it and repeats 3; taken into the
    // charge fit it would bend the line to slope 0,7 and intercept 1,2, hence the range 1..3.
    TEST(Approximation, ChargeAndPowerLinesUseTheStepsDerivedSeries)
    {
        // Charge by left rectangles: Q = 1, 2, 3 and the last point repeats 3.
        const std::vector<std::array<double, 3>> points{
                {0.0, 0.0, 1.0}, {1.0, 1.0, 1.0}, {2.0, 2.0, 1.0}, {3.0, 3.0, 1.0}};
        // The second member is the expected equation, except in the ELogI row, where it serves as
        // a trace label only. The minus sign before the zero intercept of the power rows belongs
        // to the expected text.
        const std::pair<DcDiagramType, const char *> cases[] = {
                {DcDiagramType::Qt, "Уравнение: Y = 1 * X + 1"},
                {DcDiagramType::QE, "Уравнение: Y = 1 * X + 1"},
                {DcDiagramType::Pt, "Уравнение: Y = 1 * X - 0"},
                {DcDiagramType::PE, "Уравнение: Y = 1 * X - 0"},
                {DcDiagramType::ELogI, "log10|I| all 0"},
        };
        for (const auto &[type, equation] : cases) {
            SCOPED_TRACE(equation);
            OpenDataStore store = oneStep(points);
            FitState fit;
            ApproximationSettings s = settingsFor(ApproximationMethod::Line, type);
            // The four derived series use the typed range 1..3, while ELogI takes all the points
            // to show that the whole step still gives no line.
            s.AllData = type == DcDiagramType::ELogI;
            s.FirstPoint = 1;
            s.LastPoint = 3;
            const ApproximationResult r = ComputeApproximation(store, fit, s);
            // In this diagram log10|I| is the X axis, so equal currents put all the points above
            // one X and the slope has no finite value. The fit reports this through Message, and
            // the row leaves before an equation is looked up.
            if (type == DcDiagramType::ELogI) {
                // log10|I| is 0 at every point: no line.
                EXPECT_EQ(r.Message, std::string(SingularFitMessage));
                continue;
            }
            EXPECT_EQ(r.Memo.at(1), equation);
        }
    }

    // AC points are given as frequency, Re, Im. Step 1 lies on Im = 2 with Re = 1, 3, 5. Step 2
    // holds the four points (1, 0), (0, 1), (-1, 0), (0, -1), which fix the circle of radius 1
    // around the origin, so it crosses the X axis at -1 and 1, a distance of 2.
    TEST(Approximation, ImpedanceLinesAndCirclesReportTheirGeometry)
    {
        OpenDataStore store;
        data::DataBlock blk;
        // A flat line in Im(Re): no slope, so the X intercept shows its stand-in.
        blk.step(1, 1).appendAcPoint(1.0, 1.0, 2.0);
        blk.step(1, 1).appendAcPoint(2.0, 3.0, 2.0);
        blk.step(1, 1).appendAcPoint(3.0, 5.0, 2.0);
        blk.step(1, 2).appendAcPoint(1.0, 1.0, 0.0);
        blk.step(1, 2).appendAcPoint(2.0, 0.0, 1.0);
        blk.step(1, 2).appendAcPoint(3.0, -1.0, 0.0);
        blk.step(1, 2).appendAcPoint(4.0, 0.0, -1.0);
        store.appendBlock(std::move(blk));
        FitState fit;

        // In mode Ac the AC type decides what is fitted; Et merely fills the DC field that
        // settingsFor asks for.
        ApproximationSettings line = settingsFor(ApproximationMethod::Line, DcDiagramType::Et);
        line.Mode = DisplayMode::Ac;
        line.AcType = AcDiagramType::ImRe;
        // The X intercept would be -b / a = -2 / 0, hence the fixed value in its place. The Y
        // values have no spread to explain, so R^2 is written as 0 although the line meets all
        // three points.
        EXPECT_EQ(ComputeApproximation(store, fit, line).Memo,
                (Lines{"Аппроксимация прямой:", "а = 0", "в = 2", "Пересечение Х в: 1000000 Ом",
                        "Пересечение Y в: 2 Ом", "Наклон: 0 грд.", "Уравнение: Y = 0 * X + 2",
                        "Достоверность аппроксимации R^2: 0"}));

        ApproximationSettings circle = settingsFor(ApproximationMethod::Circle, DcDiagramType::Et);
        circle.AcType = AcDiagramType::ImRe;
        circle.Mode = DisplayMode::Ac;
        circle.Active = {1, 1, 2};
        // Applied through run(), so the fit state now holds a valid circle. The failing run below
        // starts from that state.
        const ApproximationResult r = run(store, fit, circle);
        EXPECT_EQ(r.Memo,
                (Lines{"Аппроксимация окружностью", "", "Центр по Х: 0, Ом", "Центр по Y: 0, Ом",
                        "", "Радиус: 1, Ом", "Диаметр: 2, Ом", "", "Пересечение Х: -1, Ом",
                        "Пересечение Х: 1, Ом", "Между пересечениями оси Х: 2, Ом"}));
        EXPECT_EQ(fit.Results.Method, 3);
        EXPECT_EQ(fit.Results.FitValid, 1);

        // Three points on a line fix no circle: the message, and no drawn fit.
        circle.Active = {1, 1, 1};
        // FitValid was 1 after the circle before, so the 0 shows that applying a failed result
        // withdraws the earlier fit instead of leaving it drawn under new settings.
        const ApproximationResult failed = run(store, fit, circle);
        EXPECT_EQ(failed.Message, std::string(SingularFitMessage));
        EXPECT_EQ(fit.Results.FitValid, 0);
        EXPECT_EQ(fit.Results.CentreX, 0.0);
    }

    // A point at a frequency of 0 or below has no place on the logarithmic axis of the
    // frequency types: the line goes through the points the diagram shows.
    TEST(Approximation, ImpedanceLinesLeaveOutFrequenciesTheAxisCannotShow)
    {
        // The points at 0 and -10 Hz lie far off both lines and stand at the two ends of the step,
        // so neither end may slip into the fit. The others have log10(f) = 0, 1, 2, which gives Re
        // = 1, 2, 3 and Im = 0,5, 2,5, 4,5: slopes 1 and 2, intercepts 1 and 0,5. One outlier let
        // in would spoil the equation and the R^2 of 1.
        OpenDataStore store;
        data::DataBlock blk;
        blk.step(1, 1).appendAcPoint(0.0, 50.0, -50.0);
        for (const double f : {1.0, 10.0, 100.0})
            blk.step(1, 1).appendAcPoint(f, 1.0 + std::log10(f), 0.5 + 2.0 * std::log10(f));
        blk.step(1, 1).appendAcPoint(-10.0, -50.0, 50.0);
        store.appendBlock(std::move(blk));
        FitState fit;
        for (const auto &[type, equation] :
                {std::pair{AcDiagramType::ReF, "Уравнение: Y = 1 * X + 1"},
                        std::pair{AcDiagramType::ImF, "Уравнение: Y = 2 * X + 0,5"}}) {
            ApproximationSettings s = settingsFor(ApproximationMethod::Line, DcDiagramType::Et);
            s.Mode = DisplayMode::Ac;
            s.AcType = type;
            const ApproximationResult r = ComputeApproximation(store, fit, s);
            SCOPED_TRACE(equation);
            ASSERT_GE(r.Memo.size(), 3U);
            EXPECT_EQ(r.Memo.at(1), equation);
            EXPECT_EQ(r.Memo.at(2), "Достоверность аппроксимации R^2: 1");
            // Leaving such points out is not an error, so no message accompanies the result.
            EXPECT_FALSE(r.Message);
        }
    }

    /// A step of n points of E = 1 + 2t - t² + noise-free cubic part, t = 0.1 k.
    data::DataBlock cubicBlock(int cycles, int n)
    {
        // Each cycle holds one step with the same data, so all steps of a scope must give the
        // coefficients 1, 2, -1 and 0,5. A cubic fits them exactly, which makes R^2 equal 1.
        data::DataBlock blk;
        for (int c = 1; c <= cycles; ++c)
            for (int k = 1; k <= n; ++k) {
                const double t = 0.1 * k;
                blk.step(c, 1).appendDcPoint(t, 1.0 + 2.0 * t - t * t + 0.5 * t * t * t, 1e-3 * t);
            }
        return blk;
    }

    // The memo gives the details of the active step first and then just names the other steps of
    // the scope. Coefficients and point ranges, however, are stored for every step, which the loop
    // over both cycles checks.
    TEST(Approximation, PolynomialsOverTheScopeKeepEachStepsCoefficients)
    {
        OpenDataStore store;
        store.appendBlock(cubicBlock(2, 20));
        FitState fit;
        ApproximationSettings s = settingsFor(ApproximationMethod::Polynomial, DcDiagramType::Et);
        // The degree arrives as a real number and is brought to a whole one: 3,4 becomes 3, in the
        // memo, in the result and in the captions alike.
        s.Degree = 3.4;
        s.Scope = ProcessingScope::ActiveBlock;
        const ApproximationResult r = run(store, fit, s);
        ASSERT_GE(r.Memo.size(), 9u);
        EXPECT_EQ(r.Memo[0], "Аппрокс.Bl:1, Cy:1, St: 1");
        EXPECT_EQ(r.Memo[1], "Аппроксимация полиномом степени: 3");
        EXPECT_EQ(r.Memo[2],
                "Коэффициенты полинома начиная с нулевого для активного блока-цикла-шага:");
        EXPECT_EQ(Lines(r.Memo.begin() + 3, r.Memo.begin() + 7), (Lines{"1", "2", "-1", "0,5"}));
        EXPECT_EQ(r.Memo[7], "Достоверность аппроксимации R^2: 1");
        EXPECT_EQ(r.Memo[8].rfind("Максимальное отклонение: ", 0), 0u);
        EXPECT_EQ(r.Memo.back(), "Аппрокс.Bl:1, Cy:2, St: 1");
        EXPECT_EQ(r.Degree, 3);
        for (int c = 1; c <= 2; ++c) {
            const data::SpectrumEntry &xf = store.Spectra.at(1, c, 1);
            // A polynomial of degree 3 has 3 + 1 = 4 coefficients. They sit at indices 1..4 with
            // one spare element at each end; F holds the powers 0..3 and X the values, so X[4] is
            // the coefficient of t^3.
            ASSERT_EQ(xf.PointCount, 4);
            EXPECT_EQ(xf.F, (std::vector<double>{0.0, 0.0, 1.0, 2.0, 3.0, 0.0}));
            EXPECT_NEAR(xf.X[4], 0.5, 1e-9);
            EXPECT_EQ(fit.Ranges.at(1, c, 1).Last, 20);
        }
        // A stored polynomial makes the choices that subtract it or smooth with it meaningful.
        // Their captions carry the degree just fitted and have to follow each new fit.
        EXPECT_TRUE(fit.Choices.SubtractEnabled);
        EXPECT_EQ(fit.Choices.SubtractCaption,
                "Вычесть расчитанный в аппроксимации полином МНК степени 3");
        EXPECT_EQ(fit.Choices.SmoothCaption,
                "Сглаживание расчитанным в аппроксимации полиномом МНК степени 3");
        EXPECT_TRUE(r.EnableXf);
        EXPECT_EQ(fit.Results.Method, 2);
    }

    // Each row changes the baseline settings, runs both halves and checks the result together with
    // the store and the fit state it left. Block 1 has two cycles of 60 points and block 2 one
    // cycle of 30, so a wrong step or block shows up in the counts and in the scope lines.
    TEST(Approximation, EdgeCasesOfTheRunAsATable)
    {
        struct Case
        {
            const char *name;
            std::function<void(ApproximationSettings &)> setup;
            std::function<void(
                    const ApproximationResult &, const OpenDataStore &, const FitState &)>
                    check;
        };

        const Case cases[] = {
                {"typed range 50..20 is swapped",
                        [](ApproximationSettings &s) {
                            s.AllData = false;
                            s.FirstPoint = 50;
                            s.LastPoint = 20;
                        },
                        [](const ApproximationResult &r, const OpenDataStore &, const FitState &f) {
                            // The ends are put in order before the fit and before they are stored,
                            // so later readers of the range can rely on First <= Last.
                            EXPECT_EQ(r.First, 20);
                            EXPECT_EQ(r.Last, 50);
                            EXPECT_EQ(f.Ranges.at(1, 1, 1).First, 20);
                        }},
                {"all data shows the step's point count", [](ApproximationSettings &) {},
                        [](const ApproximationResult &r, const OpenDataStore &, const FitState &) {
                            EXPECT_EQ(r.First, 1);
                            EXPECT_EQ(r.Last, 60);
                        }},
                {"a line over all blocks fits no polynomial",
                        [](ApproximationSettings &s) { s.Scope = ProcessingScope::AllBlocks; },
                        [](const ApproximationResult &r, const OpenDataStore &st,
                                const FitState &f) {
                            // The active step is named first, followed by an empty line and then
                            // the remaining steps of the scope without it. A line leaves no
                            // coefficients, so the step's entry still reads as zero points.
                            const Lines scope(r.Memo.end() - 4, r.Memo.end());
                            EXPECT_EQ(scope,
                                    (Lines{"Аппрокс.Bl:1, Cy:1, St: 1", "",
                                            "Аппрокс.Bl:1, Cy:2, St: 1",
                                            "Аппрокс.Bl:2, Cy:1, St: 1"}));
                            EXPECT_EQ(st.Spectra.at(1, 1, 1).PointCount, 0);
                            EXPECT_FALSE(f.Choices.SubtractEnabled);
                        }},
                {"a polynomial of E(I) fits nothing",
                        [](ApproximationSettings &s) {
                            // The scope is walked and its steps are named as usual, yet no
                            // coefficients are stored for this diagram type and the subtraction
                            // choice stays off.
                            s.Method = ApproximationMethod::Polynomial;
                            s.DcType = DcDiagramType::EI;
                            s.Scope = ProcessingScope::ActiveBlock;
                        },
                        [](const ApproximationResult &r, const OpenDataStore &st,
                                const FitState &f) {
                            EXPECT_EQ(r.Memo,
                                    (Lines{"Аппрокс.Bl:1, Cy:1, St: 1", "",
                                            "Аппрокс.Bl:1, Cy:2, St: 1"}));
                            EXPECT_FALSE(f.Choices.SubtractEnabled);
                            EXPECT_EQ(st.Spectra.at(1, 2, 1).PointCount, 0);
                        }},
                {"Chebyshev over points 5..10 keeps its curve there only",
                        [](ApproximationSettings &s) {
                            s.Method = ApproximationMethod::Chebyshev;
                            s.AllData = false;
                            s.FirstPoint = 5;
                            s.LastPoint = 10;
                            s.Degree = 3;
                        },
                        [](const ApproximationResult &r, const OpenDataStore &st,
                                const FitState &f) {
                            const auto &curve = st.ChebyshevCurves.at(1, 1, 1).Curve;
                            // The curve has one element per point plus one at each end, 60 + 2 =
                            // 62, and the point number is the index. Outside the fitted range it
                            // stays exactly 0, so subtracting it there would change nothing.
                            ASSERT_EQ(curve.size(), 62u);
                            for (std::size_t i = 0; i < curve.size(); ++i)
                                EXPECT_EQ(curve[i] != 0.0, i >= 5 && i <= 10) << i;
                            EXPECT_EQ(st.Spectra.at(1, 1, 1).PointCount, 4);
                            EXPECT_EQ(f.Results.Method, 4);
                            EXPECT_EQ(f.Choices.SmoothCaption,
                                    "Сглаживание расчитанным в аппроксимации полиномом Чебышева "
                                    "степени 3");
                            EXPECT_EQ(r.Memo[1], "Аппроксимация полиномом Чебышева степени: 3");
                            // The fitted times run from 0,5 to 1,0, and their middle, 0,75, is
                            // what moves to 0 on [-1,1]. This line follows the four coefficients
                            // and pushes R^2 down to index 8, one below its place in a
                            // polynomial's memo.
                            EXPECT_EQ(r.Memo[7], "Сдвиг нормировки по Х на [-1,1]: 0,75");
                            EXPECT_EQ(r.Memo[8], "Достоверность аппроксимации R^2: 1");
                        }},
                {"degree 50 with 10 points: the message, no coefficients, no drawn fit",
                        [](ApproximationSettings &s) {
                            s.Method = ApproximationMethod::Polynomial;
                            s.AllData = false;
                            s.FirstPoint = 1;
                            s.LastPoint = 10;
                            s.Degree = 77;
                        },
                        [](const ApproximationResult &r, const OpenDataStore &st,
                                const FitState &f) {
                            // The typed 77 is first limited to 50. Ten points cannot determine 51
                            // power coefficients, so the polynomial stops with a memo that ends
                            // after its title.
                            EXPECT_EQ(r.Degree, 50);
                            EXPECT_EQ(r.Message, std::string(DegreeTooHighMessage));
                            EXPECT_EQ(st.Spectra.at(1, 1, 1).PointCount, 0);
                            EXPECT_EQ(f.Results.FitValid, 0);
                            EXPECT_EQ(r.Memo,
                                    (Lines{"Аппрокс.Bl:1, Cy:1, St: 1",
                                            "Аппроксимация полиномом степени: 50", ""}));
                        }},
                {"Chebyshev of degree 50 on 10 points: the message, and the fit runs",
                        [](ApproximationSettings &s) {
                            s.Method = ApproximationMethod::Chebyshev;
                            s.AllData = false;
                            s.FirstPoint = 1;
                            s.LastPoint = 10;
                            s.Degree = 77;
                        },
                        [](const ApproximationResult &r, const OpenDataStore &st,
                                const FitState &f) {
                            // The same limit and the same message as for the polynomial, but here
                            // the message is a warning only: 51 coefficients are stored and the
                            // fit stays valid.
                            EXPECT_EQ(r.Degree, 50);
                            EXPECT_EQ(r.Message, std::string(DegreeTooHighMessage));
                            EXPECT_EQ(st.Spectra.at(1, 1, 1).PointCount, 51);
                            EXPECT_EQ(f.Results.FitValid, 1);
                            EXPECT_EQ(r.Memo.at(1), "Аппроксимация полиномом Чебышева степени: 50");
                            // Ten points take the cubic exactly; the degrees beyond add nothing.
                            const auto &curve = st.ChebyshevCurves.at(1, 1, 1).Curve;
                            const data::StepRecord &step = st.block(1).step(1, 1);
                            for (std::size_t i = 1; i <= 10; ++i)
                                EXPECT_NEAR(curve.at(i), step.E[i], 1e-9) << i;
                        }},
                {"an empty active step still runs the scope",
                        [](ApproximationSettings &s) {
                            // Block 1 has no cycle 3, so the active step has no points. The memo
                            // loses its part on the active step, First stays 0, and both steps of
                            // the block are still processed.
                            s.Active = {1, 3, 1};
                            s.Scope = ProcessingScope::ActiveBlock;
                        },
                        [](const ApproximationResult &r, const OpenDataStore &, const FitState &f) {
                            EXPECT_EQ(r.Memo,
                                    (Lines{"Аппрокс.Bl:1, Cy:1, St: 1",
                                            "Аппрокс.Bl:1, Cy:2, St: 1"}));
                            EXPECT_EQ(r.First, 0);
                            EXPECT_EQ(f.Results.FitValid, 1);
                        }},
                {"a line leaves the fitted-polynomial choices for the plain ones",
                        [](ApproximationSettings &) {},
                        [](const ApproximationResult &r, const OpenDataStore &, const FitState &f) {
                            // Only the subtraction choice was set before the run. A line gives
                            // nothing to subtract, so that choice is cleared and the plain shift
                            // is asked for; the smoothing was not selected and needs no such
                            // switch.
                            EXPECT_TRUE(r.SelectPlainShift);
                            EXPECT_FALSE(r.SelectPlainSmoothing);
                            EXPECT_FALSE(f.Choices.SubtractSelected);
                        }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            OpenDataStore store;
            store.appendBlock(cubicBlock(2, 60));
            store.appendBlock(cubicBlock(1, 30));
            FitState fit;
            // Set in each row, so that the last one can see a run clear it.
            fit.Choices.SubtractSelected = true;
            ApproximationSettings s = settingsFor(ApproximationMethod::Line, DcDiagramType::Et);
            c.setup(s);
            const ApproximationResult r = run(store, fit, s);
            c.check(r, store, fit);
        }
    }

    // Three blocks of five cycles with 2000 points a step. The worker sees the store through a
    // const reference and owns copies of fit state and settings, so only the store must outlive it
    // and stay unchanged while it computes.
    TEST(Approximation, ARunOnAWorkerGivesTheResultOfARunOnTheWindowsThread)
    {
        OpenDataStore store;
        for (int b = 0; b < 3; ++b)
            store.appendBlock(cubicBlock(5, 2000));
        FitState fit;
        ApproximationSettings s = settingsFor(ApproximationMethod::Chebyshev, DcDiagramType::Et);
        s.Degree = 12;
        s.Normalise = true;
        s.Scope = ProcessingScope::AllBlocks;
        const ApproximationResult here = ComputeApproximation(store, fit, s);
        const data::OpenDataStore &view = store;
        ToolRunner<ApproximationResult> runner([&view, fit, s](const ToolControl &control) {
            return ComputeApproximation(view, fit, s, control);
        });
        // The result is taken before anything is applied, because applying writes into the very
        // store the worker was reading.
        ApproximationResult there = runner.take();
        EXPECT_EQ(there.Memo, here.Memo);
        // One entry for each step of the scope, 3 * 5 = 15. The coefficients are compared for
        // exact equality: both runs do the same arithmetic in the same order.
        ASSERT_EQ(there.Coefficients.size(), 15u);
        for (std::size_t k = 0; k < here.Coefficients.size(); ++k)
            EXPECT_EQ(there.Coefficients[k].second.X, here.Coefficients[k].second.X);
        ApplyApproximation(store, fit, std::move(there));
        // Degree 12 gives 13 coefficients, looked up in the last step of the scope to show that
        // the whole scope was applied.
        EXPECT_EQ(store.Spectra.at(3, 5, 1).PointCount, 13);
        EXPECT_EQ(fit.Results.FitValid, 1);
    }

    // One input is reused and changed field by field, so each check depends on the assignments
    // before it. The size of the list is checked along with one name that must be absent. The
    // deletion flags follow the mode: Ac enables the AC one and not the DC one, and AcDc enables
    // the DC one.
    TEST(Approximation, ControlsColourTheTypesTheMethodCannotShow)
    {
        ApproximationControlsInput in{
                ApproximationMethod::Circle, DisplayMode::Ac, true, true, true, true};
        ApproximationControlsView v = UpdateApproximationControls(in);
        EXPECT_EQ(v.RedTypes.size(), 14u);
        EXPECT_EQ(std::count(v.RedTypes.begin(), v.RedTypes.end(), "RadioButton17"), 0);
        EXPECT_TRUE(v.AcDeletionEnabled);
        EXPECT_FALSE(v.DcDeletionEnabled);
        in.Method = ApproximationMethod::Polynomial;
        in.Mode = DisplayMode::AcDc;
        v = UpdateApproximationControls(in);
        EXPECT_EQ(v.RedTypes.size(), 13u);
        EXPECT_EQ(std::count(v.RedTypes.begin(), v.RedTypes.end(), "RadioButton1"), 0);
        EXPECT_TRUE(v.DcDeletionEnabled);
        in.ApproximationTabActive = false;
        EXPECT_TRUE(UpdateApproximationControls(in).RedTypes.empty());
        in.ApproximationTabActive = true;
        in.Method = ApproximationMethod::Chebyshev;
        EXPECT_TRUE(UpdateApproximationControls(in).RedTypes.empty());

        // A text redraws once it holds a digit other than a lone 0. It need not be a finished
        // number: "12," and "1-2" redraw while they are still being typed, whereas a single sign
        // or separator does not.
        for (const char *quiet : {"0", "", "  ", ".", ",", "-", "abc"})
            EXPECT_FALSE(rangeKeyUpRedraws(quiet)) << quiet;
        for (const char *typed : {"5", "12,", "1-2"})
            EXPECT_TRUE(rangeKeyUpRedraws(typed)) << typed;
    }

} // namespace
} // namespace ovalis::processing::tools
