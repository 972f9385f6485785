// Built without floating-point contraction: the search's choice among near-equal pairs must not
// depend on whether the compiler fuses a multiply and an add.
#include "core/processing/tools/TafelSearch.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/LeastSquares.h"

#include <algorithm>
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

    // The second lines do not depend on the first, so each is fitted once, in loop order.
    struct SecondLines
    {
        std::vector<double> slope;
        std::vector<double> intercept;
        std::vector<double> rSquared;
        std::vector<int> first;
        std::vector<int> last;
    };

    SecondLines fitSecondLines(const TafelSearchPlan &plan, int from, int to, int length)
    {
        SecondLines s;
        FitResults scratch;
        for (int a2 = from; a2 <= to - length; ++a2) {
            for (int b2 = a2 + length; b2 <= to; ++b2) {
                const LineFit f = fitLine(plan.LogCurrent, plan.E, a2, b2, scratch);
                s.slope.push_back(f.slope);
                s.intercept.push_back(f.intercept);
                s.rSquared.push_back(f.rSquared);
                s.first.push_back(a2);
                s.last.push_back(b2);
            }
        }
        return s;
    }

    std::string millivolts(double volts, char separator)
    {
        return common::FloatToText(common::RoundSignificant5(volts * 1000.0), separator) + " мВ";
    }

} // namespace

TafelCurve CopyTafelCurve(const data::StepRecord &step)
{
    TafelCurve c;
    const std::size_t held = std::min(step.E.size(), step.I.size());
    c.PointCount = std::max(0, std::min(step.DcCount, static_cast<int>(held) - 1));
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
        const double tolerance = plan.Settings.ToleranceMv / 1000.0;
        const double eMin = plan.MinimumPotential;
        const double lowest = std::log10(plan.MinimumCurrent);
        const SecondLines second = fitSecondLines(plan, g + k, z, m);
        const std::size_t count = second.slope.size();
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
                std::size_t chosen = count;
                for (std::size_t c = 0; c < count; ++c) {
                    const double product = first.rSquared * second.rSquared[c];
                    if (first.slope == second.slope[c])
                        continue;
                    const double cross = (second.intercept[c] - first.intercept)
                            / (first.slope - second.slope[c]);
                    const double potential = first.slope * cross + first.intercept;
                    if (std::fabs(potential - eMin) < tolerance && lowest < cross
                            && product > best) {
                        best = product;
                        chosen = c;
                    }
                }
                if (count > 0) {
                    out.Tried = true;
                    out.LastIntercept = second.intercept[count - 1];
                    out.LastSlope = second.slope[count - 1];
                    out.LastRSquared = first.rSquared * second.rSquared[count - 1];
                }
                if (chosen == count)
                    continue;
                out.Found = true;
                out.BestRSquared = best;
                out.Ranges = {a1, b1, second.first[chosen], second.last[chosen]};
                const double cross = (second.intercept[chosen] - first.intercept)
                        / (first.slope - second.slope[chosen]);
                out.Lines = {first.slope, first.intercept, first.rSquared, second.slope[chosen],
                        second.intercept[chosen], second.rSquared[chosen], cross,
                        first.slope * cross + first.intercept};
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
