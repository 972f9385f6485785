/*
 * Fits lines, circles and polynomials to stored steps, writes the report on them and works out the
 * state of the tab's controls. ComputeApproximation reads a const store and gathers everything in
 * an ApproximationResult: a line or circle for the active step alone, then polynomials for the
 * steps of the scope through fitOverScope. These fits share r.Fit.Results, so a later one
 * overwrites an earlier one. ApplyApproximation moves the gathered entries, curves and fit state
 * to their places unless the run was stopped. Points are numbered from 1, and counts are cut to
 * what the arrays hold before a fit starts.
 */
#include "core/processing/tools/Approximation.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/numerics/CurveFitting.h"

#include <algorithm>
#include <cmath>

namespace ovalis::processing::tools {

namespace {

    using data::StepRecord;

    // Reported in place of a quotient when the slope is exactly 0 and the division has no result.
    constexpr double NoSlopeValue = 999999.0;

    // A negative number would wrap to a huge index, so callers pass 0 or more.
    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // Callers treat the null of an out-of-range address as a step without points.
    const StepRecord *stepAt(const data::OpenDataStore &store, StepAddress a)
    {
        if (a.Block < 1 || a.Block > data::OpenDataStore::MaxBlocks || !data::isCycle(a.Cycle)
                || !data::isStep(a.Step))
            return nullptr;
        return &store.block(a.Block).step(a.Cycle, a.Step);
    }

    /// The DC points a step really holds: its count, within every series.
    int dcPoints(const StepRecord &st)
    {
        // Index 0 carries no point, so an array of 101 values holds 100 points. A DcCount of 200
        // over arrays of 101 gives 100, and empty arrays give -1, which is raised to 0.
        const auto held = std::min({st.T.size(), st.E.size(), st.I.size()});
        return std::max(0, std::min(st.DcCount, static_cast<int>(held) - 1));
    }

    // The same limit for the impedance arrays: sizes 61, 61 and 51 with an AcCount of 60 give 50.
    int acPoints(const StepRecord &st)
    {
        const auto held = std::min({st.F.size(), st.Re.size(), st.Im.size()});
        return std::max(0, std::min(st.AcCount, static_cast<int>(held) - 1));
    }

    /// A typed point number or degree, rounded to nearest, kept inside int.
    int rounded(double v)
    {
        // NaN survives std::clamp and cannot be cast to int. The 0 returned for it becomes point 1
        // in clampRange, or degree 0.
        if (std::isnan(v))
            return 0;
        return static_cast<int>(std::clamp(std::nearbyint(v), -1e9, 1e9));
    }

    // Both ends are included and count from 1; {0, 0} stands for a step without points.
    struct PointRange
    {
        int first = 0;
        int last = 0;
    };

    /// The typed range, each end at least 1 and at most `count`, in order.
    PointRange clampRange(const ApproximationSettings &s, int count)
    {
        PointRange r{s.AllData ? 1 : rounded(s.FirstPoint),
                s.AllData ? AllDataLast : rounded(s.LastPoint)};
        // Typed 50 and 10 on 30 points become 30 and 10, and the swap gives 10..30. The raise to 1
        // comes before the cut to the count, so a count of 0 ends as {0, 0}.
        r.first = std::min(std::max(r.first, 1), count);
        r.last = std::min(std::max(r.last, 1), count);
        if (r.first > r.last)
            std::swap(r.first, r.last);
        return r;
    }

    // Keeps the decimal separator in one place, so the numbers of a report are all written with
    // the same mark.
    class Report
    {
    public:
        explicit Report(char separator) : m_separator(separator) { }

        /// Every number of the report: five significant digits, the default real format.
        std::string num(double v) const
        {
            return common::FloatToText(common::RoundSignificant5(v), m_separator);
        }

        // Writes a number without rounding. The resistance line needs it for NoSlopeValue, which
        // five significant digits would turn from 999999 into 1000000.
        std::string plain(double v) const { return common::FloatToText(v, m_separator); }

    private:
        char m_separator;
    };

    /// The running charge of a step by left rectangles; the last point repeats the one before.
    std::vector<double> runningCharge(const StepRecord &st, int count)
    {
        // Entry i holds the charge up to point i + 1. With T = 0, 1, 3 and I = 2, 4, 5 the entries
        // are 2, then 2 + 2 * 4 = 10, then 10 again; the last current is not used.
        std::vector<double> q(at(count) + 1, 0.0);
        for (int i = 1; i <= count - 1; ++i)
            q[at(i)] = q[at(i - 1)] + (st.T[at(i + 1)] - st.T[at(i)]) * st.I[at(i)];
        // The last point has no interval after it. A single point has no interval at all and gets
        // 0.
        if (count >= 1)
            q[at(count)] = count >= 2 ? q[at(count - 1)] : 0.0;
        return q;
    }

    // Slot 0 stays unused, so the products keep the point numbers of the stored series.
    std::vector<double> power(const StepRecord &st, int count)
    {
        std::vector<double> p(at(count) + 1, 0.0);
        for (int i = 1; i <= count; ++i)
            p[at(i)] = st.E[at(i)] * st.I[at(i)];
        return p;
    }

    /// The selection moves off the fitted-polynomial choices before a line or circle fit.
    void movePolynomialChoices(ApproximationResult &r)
    {
        // The Select flags are raised only when the matching polynomial choice was selected, so
        // any other selection the user made stays as it is.
        if (r.Fit.Choices.SubtractSelected) {
            r.Fit.Choices.SubtractSelected = false;
            r.SelectPlainShift = true;
        }
        if (r.Fit.Choices.SmoothSelected) {
            r.Fit.Choices.SmoothSelected = false;
            r.SelectPlainSmoothing = true;
        }
    }

    // A message already set is kept, so when a degree too high for the range also makes the solve
    // fail, the degree stays the reason shown.
    void noteSingular(ApproximationResult &r)
    {
        if (!r.Message)
            r.Message = std::string(SingularFitMessage);
    }

    /// The start of the active step's line or circle: the selection leaves the fitted
    /// polynomial, the method and the report's heading.
    void beginActiveFit(ApproximationResult &r, std::int32_t method, const char *heading)
    {
        movePolynomialChoices(r);
        // A line comes here with 1 and a circle with 3; fitOverScope sets 2 and 4 for the
        // polynomials itself.
        r.Fit.Results.Method = method;
        r.Memo.emplace_back(heading);
    }

    // Coefficient 0 is the free term and coefficient 1 the slope. The sign of the free term is
    // written by hand: -2 reads "* X - 2", and 0 takes the minus branch too. The impedance lines
    // pass withDeviation as false and end after R^2.
    void equationLines(ApproximationResult &r, const Report &fmt, bool withDeviation, bool verbose)
    {
        const FitResults &f = r.Fit.Results;
        const double a = f.Coefficients[1];
        const double b = f.Coefficients[0];
        r.Memo.push_back(b > 0.0
                        ? "Уравнение: Y = " + fmt.num(a) + " * X + " + fmt.num(b)
                        : "Уравнение: Y = " + fmt.num(a) + " * X - " + fmt.num(std::fabs(b)));
        r.Memo.push_back("Достоверность аппроксимации R^2: " + fmt.num(f.RSquared));
        if (!withDeviation)
            return;
        r.Memo.push_back("Среднеквадратичное отклоненние: " + fmt.num(f.RmsDeviation));
        if (verbose) {
            r.Memo.push_back("KU: " + fmt.num(f.KU));
            r.Memo.push_back("SK: " + fmt.num(f.SK));
        }
    }

    /// The straight line through the active step's DC points in the shown DC diagram's axes.
    /// False when the points fix no line.
    bool fitDcLine(const StepRecord &st, int count, PointRange range,
            const ApproximationSettings &s, FitResults &fit)
    {
        const int n = range.last - range.first + 1;
        const DcAxes &axes = dcAxes(s.DcType);
        // The lambda returns a reference either to a stored array or to one of these buffers, so
        // they are declared outside it. There are two, so that an axis with charge and one with
        // power do not overwrite each other.
        std::vector<double> computedX;
        std::vector<double> computedY;
        // The stored arrays are fitted in place; the charge and the power are computed first.
        const auto values = [&](DcQuantity q,
                                    std::vector<double> &computed) -> const std::vector<double> & {
            switch (q) {
            case DcQuantity::Time:
                return st.T;
            case DcQuantity::Potential:
                return st.E;
            case DcQuantity::Current:
            case DcQuantity::LogCurrent:
                return st.I;
            case DcQuantity::Charge:
                // Computed over the whole step and not just the range, so the charge at the first
                // fitted point includes what flowed before it.
                computed = runningCharge(st, count);
                break;
            case DcQuantity::Power:
                computed = power(st, count);
                break;
            }
            return computed;
        };
        const std::vector<double> &x = values(axes.Horizontal, computedX);
        const std::vector<double> &y = values(axes.Vertical, computedY);
        // The current is passed as stored for this axis; choosing FitPolynomialLogX is what makes
        // the fit logarithmic in x.
        if (axes.Horizontal == DcQuantity::LogCurrent)
            return FitPolynomialLogX(x, y, 1, n, range.first, fit, s.Verbose);
        return FitPolynomialLeastSquares(x, y, 1, n, range.first, fit, s.Verbose);
    }

    /// The line in the impedance diagram's axes through the points of the range the diagram
    /// shows (a frequency at or below 0 has no place on its logarithmic axis); false for the
    /// types that have no line and for a range without such a point.
    bool fitAcLine(const StepRecord &st, int count, PointRange range,
            const ApproximationSettings &s, FitResults &fit)
    {
        // The placeholder at index 0 makes the collected points start at 1, as the fit is told
        // below.
        std::vector<double> x(1, 0.0);
        std::vector<double> y(1, 0.0);
        for (int i = range.first; i <= std::min(range.last, count); ++i) {
            // A point the diagram cannot place is left out, so positions in x and y no longer
            // match the step's point numbers.
            if (const std::optional<PlotPoint> p =
                            mapAcPoint(s.AcType, st.F[at(i)], st.Re[at(i)], st.Im[at(i)], 1.0)) {
                x.push_back(p->X);
                y.push_back(p->Y);
            }
        }
        const int n = static_cast<int>(x.size()) - 1;
        // With no point collected the fit is not called, and the caller reports the false as a
        // singular fit.
        return n > 0 && FitPolynomialLeastSquares(x, y, 1, n, 1, fit, s.Verbose);
    }

    // Decides both whether fitOverScope fits a polynomial and whether ComputeApproximation
    // explains that none was fitted.
    bool showsEorI(DcDiagramType type)
    {
        return type == DcDiagramType::Et || type == DcDiagramType::It;
    }

    // Packs the coefficients as an X(F) entry, with the power of the term as F. For degree 2,
    // X[1..3] holds c0, c1, c2, F[1..3] holds 0, 1, 2 and PointCount is 3. The arrays have 5
    // slots, and the first and last stay 0.
    data::SpectrumEntry coefficientEntry(const FitResults &fit, int degree)
    {
        data::SpectrumEntry e;
        e.X.assign(at(degree) + 3, 0.0);
        e.F.assign(at(degree) + 3, 0.0);
        for (int k = 0; k <= degree; ++k) {
            e.X[at(k + 1)] = fit.Coefficients[at(k)];
            e.F[at(k + 1)] = k;
        }
        e.PointCount = degree + 1;
        return e;
    }

    // Called after a successful fit, so the choices that ComputeApproximation switched off come
    // back once at least one step was solved. The captions name the kind and degree, which are the
    // same for all steps of a run.
    void enableChoices(ApproximationResult &r, bool chebyshev, int degree)
    {
        FittedPolynomialChoices &c = r.Fit.Choices;
        const std::string n = std::to_string(degree);
        c.SubtractEnabled = true;
        c.SmoothEnabled = true;
        if (chebyshev) {
            c.SubtractCaption = "Вычесть расчитанный в аппроксимации полином Чебышева степени " + n;
            c.SmoothCaption =
                    "Сглаживание расчитанным в аппроксимации полиномом Чебышева степени " + n;
        } else {
            c.SubtractCaption = "Вычесть расчитанный в аппроксимации полином МНК степени " + n;
            c.SmoothCaption = "Сглаживание расчитанным в аппроксимации полиномом МНК степени " + n;
        }
        r.EnableXf = true;
    }

    /// Set while the active step's own fit of this run failed, so the drawn fit stays off.
    struct RunFlags
    {
        bool activeFailed = false;
    };

    // Handles the single step `a`; the walk over the scope is the caller's. The range is recorded
    // for any method, but a fit is made only for a polynomial over E(t) or I(t). For a line or
    // circle just the range and, for the active step, a blank report line remain.
    void fitOverScope(const data::OpenDataStore &store, StepAddress a, int degree,
            const ApproximationSettings &s, ApproximationResult &r, RunFlags &flags,
            ChebyshevWorkspace *workspace)
    {
        const StepRecord *st = stepAt(store, a);
        const int count = st ? dcPoints(*st) : 0;
        const PointRange range = clampRange(s, count);
        if (st) {
            // An empty step's range reads (0, 0) without an entry; keep the store small.
            const FitRange stored = r.Fit.Ranges.at(a.Block, a.Cycle, a.Step);
            if (range.first != 0 || stored.First != 0 || stored.Last != 0)
                r.Fit.Ranges.entry(a.Block, a.Cycle, a.Step) = {range.first, range.last};
        }
        if (!st || count <= 0)
            return;
        const bool active = a == s.Active;
        const Report fmt(s.Separator);
        const int n = range.last - range.first + 1;
        const bool polynomial = s.Method == ApproximationMethod::Polynomial;
        const bool chebyshev = s.Method == ApproximationMethod::Chebyshev;
        if ((polynomial || chebyshev) && showsEorI(s.DcType)) {
            const std::vector<double> &y = s.DcType == DcDiagramType::Et ? st->E : st->I;
            // A degree needs at least one point more than its value: 4 points with degree 5 give 3
            // < 5 and the message. The fit is still tried, and its own answer decides what
            // follows.
            if (n - 1 < degree)
                r.Message = std::string(DegreeTooHighMessage);
            // A reference into the shared result, so the next step overwrites it. What has to
            // outlast this step is copied out below.
            FitResults &fit = r.Fit.Results;
            fit.Method = polynomial ? 2 : 4;
            if (active)
                r.Memo.push_back((polynomial ? "Аппроксимация полиномом степени: "
                                             : "Аппроксимация полиномом Чебышева степени: ")
                        + std::to_string(degree));
            // The least-squares fit takes the number of points and the first one, the Chebyshev
            // fit takes the first and the last.
            const bool solved = polynomial
                    ? FitPolynomialLeastSquares(st->T, y, degree, n, range.first, fit, s.Verbose)
                    : FitChebyshev(
                            st->T, y, degree, range.first, range.last, fit, s.Normalise, workspace);
            if (!solved) {
                noteSingular(r);
                // A failure in another step leaves the message but does not turn the drawn fit
                // off.
                flags.activeFailed = flags.activeFailed || active;
            } else {
                if (chebyshev) {
                    // Copied because the next step reuses ChebyshevValues. The curve keeps the
                    // step's point numbers: with 100 points and the range 10..20 it has 102 slots,
                    // of which 10..20 are filled and the rest stay 0.
                    std::vector<double> curve(at(count) + 2, 0.0);
                    std::copy(fit.ChebyshevValues.begin() + range.first,
                            fit.ChebyshevValues.begin() + range.last + 1,
                            curve.begin() + range.first);
                    r.ChebyshevCurves.emplace_back(a, std::move(curve));
                }
                fit.Degree = degree;
                // The numbers are reported for the active step alone; the other steps of the scope
                // still get their coefficient entry below.
                if (active) {
                    r.Memo.emplace_back("Коэффициенты полинома начиная с нулевого для "
                                        "активного блока-цикла-шага:");
                    for (int k = 0; k <= degree; ++k)
                        r.Memo.push_back(fmt.num(fit.Coefficients[at(k)]));
                    if (chebyshev) {
                        r.Memo.push_back(
                                "Сдвиг нормировки по Х на [-1,1]: " + fmt.num(fit.ChebyshevShift));
                        if (s.Normalise)
                            r.Memo.push_back("Множитель нормировки по Х на [-1,1]: "
                                    + fmt.num(fit.ChebyshevScale));
                    }
                    r.Memo.push_back("Достоверность аппроксимации R^2: " + fmt.num(fit.RSquared));
                    r.Memo.push_back("Максимальное отклонение: " + fmt.num(fit.MaxDeviation));
                }
                r.Coefficients.emplace_back(a, coefficientEntry(fit, degree));
                enableChoices(r, chebyshev, degree);
            }
        }
        if (active)
            r.Memo.emplace_back();
    }

} // namespace

// Fits one step into a result the caller owns, so repeated calls add up in it. The flags are local
// and dropped here: a failed active step shows in the message, but this function does not turn it
// into FitValid.
void FitPolynomialOverScope(const data::OpenDataStore &store, StepAddress step, int degree,
        const ApproximationSettings &settings, ApproximationResult &result,
        ChebyshevWorkspace *workspace)
{
    RunFlags flags;
    fitOverScope(store, step, degree, settings, result, flags, workspace);
}

// Works on a copy of the fit state. The range and choices are set first, then the active step's
// line or circle is fitted, then the scope is walked, and last FitValid is settled from the
// failures met on the way.
ApproximationResult ComputeApproximation(const data::OpenDataStore &store, const FitState &fit,
        const ApproximationSettings &s, const ToolControl &control, ChebyshevWorkspace *workspace)
{
    ApproximationResult r;
    r.Fit = fit;
    RunFlags flags;
    const Report fmt(s.Separator);
    const StepRecord *active = stepAt(store, s.Active);
    const int dcCount = active ? dcPoints(*active) : 0;
    const int acCount = active ? acPoints(*active) : 0;

    // The displayed mode picks the count that bounds the range, so the numbers returned to the tab
    // fit the diagram on show.
    const PointRange range = clampRange(s, s.Mode == DisplayMode::Ac ? acCount : dcCount);
    r.First = range.first;
    r.Last = range.last;
    if (active)
        r.Fit.Ranges.entry(s.Active.Block, s.Active.Cycle, s.Active.Step) = {
                range.first, range.last};
    // A typed 2.7 gives degree 3, a negative number gives 0, and a larger one is held at
    // MaxFitDegree.
    const int degree = std::clamp(rounded(s.Degree), 0, MaxFitDegree);
    r.Degree = degree;
    // Switched off up front, so a run in which no polynomial is solved leaves them off.
    r.Fit.Choices.SubtractEnabled = false;
    r.Fit.Choices.SmoothEnabled = false;

    // The polynomials are fitted to E or I over time only: in any other diagram the scope loop
    // below fits nothing.
    if ((s.Method == ApproximationMethod::Polynomial || s.Method == ApproximationMethod::Chebyshev)
            && !showsEorI(s.DcType))
        r.Message = "Полином строится только в координатах E(t) и I(t): аппроксимация не выполнена";

    FitResults &results = r.Fit.Results;
    // This branch and the next exclude each other by the mode, so one run fits at most one line. A
    // count above 0 also proves that `active` is not null.
    if (s.Method == ApproximationMethod::Line && dcCount > 0 && s.Mode != DisplayMode::Ac) {
        beginActiveFit(r, 1, "Аппроксимация прямой:");
        if (!fitDcLine(*active, dcCount, range, s, results)) {
            noteSingular(r);
            flags.activeFailed = true;
        } else {
            equationLines(r, fmt, true, s.Verbose);
            const double a = results.Coefficients[1];
            // The two diagrams have swapped axes, so the resistance is the inverse slope in one
            // and the slope itself in the other: a slope of 0.002 here and of 500 there both read
            // 500 Ом.
            if (s.DcType == DcDiagramType::IE)
                r.Memo.push_back("R поляризационное "
                        + (a == 0.0 ? fmt.plain(NoSlopeValue) : fmt.num(1.0 / a)) + "Ом");
            else if (s.DcType == DcDiagramType::EI)
                r.Memo.push_back("R поляризационное " + fmt.num(a) + "Ом");
        }
    }
    if (s.Method == ApproximationMethod::Line && acCount > 0 && s.Mode == DisplayMode::Ac) {
        beginActiveFit(r, 1, "Аппроксимация прямой:");
        if (!fitAcLine(*active, acCount, range, s, results)) {
            noteSingular(r);
            flags.activeFailed = true;
        } else {
            const double a = results.Coefficients[1];
            const double b = results.Coefficients[0];
            if (s.AcType == AcDiagramType::ImRe) {
                r.Memo.push_back("а = " + fmt.num(a));
                r.Memo.push_back("в = " + fmt.num(b));
                // The line meets the X axis where Y is 0: a = 2 and b = -6 give 3.
                r.Memo.push_back(
                        "Пересечение Х в: " + fmt.num(a == 0.0 ? NoSlopeValue : -b / a) + " Ом");
                r.Memo.push_back("Пересечение Y в: " + fmt.num(b) + " Ом");
                r.Memo.push_back("Наклон: "
                        + fmt.num(std::atan(a) * 180.0 / DegreesPerRadianDivisor) + " грд.");
            }
            equationLines(r, fmt, false, false);
        }
    }
    // Depends on the impedance diagram type and not on the displayed mode, so the range may have
    // been cut to the DC count.
    if (s.Method == ApproximationMethod::Circle && acCount > 0 && isImpedancePlane(s.AcType)) {
        beginActiveFit(r, 3, "Аппроксимация окружностью");
        r.Memo.emplace_back();
        // The end is therefore cut to the AC count here: 1..300 on a step with 60 impedance points
        // is fitted over 1..60.
        if (!FitCircle(
                    active->Re, active->Im, range.first, std::min(range.last, acCount), results)) {
            noteSingular(r);
            flags.activeFailed = true;
        } else {
            const double cx = results.CentreX;
            const double cy = results.CentreY;
            const double radius = results.Radius;
            // Half the chord the circle cuts from the X axis. With the centre at (10, 3) and
            // radius 5 it is sqrt(25 - 9) = 4, so the crossings are 6 and 14 and the distance
            // between them is 8.
            const double h = std::sqrt(std::fabs(radius * radius - cy * cy));
            r.Memo.push_back("Центр по Х: " + fmt.num(cx) + ", Ом");
            r.Memo.push_back("Центр по Y: " + fmt.num(cy) + ", Ом");
            r.Memo.emplace_back();
            r.Memo.push_back("Радиус: " + fmt.num(radius) + ", Ом");
            r.Memo.push_back("Диаметр: " + fmt.num(2.0 * radius) + ", Ом");
            r.Memo.emplace_back();
            r.Memo.push_back("Пересечение Х: " + fmt.num(cx - h) + ", Ом");
            r.Memo.push_back("Пересечение Х: " + fmt.num(cx + h) + ", Ом");
            r.Memo.push_back("Между пересечениями оси Х: " + fmt.num(2.0 * h) + ", Ом");
        }
    }

    // The stop is looked at before a step starts, so a fit under way is finished. Returning false
    // ends the walk, and forEachInScope passes that on as `finished`.
    const bool finished = forEachInScope(s.Scope, s.Active, [&](StepAddress a) {
        if (control.stopped())
            return false;
        const StepRecord *st = stepAt(store, a);
        if (st && st->DcCount > 0) {
            std::string line = "Аппрокс.Bl:" + std::to_string(a.Block)
                    + ", Cy:" + std::to_string(a.Cycle) + ", St: " + std::to_string(a.Step);
            // The control gets the line before it is moved into the report.
            control.progress(line);
            r.Memo.push_back(std::move(line));
        }
        fitOverScope(store, a, degree, s, r, flags, workspace);
        return true;
    });
    r.Stopped = !finished;
    // Settled after the walk, because fitOverScope may still mark the active step as failed.
    // Failures in other steps leave it at 1.
    results.FitValid = flags.activeFailed ? 0 : 1;
    return r;
}

// All or nothing: a stopped run leaves the store and the fit state as they were, though the result
// may already hold some steps. Otherwise the arrays are moved out of the result.
void ApplyApproximation(data::OpenDataStore &store, FitState &fit, ApproximationResult &&result)
{
    if (result.Stopped)
        return;
    for (auto &[a, entry] : result.Coefficients)
        store.Spectra.entry(a.Block, a.Cycle, a.Step) = std::move(entry);
    for (auto &[a, curve] : result.ChebyshevCurves)
        store.ChebyshevCurves.entry(a.Block, a.Cycle, a.Step).Curve = std::move(curve);
    fit = std::move(result.Fit);
    // Requested last, once both the store and the fit state hold the new values.
    store.requestProcessingRedraw(data::RedrawCause::Data);
}

// The list of types to mark is filled only while all four conditions hold, and only for a circle
// or a polynomial; a line or a Chebyshev fit leaves it empty. The polynomial list has
// RadioButton17, which the circle's lacks, and omits RadioButton1 and RadioButton2.
ApproximationControlsView UpdateApproximationControls(const ApproximationControlsInput &in)
{
    ApproximationControlsView view;
    if (in.ShowOnDiagram && in.ToolsVisible && in.ManualProcessing && in.ApproximationTabActive) {
        if (in.Method == ApproximationMethod::Circle)
            view.RedTypes = {"RadioButton1", "RadioButton2", "RadioButton7", "RadioButton8",
                    "RadioButton10", "RadioButton9", "RadioButton11", "RadioButton111",
                    "RadioButton12", "RadioButton13", "RadioButton14", "RadioButton15",
                    "RadioButton16", "RadioButton18"};
        else if (in.Method == ApproximationMethod::Polynomial)
            view.RedTypes = {"RadioButton7", "RadioButton8", "RadioButton10", "RadioButton9",
                    "RadioButton11", "RadioButton12", "RadioButton111", "RadioButton13",
                    "RadioButton14", "RadioButton15", "RadioButton16", "RadioButton17",
                    "RadioButton18"};
    }
    // One of the two deletions is enabled at a time; any mode other than Ac counts as DC.
    view.AcDeletionEnabled = in.Mode == DisplayMode::Ac;
    view.DcDeletionEnabled = !view.AcDeletionEnabled;
    return view;
}

// Tells whether a half-typed range number is worth a redraw: "12" is, while "0" and "-" are not.
// The texts are compared whole, so "05" passes the list and is accepted for its digits.
bool rangeKeyUpRedraws(std::string_view text)
{
    for (std::string_view ignored : {"0", "", "  ", ".", ",", "-"})
        if (text == ignored)
            return false;
    // A text without a digit is refused where the user leaves it, never drawn.
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace ovalis::processing::tools
