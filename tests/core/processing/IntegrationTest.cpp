/*
 * Checks IntegrateCurrent, which turns a step and its settings into the area between the current
 * and a chosen baseline, the point that stands furthest from it, and texts for display. Small
 * steps built by stepOf give results that can be worked by hand, and a noisy curve is compared
 * with numpy. inMilli supplies the settings, so typed levels and texts are in milli units while
 * the numeric results stay in amperes and coulombs. Points are numbered from 1. The last test
 * covers when an edited point number asks for a redraw.
 */
#include "core/processing/tools/Integration.h"

#include "core/processing/tools/PointEdits.h"
#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ovalis::processing::tools {
namespace {

    using Kind = IntegrationBaselineKind;

    // Gives point k the potential 0.1 * k V, so that a potential text tells which point it came
    // from: 600 mV can be point 6 alone. The loop runs over t, so i must be at least as long.
    data::StepRecord stepOf(const std::vector<double> &t, const std::vector<double> &i)
    {
        data::StepRecord s;
        for (std::size_t k = 0; k < t.size(); ++k)
            s.appendDcPoint(t[k], 0.1 * static_cast<double>(k + 1), i[k]);
        return s;
    }

    // Points 1..11 at t = 0..10 s: a background of 1 mA + 0.1 mA/s and a triangle of 4 mA
    // between t = 2 and 8 s with its top at point 6 (t = 5 s).
    data::StepRecord trianglePeak()
    {
        std::vector<double> t, i;
        for (int k = 0; k <= 10; ++k) {
            const double tk = k;
            // The corners fall on whole seconds, where the points lie, so trapezoids lose nothing:
            // the heights 0, 4/3, 8/3, 4, 8/3, 4/3, 0 add up to 12 mC.
            const double triangle = std::max(0.0, 4.0 - 4.0 * std::fabs(tk - 5.0) / 3.0);
            t.push_back(tk);
            i.push_back((1.0 + 0.1 * tk + triangle) * 1e-3);
        }
        return stepOf(t, i);
    }

    // The factor 1e3 turns amperes into the milliamperes shown, so the level has to be passed in
    // mA, not in A.
    IntegrationSettings inMilli(double first, double last, Kind kind, double level = 0.0)
    {
        IntegrationSettings s;
        s.FirstTyped = first;
        s.LastTyped = last;
        s.Baseline = kind;
        s.LevelTyped = level;
        s.CurrentFactor = 1e3;
        s.ChargeFactor = 1e3;
        s.PotentialFactor = 1e3;
        s.PotentialUnit = "мВ";
        return s;
    }

    TEST(Integration, EachBaselineOnATrianglePeakGivesItsHandWorkedAreaAndPeak)
    {
        // Range t = 1..9 s: the background carries 12 mC, the triangle 12 mC; the line through
        // the end points is the background itself.
        struct Case
        {
            Kind kind;
            double level; // mA
            double areaMc;
            double heightMa;
            const char *areaText;
        };

        // The rows cover points 2 to 10, which is 8 s. A constant level takes off 8 s times the
        // level from the 24 mC: the first point's 1.1 mA leaves 15.2, the last point's 1.9 mA
        // leaves 8.8, the typed 2 mA leaves 8. At the top the current is 1.5 + 4 = 5.5 mA, and the
        // same levels come off that.
        const Case cases[] = {
                {Kind::Zero, 0.0, 24.0, 5.5, "24"},
                {Kind::EndpointLine, 0.0, 12.0, 4.0, "12"},
                {Kind::FirstPointLevel, 0.0, 15.2, 4.4, "15,2"},
                {Kind::LastPointLevel, 0.0, 8.8, 3.6, "8,8"},
                {Kind::TypedLevel, 2.0, 8.0, 3.5, "8"},
        };
        const data::StepRecord step = trianglePeak();
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.kind));
            const IntegrationResult r = IntegrateCurrent(step, inMilli(2, 10, c.kind, c.level));
            ASSERT_TRUE(r.Computed);
            EXPECT_NEAR(r.Area, c.areaMc * 1e-3, 1e-15);
            EXPECT_NEAR(r.PeakHeight, c.heightMa * 1e-3, 1e-15);
            EXPECT_EQ(r.PeakPoint, 6);
            EXPECT_EQ(r.AreaText, c.areaText);
            EXPECT_EQ(r.PeakPointText, "6");
            // The potentials follow from the points and not from the baseline, so these three
            // texts hold for each case.
            EXPECT_EQ(r.PeakPotentialText, "600 мВ");
            EXPECT_EQ(r.FromPotentialText, "200 мВ");
            EXPECT_EQ(r.ToPotentialText, "1000 мВ");
        }
    }

    TEST(Integration, RangesAndTiesFollowTheTypedPointsAsTheyStand)
    {
        const data::StepRecord step = trianglePeak();

        struct Case
        {
            double first, last;
            Kind kind;
            int a, b, peak;
            double area;
        };

        // In a reversed range just the two ends compete, or point 6 would win. Point 10 with 1.9
        // mA beats point 3 with 1.2 mA, but loses to point 7 with 1.6 + 8/3 = 4.27 mA. The whole
        // step carries 15 + 12 = 27 mC. A last point of 2.5 ends the range at point 2, leaving one
        // second at a mean of 1.05 mA.
        const Case cases[] = {
                // One point: no area, the peak is that point.
                {5, 5, Kind::Zero, 5, 5, 5, 0.0},
                // First after last: no area; the last point wins when it is at least as high.
                {10, 3, Kind::Zero, 10, 3, 10, 0.0},
                {10, 7, Kind::Zero, 10, 7, 7, 0.0},
                // Out of the step: clamped to 1..n; 0 and a negative count as point 1.
                {0, 600, Kind::Zero, 1, 11, 6, 0.027},
                {-3, 2.5, Kind::Zero, 1, 2, 2, 0.00105},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.first);
            const IntegrationResult r = IntegrateCurrent(step, inMilli(c.first, c.last, c.kind));
            EXPECT_EQ(r.First, c.a);
            EXPECT_EQ(r.Last, c.b);
            EXPECT_EQ(r.PeakPoint, c.peak);
            EXPECT_NEAR(r.Area, c.area, 1e-15);
        }
        const IntegrationResult single = IntegrateCurrent(step, inMilli(5, 5, Kind::Zero));
        EXPECT_EQ(single.FromPotentialText, single.ToPotentialText);

        // A constant current ties everywhere at height 0 above the first point: the last wins.
        const data::StepRecord flat =
                stepOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::vector<double>(11, 1e-3));
        // The baseline equals the current, so the heights are 0 and the tie rule alone picks the
        // peak: a later point replaces an equal one, up to point 11.
        const IntegrationResult level =
                IntegrateCurrent(flat, inMilli(1, 11, Kind::FirstPointLevel));
        EXPECT_EQ(level.PeakPoint, 11);
        EXPECT_EQ(level.PeakHeightText, "0");
        EXPECT_EQ(level.AreaText, "0");
        EXPECT_EQ(IntegrateCurrent(flat, inMilli(1, 11, Kind::Zero)).AreaText, "10");
    }

    TEST(Integration, TheTypedLevelIsInTheCurrentUnitShown)
    {
        const data::StepRecord flat = stepOf({0, 1, 2}, {3e-3, 3e-3, 3e-3});
        IntegrationSettings s = inMilli(1, 3, Kind::TypedLevel, 2.0);
        EXPECT_NEAR(IntegrateCurrent(flat, s).PeakHeight, 1e-3, 1e-15);
        // The typed number is divided by the factor, so the level drops to 2e-6 A and the height
        // grows from 1 mA to 2.998 mA, while the level text still repeats what was typed.
        s.CurrentFactor = 1e6; // the same "2" in microamperes
        EXPECT_NEAR(IntegrateCurrent(flat, s).PeakHeight, 3e-3 - 2e-6, 1e-15);
        EXPECT_EQ(IntegrateCurrent(flat, s).LevelText, "2");
        s.LevelTyped = 2.5;
        EXPECT_EQ(IntegrateCurrent(flat, s).LevelText, "2,5");
    }

    TEST(Integration, ALineThroughCoincidingEndsIsTheLevelOfTheFirst)
    {
        // Points 2 and 3 share one time stamp, and point 1 lies at t = 0.
        const data::StepRecord step = stepOf({0, 1, 1, 2}, {4e-3, 2e-3, 5e-3, 1e-3});

        struct Case
        {
            double first, last, height;
        };

        // A line through two points of equal time would divide by zero. For points 2 and 3 the
        // baseline is the 2 mA of point 2, so point 3 stands 5 - 2 = 3 mA above it, and a time
        // span of zero gives no area. A single point is its own baseline, hence height 0.
        for (const Case c : {Case{1, 1, 0.0}, Case{2, 3, 3e-3}, Case{3, 3, 0.0}}) {
            SCOPED_TRACE(c.first);
            const IntegrationResult r =
                    IntegrateCurrent(step, inMilli(c.first, c.last, Kind::EndpointLine));
            EXPECT_DOUBLE_EQ(r.PeakHeight, c.height);
            EXPECT_EQ(r.Area, 0.0);
        }
    }

    TEST(Integration, NotANumberNeverWinsThePeakAndAnEmptyStepComputesNothing)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN stands first in the range and again after the real peak. Comparisons with NaN are
        // false, so a search that simply took point 1 as its first best value would stay stuck
        // there.
        const data::StepRecord step = stepOf({0, 1, 2, 3}, {nan, 2e-3, nan, 1e-3});
        const IntegrationResult r = IntegrateCurrent(step, inMilli(1, 4, Kind::Zero));
        EXPECT_EQ(r.PeakPoint, 2);
        EXPECT_DOUBLE_EQ(r.PeakHeight, 2e-3);

        IntegrationSettings s = inMilli(1, 4, Kind::Zero, 7.0);
        s.Diagram = DcDiagramType::Et;
        // With no points there is no result, yet the warning and the level text are still filled
        // in.
        const IntegrationResult none = IntegrateCurrent(data::StepRecord{}, s);
        EXPECT_FALSE(none.Computed);
        EXPECT_TRUE(none.Warning);
        EXPECT_EQ(none.LevelText, "7");

        struct Shown
        {
            DcDiagramType diagram;
            DisplayMode mode;
            bool warning;
        };

        // The step and the range stay the same, so the warning here depends on the diagram and the
        // mode alone: It passes under Dc but warns under Ac.
        for (const Shown c : {Shown{DcDiagramType::It, DisplayMode::Dc, false},
                     Shown{DcDiagramType::IE, DisplayMode::AcDc, false},
                     Shown{DcDiagramType::It, DisplayMode::Ac, true},
                     Shown{DcDiagramType::ELogI, DisplayMode::Dc, true},
                     Shown{DcDiagramType::Qt, DisplayMode::Dc, true}}) {
            s.Diagram = c.diagram;
            s.Mode = c.mode;
            EXPECT_EQ(IntegrateCurrent(step, s).Warning, c.warning);
        }
    }

    TEST(Integration, AreasAndPeaksAgreeWithNumpyOnANoisyCurve)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        std::mt19937_64 random(11);
        std::normal_distribution<double> noise(0.0, 2e-5);
        std::uniform_real_distribution<double> gap(0.01, 0.2);
        // Slot 0 is a filler that makes vector indices equal point numbers. The script and the
        // loop that fills the step both skip it.
        std::vector<double> t{0.0}, i{0.0};
        double now = 0.0;
        for (int k = 1; k <= 500; ++k) {
            now += gap(random);
            t.push_back(now);
            i.push_back(1e-4 * std::exp(-std::pow((now - 30.0) / 8.0, 2)) - 2e-5 + noise(random));
        }
        data::StepRecord step;
        for (std::size_t k = 1; k < t.size(); ++k)
            step.appendDcPoint(t[k], 0.0, i[k]);
        const int a = 40, b = 430;
        // With the filler cut off, point a has index a - 1 and the slice lo:hi ends with point b.
        // Searching the reversed heights finds the last of equal maxima, which is the tie rule of
        // IntegrateCurrent, and adding a turns the offset back into a point number. The order of
        // bases must match kinds, because area0 to area4 link the two by index.
        const auto ref = test::runPythonReference(
                "t = inp['t'][1:]; i = inp['i'][1:]; a, b = 40, 430\n"
                "lo, hi = a - 1, b\n"
                "k = (i[b - 1] - i[a - 1]) / (t[b - 1] - t[a - 1])\n"
                "bases = [0.0, i[a - 1] + k * (t - t[a - 1]), i[a - 1], i[b - 1], 3e-5]\n"
                "for n, base in enumerate(bases):\n"
                "    h = (i - base)[lo:hi]\n"
                "    out['area%d' % n] = np.trapz(h, t[lo:hi])\n"
                "    last = len(h) - 1 - np.argmax(np.abs(h)[::-1])\n"
                "    out['peak%d' % n] = [a + last, h[last]]\n",
                {{"t", t}, {"i", i}});
        ASSERT_FALSE(ref.empty());
        const Kind kinds[] = {Kind::Zero, Kind::EndpointLine, Kind::FirstPointLevel,
                Kind::LastPointLevel, Kind::TypedLevel};
        for (int n = 0; n < 5; ++n) {
            SCOPED_TRACE(n);
            // The level of 3e-2 mA is the 3e-5 A that the script uses as its last base.
            IntegrationSettings s = inMilli(a, b, kinds[n], 3e-2);
            const IntegrationResult r = IntegrateCurrent(step, s);
            const double area = ref.at("area" + std::to_string(n))[0];
            EXPECT_NEAR(r.Area, area, 1e-12 * std::fabs(area) + 1e-15);
            EXPECT_EQ(r.PeakPoint, static_cast<int>(ref.at("peak" + std::to_string(n))[0]));
            EXPECT_NEAR(r.PeakHeight, ref.at("peak" + std::to_string(n))[1], 1e-17);
        }
    }

    TEST(PointEdits, OnlyAFinishedNumberAsksForARedraw)
    {
        // A lone 0 is turned down like unfinished or malformed text, but 0.0 below is accepted, so
        // the rule is not about the value being zero.
        for (const char *text : {"0", "", "  ", ".", ",", "-", "1-2", "E5"}) {
            SCOPED_TRACE(text);
            EXPECT_FALSE(PointEditRequestsRedraw(text));
        }
        for (const char *text : {"12", "3,5", "0.0", "1e2"}) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(PointEditRequestsRedraw(text));
        }
    }

} // namespace
} // namespace ovalis::processing::tools
