/*
 * Computes lag-based and distribution statistics over the points first..last of a signal and
 * stores them in a spectrum entry, values in X and lag times or bin edges in F. The two
 * correlations share one routine and differ only in their input arrays and mean shifts; the
 * structure function reuses the same lag limit and storage step. When the range is too short, the
 * entry stays untouched and a note is returned with the written flag unset. The histogram also
 * puts the variance of the range into the fit's RSquared.
 */
#include "core/processing/tools/StatisticalAnalysis.h"

#include "core/processing/numerics/CorrelationSums.h"
#include "core/processing/numerics/FourierSums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ovalis::processing::tools {

namespace {

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    /// The number of lags a range of n points allows for a request of M.
    int lagCount(int M, int n)
    {
        // Lag n - 1 still has one pair, so the later divisions by n - i never meet zero: n = 5
        // with M = 10 gives 4 lags.
        return std::min(M, n - 1);
    }

    std::string tooFewNote(int n)
    {
        return "Слишком мало точек для расчета (" + std::to_string(n) + "): результат не записан";
    }

    /// Lowers M to the lags the range allows; false, with a log line, when fewer than two do.
    bool lagsFit(int &M, int n, StatisticsOutcome &outcome)
    {
        // M is the caller's own variable, so the sizes and loops after this check use the lowered
        // value.
        M = lagCount(M, n);
        if (M >= 2)
            return true;
        outcome.Notes.push_back(tooFewNote(n));
        return false;
    }

    /// Lag values 1..M into X with the lag abscissa of the range, count M - 1.
    void storeLags(const std::vector<double> &values, const std::vector<double> &t, int first,
            data::SpectrumEntry &out)
    {
        const int M = static_cast<int>(values.size());
        // Slots 0 and M + 1 stay zero. Because M is at most n - 1, t is read no further than index
        // last.
        out.X.assign(at(M + 2), 0.0);
        out.F.assign(at(M + 2), 0.0);
        for (int i = 1; i <= M; ++i) {
            out.X[at(i)] = values[at(i - 1)];
            out.F[at(i)] = t[at(first + i)] - t[at(first + 1)];
        }
        // The value of lag M sits at index M, beyond this count; with M at least 2 the count is at
        // least 1.
        out.PointCount = M - 1;
    }

    StatisticsOutcome correlate(const double *a, const double *b, const std::vector<double> &t,
            int M, int first, int last, data::SpectrumEntry &out, double shiftA = 0.0,
            double shiftB = 0.0)
    {
        StatisticsOutcome outcome;
        const int n = last - first + 1;
        if (!lagsFit(M, n, outcome))
            return outcome;
        // Both pointers already stand at the range's first point, and the sums are read by lag,
        // from index 1.
        const std::vector<double> sums = LaggedProductSums(a, b, n, M, shiftA, shiftB);
        std::vector<double> values(at(M));
        for (int i = 1; i <= M; ++i)
            values[at(i - 1)] = 2.0 * sums[at(i)] / static_cast<double>(n - i);
        storeLags(values, t, first, out);
        outcome.Written = true;
        return outcome;
    }

} // namespace

StatisticsOutcome AutoCorrelation(const std::vector<double> &x, const std::vector<double> &t, int M,
        int first, int last, data::SpectrumEntry &out)
{
    return correlate(x.data() + first, x.data() + first, t, M, first, last, out);
}

StatisticsOutcome CrossCorrelation(const std::vector<double> &e, const std::vector<double> &i,
        const std::vector<double> &t, int M, int first, int last, data::SpectrumEntry &out)
{
    const int n = last - first + 1;
    const int lags = lagCount(M, n);
    // The shared routine refuses this case before it reads the arrays, so null pointers suffice
    // here and the means below never divide by zero.
    if (lags < 2)
        return correlate(nullptr, nullptr, t, lags, first, last, out);
    double meanE = 0.0, meanI = 0.0;
    // The means are taken from the start of the arrays with the lowered lag count: M = 50 on a
    // 21-point range averages points 1..20, wherever the range begins.
    for (int k = 1; k <= lags; ++k) {
        meanE += e[at(k)];
        meanI += i[at(k)];
    }
    meanE /= lags;
    meanI /= lags;
    return correlate(e.data() + first, i.data() + first, t, lags, first, last, out, meanE, meanI);
}

StatisticsOutcome StructureFunction(const std::vector<double> &x, const std::vector<double> &t,
        int M, int first, int last, data::SpectrumEntry &out, int threads)
{
    StatisticsOutcome outcome;
    const int n = last - first + 1;
    if (!lagsFit(M, n, outcome))
        return outcome;
    const double *v = x.data() + first;
    std::vector<double> values(at(M));
    // Each lag writes only its own slot of values, so the lags need no locking; ranges of 10000
    // points or fewer run with one thread.
    ParallelFor(M, n > 10000 ? threads : 1, [&](int lag) {
        const int i = lag + 1;
        // Four partial sums let the loop run in parallel lanes.
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        int j = 0;
        for (; j + 3 < n - i; j += 4)
            for (int l = 0; l < 4; ++l)
                s[l] += std::fabs(v[j + l] - v[j + l + i]);
        // Takes the pairs left over from the groups of four: with 10 pairs the lanes cover j =
        // 0..7 and this loop adds 8 and 9.
        for (; j < n - i; ++j)
            s[0] += std::fabs(v[j] - v[j + i]);
        values[at(lag)] = (s[0] + s[1] + s[2] + s[3]) / static_cast<double>(n - i);
    });
    storeLags(values, t, first, out);
    outcome.Written = true;
    return outcome;
}

StatisticsOutcome ValueDistribution(const std::vector<double> &x, int K, int first, int last,
        FitResults &fit, data::SpectrumEntry &out)
{
    StatisticsOutcome outcome;
    const int n = last - first + 1;
    if (n < 1 || K < 1) {
        outcome.Notes.push_back(tooFewNote(n));
        return outcome;
    }
    const auto begin = x.begin() + first;
    const auto end = x.begin() + last + 1;
    const auto [low, high] = std::minmax_element(begin, end);
    const double min = *low;
    const double max = *high;
    const double width = (max - min) / K;
    // Equal points give width 0, which the binning would divide by, so the whole range becomes one
    // bin of n points at the minimum.
    if (width == 0.0 || !std::isfinite(width)) {
        out.X.assign(3, 0.0);
        out.F.assign(3, 0.0);
        out.X[1] = n;
        out.F[1] = min;
        out.PointCount = 1;
    } else {
        // Edge b is min + b w, the last one the maximum itself; a value's bin comes from its
        // offset and is then moved to the edges, so that a value on an edge opens its bin.
        std::vector<double> edges(at(K + 1));
        for (int b = 0; b < K; ++b)
            edges[at(b)] = min + b * width;
        edges[at(K)] = max;
        std::vector<double> counts(at(K), 0.0);
        for (auto it = begin; it != end; ++it) {
            const double v = *it;
            // With min 0, max 10 and K = 5 the width is 2: the value 4 lands in bin 2, [4, 6),
            // while 10 gives 5 and is clamped to the last bin, 4.
            int b = std::clamp(static_cast<int>((v - min) / width), 0, K - 1);
            while (b > 0 && v < edges[at(b)])
                --b;
            while (b < K - 1 && v >= edges[at(b + 1)])
                ++b;
            counts[at(b)] += 1.0;
        }
        out.X.assign(at(K + 2), 0.0);
        out.F.assign(at(K + 2), 0.0);
        for (int b = 1; b <= K; ++b) {
            out.X[at(b)] = counts[at(b - 1)];
            out.F[at(b)] = edges[at(b - 1)];
        }
        out.PointCount = K;
    }
    double sum = 0.0;
    for (auto it = begin; it != end; ++it)
        sum += *it;
    const double mean = sum / n;
    // A second pass, because the deviations need the finished mean: 1, 2, 3 give squares 2 and
    // variance 1.
    double squares = 0.0;
    for (auto it = begin; it != end; ++it)
        squares += (mean - *it) * (mean - *it);
    fit.RSquared = n > 1 ? squares / (n - 1) : 0.0;
    outcome.Written = true;
    return outcome;
}

} // namespace ovalis::processing::tools
