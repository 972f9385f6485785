/*
 * Turns the open step and the controls of the current page into plot points, report lines and
 * messages. DrawProcessingOverlay builds one Context with the units, the usable point counts and
 * the clamped range, and the section functions append to the geometry it refers to. Page, diagram
 * type and, for a drawn fit, its validity and method decide which sections run. Step arrays are
 * indexed from 1, so element 0 is never counted as a point. A typed text that does not convert
 * becomes a message and leaves out only what depends on it.
 */
#include "core/processing/tools/ToolOverlay.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/numerics/CurveFitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ovalis::processing {

namespace {

    // A negative number would wrap to a huge index, so callers check the lower bound first.
    std::size_t at(int p)
    {
        return static_cast<std::size_t>(p);
    }

    /// log10 |x|, 0 for x = 0, as the fits count it.
    double logMagnitude(double x)
    {
        return x == 0.0 ? 0.0 : std::log10(std::fabs(x));
    }

    std::string rs5(double v, char separator)
    {
        return common::FloatToText(common::RoundSignificant5(v), separator);
    }

    /// A typed point number: rounded to the nearest integer, at least 1.
    int typedPoint(const std::string &text, char separator)
    {
        // Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5
        // gives 4.
        const double v = std::nearbyint(common::TypedStrToFloat(text, separator));
        // Written as a negation so that NaN also becomes 1.
        if (!(v >= 1.0))
            return 1;
        // The cap comes before the cast because converting a double beyond the range of int is
        // undefined.
        return v > 1e9 ? 1000000000 : static_cast<int>(v);
    }

    /// The number of DC points the step's arrays really carry.
    int dcPoints(const data::StepRecord &s)
    {
        // The arrays need one element more than there are points, because of element 0. A DcCount
        // of 100 with only 81 currents gives 80 points; a negative count gives 0.
        std::size_t n = static_cast<std::size_t>(std::max(s.DcCount, 0));
        n = std::min({n + 1, s.T.size(), s.E.size(), s.I.size()});
        // An empty array makes n zero, and the unsigned n - 1 would wrap.
        return n == 0 ? 0 : static_cast<int>(n - 1);
    }

    // Same rule for the AC arrays: an AcCount of 40 with 31 frequencies gives 30 points.
    int acPoints(const data::StepRecord &s)
    {
        std::size_t m = static_cast<std::size_t>(std::max(s.AcCount, 0));
        m = std::min({m + 1, s.F.size(), s.Re.size(), s.Im.size()});
        return m == 0 ? 0 : static_cast<int>(m - 1);
    }

    // Lives for one call of DrawProcessingOverlay; it holds references to the inputs, the step and
    // the result, and must not outlive them.
    struct Context
    {
        const OverlayInputs &in;
        const data::StepRecord &step;
        ProcessingUnits u;
        // n and m are the highest usable indexes of the DC and AC arrays.
        int n = 0;
        int m = 0;
        // a and b stay 0 until a range page has converted both its edits, so a value of at least 1
        // marks a usable range.
        int a = 0;
        int b = 0;
        OverlayGeometry &out;
    };

    // Fits E against lg|I| over two point ranges, finds where the lines cross and compares that
    // point with the measured current minimum. Each early return keeps the points and report lines
    // added so far.
    void tafelSection(Context &c)
    {
        const OverlayInputs &in = c.in;
        const data::StepRecord &s = c.step;
        double sum = 0.0;
        // Magnitudes are summed so that anodic and cathodic currents cannot cancel to zero.
        for (int k = 1; k <= c.n; ++k)
            sum += std::fabs(s.I[at(k)]);
        // Set before the first exit so that the refusal text counts as written; a failed
        // conversion below takes it back.
        c.out.Memo3Written = true;
        if (sum == 0.0) {
            c.out.Memo3.emplace_back("Расчет для выбранных данных невозможен! Данные тока равны "
                                     "нулю! Выберите другой шаг или цикл или блок данных");
            return;
        }
        // Each number ends up in 1..n, so 800000 typed over 120 points becomes 120. First and last
        // are not swapped: a reversed range yields no markers and no line.
        std::array<int, 4> r{};
        try {
            const std::array<const std::string *, 4> texts{
                    &in.Edit32, &in.Edit33, &in.Edit34, &in.Edit35};
            for (std::size_t k = 0; k < r.size(); ++k)
                r[k] = std::min(typedPoint(*texts[k], in.Separator), c.n);
        } catch (const common::ConversionError &error) {
            c.out.Memo3Written = false;
            c.out.Messages.emplace_back(error.what());
            return;
        }
        c.out.TafelRanges = std::array<std::string, 4>{std::to_string(r[0]), std::to_string(r[1]),
                std::to_string(r[2]), std::to_string(r[3])};
        const int K = r[0], L = r[1], M = r[2], N = r[3];
        for (const auto &[from, to] : {std::pair{K, L}, std::pair{M, N}}) {
            for (int j = from; j <= to && j <= c.n; ++j) {
                // A current of exactly zero has no logarithm: no point for it.
                if (s.I[at(j)] != 0.0)
                    c.out.Series7.push_back(
                            {std::log10(std::fabs(s.I[at(j)])), s.E[at(j)] * c.u.Potential});
            }
        }
        FitResults local;
        // With a caller's record the fits write into it, so it holds the later of the two fits
        // afterwards; otherwise a local one serves as scratch.
        FitResults &fit = in.Fit != nullptr ? *in.Fit : local;

        struct Line
        {
            bool Valid = false;
            double Slope = 0.0;
            double Intercept = 0.0;
            double R2 = 0.0;
        };

        // Degree 1 needs two points: a range 10..10 counts one, the fit is not called, and the
        // returned line stays invalid.
        auto fitLine = [&](int from, int to) {
            Line line;
            if (to - from + 1 > 1
                    && tools::FitPolynomialLogX(s.I, s.E, 1, to - from + 1, from, fit)) {
                // The values are copied out at once because the next fit reuses the same record.
                line = {true, fit.Coefficients[1], fit.Coefficients[0], fit.RSquared};
            }
            return line;
        };
        const Line first = fitLine(K, L);
        const Line second = fitLine(M, N);
        const char sep = in.Separator;
        auto slopeLine = [&](const Line &line, const char *ordinal, const char *tooFew) {
            if (line.Valid)
                c.out.Memo3.push_back(std::string("Наклон ") + ordinal
                        + " прямой в E-log(I) координатах " + rs5(line.Slope, sep)
                        + " В, достоверность аппрокс.R^2: " + rs5(line.R2, sep));
            else
                c.out.Memo3.emplace_back(tooFew);
        };
        slopeLine(first, "первой",
                "Для первой прямой выбрано меньше двух точек (или у них один ток): прямая не "
                "построена");
        slopeLine(second, "второй",
                "Для второй прямой выбрано меньше двух точек (или у них один ток): прямая не "
                "построена");
        if (!first.Valid || !second.Valid)
            return;
        const double a1 = first.Slope, b1 = first.Intercept;
        const double a2 = second.Slope, b2 = second.Intercept;
        // Equal slopes would make the division below a division by zero. Only exact equality is
        // caught; nearly parallel lines give a far-off crossing.
        if (a1 == a2) {
            c.out.Memo3.emplace_back("Прямые не пересекаются !");
            return;
        }
        // Follows from b1 + a1·x = b2 + a2·x. With a1 = -0.1, b1 = -0.9, a2 = 0.1 and b2 = 0.3, xs
        // is 1.2 / -0.2 = -6 and ys is -0.3, so the lines cross at 1e-6 A and -0.3 V.
        const double xs = (b2 - b1) / (a1 - a2);
        const double ys = b1 + a1 * xs;
        int imin = 0;
        double least = 999999999.0;
        for (int j = 1; j <= c.n; ++j) {
            // The strict comparison keeps the first of several equal minima. imin stays 0 if no
            // magnitude is below the starting value, and the code below tests for that.
            if (std::fabs(s.I[at(j)]) < least) {
                least = std::fabs(s.I[at(j)]);
                imin = j;
            }
        }
        const double kE = c.u.Potential;
        auto l = [&](int j) { return logMagnitude(s.I[at(j)]); };
        if (!in.CheckBox65) {
            const PlotPoint x{xs, ys * kE};
            // The first four ends lie on the fitted lines at the range limits, not on the measured
            // points; the fifth is the measured minimum itself. A limit with zero current is
            // placed at lg = 0.
            const std::array<PlotPoint, 5> ends{PlotPoint{l(K), (a1 * l(K) + b1) * kE},
                    PlotPoint{l(L), (a1 * l(L) + b1) * kE}, PlotPoint{l(M), (a2 * l(M) + b2) * kE},
                    PlotPoint{l(N), (a2 * l(N) + b2) * kE},
                    PlotPoint{imin > 0 ? l(imin) : 0.0, imin > 0 ? s.E[at(imin)] * kE : 0.0}};
            // Each end is added after a copy of the crossing, ten points in all, or eight without
            // a minimum.
            for (std::size_t k = 0; k < ends.size(); ++k) {
                if (k == 4 && imin == 0)
                    break;
                c.out.Series6.push_back(x);
                c.out.Series6.push_back(ends[k]);
            }
        }
        const std::string &iu = c.u.CurrentName;
        const std::string &eu = c.u.PotentialName;
        const double eMin = imin > 0 ? s.E[at(imin)] : 0.0;
        c.out.Memo3.push_back("Пересечение прямых в координатах E-log(I) при токе " + rs5(xs, sep));
        // xs is the logarithm of amperes, so the unit factor applies after the power: -6 with a
        // factor of 1000 gives 0.001.
        c.out.Memo3.push_back("Пересечение прямых при токе "
                + rs5(std::pow(10.0, xs) * c.u.Current, sep) + " " + iu + ", потенциале "
                + rs5(ys * kE, sep) + " " + eu);
        c.out.Memo3.push_back(
                "Потенциал в найденном минимуме тока " + rs5(eMin * kE, sep) + " " + eu);
        // Signed: positive when the crossing lies above the potential of the minimum.
        c.out.Memo3.push_back(
                "Разница потенциалов между точками минимума тока и пересечения прямых "
                + rs5((ys - eMin) * kE, sep) + " " + eu);
        // Inverts E = intercept + slope · lg|I| for a typed potential. Each call catches its own
        // conversion error, so a bad Edit36 does not suppress the result for Edit37.
        auto crossing = [&](double slope, double intercept, const std::string &text,
                                const char *head) {
            // A horizontal line has no single current for a potential, and the slope is a divisor
            // below.
            if (slope == 0.0)
                return;
            try {
                // The text is in the display unit, while the line's coefficients are in volts.
                const double e = common::TypedStrToFloat(text, sep) / kE;
                // With slope 0.1, intercept 0.3 and e = -0.2 the exponent is -5, giving 1e-5 A.
                const double i = std::pow(10.0, (e - intercept) / slope);
                c.out.Memo3.push_back(std::string(head) + rs5(e * kE, sep) + " " + eu + " при токе "
                        + rs5(i * c.u.Current, sep) + " " + iu);
            } catch (const common::ConversionError &error) {
                c.out.Messages.emplace_back(error.what());
            }
        };
        crossing(a1, b1, in.Edit36, "Первая прямая пересекает потенциал ");
        crossing(a2, b2, in.Edit37, "Вторая прямая пересекает потенциал ");
    }

    // Marks the points of the range, then hatches the area between the curve and the baseline one
    // interval at a time. A typed level that fails to convert leaves the markers without hatching.
    void integrationSection(Context &c)
    {
        const OverlayInputs &in = c.in;
        const data::StepRecord &s = c.step;
        const bool it = in.Dc == DcDiagramType::It;
        const bool ie = in.Dc == DcDiagramType::IE;
        if (!it && !ie)
            return;
        for (int j = c.a; j <= c.b && j <= c.n; ++j)
            c.out.Series7.push_back({(it ? s.T[at(j)] * c.u.Time : s.E[at(j)] * c.u.Potential),
                    s.I[at(j)] * c.u.Current});
        if (c.a > c.b)
            return;
        double level = 0.0;
        // Edit30 is read for this baseline kind only, so its text cannot disturb the others. The
        // level is brought back to amperes, the unit of the stored currents.
        if (in.Baseline == tools::IntegrationBaselineKind::TypedLevel) {
            try {
                level = common::TypedStrToFloat(in.Edit30, in.Separator) / c.u.Current;
            } catch (const common::ConversionError &error) {
                c.out.Messages.emplace_back(error.what());
                return;
            }
        }
        const tools::IntegrationBaseline base(in.Baseline, s.T, s.I, c.a, c.b, level);
        // Each strip joins k and k + 1, so the loop ends one point early: a range 5..8 gives
        // strips 5-6, 6-7 and 7-8, and a single point gives none.
        for (int k = c.a; k <= c.b - 1 && k < c.n; ++k) {
            // The baseline is evaluated at the points' times on the I(E) diagram too.
            const std::vector<PlotPoint> hatch = DrawResultOverlay(s, k, k + 1, base.at(s.T[at(k)]),
                    base.at(s.T[at(k + 1)]), in.Dc, c.u, in.PixelOfX, in.Series6PenWidth);
            c.out.Series6.insert(c.out.Series6.end(), hatch.begin(), hatch.end());
        }
    }

    // Marks the points of the range on whichever DC diagram is shown, taking the quantity of each
    // axis from dcAxes.
    void dcMarkers(Context &c)
    {
        const data::StepRecord &s = c.step;
        const DcAxes &axes = dcAxes(c.in.Dc);
        double charge = 0.0;
        int chargedTo = 0;
        for (int j = c.a; j <= c.b && j <= c.n; ++j) {
            const double t = s.T[at(j)];
            const double e = s.E[at(j)];
            const double i = s.I[at(j)];
            // Zero current has no logarithm, so the point gets no marker.
            if (axes.Horizontal == DcQuantity::LogCurrent && i == 0.0)
                continue;
            if (axes.Vertical == DcQuantity::Charge) {
                // The charge of point j includes the interval to j + 1, which the last point
                // lacks.
                if (j > c.n - 1)
                    continue;
                // The running charge, summed from point 1 in the same order every time.
                for (; chargedTo < j; ++chargedTo) {
                    // Each current is held until the next point: times 0, 1, 3 with currents 2 and
                    // 4 give 2 at point 1 and 10 at point 2. chargedTo outlives the outer loop, so
                    // an interval is added once, and a range starting at 50 still includes the
                    // charge from point 1.
                    const int k = chargedTo + 1;
                    charge += (s.T[at(k + 1)] - s.T[at(k)]) * s.I[at(k)];
                }
            }
            const auto value = [&](DcQuantity q) {
                switch (q) {
                case DcQuantity::Time:
                    return t * dcFactor(q, c.u);
                case DcQuantity::Potential:
                    return e * dcFactor(q, c.u);
                case DcQuantity::Current:
                    return i * dcFactor(q, c.u);
                case DcQuantity::LogCurrent:
                    return std::log10(std::fabs(i));
                case DcQuantity::Charge:
                    return charge * dcFactor(q, c.u);
                case DcQuantity::Power:
                    break;
                }
                // Reached for power, whose case leaves the switch.
                return e * i * dcFactor(q, c.u);
            };
            c.out.Series7.push_back({value(axes.Horizontal), value(axes.Vertical)});
        }
    }

    void acMarkers(Context &c)
    {
        for (int j = c.a; j <= c.b && j <= c.m; ++j) {
            // Points for which mapAcPoint gives no value are skipped.
            const std::optional<PlotPoint> p = mapAcPoint(
                    c.in.Ac, c.step.F[at(j)], c.step.Re[at(j)], c.step.Im[at(j)], c.u.Impedance);
            if (p)
                c.out.Series9.push_back(*p);
        }
    }

    // A straight line needs just its two ends, so the fit is evaluated at points a and b only. The
    // coefficients apply to unscaled values; display factors are multiplied in afterwards.
    void lineFit(Context &c, const FitResults &fit)
    {
        const data::StepRecord &s = c.step;
        const ProcessingUnits &u = c.u;
        const double c0 = fit.Coefficients[0];
        const double c1 = fit.Coefficients[1];
        if (!c.in.AcSelected) {
            if (c.a < 1 || c.b < 1)
                return;
            const DcAxes &axes = dcAxes(c.in.Dc);
            const double ku = dcFactor(axes.Horizontal, u);
            const double kv = dcFactor(axes.Vertical, u);
            for (const int p : {c.a, c.b}) {
                double raw = 0.0;
                switch (axes.Horizontal) {
                case DcQuantity::Time:
                    raw = s.T[at(p)];
                    break;
                case DcQuantity::Potential:
                    raw = s.E[at(p)];
                    break;
                case DcQuantity::Current:
                    raw = s.I[at(p)];
                    break;
                case DcQuantity::LogCurrent:
                    raw = logMagnitude(s.I[at(p)]);
                    break;
                case DcQuantity::Charge:
                case DcQuantity::Power:
                    break;
                }
                c.out.Series6.push_back({raw * ku, (c1 * raw + c0) * kv});
            }
            return;
        }
        // The range was clamped to the DC count, so it is checked against the AC count before F,
        // Re and Im are read.
        if (c.m <= 0 || c.a > c.m || c.b > c.m || c.a < 1 || c.b < 1)
            return;
        for (const int p : {c.a, c.b}) {
            const double f = s.F[at(p)];
            switch (c.in.Ac) {
            case AcDiagramType::ReF:
            case AcDiagramType::ImF:
            case AcDiagramType::ModulusF:
                if (f > 0.0)
                    c.out.Series10.push_back(
                            {std::log10(f), (c1 * std::log10(f) + c0) * u.Impedance});
                break;
            case AcDiagramType::PhaseF:
                // The phase takes no impedance factor, unlike the cases above.
                if (f > 0.0)
                    c.out.Series10.push_back({std::log10(f), c1 * std::log10(f) + c0});
                break;
            case AcDiagramType::ImRe:
            case AcDiagramType::ReIm: {
                // The abscissa is the real part on one diagram and the imaginary part on the
                // other; the line gives the remaining part.
                const double v = c.in.Ac == AcDiagramType::ImRe ? s.Re[at(p)] : s.Im[at(p)];
                c.out.Series10.push_back({v * u.Impedance, (c1 * v + c0) * u.Impedance});
                break;
            }
            default:
                break;
            }
        }
    }

    // Draws a fit over time at the points of the fitted range: Chebyshev values are looked up by
    // point number, polynomial values are computed from the coefficients.
    void curveFit(Context &c, const FitResults &fit, bool chebyshev)
    {
        const bool et = c.in.Dc == DcDiagramType::Et;
        if (!et && c.in.Dc != DcDiagramType::It)
            return;
        const data::StepRecord &s = c.step;
        const double kv = et ? c.u.Potential : c.u.Current;
        const std::vector<double> *values = nullptr;
        if (chebyshev) {
            // Curve is indexed by point number, so it must reach index n.
            if (c.in.Chebyshev == nullptr || c.in.Chebyshev->Curve.size() <= at(c.n))
                return;
            values = &c.in.Chebyshev->Curve;
        } else if (c.in.Spectrum == nullptr || fit.Degree < 0
                || c.in.Spectrum->X.size() < at(fit.Degree + 2)) {
            return;
        }
        for (int j = c.in.Range.First; j <= c.in.Range.Last; ++j) {
            // This range comes straight from the inputs and is not clamped to the step, so points
            // outside are skipped here.
            if (j < 1 || j > c.n)
                continue;
            const double t = s.T[at(j)];
            double y = 0.0;
            if (values != nullptr) {
                y = (*values)[at(j)];
            } else {
                for (int k = 0; k <= fit.Degree; ++k)
                    y += std::pow(t, k) * c.in.Spectrum->X[at(k + 1)];
            }
            c.out.Series6.push_back({t * c.u.Time, y * kv});
        }
    }

    // Traces the fitted circle from the visible axis ranges, so only the part inside the frame
    // yields points. Centre and radius are unscaled, while the axis limits are in display units,
    // hence the division and multiplication by kZ.
    void circleFit(Context &c, const FitResults &fit)
    {
        if (!c.in.AcSelected || c.in.Ac != AcDiagramType::ImRe)
            return;
        const double kZ = c.u.Impedance;
        const AxisRanges &r = c.in.Chart3Axes;
        // The frame is widened by about one percent. The lower limit uses the upper one already
        // widened: 0..100 becomes -1.01..101.
        const double x1 = r.X1 + 0.01 * (r.X1 - r.X0);
        const double x0 = r.X0 - 0.01 * (x1 - r.X0);
        const double y1 = r.Y1 + 0.01 * (r.Y1 - r.Y0);
        const double y0 = r.Y0 - 0.01 * (y1 - r.Y0);
        const double xc = fit.CentreX, yc = fit.CentreY, rad = fit.Radius;
        if (c.in.CheckBox56)
            c.out.Series8.push_back({xc * kZ, yc * kZ});
        // Steps along x and solves the circle equation for y; sign selects the upper or lower
        // half.
        auto vertical = [&](int j, double sign) {
            const double x = (x0 + (x1 - x0) * j / 500.0) / kZ;
            // Outside the circle the difference is negative; fabs keeps the root defined, and the
            // test below drops the point.
            const double dy = std::sqrt(std::fabs(rad * rad - (x - xc) * (x - xc)));
            const double y = kZ * (yc + sign * dy);
            if (xc - rad <= x && x <= xc + rad && y > y0 && y < y1)
                c.out.Series8.push_back({kZ * x, y});
        };
        // Steps along y instead, which fills the steep sides where equal steps in x leave wide
        // gaps.
        auto horizontal = [&](int k, double sign) {
            const double y = (y0 + (y1 - y0) * k / 500.0) / kZ;
            const double dx = std::sqrt(std::fabs(rad * rad - (y - yc) * (y - yc)));
            const double x = kZ * (xc + sign * dx);
            if (yc - rad <= y && y <= yc + rad && x > x0 && x < x1)
                c.out.Series8.push_back({x, kZ * y});
        };
        // The upper half is swept forward and the lower half backward, so the points run round the
        // circle. Series8 is not sorted later, so this order stays.
        for (int j = 0; j <= 501; ++j)
            vertical(j, 1.0);
        for (int j = 501; j >= 0; --j)
            vertical(j, -1.0);
        for (int k = 0; k <= 501; ++k)
            horizontal(k, 1.0);
        for (int k = 501; k >= 0; --k)
            horizontal(k, -1.0);
    }

} // namespace

void sortByVertical(std::vector<PlotPoint> &points)
{
    // The stable sort keeps points of equal height in the order they were added, such as the
    // repeated crossing of the Tafel lines.
    std::stable_sort(points.begin(), points.end(),
            [](const PlotPoint &l, const PlotPoint &r) { return l.Y < r.Y; });
}

OverlayGeometry DrawProcessingOverlay(const OverlayInputs &in)
{
    OverlayGeometry out;
    // Set before the first exit, so the width holds without a step too: index 0 gives 1, or 4 with
    // CheckBox3 ticked.
    out.Series8Width = in.ComboBoxEx2 + 1 + (in.CheckBox3 ? 3 : 0);
    if (in.Step == nullptr)
        return out;
    Context c{in, *in.Step, processingUnits(in.Units), dcPoints(*in.Step), acPoints(*in.Step), 0, 0,
            out};
    const bool rangePage = in.Page == ApproximationPage || in.Page == PointDeletionPage
            || in.Page == AnalysisPage || in.Page == IntegrationPage;
    if (rangePage) {
        try {
            // Both texts are converted before anything is stored, so one bad text leaves a and b
            // at 0 and the sections that need a range do not run.
            const int a = typedPoint(in.RangeFirst, in.Separator);
            const int b = typedPoint(in.RangeLast, in.Separator);
            // The texts hold the rounded numbers before clamping: 800000 over 120 points stays
            // 800000 here, while a and b become 120.
            out.RangeFirst = std::to_string(a);
            out.RangeLast = std::to_string(b);
            c.a = std::min(a, c.n);
            c.b = std::min(b, c.n);
        } catch (const common::ConversionError &error) {
            out.Messages.emplace_back(error.what());
        }
    }
    if (c.n < 1)
        return out;
    if (in.Page == TafelPage && in.Dc == DcDiagramType::ELogI)
        tafelSection(c);
    const bool ranged = c.a >= 1 && c.b >= 1;
    if (in.Page == IntegrationPage && ranged)
        integrationSection(c);
    const bool markerPage =
            in.Page == ApproximationPage || in.Page == PointDeletionPage || in.Page == AnalysisPage;
    if (markerPage && ranged && !in.AcSelected)
        dcMarkers(c);
    if ((in.Page == ApproximationPage || in.Page == PointDeletionPage) && ranged && in.AcSelected)
        acMarkers(c);
    // A stale fit is not drawn; FitState::apply clears this flag.
    if (in.Page == ApproximationPage && in.Fit != nullptr && in.Fit->FitValid == 1) {
        const FitResults &fit = *in.Fit;
        if (fit.Method == 1)
            lineFit(c, fit);
        else if (fit.Method == 2)
            curveFit(c, fit, false);
        else if (fit.Method == 4)
            curveFit(c, fit, true);
        else if (fit.Method == 3)
            circleFit(c, fit);
    }
    // Runs after all sections because they append in their own order; Series7, Series8 and Series9
    // keep theirs.
    sortByVertical(out.Series6);
    sortByVertical(out.Series10);
    return out;
}

} // namespace ovalis::processing
