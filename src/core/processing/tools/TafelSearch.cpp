// Built without floating-point contraction: the search's choice among near-equal pairs must not
// depend on whether the compiler fuses a multiply and an add.
#include "core/processing/tools/TafelSearch.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/numerics/LeastSquares.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ovalis::processing::tools {

namespace {

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    double logMagnitude(double current)
    {
        if (current > 0.0)
            return std::log10(current);
        if (current < 0.0)
            return std::log10(-current);
        return 0.0;
    }

    struct LineFit
    {
        double slope = 0.0;
        double intercept = 0.0;
        double rSquared = 0.0;
    };

    LineFit fitLine(const std::vector<double> &x, const std::vector<double> &y, int first, int last,
            FitResults &scratch)
    {
        LineFit f;
        f.slope = RangeLinearFit(x, y, first, last - first + 1, scratch);
        f.intercept = scratch.Coefficients[0];
        f.rSquared = scratch.RSquared;
        return f;
    }

    // The second lines in one order, side by side so a scan reads them in sequence.
    struct OrderedLines
    {
        std::vector<double> rSquared;
        std::vector<double> slope;
        std::vector<double> intercept;
        std::vector<std::size_t> loopIndex; ///< position in the loops' order
    };

    // The second lines do not depend on the first, so each is fitted once, in loop order; the
    // two orders by R² let a first line look only at the pairs whose product can still win.
    struct SecondLines
    {
        std::vector<LineFit> fits;
        std::vector<int> first;
        std::vector<int> last;
        OrderedLines falling; ///< R² largest first; loop order among equals
        OrderedLines rising; ///< R² smallest first; loop order among equals
    };

    OrderedLines ordered(const std::vector<LineFit> &fits, bool falling)
    {
        // A product with an R² that is not a number never wins: those lines are left out.
        std::vector<std::size_t> order;
        for (std::size_t c = 0; c < fits.size(); ++c) {
            if (!std::isnan(fits[c].rSquared))
                order.push_back(c);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return falling ? fits[x].rSquared > fits[y].rSquared
                           : fits[x].rSquared < fits[y].rSquared;
        });
        OrderedLines o;
        for (const std::size_t c : order) {
            o.rSquared.push_back(fits[c].rSquared);
            o.slope.push_back(fits[c].slope);
            o.intercept.push_back(fits[c].intercept);
            o.loopIndex.push_back(c);
        }
        return o;
    }

    SecondLines fitSecondLines(const TafelSearchPlan &plan, int from, int to, int length)
    {
        SecondLines s;
        FitResults scratch;
        for (int a2 = from; a2 <= to - length; ++a2) {
            for (int b2 = a2 + length; b2 <= to; ++b2) {
                s.fits.push_back(fitLine(plan.LogCurrent, plan.E, a2, b2, scratch));
                s.first.push_back(a2);
                s.last.push_back(b2);
            }
        }
        s.falling = ordered(s.fits, true);
        s.rising = ordered(s.fits, false);
        return s;
    }

    // What a pair must meet besides a larger product: its lines cross, near the minimum's
    // potential, at a current above the minimum current.
    struct Acceptance
    {
        double tolerance; ///< V
        double minimumPotential; ///< V
        double lowestLog; ///< lg of the minimum current

        // Branch-free, so a run of second lines is tested as a vector; equal slopes never
        // cross (their difference is 0 exactly when they are equal).
        bool crossesNearMinimum(const LineFit &one, double slope, double intercept) const
        {
            const double apart = one.slope - slope;
            const double cross = (intercept - one.intercept) / (apart != 0.0 ? apart : 1.0);
            const double potential = one.slope * cross + one.intercept;
            return (apart != 0.0) & (std::fabs(potential - minimumPotential) < tolerance)
                    & (lowestLog < cross);
        }
    };

    // The second line that the pairs of this first line leave chosen when the loops visit them
    // in order, keeping each pair that crosses near the minimum with a product above the best so
    // far: the one of the largest such product, the first in loop order among equal products.
    // Rounding keeps r1 · r2 monotonic in r2, so in falling R² (rising for a negative r1) the
    // products fall: the lines that can beat the best come first, and the first of them that
    // crosses near the minimum has the largest product. Returns the number of second lines when
    // no pair of this line wins.
    std::size_t winningSecondLine(
            const LineFit &one, const SecondLines &two, const Acceptance &acceptance, double best)
    {
        const std::size_t none = two.fits.size();
        const double r1 = one.rSquared;
        if (!(r1 > 0.0) && !(r1 < 0.0))
            return none; // a product of 0 or not a number never beats the best
        const OrderedLines &lines = r1 > 0.0 ? two.falling : two.rising;
        const std::vector<double> &r2 = lines.rSquared;
        const auto beats =
                std::partition_point(r2.begin(), r2.end(), [&](double r) { return r1 * r > best; });
        const auto candidates = static_cast<std::size_t>(beats - r2.begin());

        constexpr std::size_t Chunk = 32;
        std::array<bool, Chunk> crosses{};
        for (std::size_t from = 0; from < candidates; from += Chunk) {
            const std::size_t n = std::min(Chunk, candidates - from);
            for (std::size_t k = 0; k < n; ++k)
                crosses[k] = acceptance.crossesNearMinimum(
                        one, lines.slope[from + k], lines.intercept[from + k]);
            const auto hit =
                    std::find(crosses.begin(), crosses.begin() + static_cast<long>(n), true);
            if (hit == crosses.begin() + static_cast<long>(n))
                continue;
            const std::size_t first = from + static_cast<std::size_t>(hit - crosses.begin());
            const double winning = r1 * r2[first];
            std::size_t chosen = lines.loopIndex[first];
            for (std::size_t k = first + 1; k < candidates && r1 * r2[k] == winning; ++k) {
                if (acceptance.crossesNearMinimum(one, lines.slope[k], lines.intercept[k]))
                    chosen = std::min(chosen, lines.loopIndex[k]);
            }
            return chosen;
        }
        return none;
    }

    std::string millivolts(double volts, char separator)
    {
        return common::FloatToText(common::RoundSignificant5(volts * 1000.0), separator) + " мВ";
    }

} // namespace

TafelCurve CopyTafelCurve(const data::StepRecord &step)
{
    TafelCurve c;
    c.PointCount = DcPoints(step);
    const auto end = static_cast<std::ptrdiff_t>(c.PointCount + 1);
    if (c.PointCount > 0) {
        c.E.assign(step.E.begin(), step.E.begin() + end);
        c.I.assign(step.I.begin(), step.I.begin() + end);
    }
    return c;
}

TafelSearchPlan PlanTafelSearch(TafelCurve curve, const TafelSettings &settings,
        double potentialFactor, bool preview, char separator)
{
    TafelSearchPlan plan;
    plan.Settings = ClampTafelSettings(settings);
    const int n = curve.PointCount;
    const int k = plan.Settings.Offset;
    const int m = plan.Settings.MinLength;
    const std::vector<double> &e = curve.E;
    const std::vector<double> &current = curve.I;

    double sum = 0.0;
    for (int j = 1; j <= n; ++j)
        sum += std::fabs(current[at(j)]);
    if (!(sum > 0.0)) {
        plan.Refusal = TafelRefusal::ZeroCurrent;
        if (n > 0)
            plan.Messages.push_back({std::string(TafelTexts::ZeroCurrent)});
        return plan;
    }
    if (n <= m + k + 2) {
        plan.Refusal = TafelRefusal::TooShort;
        plan.Messages.push_back({std::string(TafelTexts::TooShort)});
        return plan;
    }

    double minimum = 999999.0;
    int g = 0;
    for (int j = 1; j <= n; ++j) {
        if (std::fabs(current[at(j)]) < minimum) {
            minimum = std::fabs(current[at(j)]);
            g = j;
        }
    }
    if (g == 0) {
        // No current below a megaampere: there is no minimum to search around.
        plan.Refusal = TafelRefusal::MinimumAtEdge;
        plan.Messages.push_back({std::string(TafelTexts::MinimumAtEdge)});
        return plan;
    }
    if (minimum == 0.0)
        minimum = 1e-12;
    const double eMin = e[at(g)];
    const double reach = plan.Settings.WindowMv / 1000.0;
    int a = 1;
    for (int j = 1; j <= g; ++j) {
        if (std::fabs(e[at(j)] - eMin) >= reach)
            a = j;
    }
    int z = n;
    for (int j = n; j >= g; --j) {
        if (std::fabs(e[at(j)] - eMin) >= reach)
            z = j;
    }
    plan.WindowStart = a;
    plan.Minimum = g;
    plan.WindowEnd = z;
    plan.MinimumCurrent = minimum;
    plan.MinimumPotential = eMin;
    plan.MemoLines = {"Идет расчет",
            "Старт расчета в точке " + std::to_string(a) + ", при потенциале "
                    + millivolts(e[at(a)], separator),
            "Минимум тока в точке " + std::to_string(g) + ", при потенциале "
                    + millivolts(e[at(g)], separator),
            "Конец расчета в точке " + std::to_string(z) + ", при потенциале "
                    + millivolts(e[at(z)], separator)};

    plan.LogCurrent.assign(at(z + 1), 0.0);
    for (int j = a; j <= z; ++j)
        plan.LogCurrent[at(j)] = logMagnitude(current[at(j)]);

    if (preview) {
        const double lowest = std::log10(minimum);
        const double startLog = std::log10(std::fabs(current[at(a)]));
        const double endLog = std::log10(std::fabs(current[at(z)]));
        const double highest = startLog > endLog ? startLog : endLog;
        const double top = e[at(a)] * potentialFactor;
        const double bottom = e[at(z)] * potentialFactor;
        plan.Preview = {
                {lowest, top}, {highest, top}, {highest, bottom}, {lowest, bottom}, {lowest, top}};
    }

    if (g < k + m || g > z - k - m) {
        plan.Refusal = TafelRefusal::MinimumAtEdge;
        plan.Messages.push_back({std::string(TafelTexts::MinimumAtEdge)});
    }
    plan.E = std::move(curve.E);
    return plan;
}

void TafelSearchOutcome::applyLastTrial(FitResults &fit) const
{
    if (!Tried)
        return;
    fit.Coefficients[0] = LastIntercept;
    fit.Coefficients[1] = LastSlope;
    fit.MaxDeviation = 0.0;
    fit.RSquared = LastRSquared;
}

TafelSearchOutcome RunTafelSearch(const TafelSearchPlan &plan, const ToolControl &control,
        const std::function<void(const TafelRanges &)> &accepted)
{
    TafelSearchOutcome out;
    out.Messages = plan.Messages;
    if (plan.Refusal == TafelRefusal::ZeroCurrent || plan.Refusal == TafelRefusal::TooShort)
        return out;
    out.Finished = true;

    if (plan.Refusal == TafelRefusal::None) {
        const int a = plan.WindowStart;
        const int g = plan.Minimum;
        const int z = plan.WindowEnd;
        const int k = plan.Settings.Offset;
        const int m = plan.Settings.MinLength;
        const Acceptance acceptance{plan.Settings.ToleranceMv / 1000.0, plan.MinimumPotential,
                std::log10(plan.MinimumCurrent)};
        const SecondLines second = fitSecondLines(plan, g + k, z, m);
        const std::size_t count = second.fits.size();
        const std::string of = " из " + std::to_string(g - a - k - m + 1);
        FitResults scratch;
        double best = 0.0;
        for (int a1 = a; a1 <= g - k - m && !out.Stopped; ++a1) {
            control.progress("Идет расчет. Обрабатываю точку " + std::to_string(a1 - a + 1) + of);
            for (int b1 = a1 + m; b1 <= g - k; ++b1) {
                if (control.stopped()) {
                    out.Stopped = true;
                    break;
                }
                const LineFit first = fitLine(plan.LogCurrent, plan.E, a1, b1, scratch);
                const std::size_t chosen = winningSecondLine(first, second, acceptance, best);
                if (count > 0) {
                    out.Tried = true;
                    out.LastIntercept = second.fits[count - 1].intercept;
                    out.LastSlope = second.fits[count - 1].slope;
                    out.LastRSquared = first.rSquared * second.fits[count - 1].rSquared;
                }
                if (chosen == count)
                    continue;
                const LineFit &two = second.fits[chosen];
                best = first.rSquared * two.rSquared;
                out.Found = true;
                out.BestRSquared = best;
                out.Ranges = {a1, b1, second.first[chosen], second.last[chosen]};
                const double cross = (two.intercept - first.intercept) / (first.slope - two.slope);
                out.Lines = {first.slope, first.intercept, first.rSquared, two.slope, two.intercept,
                        two.rSquared, cross, first.slope * cross + first.intercept};
                if (accepted)
                    accepted(out.Ranges);
            }
        }
    }

    if (!out.Found) {
        TafelMessage failure;
        for (const std::string_view line : TafelTexts::NotFound)
            failure.emplace_back(line);
        out.Messages.push_back(std::move(failure));
    }
    return out;
}

} // namespace ovalis::processing::tools
