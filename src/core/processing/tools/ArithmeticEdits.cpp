/*
 * Changes the point series of a step in place: scaling, shifting, and subtracting a fitted curve,
 * a moving average, an inductance or an ohmic drop. The work runs in three stages. A Read function
 * turns typed text into a run value or an error, a Pass function wraps that value in an
 * `EditPass`, and a Run function hands the pass to `RunEditPass` with the scope walk. The per-step
 * routines work on points 1..count, leave element 0 alone, and report a `StepOutcome` that
 * `counted` adds to the summary. A pass's `Finish` then turns the counts into a note for the user.
 */
#include "core/processing/tools/ArithmeticEdits.h"

#include "core/processing/tools/TypedInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace ovalis::processing::tools {

namespace {

    constexpr double TwoPi = 6.283185307179586;

    /// The fewest windows summed by updates between two direct sums (see stretchSums).
    constexpr std::size_t MinStretch = 256;
    // Used both as the template argument of `stretchSums` and as the number of stretches the
    // buffer in `WindowMeans` holds, so the two cannot drift apart.
    constexpr std::size_t MovingLanes = 4;

    /// The sums of `length` consecutive windows of `width` points for each of `Lanes` stretches,
    /// the stretch l starting at x + l * gap, into sums[l * gap..]. The first window of a stretch
    /// is summed directly, in order; each next one is the last sum plus the point that enters
    /// less the point that leaves, so a window costs the same whatever its width. The rounding
    /// of the updates adds up from window to window, so it is cut off where a stretch ends: no
    /// sum is further from its direct sum than one stretch of updates can carry it, however
    /// long the series or large its offset.
    template <std::size_t Lanes>
    void stretchSums(
            const double *x, std::size_t gap, std::size_t length, std::size_t width, double *sums)
    {
        // One running sum per stretch. The lane loop is the inner one throughout, so the lanes
        // advance together and no addition waits for another lane's result.
        std::array<double, Lanes> s{};
        for (std::size_t j = 0; j < width; ++j)
            for (std::size_t l = 0; l < Lanes; ++l)
                s[l] += x[l * gap + j];
        // Stops one window early because the update reads the point after the current window. With
        // length 3 and width 2 the windows cover x[0]..x[3] and two updates read x[2] and x[3]; a
        // third would read x[4], which may lie past the series. The last sum is therefore stored
        // after the loop.
        for (std::size_t j = 0; j + 1 < length; ++j) {
            for (std::size_t l = 0; l < Lanes; ++l) {
                const double *w = x + l * gap + j;
                sums[l * gap + j] = s[l];
                s[l] += w[width] - w[0];
            }
        }
        for (std::size_t l = 0; l < Lanes; ++l)
            sums[l * gap + length - 1] = s[l];
    }

    // Multiplies points 1..count by k. A step with points counts as Changed even when k is 1, and
    // one without points is Empty, so Unchanged never comes from here.
    StepOutcome scale(std::vector<double> &values, int count, double k)
    {
        if (count <= 0)
            return StepOutcome::Empty;
        for (int i = 1; i <= count; ++i)
            values[static_cast<std::size_t>(i)] *= k;
        return StepOutcome::Changed;
    }

    // Adds v to points 1..count, with the same outcomes as `scale`: Empty without points,
    // otherwise Changed, even for v = 0.
    StepOutcome shift(std::vector<double> &values, int count, double v)
    {
        if (count <= 0)
            return StepOutcome::Empty;
        for (int i = 1; i <= count; ++i)
            values[static_cast<std::size_t>(i)] = v + values[static_cast<std::size_t>(i)];
        return StepOutcome::Changed;
    }

    // The series the fitted-curve tools change, or null under any other diagram type.
    std::vector<double> *fittedSeries(data::StepRecord &step, FittedQuantity shown)
    {
        switch (shown) {
        case FittedQuantity::Potential:
            return &step.E;
        case FittedQuantity::Current:
            return &step.I;
        case FittedQuantity::Other:
            break;
        }
        return nullptr;
    }

    // The step's fitted points first..last within 1..count.
    std::pair<int, int> fittedSpan(const FitRange &range, int count)
    {
        // The result may be empty, with first above last; callers then loop zero times and report
        // Unchanged. For 200 points, a range 0..500 becomes 1..200, while 300..500 becomes
        // 300..200.
        return {std::max(range.First, 1), std::min(range.Last, count)};
    }

    // An edit that counts the outcome of a per-step routine.
    template <typename Routine> auto counted(Routine routine)
    {
        // The routine is captured by value, so the returned edit stays usable after the function
        // that built the pass has returned.
        return [routine](data::StepRecord &step, StepAddress at, EditRunSummary &summary) {
            CountOutcome(summary, routine(step, at));
        };
    }

} // namespace

// Returns the outcome to report when a step cannot take a window of n points, or nothing when the
// work may go ahead. The count must exceed n, not just equal it: with n = 5, a step of 5 points is
// Unchanged and one of 6 passes.
std::optional<StepOutcome> TooShortFor(const data::StepRecord &step, int n)
{
    const int count = DcPoints(step);
    if (count <= 0)
        return StepOutcome::Empty;
    if (n < 1 || count <= n)
        return StepOutcome::Unchanged;
    return std::nullopt;
}

StepOutcome ScaleStepCurrent(data::StepRecord &step, double k)
{
    return scale(step.I, DcPoints(step), k);
}

StepOutcome ScaleStepPotential(data::StepRecord &step, double k)
{
    return scale(step.E, DcPoints(step), k);
}

StepOutcome ScaleStepTime(data::StepRecord &step, double k)
{
    return scale(step.T, DcPoints(step), k);
}

// Both series take the same factor over the same count, so the two outcomes are equal and
// returning the second one is enough.
StepOutcome ScaleStepImpedance(data::StepRecord &step, double k)
{
    const int count = AcPoints(step);
    scale(step.Re, count, k);
    return scale(step.Im, count, k);
}

StepOutcome DivideCurrentBySweepRate(data::StepRecord &step)
{
    const int count = DcPoints(step);
    if (count <= 0)
        return StepOutcome::Empty;
    // A zero rate leaves the step untouched instead of filling it with infinities or NaN. The pass
    // reports such steps through the Unchanged count.
    if (step.ScanRate == 0.0)
        return StepOutcome::Unchanged;
    // Dividing by the magnitude keeps the sign of the current when the rate is negative.
    const double rate = std::fabs(step.ScanRate);
    for (int i = 1; i <= count; ++i)
        step.I[static_cast<std::size_t>(i)] /= rate;
    return StepOutcome::Changed;
}

StepOutcome ShiftStepCurrent(data::StepRecord &step, double v)
{
    return shift(step.I, DcPoints(step), v);
}

StepOutcome ShiftStepPotential(data::StepRecord &step, double v)
{
    return shift(step.E, DcPoints(step), v);
}

// Evaluates the polynomial at T for the points inside the fitted range and either subtracts it
// from the shown series or puts it in place of the values. Points outside the range stay as they
// are.
StepOutcome ApplyFittedPolynomial(data::StepRecord &step, FittedQuantity shown, int degree,
        const FitRange &range, const data::SpectrumEntry &coefficients, FittedUse use)
{
    const int count = DcPoints(step);
    if (count <= 0)
        return StepOutcome::Empty;
    std::vector<double> *y = fittedSeries(step, shown);
    // Coefficient k sits at X[k + 1], since element 0 is not used, so degree 2 needs X[1]..X[3]
    // and a size of at least 4. The degree comes from the fit and the coefficients from the step's
    // own entry, so a step with too few of them is left alone.
    if (y == nullptr || degree < 0 || coefficients.PointCount < degree + 1
            || coefficients.X.size() < static_cast<std::size_t>(degree) + 2)
        return StepOutcome::Unchanged;
    const auto [first, last] = fittedSpan(range, count);
    for (int i = first; i <= last; ++i) {
        const auto p = static_cast<std::size_t>(i);
        // Powers by successive multiplication from 1, as the fit and the overlay take them.
        double power = 1.0;
        // Coefficients 1, 2, 3 at T = 2 add up as 1 + 2·2 + 3·4 = 17.
        double value = 0.0;
        for (int k = 0; k <= degree; ++k) {
            value += power * coefficients.X[static_cast<std::size_t>(k) + 1];
            power *= step.T[p];
        }
        (*y)[p] = use == FittedUse::Subtract ? (*y)[p] - value : value;
    }
    return first <= last ? StepOutcome::Changed : StepOutcome::Unchanged;
}

// Needs no evaluation, unlike the polynomial case: the curve already holds one value per point,
// and the value at index p belongs to point p of the step.
StepOutcome ApplyFittedChebyshev(data::StepRecord &step, FittedQuantity shown,
        const FitRange &range, const data::ChebyshevCurve &curve, FittedUse use)
{
    const int count = DcPoints(step);
    if (count <= 0)
        return StepOutcome::Empty;
    std::vector<double> *y = fittedSeries(step, shown);
    // The curve is indexed by point like the step, so point `count` needs count + 1 elements.
    if (y == nullptr || curve.Curve.size() <= static_cast<std::size_t>(count))
        return StepOutcome::Unchanged;
    const auto [first, last] = fittedSpan(range, count);
    for (int i = first; i <= last; ++i) {
        const auto p = static_cast<std::size_t>(i);
        (*y)[p] = use == FittedUse::Subtract ? (*y)[p] - curve.Curve[p] : curve.Curve[p];
    }
    return first <= last ? StepOutcome::Changed : StepOutcome::Unchanged;
}

StepOutcome SubtractFittedPolynomial(data::StepRecord &step, FittedQuantity shown,
        const FitResults &fit, const FitRange &range, const data::SpectrumEntry &coefficients)
{
    return ApplyFittedPolynomial(step, shown, fit.Degree, range, coefficients, FittedUse::Subtract);
}

StepOutcome SubtractFittedChebyshev(data::StepRecord &step, FittedQuantity shown,
        const FitRange &range, const data::ChebyshevCurve &curve)
{
    return ApplyFittedChebyshev(step, shown, range, curve, FittedUse::Subtract);
}

// Writes count - n + 1 means, out[k] being the mean of x[k]..x[k + n - 1]: for 1, 2, 3, 4 and n =
// 2 they are 1.5, 2.5, 3.5. Indices start at 0 here, unlike in the step series. Nothing is written
// when n is below 1 or above count. `out` may be the same array as `x`.
void WindowMeans(const double *x, int count, int n, double *out)
{
    if (n < 1 || count < n)
        return;
    const auto width = static_cast<std::size_t>(n);
    const std::size_t windows = static_cast<std::size_t>(count) - width + 1;
    // At least as long as the window is wide, so the direct sum that opens a full stretch costs no
    // more additions than the stretch has windows. A width of 10 gives 256, a width of 1000 gives
    // 1000.
    const std::size_t stretch = std::max(width, MinStretch);
    const double divisor = n;
    // Four stretches at once keep four independent chains of additions in flight. Their sums
    // wait in `sums` until all four are done: a stretch reads the first points of the next one,
    // which `out` overwrites when the smoothing works in place.
    std::vector<double> sums(std::min(windows, MovingLanes * stretch));
    // Handles one buffer of windows at a time. With 3000 points and n = 100 there are 2901 windows
    // and stretches of 256: two full rounds of 1024, then 853 windows done singly as 256, 256, 256
    // and 85.
    for (std::size_t base = 0; base < windows; base += sums.size()) {
        const std::size_t span = std::min(sums.size(), windows - base);
        if (span == MovingLanes * stretch) {
            stretchSums<MovingLanes>(x + base, stretch, stretch, width, sums.data());
        } else {
            for (std::size_t from = 0; from < span; from += stretch)
                stretchSums<1>(x + base + from, stretch, std::min(stretch, span - from), width,
                        sums.data() + from);
        }
        // Writing only now keeps in-place use correct: this round has finished reading, and the
        // next one starts at x[base + span], beyond what is overwritten here.
        double *to = out + base;
        for (std::size_t k = 0; k < span; ++k)
            to[k] = sums[k] / divisor;
    }
}

// The window starts at the point it corrects and runs forward, so the last n - 1 points have no
// full window and drop out of the count. With 10 points and n = 3, point 1 loses the mean of
// points 1..3 and 8 points remain.
StepOutcome SubtractMovingAverage(data::StepRecord &step, int n)
{
    if (const std::optional<StepOutcome> skip = TooShortFor(step, n))
        return *skip;
    const int count = DcPoints(step);
    const int kept = count - n + 1;
    std::vector<double> means(static_cast<std::size_t>(kept));
    for (std::vector<double> *series : {&step.E, &step.I}) {
        // Skips element 0, because `WindowMeans` counts from 0 while the step's points start at 1.
        double *values = series->data() + 1;
        // All means are taken before any value changes; subtracting along the way would feed
        // corrected points into later windows.
        WindowMeans(values, count, n, means.data());
        for (int i = 0; i < kept; ++i)
            values[i] -= means[static_cast<std::size_t>(i)];
    }
    // Set after both series are done, since each needs the old count. The vectors are not
    // shortened.
    step.DcCount = kept;
    return StepOutcome::Changed;
}

// Takes 2π·F·L off Im, with the division by 1000000 turning microhenries into henries. One
// microhenry at F = 100000 removes about 0.628.
StepOutcome SubtractInductance(data::StepRecord &step, double microhenry)
{
    const int count = AcPoints(step);
    if (count <= 0)
        return StepOutcome::Empty;
    for (int i = 1; i <= count; ++i) {
        const auto p = static_cast<std::size_t>(i);
        step.Im[p] = step.Im[p] - microhenry * TwoPi * step.F[p] / 1000000.0;
    }
    return StepOutcome::Changed;
}

StepOutcome SubtractOhmicDrop(data::StepRecord &step, double ohm, bool alsoImpedance)
{
    StepOutcome outcome = StepOutcome::Empty;
    const int dc = DcPoints(step);
    for (int i = 1; i <= dc; ++i) {
        const auto p = static_cast<std::size_t>(i);
        step.E[p] = step.E[p] - ohm * step.I[p];
        outcome = StepOutcome::Changed;
    }
    if (alsoImpedance) {
        const int ac = AcPoints(step);
        for (int i = 1; i <= ac; ++i) {
            step.Re[static_cast<std::size_t>(i)] -= ohm;
            outcome = StepOutcome::Changed;
        }
    }
    return outcome;
}

Result<MultiplyDivideRun> ReadMultiplyDivide(
        MultiplyDivideChoice choice, const std::string &factorText, char separator)
{
    MultiplyDivideRun run;
    run.Choice = choice;
    // This choice takes its divisor from each step, so it returns before the factor is read and
    // unreadable text there cannot stop it.
    if (choice == MultiplyDivideChoice::DivideBySweepRate)
        return run;
    Result<TypedNumber> factor = ReadTypedNumber(factorText, separator);
    if (!factor)
        return Error{factor.message()};
    run.Factor = factor->Value;
    run.FactorText = factor->Text;
    return run;
}

// Build a new pass for each run: the count of negative rates starts at 0 here and is not reset
// afterwards.
EditPass MultiplyDividePass(const MultiplyDivideRun &run)
{
    const double k = run.Factor;
    const MultiplyDivideChoice choice = run.Choice;
    // Shared ownership lets `Edit` increase the same counter that `Finish` reads later, even when
    // the two callables are copied or outlive this function.
    auto reverse = std::make_shared<int>(0);
    EditPass pass;
    pass.Kind = choice == MultiplyDivideChoice::ScaleImpedance ? data::PointKind::Ac
                                                               : data::PointKind::Dc;
    pass.Edit = counted([=](data::StepRecord &s, StepAddress) {
        switch (choice) {
        case MultiplyDivideChoice::ScaleCurrent:
            return ScaleStepCurrent(s, k);
        case MultiplyDivideChoice::DivideBySweepRate:
            if (s.ScanRate < 0.0)
                ++*reverse;
            return DivideCurrentBySweepRate(s);
        case MultiplyDivideChoice::ScalePotential:
            return ScaleStepPotential(s, k);
        case MultiplyDivideChoice::ScaleImpedance:
            return ScaleStepImpedance(s, k);
        case MultiplyDivideChoice::ScaleTime:
            return ScaleStepTime(s, k);
        }
        return StepOutcome::Empty;
    });
    pass.Finish = [reverse](EditRunSummary &summary) {
        // Among these choices only the division by sweep rate can return Unchanged, and only for a
        // rate of 0, so a single reason fits.
        if (summary.Unchanged > 0)
            summary.Note = UnchangedStepsNote(summary.Unchanged, "скорость развертки равна 0");
        if (*reverse > 0) {
            if (!summary.Note.empty())
                summary.Note += "; ";
            summary.Note += "Ток разделен на модуль отрицательной скорости развертки в шагах: "
                    + std::to_string(*reverse);
        }
    };
    return pass;
}

EditRunSummary RunMultiplyDivide(data::OpenDataStore &store, const ScopeWalk &walk,
        const MultiplyDivideRun &run, const ToolControl &control)
{
    return RunEditPass(store, walk, MultiplyDividePass(run), control);
}

// Starts from the texts as typed and replaces those it reads with the text the reader returns. The
// first failed read ends the function with its message.
Result<ShiftRun> ReadShift(const ShiftInput &input, char separator)
{
    ShiftRun run;
    run.Choice = input.Choice;
    run.Edit17 = input.Edit17;
    run.Edit18 = input.Edit18;
    run.Edit43 = input.Edit43;
    if (input.Choice == ShiftChoice::AddCurrent || input.Choice == ShiftChoice::AddPotential) {
        const bool current = input.Choice == ShiftChoice::AddCurrent;
        Result<TypedNumber> v = ReadTypedNumber(current ? input.Edit17 : input.Edit18, separator);
        if (!v)
            return Error{v.message()};
        (current ? run.Edit17 : run.Edit18) = v->Text;
        // Converts the typed number out of the unit chosen for display, so the per-step routines
        // add it without knowing about units.
        run.Shift = current ? CurrentFromDisplayUnit(v->Value, input.CurrentUnit)
                            : PotentialFromDisplayUnit(v->Value, input.PotentialUnit);
    }
    // Read whatever the choice, so a failure here ends the read even when no moving average was
    // asked for.
    Result<TypedNumber> points = ReadTypedCount(input.Edit20, 2, 10000, separator);
    if (!points)
        return Error{points.message()};
    run.Points = static_cast<int>(points->Value);
    run.Edit20 = points->Text;
    if (input.Choice == ShiftChoice::SubtractInductance) {
        Result<TypedNumber> l = ReadTypedNumber(input.Edit43, separator);
        if (!l)
            return Error{l.message()};
        run.Microhenry = l->Value;
        run.Edit43 = l->Text;
    }
    return run;
}

// The pass keeps its own copy of `run` but only a reference to `fitted`, so the caller must keep
// that object alive until the pass has finished.
EditPass ShiftPass(const ShiftRun &run, const FittedCurveSource &fitted)
{
    EditPass pass;
    pass.Kind = run.Choice == ShiftChoice::SubtractInductance ? data::PointKind::Ac
                                                              : data::PointKind::Dc;
    // With no fitted series on the diagram there is nothing to subtract from, so the pass leaves
    // the steps and counts alone and only sets the note.
    if (run.Choice == ShiftChoice::SubtractFit && fitted.Shown == FittedQuantity::Other) {
        pass.Edit = [](data::StepRecord &, StepAddress, EditRunSummary &) {};
        pass.Finish = [](EditRunSummary &summary) { summary.Note = FittedTypeNote; };
        return pass;
    }
    pass.Edit = counted([run, &fitted](data::StepRecord &s, StepAddress at) {
        switch (run.Choice) {
        case ShiftChoice::AddCurrent:
            return ShiftStepCurrent(s, run.Shift);
        case ShiftChoice::AddPotential:
            return ShiftStepPotential(s, run.Shift);
        case ShiftChoice::SubtractFit: {
            const FitRange &range = fitted.Ranges.at(at.Block, at.Cycle, at.Step);
            // Methods below 4 are evaluated from the step's coefficients and method 4 uses the
            // step's stored curve; any other value leaves the step Unchanged.
            if (fitted.Fit.Method < 4)
                return SubtractFittedPolynomial(s, fitted.Shown, fitted.Fit, range,
                        fitted.Coefficients.at(at.Block, at.Cycle, at.Step));
            if (fitted.Fit.Method == 4)
                return SubtractFittedChebyshev(
                        s, fitted.Shown, range, fitted.Curves.at(at.Block, at.Cycle, at.Step));
            return StepOutcome::Unchanged;
        }
        case ShiftChoice::SubtractMovingAverage:
            return SubtractMovingAverage(s, run.Points);
        case ShiftChoice::SubtractInductance:
            return SubtractInductance(s, run.Microhenry);
        }
        return StepOutcome::Empty;
    });
    // Only the moving average and the fit subtraction can leave a step Unchanged, so two reasons
    // cover the five choices.
    pass.Finish = [choice = run.Choice, points = run.Points](EditRunSummary &summary) {
        if (summary.Unchanged == 0)
            return;
        const std::string reason = choice == ShiftChoice::SubtractMovingAverage
                ? "точек не больше, чем " + std::to_string(points)
                : "нет рассчитанной в аппроксимации кривой";
        summary.Note = UnchangedStepsNote(summary.Unchanged, reason);
    };
    return pass;
}

EditRunSummary RunShift(data::OpenDataStore &store, const ScopeWalk &walk, const ShiftRun &run,
        const FitResults &fit, const FitRanges &ranges, FittedQuantity shown,
        const ToolControl &control)
{
    // This local outlives the pass that refers to it, because `RunEditPass` is called within the
    // same function.
    const FittedCurveSource fitted{fit, ranges, store.Spectra, store.ChebyshevCurves, shown};
    return RunEditPass(store, walk, ShiftPass(run, fitted), control);
}

Result<OhmicDropRun> ReadOhmicDrop(
        const std::string &edit16, int resistanceUnit, bool alsoImpedance, char separator)
{
    Result<TypedNumber> r = ReadTypedNumber(edit16, separator);
    if (!r)
        return Error{r.message()};
    return OhmicDropRun{
            ResistanceFromDisplayUnit(r->Value, resistanceUnit), r->Text, alsoImpedance};
}

EditPass OhmicDropPass(const OhmicDropRun &run)
{
    EditPass pass;
    // The kind must follow the series `SubtractOhmicDrop` may touch: with impedance included, a
    // step holding only AC points also has something to change.
    pass.Kind = run.AlsoImpedance ? data::PointKind::DcOrAc : data::PointKind::Dc;
    pass.Edit = counted([run](data::StepRecord &s, StepAddress) {
        return SubtractOhmicDrop(s, run.Ohm, run.AlsoImpedance);
    });
    return pass;
}

EditRunSummary RunOhmicDrop(data::OpenDataStore &store, const ScopeWalk &walk,
        const OhmicDropRun &run, const ToolControl &control)
{
    return RunEditPass(store, walk, OhmicDropPass(run), control);
}

} // namespace ovalis::processing::tools
