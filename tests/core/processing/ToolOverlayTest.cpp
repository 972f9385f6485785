/*
 * Checks the plot geometry and report text that DrawProcessingOverlay works out, against
 * hand-worked cases and, for noisy Tafel data, against a NumPy fit. The inputs hold pointers to
 * the step, the fit results and the polynomial or Chebyshev data, so those objects have to outlive
 * the call. The result carries the points of the chosen range in Series7, the lines or hatch in
 * Series6, the fitted circle in Series8 and the report in Memo3. The fit results go both ways: a
 * Tafel run writes its last line into them, while the approximation page draws what they already
 * hold.
 */
#include "core/processing/tools/ToolOverlay.h"

#include "support/NumpyReference.h"
#include "support/PlotPointChecks.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ovalis::processing {
namespace {

    using test::expectPoint;
    using test::expectPoints;
    using test::unitPixels;

    using processing::DcDiagramType;

    /// Two exact Tafel lines: E = 0.1 lg I + 0.5 over points 1..3 and E = -0.05 lg I - 0.1
    /// over points 4..6; they cross at lg I = -4, E = 0.1.
    data::StepRecord tafelStep()
    {
        // Potentials come first, then currents. Point 1 has lg I = -3, so E = 0.1 * -3 + 0.5 =
        // 0.2; point 4 has lg I = -6, so E = 0.05 * 6 - 0.1 = 0.2.
        return test::dcStep({0.2, 0.3, 0.4, 0.2, 0.15, 0.1}, {1e-3, 1e-2, 1e-1, 1e-6, 1e-5, 1e-4});
    }

    // Fills in the Tafel page for the two lines of tafelStep. The returned inputs point to step
    // and fit, so both must live until the drawing call is over. Callers change single fields
    // afterwards to get their own case.
    OverlayInputs tafelInputs(const data::StepRecord &step, FitResults &fit)
    {
        OverlayInputs in;
        in.Step = &step;
        in.Page = TafelPage;
        in.Dc = DcDiagramType::ELogI;
        in.Edit32 = "1";
        in.Edit33 = "3";
        in.Edit34 = "4";
        in.Edit35 = "6,4";
        // A decimal comma is accepted, and a fractional point number becomes a whole one: 6,4 is
        // reported back as 6.
        in.Edit36 = "0,3";
        in.Edit37 = "0,15";
        in.Fit = &fit;
        in.PixelOfX = unitPixels;
        return in;
    }

    // Potentials may repeat, since the intersection occurs several times in the drawn points; a
    // falling one is reported with its index.
    void expectSortedByVertical(const std::vector<PlotPoint> &points)
    {
        for (std::size_t k = 1; k < points.size(); ++k)
            EXPECT_LE(points[k - 1].Y, points[k].Y) << k;
    }

} // namespace

TEST(ToolOverlay, ManualTafelReportOfAHandWorkedCase)
{
    const data::StepRecord step = tafelStep();
    FitResults fit;
    const OverlayGeometry g = DrawProcessingOverlay(tafelInputs(step, fit));
    // The least current is 1e-6 at point 4, where E = 0.2, hence the difference 0.1 - 0.2 = -0.1.
    // The first line reaches 0.3 V at lg I = (0.3 - 0.5) / 0.1 = -2, the second reaches 0.15 V at
    // (0.15 + 0.1) / -0.05 = -5.
    const std::vector<std::string> memo{
            "Наклон первой прямой в E-log(I) координатах 0,1 В, достоверность аппрокс.R^2: 1",
            "Наклон второй прямой в E-log(I) координатах -0,05 В, достоверность аппрокс.R^2: 1",
            "Пересечение прямых в координатах E-log(I) при токе -4",
            "Пересечение прямых при токе 0,0001 А, потенциале 0,1 В",
            "Потенциал в найденном минимуме тока 0,2 В",
            "Разница потенциалов между точками минимума тока и пересечения прямых -0,1 В",
            "Первая прямая пересекает потенциал 0,3 В при токе 0,01 А",
            "Вторая прямая пересекает потенциал 0,15 В при токе 1E-5 А",
    };
    EXPECT_EQ(g.Memo3, memo);
    ASSERT_TRUE(g.TafelRanges);
    EXPECT_EQ(*g.TafelRanges, (std::array<std::string, 4>{"1", "3", "4", "6"}));
    EXPECT_EQ(g.Series7.size(), 6u);
    EXPECT_NEAR(g.Series7[3].X, -6.0, 1e-12);
    // Intersection, both range ends of each line and the point of least current, sorted by
    // potential so that the line runs from the intersection to each end.
    ASSERT_EQ(g.Series6.size(), 10u);
    expectSortedByVertical(g.Series6);
    // The highest potential belongs to point 3, the upper end of the first line: 0.1 * -1 + 0.5 =
    // 0.4.
    EXPECT_NEAR(g.Series6.back().X, -1.0, 1e-9);
    EXPECT_NEAR(g.Series6.back().Y, 0.4, 1e-9);
    // The last fit stays in the fit results, as the Tafel tab shows it.
    EXPECT_NEAR(fit.Coefficients[1], -0.05, 1e-9);

    OverlayInputs hidden = tafelInputs(step, fit);
    // This hides the strokes but not the calculation: the report has to come out word for word as
    // before, although fit now starts with the results of the first run.
    hidden.CheckBox65 = true;
    const OverlayGeometry noLines = DrawProcessingOverlay(hidden);
    EXPECT_TRUE(noLines.Series6.empty());
    EXPECT_EQ(noLines.Memo3, memo);
}

TEST(ToolOverlay, TafelLinesOfNoisyDataAgainstNumpy)
{
    OVALIS_REQUIRE_PYTHON("numpy");
    // The seed is fixed, so each run sees the same noise, and the reference is handed the very
    // same points.
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 0.004);
    std::vector<double> e, i;
    // An anodic branch over points 1..20 and a cathodic one (negative currents) over 21..40.
    for (int k = 0; k < 20; ++k) {
        const double lg = -6.0 + 0.15 * k;
        i.push_back(std::pow(10.0, lg));
        e.push_back(0.06 * lg + 0.5 + noise(random));
    }
    for (int k = 0; k < 20; ++k) {
        const double lg = -6.0 + 0.15 * k;
        i.push_back(-std::pow(10.0, lg));
        e.push_back(-0.12 * lg - 0.6 + noise(random));
    }
    const data::StepRecord step = test::dcStep(e, i);
    FitResults fit;
    OverlayInputs in = tafelInputs(step, fit);
    // Ranges count from 1 and include both ends, so 3..18 is the slice [2:18] of the reference and
    // 22..40 is [21:40].
    in.Edit32 = "3";
    in.Edit33 = "18";
    in.Edit34 = "22";
    in.Edit35 = "40";
    in.Units.ComboBox16 = 1; // mV
    const OverlayGeometry g = DrawProcessingOverlay(in);
    // The lines meet where a1 * x + b1 = a2 * x + b2. Only the potential of the crossing is
    // multiplied by 1000, because the plotted points are in mV while the fit coefficients stay in
    // volts.
    const auto ref = test::runPythonReference("lg = np.log10(np.abs(inp['i']))\n"
                                              "a1, b1 = np.polyfit(lg[2:18], inp['e'][2:18], 1)\n"
                                              "a2, b2 = np.polyfit(lg[21:40], inp['e'][21:40], 1)\n"
                                              "x = (b2 - b1) / (a1 - a2)\n"
                                              "out['line'] = [a2, b2, x, (b1 + a1 * x) * 1000]\n",
            {{"e", e}, {"i", i}});
    ASSERT_EQ(ref.count("line"), 1u);
    const std::vector<double> &line = ref.at("line");
    // Slope in element 1 and intercept in element 0, both of the second line, which is fitted
    // last.
    EXPECT_NEAR(fit.Coefficients[1], line[0], 1e-9);
    EXPECT_NEAR(fit.Coefficients[0], line[1], 1e-9);
    int crossings = 0;
    for (const PlotPoint &p : g.Series6) {
        if (std::fabs(p.X - line[2]) < 1e-7 && std::fabs(p.Y - line[3]) < 1e-5)
            ++crossings;
    }
    // The intersection is repeated for each of the four range ends and for the point of least
    // current, which makes five.
    EXPECT_EQ(crossings, 5);
    expectSortedByVertical(g.Series6);
}

TEST(ToolOverlay, TafelRefusalsDrawNoLine)
{
    struct Case
    {
        const char *name;
        data::StepRecord step;
        std::array<const char *, 4> ranges;
        std::vector<std::string> memoTail; ///< the memo's lines after the slope lines
        std::size_t memoSize;
    };

    // Equal slopes come from giving both lines the range 1..3, so no crossing exists and the
    // refusal follows the two slope lines. A range of one point, 2..2, defines no line, yet the
    // second line is still fitted and its slope closes the report.
    const Case cases[] = {
            {"zero currents", test::dcStep({0.1, 0.2, 0.3}), {"1", "2", "2", "3"},
                    {"Расчет для выбранных данных невозможен! Данные тока равны нулю! Выберите "
                     "другой шаг или цикл или блок данных"},
                    1},
            {"equal slopes", tafelStep(), {"1", "3", "1", "3"}, {"Прямые не пересекаются !"}, 3},
            {"one point", tafelStep(), {"2", "2", "4", "6"},
                    {"Наклон второй прямой в E-log(I) координатах -0,05 В, достоверность "
                     "аппрокс.R^2: 1"},
                    2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FitResults fit;
        fit.Coefficients[1] = 7.0; // an earlier fit's line must not be drawn
        OverlayInputs in = tafelInputs(c.step, fit);
        in.Edit32 = c.ranges[0];
        in.Edit33 = c.ranges[1];
        in.Edit34 = c.ranges[2];
        in.Edit35 = c.ranges[3];
        const OverlayGeometry g = DrawProcessingOverlay(in);
        ASSERT_EQ(g.Memo3.size(), c.memoSize);
        // The size and the last line together pin down how far the report got before the refusal.
        EXPECT_EQ(g.Memo3.back(), c.memoTail.back());
        EXPECT_TRUE(g.Series6.empty());
    }
    FitResults fit;
    const data::StepRecord step = tafelStep();
    OverlayInputs in = tafelInputs(step, fit);
    // A potential that cannot be read costs its own report line, 7 instead of 8, and gives one
    // message; the lines are still drawn in full.
    in.Edit37 = "1-2";
    const OverlayGeometry g = DrawProcessingOverlay(in);
    EXPECT_EQ(g.Memo3.size(), 7u);
    EXPECT_EQ(g.Messages.size(), 1u);
    EXPECT_EQ(g.Series6.size(), 10u);
}

TEST(ToolOverlay, IntegrationHatchAndRangeMarkers)
{
    const data::StepRecord step =
            test::dcStep({0.5, 0.6, 0.7, 0.8}, {1e-3, 2e-3, 3e-3, 2e-3}, {0.0, 1.0, 2.0, 3.0});
    OverlayInputs in;
    in.Step = &step;
    in.Page = IntegrationPage;
    in.Dc = DcDiagramType::It;
    in.RangeFirst = "1";
    in.RangeLast = "3";
    // The baseline lies at the current of point 1, 1e-3. The range 1..3 has two segments, so the
    // strokes stand at t = 1 and t = 2 and reach 2e-3 and 3e-3; point 4 is outside.
    in.Baseline = tools::IntegrationBaselineKind::FirstPointLevel;
    in.PixelOfX = unitPixels;
    in.Series6PenWidth = 100;
    OverlayGeometry g = DrawProcessingOverlay(in);
    EXPECT_EQ(g.Series7.size(), 3u);
    // One stroke per segment at its far end, data then baseline, sorted by current.
    expectPoints(g.Series6, {{1.0, 1e-3}, {2.0, 1e-3}, {1.0, 2e-3}, {2.0, 3e-3}});

    in.Baseline = tools::IntegrationBaselineKind::TypedLevel;
    // With an unreadable level the hatch is dropped and one message given, but the three range
    // points are still marked.
    in.Edit30 = "1-2";
    g = DrawProcessingOverlay(in);
    EXPECT_TRUE(g.Series6.empty());
    EXPECT_EQ(g.Messages.size(), 1u);
    EXPECT_EQ(g.Series7.size(), 3u);

    struct Case
    {
        DcDiagramType type;
        const char *first;
        const char *last;
        std::vector<PlotPoint> markers;
    };

    // Charge adds the current of a point times the time to the next one: 1 * 1 = 1 at point 1,
    // then 1 + 2 * 2 = 5 at point 2. Point 3 has no next interval and so no charge marker.
    const data::StepRecord charged =
            test::dcStep({0.5, 0.6, 0.7}, {1.0, 2.0, 0.0}, {0.0, 1.0, 3.0});
    // Ranges are first brought into 1..3: 0 and -5 both become 1, and 9 becomes 3. On the
    // logarithmic axis point 3 is left out because its current is zero; as power it is drawn at
    // 0.7 * 0 = 0.
    const Case cases[] = {
            {DcDiagramType::Qt, "0", "-5", {{0.0, 1.0}}},
            {DcDiagramType::Qt, "1", "9", {{0.0, 1.0}, {1.0, 5.0}}},
            {DcDiagramType::QE, "2", "3", {{0.6, 5.0}}},
            {DcDiagramType::ELogI, "1", "3", {{0.0, 0.5}, {std::log10(2.0), 0.6}}},
            {DcDiagramType::PE, "3", "3", {{0.7, 0.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " " << c.first);
        OverlayInputs m;
        m.Step = &charged;
        m.Page = ApproximationPage;
        m.Dc = c.type;
        m.RangeFirst = c.first;
        m.RangeLast = c.last;
        const OverlayGeometry out = DrawProcessingOverlay(m);
        expectPoints(out.Series7, c.markers);
    }
    // The corrected range also comes back as text, so that the typed 0 and -5 can be replaced by 1
    // and 1.
    OverlayInputs normalised;
    normalised.Step = &charged;
    normalised.Page = ApproximationPage;
    normalised.RangeFirst = "0";
    normalised.RangeLast = "-5";
    const OverlayGeometry out = DrawProcessingOverlay(normalised);
    EXPECT_EQ(out.RangeFirst, std::optional<std::string>("1"));
    EXPECT_EQ(out.RangeLast, std::optional<std::string>("1"));
}

TEST(ToolOverlay, DrawnFitsOfEachMethod)
{
    const data::StepRecord step =
            test::dcStep({0.5, 0.9, 0.7}, {1e-3, 2e-3, 3e-3}, {1.0, 2.0, 3.0});
    FitResults fit;
    fit.FitValid = 1;
    fit.Method = 1;
    fit.Coefficients[0] = 1.0;
    fit.Coefficients[1] = 2.0;
    OverlayInputs in;
    in.Step = &step;
    in.Page = ApproximationPage;
    in.Dc = DcDiagramType::IE;
    in.RangeFirst = "1";
    in.RangeLast = "3";
    in.Fit = &fit;
    // Currents are now plotted times 1000: the line gives 1 + 2 * 0.5 = 2 at the first end and 1 +
    // 2 * 0.7 = 2.4 at the last, drawn as 2000 and 2400.
    in.Units.ComboBox15 = 1;
    OverlayGeometry g = DrawProcessingOverlay(in);
    // One segment from the potential of point a to that of point b, whatever lies between.
    expectPoints(g.Series6, {{0.5, 2000.0}, {0.7, 2400.0}});

    data::SpectrumEntry polynomial;
    // Element 0 is a filler and the constant term sits in element 1.
    polynomial.X = {0.0, 1.0, 0.0, 0.5}; // 1 + 0.5 t²
    fit.Method = 2;
    fit.Degree = 2;
    in.Dc = DcDiagramType::Et;
    in.Spectrum = &polynomial;
    // The numeric range, not the text one, limits this curve. Its end 9 is cut to the 3 points of
    // the step, leaving t = 2 with 1 + 0.5 * 4 = 3 and t = 3 with 1 + 0.5 * 9 = 5.5.
    in.Range = {2, 9};
    g = DrawProcessingOverlay(in);
    expectPoints(g.Series6, {{2.0, 3.0}, {3.0, 5.5}});

    data::ChebyshevCurve curve;
    // One stored value for each point, again from element 1. The drawn points are ordered by
    // value, so the times come out backwards.
    curve.Curve = {0.0, 0.4, 0.3, 0.2};
    fit.Method = 4;
    in.Chebyshev = &curve;
    in.Range = {1, 3};
    g = DrawProcessingOverlay(in);
    expectPoints(g.Series6, {{3.0, 0.2}, {2.0, 0.3}, {1.0, 0.4}});

    fit.Method = 3;
    fit.CentreX = 2.0;
    fit.CentreY = 0.0;
    fit.Radius = 1.0;
    in.AcSelected = true;
    in.Ac = AcDiagramType::ImRe;
    in.CheckBox56 = true;
    in.Chart3Axes = {0.0, 4.0, -2.0, 2.0};
    g = DrawProcessingOverlay(in);
    ASSERT_GT(g.Series8.size(), 100u);
    EXPECT_LE(g.Series8.size(), 2009u);
    expectPoint(g.Series8.front(), {2.0, 0.0});
    // Starts at 1 because the front point is the centre of the circle, not a point on it.
    for (std::size_t k = 1; k < g.Series8.size(); ++k) {
        const double r = std::hypot(g.Series8[k].X - 2.0, g.Series8[k].Y);
        ASSERT_NEAR(r, 1.0, 1e-9) << k;
    }
    // Without the box the centre is not drawn, and the rest of the circle keeps its number of
    // points.
    in.CheckBox56 = false;
    EXPECT_EQ(DrawProcessingOverlay(in).Series8.size(), g.Series8.size() - 1);
}

} // namespace ovalis::processing
