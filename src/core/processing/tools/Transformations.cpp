/*
 * Applies one chosen transformation in place to the DC arrays, the AC arrays and the X(F) spectrum
 * of measurement steps. RunTransformation walks the scope, saves each step that holds DC points,
 * hands it to TransformStep and restores the saved copy when the result gained non-finite values.
 * TransformStep picks the calculation by method and mostly reaches the data through DataKindOf,
 * whose pointers lead straight into the store. Points are numbered from 1, so element 0 of an
 * array is not a point, and KindPoints bounds most loops. RunTransformation calls neither
 * ClampTransformSettings nor TransformRefusal, so a caller that wants their limits applies them
 * first.
 */
#include "core/processing/tools/Transformations.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/numerics/CurveFitting.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/numerics/FourierSums.h"
#include "core/processing/tools/FiniteResult.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>

namespace ovalis::processing::tools {

namespace {

    // Both constants are divisors for X in TransformStep: this one for Nyquist, the next for
    // Schottky.
    constexpr double FourKT = 1.656e-20; ///< J, 4kT near 300 K
    constexpr double TwoE = 3.204e-19; ///< C, twice the electron charge

    // Turns a point number or an element count into a vector index or size. The argument must not
    // be negative, because the cast would turn it into a huge value.
    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // Rounds to the nearest whole number; under the default rounding mode halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    int roundToInt(double v)
    {
        // NaN becomes 0, which the callers' tests for a positive count then turn away.
        if (std::isnan(v))
            return 0;
        // The clamp comes before the cast because converting a double outside the range of int is
        // undefined; 2e9 still fits a 32-bit int.
        return static_cast<int>(std::clamp(std::nearbyint(v), -2e9, 2e9));
    }

    /// True for a step in range that holds DC points. Read through the const store, so that
    /// visiting the empty slots of a scope takes no memory.
    bool hasDcPoints(const data::OpenDataStore &store, int block, int cycle, int step)
    {
        // The range tests must stay in front: the short circuit keeps the store from being asked
        // for a block or step that does not exist.
        return block >= 1 && block <= data::OpenDataStore::MaxBlocks && data::isCycle(cycle)
                && data::isStep(step) && DcPoints(store.block(block).step(cycle, step)) > 0;
    }

    std::string unchangedNote(int count, const char *why)
    {
        return "Оставлено без изменения точек: " + std::to_string(count) + " (" + why + ")";
    }

    /// Applies f to values 1..count of a kind; f returns false for a point it must leave as it
    /// is, which is counted into a log line.
    template <typename F>
    void transformValues(DataKindArrays kind, F f, const char *why, std::vector<std::string> &memo)
    {
        // DataKindOf returns null pointers for a kind outside its switch, and KindPoints would
        // dereference them.
        if (kind.Values == nullptr)
            return;
        const int count = KindPoints(kind);
        int kept = 0;
        for (int i = 1; i <= count; ++i) {
            // f works on the stored value itself, so it has to decide on returning false before it
            // changes v.
            double &v = (*kind.Values)[at(i)];
            if (!f(v))
                ++kept;
        }
        if (kept > 0)
            memo.push_back(unchangedNote(kept, why));
    }

    // Copies the values and their abscissa, and the target's shared count becomes that of the
    // source. Both kinds need an abscissa, so T and XfF do not fit here.
    void copyKind(data::StepRecord &step, data::SpectrumEntry &xf, DataKind source, DataKind target)
    {
        const DataKindArrays from = DataKindOf(step, xf, source);
        const int n = KindPoints(from);
        if (n <= 0)
            return;
        const std::vector<double> values(from.Values->begin() + 1, from.Values->begin() + 1 + n);
        const std::vector<double> abscissa(
                from.Abscissa->begin() + 1, from.Abscissa->begin() + 1 + n);
        // The arrays of a group share one count, so they are resized together; otherwise
        // KindPoints would cut the count to the shortest one. The size n + 5 covers the unused
        // element 0, the n points and four spare elements.
        auto group = [&](std::initializer_list<std::vector<double> *> arrays) {
            for (std::vector<double> *a : arrays)
                a->resize(at(n + 5), 0.0);
        };
        switch (target) {
        case DataKind::E:
        case DataKind::I:
            group({&step.E, &step.I, &step.T});
            break;
        case DataKind::X:
            group({&xf.X, &xf.F});
            break;
        default:
            group({&step.Re, &step.Im, &step.F});
            break;
        }
        // Fetched after the resize, and the count is set to n so that it matches the arrays just
        // sized.
        const DataKindArrays to = DataKindOf(step, xf, target);
        *to.Count = n;
        std::copy(values.begin(), values.end(), to.Values->begin() + 1);
        std::copy(abscissa.begin(), abscissa.end(), to.Abscissa->begin() + 1);
    }

    // Merges points of nearly equal frequency in groups of K. A point joins the sums when the
    // ratio of its F to the F found K places further on lies within 1 ± tolerance; otherwise it is
    // kept as it is. With K = 2 and seven points of equal F, k runs from 1 to 4 and gives two
    // averaged points.
    void averageOverFrequencies(data::SpectrumEntry &xf, int K, double tolerance)
    {
        const int n = KindPoints({&xf.X, &xf.F, &xf.PointCount});
        int j = 0;
        int run = 0;
        double sumX = 0.0;
        double sumF = 0.0;
        std::vector<double> &X = xf.X;
        std::vector<double> &F = xf.F;
        // The upper limit keeps k + K inside the record. The last K + 1 points serve at most for
        // comparison and are not carried over, so a record of K + 1 points or fewer ends up empty.
        for (int k = 1; k <= n - K - 1; ++k) {
            const double further = F[at(k + K)];
            // A zero frequency further on gives no ratio, so the division is avoided and the point
            // passes through unaveraged.
            const double g = further == 0.0 ? 0.0 : F[at(k)] / further;
            if (further != 0.0 && 1.0 - tolerance < g && g < 1.0 + tolerance) {
                ++run;
                sumX += X[at(k)];
                sumF += F[at(k)];
                if (run == K) {
                    // j never overtakes k, so writing the results into the same arrays cannot
                    // overwrite a point that is still to be read.
                    ++j;
                    X[at(j)] = sumX / run;
                    F[at(j)] = sumF / run;
                    run = 0;
                    sumX = sumF = 0.0;
                }
            } else {
                ++j;
                X[at(j)] = X[at(k)];
                F[at(j)] = F[at(k)];
            }
        }
        // The count and both arrays shrink together; the size leaves room for element 0 and one
        // spare element behind the last point.
        xf.PointCount = std::max(j, 0);
        X.resize(at(xf.PointCount + 2));
        F.resize(at(xf.PointCount + 2));
    }

    /// Output a of the high-pass by the direct sums over its taps (see convolutionHighPass).
    double convolvedDirectly(
            const std::vector<double> &e, int n, int N, int a, int low, int middle, int shift)
    {
        double sum = 0.0;
        for (int b = low; b <= low + N; ++b) {
            // A source outside 1..n counts as zero, the same rule as the value lambda in
            // convolutionHighPass, so both ways of summing treat the record's ends alike.
            const int source = a + shift - b;
            if (source < 1 || source > n)
                continue;
            sum += e[at(source)] * (b == middle ? 1.0 : -1.0 / N);
        }
        return sum;
    }

    // Replaces E by each point less the mean of its N neighbours, which shortens the record to n -
    // N points. The caller must ensure 1 <= N < n. For N = 10: low = 45, middle = 50 and shift =
    // 55, so output 1 is e[6] less the mean of the other ten points in e[1..11].
    void convolutionHighPass(data::StepRecord &step, int N)
    {
        const int n = DcPoints(step);
        const int L = 10 * N;
        // For odd N the rounding can move the window past the record's end. With N = 3, low is 14
        // and shift is 16, so output 1 reads sources 0 to 3, and source 0 has to count as zero.
        const int low = roundToInt(0.45 * L);
        const int middle = roundToInt(0.5 * L);
        const int shift = (11 * N) / 2;
        // E is read in place: the outputs go to y, and into E once all are made.
        const std::vector<double> &e = step.E;
        std::vector<double> y(at(n - N + 1), 0.0);
        // Only the N + 1 taps low..low + N are not zero, all -1 / N but the middle one, 1: output
        // a is y[a + shift] of the full convolution, the point at the middle tap less the mean
        // of the other N inside the record. Their sum slides along a block of outputs, taken
        // afresh at each block's start so no rounding runs on; a value that is not finite would
        // spoil every later sum it slides through, so such a record keeps the direct sums.
        const bool finite = std::all_of(
                e.begin() + 1, e.begin() + n + 1, [](double v) { return std::isfinite(v); });
        // A block is at least N long, so the N + 1 additions that start its window stay in
        // proportion to the outputs it makes.
        const int blockSize = std::max(4096, N);
        const int blocks = (n - N + blockSize - 1) / blockSize;
        auto value = [&](int source) { return source < 1 || source > n ? 0.0 : e[at(source)]; };
        // The sliding sums take a few operations a point: one core keeps up with memory.
        ParallelFor(blocks, !finite && n > 20000 ? 0 : 1, [&](int block) {
            // Outputs count from 1 and blocks from 0. Each block writes its own range of y and
            // only reads e, so blocks may run in any order.
            const int a0 = 1 + block * blockSize;
            const int a1 = std::min(n - N, a0 + blockSize - 1);
            if (!finite) {
                for (int a = a0; a <= a1; ++a)
                    y[at(a)] = convolvedDirectly(e, n, N, a, low, middle, shift);
                return;
            }
            // The taps of output a read the sources a + shift - low - N .. a + shift - low.
            double window = 0.0;
            for (int source = a0 + shift - low - N; source <= a0 + shift - low; ++source)
                window += value(source);
            for (int a = a0; a <= a1; ++a) {
                // Moving on by one output adds the newly reached source and drops the one that
                // left, so the window again holds N + 1 sources.
                if (a > a0)
                    window += value(a + shift - low) - value(a - 1 + shift - low - N);
                const double centre = value(a + shift - middle);
                // The window includes the centre, so it is taken out before the other N sources
                // are averaged.
                y[at(a)] = centre - (window - centre) / N;
            }
        });
        step.DcCount = n - N;
        std::copy(y.begin() + 1, y.end(), step.E.begin() + 1);
    }

    // Each output is (1 + x) / 2 times the change of the input plus x times the previous output,
    // with x = exp(-1 / d). A constant input therefore fades by the factor x per point, about 0.37
    // for d = 1. d must not be zero.
    void recursiveHighPass(data::StepRecord &step, double d)
    {
        const double x = std::exp(-1.0 / d);
        const double a0 = (1.0 + x) / 2.0;
        const double a1 = -(1.0 + x) / 2.0;
        const double b1 = x;
        std::vector<double> &E = step.E;
        // The first point has no predecessor and stays as it is; it starts both the input and the
        // output history. The step must hold at least one DC point.
        double previousInput = E[1];
        double previousOutput = E[1];
        const int n = DcPoints(step);
        for (int k = 2; k <= n; ++k) {
            // The input is saved before E is overwritten, because the next point needs the
            // original value and not the filtered one.
            const double input = E[at(k)];
            const double output = a0 * input + a1 * previousInput + b1 * previousOutput;
            E[at(k)] = output;
            previousInput = input;
            previousOutput = output;
        }
    }

    // Removes a parallel reactance xc = 1 / (2πfC): the new value satisfies 1 / new = 1 / v - 1 /
    // xc. With xc = 1000 and v = 500 the result is 1000. The kind must have an abscissa, which
    // supplies f.
    void subtractCapacitance(DataKindArrays kind, double pf, std::vector<std::string> &memo)
    {
        int kept = 0;
        for (int i = 1; i <= KindPoints(kind); ++i) {
            const double f = (*kind.Abscissa)[at(i)];
            double &v = (*kind.Values)[at(i)];
            const double xc = 1.0 / (2.0 * std::numbers::pi * f * pf * 1e-12);
            // These cases have no finite result: zero f or capacitance makes xc infinite, and xc
            // equal to v would divide by zero. Such points stay unchanged and are counted for the
            // log.
            if (pf == 0.0 || f == 0.0 || xc == v || !std::isfinite(xc)) {
                ++kept;
                continue;
            }
            v = xc * v / (xc - v);
        }
        if (kept > 0)
            memo.push_back(unchangedNote(kept, "нулевая частота или емкость, или Xc = значению"));
    }

    // Computes Im from Re by summing over the intervals between neighbouring frequencies, with F
    // and Re taken at the interval midpoints. For F = 4, 2 and Re = 1, 3, the first point has fm =
    // 3, rm = 2 and d = 7, so s = 2 / 7 and Im is about 0.73. A single point has no interval and
    // gets 0.
    void kramersKronig(data::StepRecord &step)
    {
        const int n = AcPoints(step);
        const std::vector<double> &F = step.F;
        const std::vector<double> &Re = step.Re;
        std::vector<double> im(at(n + 1), 0.0);
        // The work grows with the square of n, hence the threshold for using more threads. Each
        // pass reads F and Re and writes its own element of im, so the passes do not depend on
        // each other.
        ParallelFor(n, n > 2000 ? 0 : 1, [&](int index) {
            const int i = index + 1;
            double s = 0.0;
            for (int k = 1; k <= n - 1; ++k) {
                const double fm = (F[at(k)] + F[at(k + 1)]) / 2.0;
                const double rm = (Re[at(k)] + Re[at(k + 1)]) / 2.0;
                // Zero when the midpoint falls on the point's own frequency, as with two equal
                // neighbouring frequencies; that interval is left out of the sum instead of
                // dividing by zero.
                const double d = F[at(i)] * F[at(i)] - fm * fm;
                // The step of a descending sweep, whichever way the points are stored, so
                // that a capacitive response keeps the sign of its stored Im.
                if (d != 0.0)
                    s += (Re[at(i)] - rm) * -std::fabs(F[at(k + 1)] - F[at(k)]) / d;
            }
            im[at(i)] = 2.0 * s * F[at(i)] / std::numbers::pi;
        });
        // Im may be shorter than the new result and has to grow before the copy; it is never
        // shortened here.
        if (step.Im.size() < im.size())
            step.Im.resize(im.size(), 0.0);
        std::copy(im.begin() + 1, im.end(), step.Im.begin() + 1);
    }

    // Slides a window of w points along the values and replaces those too far from the window's
    // mean by that mean. The changes are made in place, so later windows already see the replaced
    // values. w must be at least 1.
    void filterOutliers(DataKindArrays kind, int w)
    {
        std::vector<double> &x = *kind.Values;
        for (int s = 1; s <= KindPoints(kind) - w; ++s) {
            double sum = 0.0;
            for (int k = s; k < s + w; ++k)
                sum += x[at(k)];
            const double m = sum / w;
            double squares = 0.0;
            for (int k = s; k < s + w; ++k)
                squares += (m - x[at(k)]) * (m - x[at(k)]);
            // The limit is √3 times the window's standard deviation. For 1, 1, 1, 1, 11 the mean
            // is 3 and the limit about 6.93, so 11, which is 8 away, becomes 3 and the ones stay.
            const double e = std::sqrt(3.0 * squares / w);
            for (int k = s; k < s + w; ++k)
                if (std::fabs(m - x[at(k)]) > e)
                    x[at(k)] = m;
        }
    }

    /// Subtracts the reference kind (xr, yr over 1..nr) by the abscissa of each point: the end
    /// values outside it, the line through the two reference points around it inside.
    void subtractReferenceByAbscissa(DataKindArrays kind, const std::vector<double> &xr,
            const std::vector<double> &yr, int nr)
    {
        // Only a strictly rising reference abscissa allows the binary search below; an equal pair
        // or a NaN switches to trying each interval.
        bool ascending = true;
        for (int j = 1; j < nr && ascending; ++j)
            ascending = xr[at(j)] < xr[at(j + 1)];
        // Keeps the line of each interval already used, since many points can fall into the same
        // one. Pointers to map elements stay valid when more are added, so lineOf may return one.
        std::map<int, std::pair<double, double>> lines;
        auto lineOf = [&](int j) -> const std::pair<double, double> * {
            auto it = lines.find(j);
            if (it == lines.end()) {
                FitResults fit;
                // Fits a straight line through the two reference points j and j + 1. If the fit
                // fails, null is returned and nothing is subtracted for that interval.
                if (!FitPolynomialLeastSquares(xr, yr, 1, 2, j, fit))
                    return nullptr;
                it = lines.emplace(j, std::make_pair(fit.Coefficients[0], fit.Coefficients[1]))
                             .first;
            }
            return &it->second;
        };
        for (int i = 1; i <= KindPoints(kind); ++i) {
            const double u = (*kind.Abscissa)[at(i)];
            double &v = (*kind.Values)[at(i)];
            if (u <= xr[1])
                v -= yr[1];
            if (u > xr[at(nr)])
                v -= yr[at(nr)];
            // The interval is open on the left and closed on the right, so a point lying on a
            // reference abscissa belongs to one interval and is not corrected twice.
            auto inside = [&](int j) {
                if (!(xr[at(j)] < u && u <= xr[at(j + 1)]))
                    return;
                if (const auto *line = lineOf(j))
                    v -= line->second * u + line->first;
            };
            if (ascending) {
                // One interval at most can hold u; find it instead of trying them all.
                const auto upper = std::lower_bound(xr.begin() + 1, xr.begin() + nr + 1, u);
                // lower_bound finds the first reference abscissa not below u, so the interval
                // starts one before it. For 1, 2, 4 and u = 3 it finds element 3 and j becomes 2;
                // outside the reference j becomes 0 or nr and is skipped, as the end values above
                // have dealt with it.
                const int j = static_cast<int>(upper - xr.begin()) - 1;
                if (j >= 1 && j < nr)
                    inside(j);
            } else {
                for (int j = 1; j < nr; ++j)
                    inside(j);
            }
        }
    }

    const data::SpectrumEntry &spectrumAt(const data::OpenDataStore &store, int b, int c, int s)
    {
        return store.Spectra.at(b, c, s);
    }

    int referenceCount(const data::OpenDataStore &store, DataKind kind, int cycle, int step)
    {
        // DataKindOf needs modifiable objects, so copies are made and the const store stays
        // untouched.
        data::StepRecord copy = store.block(1).step(cycle, step);
        data::SpectrumEntry xf = spectrumAt(store, 1, cycle, step);
        return KindPoints(DataKindOf(copy, xf, kind));
    }

} // namespace

DataKindArrays DataKindOf(data::StepRecord &step, data::SpectrumEntry &spectrum, DataKind kind)
{
    switch (kind) {
    case DataKind::E:
        return {&step.E, &step.T, &step.DcCount};
    case DataKind::I:
        return {&step.I, &step.T, &step.DcCount};
    case DataKind::X:
        return {&spectrum.X, &spectrum.F, &spectrum.PointCount};
    case DataKind::T:
        return {&step.T, nullptr, &step.DcCount};
    case DataKind::XfF:
        return {&spectrum.F, nullptr, &spectrum.PointCount};
    case DataKind::Re:
        return {&step.Re, &step.F, &step.AcCount};
    case DataKind::Im:
        return {&step.Im, &step.F, &step.AcCount};
    }
    return {};
}

DataKind KindOfItem(KindList list, int index)
{
    using K = DataKind;
    // In the order of KindList.
    static const std::array<std::vector<K>, 7> lists{{
            {K::E, K::I, K::X, K::T, K::XfF, K::Re, K::Im},
            {K::E, K::I, K::X, K::Re, K::Im},
            {K::E, K::I, K::X, K::Re},
            {K::Re, K::Im, K::X},
            {K::X, K::Re, K::E, K::I},
            {K::E, K::I, K::X},
            {K::X, K::Re},
    }};
    const std::vector<K> &items = lists[static_cast<std::size_t>(list)];
    // An index outside the list, such as -1 for no selection, falls back to the first kind.
    if (index < 0 || index >= static_cast<int>(items.size()))
        index = 0;
    return items[at(index)];
}

// Takes the smallest of the stored count and what each array can hold beyond element 0. A count of
// 10 with 8 values and 11 abscissae gives 7. Count and Values must not be null.
int KindPoints(const DataKindArrays &kind)
{
    int count = *kind.Count;
    count = std::min(count, static_cast<int>(kind.Values->size()) - 1);
    if (kind.Abscissa != nullptr)
        count = std::min(count, static_cast<int>(kind.Abscissa->size()) - 1);
    return std::max(count, 0);
}

int PlainInteger(std::string_view text)
{
    int value = 0;
    // from_chars accepts neither leading spaces nor a plus sign, and reports an error on overflow.
    // Comparing end with the end of the text also rejects trailing characters, as in "12a".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw common::ConversionError("«" + std::string(text) + "» не является целым числом");
    return value;
}

TransformSettings ClampTransformSettings(TransformSettings settings)
{
    settings.Power = std::clamp(settings.Power, -4.0, 4.0);
    settings.RecursivePoints = std::clamp(settings.RecursivePoints, 1.0, 10000.0);
    // std::clamp returns NaN unchanged, so NaN is replaced by the lower limit separately.
    if (std::isnan(settings.Power))
        settings.Power = -4.0;
    if (std::isnan(settings.RecursivePoints))
        settings.RecursivePoints = 1.0;
    return settings;
}

// Returns the reason why a run cannot start, or an empty string when it may. One step with data of
// the chosen kind in cycle 1 of block 1 is enough here; steps missing from it are skipped later,
// one by one, in TransformStep.
std::string TransformRefusal(const data::OpenDataStore &store, const TransformSettings &settings)
{
    if (settings.Method == Transformation::AverageFrequencies && roundToInt(settings.AverageK) <= 0)
        return "Число усредняемых точек К должно быть больше 0: преобразование не выполнено";
    if (settings.Method == Transformation::SubtractReferenceCycle) {
        for (int s = 1; s <= data::MaxSteps; ++s)
            if (referenceCount(store, settings.ReferenceCycleKind, 1, s) > 0)
                return {};
        return "Цикл 1 блока 1 не содержит данных выбранного типа: вычитание не выполнено";
    }
    return {};
}

void TransformStep(data::OpenDataStore &store, const TransformSettings &settings,
        const data::DataSelection &active, int block, int cycle, int step,
        std::vector<std::string> &memo)
{
    // The test on DC points applies to the AC and X(F) methods too, so a step without DC points is
    // not transformed by any method.
    if (!hasDcPoints(store, block, cycle, step))
        return;
    data::StepRecord &record = store.block(block).step(cycle, step);
    data::SpectrumEntry &xf = store.Spectra.entry(block, cycle, step);
    auto kind = [&](DataKind k) { return DataKindOf(record, xf, k); };
    switch (settings.Method) {
    case Transformation::Copy:
        copyKind(record, xf, settings.CopySource, settings.CopyTarget);
        break;
    case Transformation::Log10:
        transformValues(
                kind(settings.LogKind),
                [](double &v) {
                    // The logarithm is taken of the absolute value, so -100 gives 2 and the sign
                    // is lost; zero has no logarithm and stays.
                    if (v == 0.0)
                        return false;
                    v = std::log10(std::fabs(v));
                    return true;
                },
                "логарифм нуля", memo);
        break;
    case Transformation::Divide:
        // A zero divisor leaves the values alone and writes no note.
        if (settings.Divisor != 0.0)
            transformValues(
                    kind(settings.DivideKind),
                    [d = settings.Divisor](double &v) {
                        v /= d;
                        return true;
                    },
                    "", memo);
        break;
    case Transformation::Add:
        transformValues(
                kind(settings.AddKind),
                [a = settings.Addend](double &v) {
                    v += a;
                    return true;
                },
                "", memo);
        break;
    case Transformation::Nyquist:
    case Transformation::Schottky: {
        const double constant = settings.Method == Transformation::Nyquist ? FourKT : TwoE;
        transformValues(
                kind(DataKind::X),
                [constant](double &v) {
                    v /= constant;
                    return true;
                },
                "", memo);
        break;
    }
    case Transformation::AverageFrequencies:
        if (xf.PointCount > 0)
            averageOverFrequencies(
                    xf, roundToInt(settings.AverageK), settings.TolerancePercent / 100.0);
        break;
    case Transformation::SubtractReferenceStep: {
        // The reference step must not be subtracted from itself: it would become zero, and the
        // other steps would then lose their reference.
        if (block == 1 && cycle == 1 && step == 1)
            break;
        data::StepRecord &reference = store.block(1).step(1, 1);
        data::SpectrumEntry &referenceXf = store.Spectra.entry(1, 1, 1);
        const DataKindArrays ref = DataKindOf(reference, referenceXf, settings.ReferenceStepKind);
        const DataKindArrays own = kind(settings.ReferenceStepKind);
        // Points are paired by number, not by abscissa. Those beyond the shorter of the two
        // records keep their values.
        const int count = std::min(KindPoints(own), KindPoints(ref));
        for (int i = 1; i <= count; ++i)
            (*own.Values)[at(i)] -= (*ref.Values)[at(i)];
        break;
    }
    case Transformation::Power:
        transformValues(
                kind(settings.PowerKind),
                [p = settings.Power](double &v) {
                    // Zero to a negative power would be infinite, so such a point stays. The power
                    // is taken of the absolute value: -4 with p = 0.5 gives 2.
                    if (v == 0.0 && p < 0.0)
                        return false;
                    v = std::pow(std::fabs(v), p);
                    return true;
                },
                "отрицательная степень нуля", memo);
        break;
    case Transformation::ConvolutionHighPass:
        // The filter yields n - N points, so at least one must remain; this guards the sizes used
        // in convolutionHighPass.
        if (settings.ConvolutionPoints < 1 || settings.ConvolutionPoints >= DcPoints(record)) {
            memo.push_back("Число точек фильтра " + std::to_string(settings.ConvolutionPoints)
                    + " должно быть от 1 до " + std::to_string(DcPoints(record) - 1)
                    + ": шаг пропущен");
            break;
        }
        convolutionHighPass(record, settings.ConvolutionPoints);
        break;
    case Transformation::RecursiveHighPass:
        recursiveHighPass(record, settings.RecursivePoints);
        break;
    case Transformation::SubtractCapacitance:
        subtractCapacitance(kind(settings.CapacitanceKind), settings.CapacitancePf, memo);
        break;
    case Transformation::KramersKronig:
        if (AcPoints(record) > 0)
            kramersKronig(record);
        break;
    case Transformation::Power10:
        transformValues(
                kind(settings.Power10Kind),
                [](double &v) {
                    // Exponents above about 308 overflow to infinity; RunTransformation then
                    // restores the step.
                    v = std::pow(10.0, v);
                    return true;
                },
                "", memo);
        break;
    case Transformation::AverageEAndI:
        for (int i = 1; i <= DcPoints(record); ++i)
            record.E[at(i)] = (record.E[at(i)] + record.I[at(i)]) / 2.0;
        break;
    case Transformation::SetActivePoint: {
        const DataKind k = settings.ActivePointKind;
        if (k == DataKind::T || k == DataKind::XfF)
            break;
        const DataKindArrays arrays = kind(k);
        // The same point number is set in each step visited, so steps with fewer points have to be
        // passed over.
        if (active.ActivePoint >= 1 && KindPoints(arrays) >= active.ActivePoint)
            (*arrays.Values)[at(active.ActivePoint)] = settings.PointValue;
        break;
    }
    case Transformation::FilterOutliers: {
        const int w = roundToInt(settings.OutlierWindow);
        if (w >= 1 && (settings.OutlierKind == DataKind::X || settings.OutlierKind == DataKind::Re))
            filterOutliers(kind(settings.OutlierKind), w);
        break;
    }
    case Transformation::SubtractReferenceCycle: {
        // The whole of block 1 is left out, not just cycle 1, so the reference stays unchanged for
        // the blocks that subtract it.
        if (block == 1)
            break;
        data::StepRecord &reference = store.block(1).step(1, step);
        data::SpectrumEntry &referenceXf = store.Spectra.entry(1, 1, step);
        const DataKindArrays ref = DataKindOf(reference, referenceXf, settings.ReferenceCycleKind);
        if (KindPoints(ref) <= 0) {
            memo.push_back(
                    "Нет данных шага " + std::to_string(step) + " цикла 1 блока 1: шаг пропущен");
            break;
        }
        subtractReferenceByAbscissa(
                kind(settings.ReferenceCycleKind), *ref.Abscissa, *ref.Values, KindPoints(ref));
        break;
    }
    case Transformation::ZeroStep:
        if (step == settings.ZeroStepNumber) {
            // Only the counts and Shown are reset; the arrays keep their contents, but loops
            // bounded by the counts no longer see them.
            record.DcCount = 0;
            record.AcCount = 0;
            xf.PointCount = 0;
            record.Shown = 0;
        }
        break;
    case Transformation::ZeroActiveCycle:
        if (block == active.ActiveBlock && cycle == active.ActiveCycle)
            xf.PointCount = 0;
        break;
    }
}

std::vector<std::string> RunTransformation(
        data::OpenDataStore &store, const TransformSettings &settings, const ScopeWalk &forEachStep)
{
    std::vector<std::string> memo;
    // A copy made before the walk, so all steps are treated with the same selection.
    const data::DataSelection active = store.Selection;
    forEachStep([&](int block, int cycle, int step) {
        if (!hasDcPoints(store, block, cycle, step))
            return;
        memo.push_back("Идет преобразование Bl:" + std::to_string(block)
                + ", Cy:" + std::to_string(cycle) + ", St: " + std::to_string(step));
        // A result that overflowed leaves the step and its X(F) as they were.
        const data::StepRecord before = store.block(block).step(cycle, step);
        const data::SpectrumEntry beforeXf = store.Spectra.entry(block, cycle, step);
        TransformStep(store, settings, active, block, cycle, step, memo);
        data::StepRecord &after = store.block(block).step(cycle, step);
        data::SpectrumEntry &afterXf = store.Spectra.entry(block, cycle, step);
        if (AddsNonFinite(before, after) || AddsNonFinite(beforeXf.X, afterXf.X)
                || AddsNonFinite(beforeXf.F, afterXf.F)) {
            // Step and spectrum are restored as a pair, so counts and arrays still agree. Lines
            // already logged for this step remain, followed by the note about the non-finite
            // result.
            after = before;
            afterXf = beforeXf;
            memo.push_back(NonFiniteStepsNote(1));
        }
    });
    return memo;
}

} // namespace ovalis::processing::tools
