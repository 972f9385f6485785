/*
 * Checks the impedance and X(F) chart from the mapping of a single point up to a whole drawing
 * pass. The small functions are tested first with hand-made values: point formulas, extremes,
 * equal axis scaling, X(F) views and series styles. The later tests build a store of two blocks
 * and run buildAcDiagram, which combines these parts into series, titles, active point and aspect
 * point. The store is made anew for each test, so a test may alter its copy freely.
 */
#include "core/processing/views/AcDiagram.h"

#include "core/processing/views/AcDiagramPass.h"
#include "core/processing/views/ProcessingPass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovalis::processing {
namespace {

    TEST(AcDiagram, EachTypeMapsAPointByItsFormula)
    {
        const double kOhm = 1e-3;

        struct Case
        {
            AcDiagramType type;
            double f, re, im;
            double x, y;
        };

        // The rounded 3.1415 matters: with π, 45 degrees would differ by about 0.0013, far beyond
        // the tolerance of 1e-12.
        const double deg = 180.0 / 3.1415;
        const Case cases[] = {
                {AcDiagramType::ReF, 0.1, 1000.0, -400.0, -1.0, 1.0},
                {AcDiagramType::ImF, 1e5, 1000.0, -400.0, 5.0, -0.4},
                {AcDiagramType::ModulusF, 10.0, 3000.0, -4000.0, 1.0, 5.0},
                {AcDiagramType::PhaseF, 10.0, 1.0, -1.0, 1.0, -std::atan(1.0) * deg},
                // Re < 0 with Im > 0: the ratio's arctangent, not an angle beyond 90 degrees.
                {AcDiagramType::PhaseF, 10.0, -1.0, 1.0, 1.0, -std::atan(1.0) * deg},
                {AcDiagramType::PhaseF, 10.0, 0.0, 5.0, 1.0, 0.0},
                {AcDiagramType::ImRe, 10.0, 2000.0, -500.0, 2.0, -0.5},
                {AcDiagramType::ReIm, 10.0, 2000.0, -500.0, -0.5, 2.0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.type));
            // The unit factor applies to Re, Im and |Z| but not to the phase or the frequency:
            // 3000 and -4000 Ω give |Z| = 5000 and plot at 5, while a frequency of 0.1 plots at
            // log10(0.1) = -1. ImRe puts Re on the horizontal axis and ReIm swaps the two.
            const auto p = mapAcPoint(c.type, c.f, c.re, c.im, kOhm);
            ASSERT_TRUE(p.has_value());
            EXPECT_NEAR(p->X, c.x, 1e-12);
            EXPECT_NEAR(p->Y, c.y, 1e-12);
        }
        // A frequency at or below 0 has no place on a logarithmic axis; the plane keeps it.
        EXPECT_FALSE(mapAcPoint(AcDiagramType::ReF, 0.0, 1.0, 1.0, 1.0));
        EXPECT_FALSE(mapAcPoint(AcDiagramType::PhaseF, -5.0, 1.0, 1.0, 1.0));
        EXPECT_TRUE(mapAcPoint(AcDiagramType::ImRe, 0.0, 1.0, 1.0, 1.0));
        // These types yield no point even for a valid frequency. X(F) data does not come from Re
        // and Im and goes through mapXfStep instead.
        for (auto hidden :
                {AcDiagramType::ParallelCF, AcDiagramType::ParallelRF, AcDiagramType::XF})
            EXPECT_FALSE(mapAcPoint(hidden, 10.0, 1.0, 1.0, 1.0));

        EXPECT_EQ(acAxisTitles(AcDiagramType::ModulusF, "КОм").Vertical, "|Z|, КОм");
        EXPECT_EQ(acAxisTitles(AcDiagramType::ReIm, "Ом").Horizontal, "Im, Ом");
        EXPECT_EQ(acAxisTitles(AcDiagramType::PhaseF, "Ом").Vertical, "Сдвиг фазы, градусы");
        // The second argument tells whether X(F) may be shown; without it the chart falls back to
        // Re against frequency.
        EXPECT_EQ(shownAcType(AcDiagramType::XF, false), AcDiagramType::ReF);
        EXPECT_EQ(shownAcType(AcDiagramType::XF, true), AcDiagramType::XF);
    }

    TEST(AcDiagram, AStepsPlanePointsWidenThePassExtremes)
    {
        data::StepRecord step;
        step.appendAcPoint(100.0, 10.0, -5.0);
        // The frequency of 0 separates the two mappings below: the plane keeps this point, the
        // logarithmic axis drops it.
        step.appendAcPoint(0.0, 100.0, 0.0);
        step.appendAcPoint(1.0, 0.0, -50.0);
        NyquistExtremes extremes;
        EXPECT_FALSE(extremes.hasPoints());
        const PlotPoints plane = mapAcStep(AcDiagramType::ImRe, step, 1.0, extremes);
        EXPECT_EQ(plane.X, (std::vector<float>{10.0f, 100.0f, 0.0f}));
        // The first point replaces the empty state and the later ones widen it, giving 0 to 100
        // across and -50 to 0 upwards.
        EXPECT_EQ(extremes.Xmin, 0.0);
        EXPECT_EQ(extremes.Xmax, 100.0);
        EXPECT_EQ(extremes.Ymin, -50.0);
        EXPECT_EQ(extremes.Ymax, 0.0);
        NyquistExtremes untouched;
        // Frequencies 100 and 1 become 2 and 0. This type is not an impedance plane, so the
        // extremes passed in stay empty and cannot affect the axis scaling.
        const PlotPoints logF = mapAcStep(AcDiagramType::ReF, step, 1.0, untouched);
        EXPECT_EQ(logF.X, (std::vector<float>{2.0f, 0.0f}));
        EXPECT_FALSE(untouched.hasPoints());
    }

    TEST(AcDiagram, TheAspectPointMakesOnePixelSpanTheSameImpedanceOnBothAxes)
    {
        // The extremes are in chart coordinates, X across and Y upwards. The ReIm case below
        // therefore also reads 0..100 as its horizontal range.
        NyquistExtremes data; // Re 0..100, Im -50..0
        data.include({0.0, -50.0});
        data.include({100.0, 0.0});

        struct Case
        {
            const char *name;
            AcDiagramType type;
            NyquistExtremes extremes;
            PlotArea area;
            std::optional<PlotPoint> expected;
        };

        // The margins come off both sides, so 420 with a margin of 10 leaves 400, and 20 leaves
        // nothing. The axis needing more units per pixel sets the scale. In the wide area Y needs
        // 50 / 200 = 0.25 against 100 / 800, so X reaches 0.25 * 800 = 200. In the tall one X
        // needs 100 / 200 = 0.5, so Y reaches -50 + 0.5 * 800 = 350.
        const Case cases[] = {
                {"square area", AcDiagramType::ImRe, data, {420, 420, 10, 10},
                        PlotPoint{100.0, 50.0}},
                {"wide area", AcDiagramType::ImRe, data, {800, 200, 0, 0},
                        PlotPoint{0.0 + 4.0 * 50.0, 0.0}},
                {"tall area", AcDiagramType::ReIm, data, {200, 800, 0, 0},
                        PlotPoint{100.0, -50.0 + 4.0 * 100.0}},
                {"no point", AcDiagramType::ImRe, NyquistExtremes{}, {400, 400, 0, 0},
                        std::nullopt},
                {"no plotting width", AcDiagramType::ImRe, data, {20, 400, 10, 0}, std::nullopt},
                {"negative height", AcDiagramType::ImRe, data, {400, 10, 0, 10}, std::nullopt},
                {"not the plane", AcDiagramType::ReF, data, {400, 400, 0, 0}, std::nullopt},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const auto p = EqualiseNyquistAxes(c.type, c.extremes, c.area);
            // The assertion comes before the values are read, because c.expected is dereferenced
            // whenever p holds a point.
            ASSERT_EQ(p.has_value(), c.expected.has_value());
            if (p) {
                EXPECT_NEAR(p->X, c.expected->X, 1e-9);
                EXPECT_NEAR(p->Y, c.expected->Y, 1e-9);
            }
        }
    }

    TEST(AcDiagram, XfViewsFollowTheAnalysisKindAndTheDcUnit)
    {
        data::SpectrumEntry entry;
        // The arrays are read from index 1, and PointCount leaves out the last slot: the points
        // are X = 2 at F = 10 and X = 3 at F = 0.
        entry.X = {0.0, 2.0, 3.0, 0.0};
        entry.F = {0.0, 10.0, 0.0, 0.0};
        entry.PointCount = 2;
        const XfUnit microamps{true, 1e6, "мкА"};
        for (auto kind :
                {XfAnalysisKind::PowerSpectralDensity, XfAnalysisKind::CrossPowerSpectralDensity,
                        XfAnalysisKind::WaveletPowerSpectralDensity,
                        XfAnalysisKind::SlidingCrossPowerSpectralDensity}) {
            SCOPED_TRACE(static_cast<int>(kind));
            const XfView view = xfView(kind, microamps, true);
            EXPECT_EQ(view.Titles.Vertical, "Спектр.плотн.мощн., мкА2/Гц");
            EXPECT_EQ(view.Titles.Horizontal, "log(F), Гц");
            // A power density carries the unit squared, so the factor is applied twice: 2 * 1e6 *
            // 1e6 = 2e12. The abscissa is log10(10) = 1.
            const PlotPoints s = mapXfStep(view, entry, microamps);
            // The abscissa 0 has no logarithm and is left out.
            EXPECT_EQ(s.X, std::vector<float>{1.0f});
            EXPECT_EQ(s.Y, std::vector<float>{2.0e12f});
        }
        const XfUnit bare{};
        EXPECT_EQ(
                xfView(XfAnalysisKind::AmplitudeSpectrum, bare, true).Titles.Vertical, "Амплитуда");
        EXPECT_EQ(xfView(XfAnalysisKind::AutoCorrelation, microamps, true).Titles.Vertical,
                "Ампл.2, мкА2");
        // In a distribution F holds the measured values, so the unit factor moves to the
        // horizontal axis, 10 * 1e6 = 1e7, and X stays as it is. The axis is linear, which is why
        // the point at 0 remains.
        const XfView distribution = xfView(XfAnalysisKind::ValueDistribution, microamps, true);
        EXPECT_EQ(distribution.Titles.Horizontal, "Значение, мкА");
        EXPECT_EQ(mapXfStep(distribution, entry, microamps).X, (std::vector<float>{1e7f, 0.0f}));
        EXPECT_EQ(mapXfStep(distribution, entry, microamps).Y, (std::vector<float>{2.0f, 3.0f}));
        EXPECT_TRUE(xfView(XfAnalysisKind::ValueDistribution, bare, true).KeepHorizontalTitle);

        EXPECT_FALSE(xfView(XfAnalysisKind::VariancePerPeriod, microamps, true).Applies);
        EXPECT_FALSE(tabShowsXfData("Сглаживание"));
        EXPECT_TRUE(tabShowsXfData("Экв.схемы"));
        // The third argument says whether the open tab shows X(F) data. When it does not, the same
        // entry maps to no points at all.
        const XfView hidden =
                xfView(XfAnalysisKind::AmplitudeSpectrum, microamps, tabShowsXfData("Сглаживание"));
        EXPECT_TRUE(mapXfStep(hidden, entry, microamps).X.empty());
    }

    TEST(AcDiagram, ChosenStepsDrawAsPlainLinesOnlyWhileTheBoxIsTicked)
    {
        for (int s = 1; s <= 10; ++s) {
            SCOPED_TRACE(s);
            // Steps 1 and 2 are the chosen ones. They get a solid line of width 3 without markers;
            // the others keep markers of size 5 and a thin line that is not solid.
            const AcSeriesStyle ticked = acSeriesStyle(s, 1, 2, true, 2);
            EXPECT_EQ(ticked.SolidLine, s <= 2);
            EXPECT_EQ(ticked.LineWidth, s <= 2 ? 3 : 1);
            EXPECT_EQ(ticked.MarkerSize, s <= 2 ? 0 : 5);
            EXPECT_FALSE(acSeriesStyle(s, 1, 2, false, 2).SolidLine);
        }
    }

    /// Block 1: cycle 1 step 1 shown with impedance points, step 2 hidden, step 3 with X(F)
    /// points only; block 2: one shown impedance step.
    data::OpenDataStore impedanceBlocks()
    {
        data::OpenDataStore store;
        int node = 10;
        for (int b = 1; b <= 2; ++b) {
            data::DataBlock blk;
            for (int s = 1; s <= (b == 1 ? 3 : 1); ++s) {
                data::StepRecord &st = blk.step(1, s);
                // The nodes run on across the blocks: 10, 11 and 12 in block 1, then 13 in block
                // 2. The passes below expect them as series positions.
                st.StepNode = node++;
                st.ColourIndex = static_cast<std::uint8_t>(s + b);
                st.Shown = s == 2 ? 0 : 1;
                if (s != 3) {
                    st.appendAcPoint(1000.0, 10.0 * b, -5.0);
                    st.appendAcPoint(1.0, 100.0 * b, -50.0);
                }
            }
            store.appendBlock(std::move(blk));
        }
        // The spectrum is stored apart from the step records, under block 1, cycle 1, step 3.
        // Index 0 is unused, so its one point is X = 4 at F = 100.
        data::SpectrumEntry &xf = store.Spectra.entry(1, 1, 3);
        xf.X = {0.0, 4.0, 0.0};
        xf.F = {0.0, 100.0, 0.0};
        xf.PointCount = 1;
        return store;
    }

    TEST(AcDiagram, APassDrawsShownStepsAndMarksTheActiveOne)
    {
        const data::OpenDataStore store = impedanceBlocks();
        // The active step is step 1 of block 1, with point 2 active.
        data::DataSelection selection{1, 1, 1, 1, 2, 0};
        AcDiagramSettings settings;
        settings.Type = AcDiagramType::ImRe;
        settings.CheckBox3 = true;
        settings.CheckBox82 = true;
        settings.Area = {400, 400, 0, 0};
        const AcDiagramPlan plan = buildAcDiagram(store, selection, settings);
        // Hidden steps and steps without points still get a series, so the indices follow the
        // order of the steps in the store; Drawn tells them apart.
        ASSERT_EQ(plan.Series.size(), 4u);
        const bool drawn[] = {true, false, true, true};
        const int positions[] = {10, 11, 12, 13};
        for (std::size_t k = 0; k < plan.Series.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(plan.Series[k].Drawn, drawn[k]);
            EXPECT_EQ(plan.Series[k].Position, positions[k]);
        }
        EXPECT_TRUE(plan.Series[2].Points.X.empty()); // X(F) points only: not in Im(Re)
        EXPECT_TRUE(plan.Series[0].Style.SolidLine);
        EXPECT_FALSE(plan.Series[2].Style.SolidLine);
        EXPECT_EQ(plan.ActiveStepPoints.X, (std::vector<float>{10.0f, 100.0f}));
        ASSERT_TRUE(plan.ActivePoint.has_value());
        // Active point 2 is the one with Re = 100 in block 1.
        EXPECT_EQ(plan.ActivePoint->X, 100.0);
        // The hidden step's 100..200 Ohm does not count; block 2's does.
        EXPECT_EQ(plan.Extremes.Xmax, 200.0);
        EXPECT_EQ(plan.Extremes.Ymin, -50.0);
        ASSERT_TRUE(plan.AspectPoint.has_value());
        EXPECT_EQ(plan.Titles.Horizontal, "Re, Ом");
        EXPECT_FALSE(plan.ProcessedResult);

        // The same settings go on to an X(F) pass. It takes its points from the spectrum,
        // log10(100) = 2 for step 3, and leaves the steps without one empty. The active and aspect
        // points belong to the impedance plane and are absent.
        settings.Type = AcDiagramType::XF;
        settings.XfEnabled = true;
        settings.XfTabShown = true;
        settings.DcType = DcDiagramType::It;
        const AcDiagramPlan xf = buildAcDiagram(store, selection, settings);
        EXPECT_TRUE(xf.ProcessedResult);
        EXPECT_EQ(xf.Series[2].Points.X, std::vector<float>{2.0f});
        EXPECT_TRUE(xf.Series[0].Points.X.empty());
        EXPECT_FALSE(xf.ActivePoint.has_value());
        EXPECT_FALSE(xf.AspectPoint.has_value());
        EXPECT_EQ(xf.Titles.Vertical, "Амплитуда, А");

        // The requested type is still X(F), but the plan reports the type it really draws.
        settings.XfEnabled = false;
        EXPECT_EQ(buildAcDiagram(store, selection, settings).Type, AcDiagramType::ReF);
    }

    TEST(AcDiagram, ALowTreeNumberTakesTheSparePositionTheDcChartGivesIt)
    {
        data::OpenDataStore store = impedanceBlocks();
        data::StepRecord &low = store.block(2).step(1, 1);
        // This replaces node 13, so the highest number left among the steps is 12, and the spare
        // position becomes 12 + 1 = 13.
        low.StepNode = 3; // among the fixed series of both charts
        for (int k = 1; k <= 3; ++k)
            low.appendDcPoint(k, 0.1 * k, 1e-3);
        const data::DataSelection selection{1, 1, 1, 1, 1, 0};
        AcDiagramSettings settings;
        const AcDiagramPlan ac = buildAcDiagram(store, selection, settings);
        ASSERT_EQ(ac.Series.size(), 4u);
        // Past the highest tree number 12 of the open steps.
        EXPECT_EQ(ac.Series[3].Position, 13);
        EXPECT_TRUE(ac.Series[3].Drawn);
        // This is the one step with DC points, hence a single series where the impedance chart has
        // four. Its position still agrees, as the tree numbers of all open steps decide it and not
        // the number of series drawn.
        const DcDiagramPlan dc = buildDcDiagram(store, selection, {}, shownDcPointTotal(store), 0);
        ASSERT_EQ(dc.Series.size(), 1u);
        EXPECT_EQ(dc.Series[0].Position, 13);
        EXPECT_EQ(StepSeriesPositions(store, FixedAcSeriesCount).of(2, 1, 1), 13);
    }

    TEST(AcDiagram, TheActiveStepMarkersFollowTheLineWidthAndTheStarStaysOnTheStep)
    {
        const data::OpenDataStore store = impedanceBlocks();
        // An impedance-only step whose active point number lies beyond its two points.
        const data::DataSelection selection{2, 1, 1, 1, 7, 0};
        AcDiagramSettings settings;
        settings.Type = AcDiagramType::ImRe;
        settings.CheckBox3 = true;
        settings.ComboBoxEx1 = 3;
        const AcDiagramPlan plan = buildAcDiagram(store, selection, settings);
        // Block 2 gave its step the colour index 1 + 2 = 3.
        EXPECT_EQ(plan.Markers.ColourIndex, 3);
        // The setting of 3 made above leads to pointer sizes of 8 and 11 and a pen width of 4.
        EXPECT_EQ(plan.Markers.Series4PointerSize, 8);
        EXPECT_EQ(plan.Markers.Series5PointerSize, 11);
        EXPECT_EQ(plan.Markers.Series5PenWidth, 4);
        EXPECT_EQ(plan.ActiveStepPoints.X, (std::vector<float>{20.0f, 200.0f}));
        // Point 7 was asked for and the step has two, so the number is held to the last one, with
        // Re = 200 and Im = -50.
        EXPECT_EQ(plan.SelectedAcPoint, 2);
        ASSERT_TRUE(plan.ActivePoint.has_value());
        EXPECT_EQ(plan.ActivePoint->X, 200.0f);
        EXPECT_EQ(plan.ActivePoint->Y, -50.0f);
    }

} // namespace
} // namespace ovalis::processing
