/*
 * Splits a signal into an approximation and a detail of half its length with Daubechies filters,
 * level by level, and joins them again, treating the signal as one period. Decomposition feeds the
 * approximation of one level into the next and stores the details finest first; reconstruction
 * walks them back from the coarsest, and smoothing makes the same round trip without details. An
 * odd length is padded to even before it is halved, so the way back must know the length each
 * level started from to drop the padding again.
 */
#include "core/processing/tools/WavUtils.h"

#include <algorithm>
#include <array>
#include <span>

namespace ovalis::processing::tools {

namespace {

    // Also thrown by checkFilter for a filter with an odd number of taps or fewer than two, not
    // only for an order outside 1..10.
    constexpr const char *OrderText = "Недопустимый порядок вейвлета";
    constexpr const char *LengthText = "Длина сигнала не может быть меньше длины фильтра";
    constexpr const char *RebuiltLengthText =
            "Длина восстановленного сигнала не соответствует исходному";

    // The published extremal-phase Daubechies scaling filters, normalised to a tap sum of
    // sqrt(2), at full double precision; order n has 2n taps.
    constexpr std::array<double, 2> Db1{0.7071067811865476, 0.7071067811865476};
    constexpr std::array<double, 4> Db2{
            0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037};
    constexpr std::array<double, 6> Db3{0.33267055295008263, 0.8068915093110925,
            0.45987750211849154, -0.13501102001025458, -0.08544127388202666, 0.03522629188570953};
    constexpr std::array<double, 8> Db4{0.2303778133088965, 0.7148465705529157, 0.6308807679298589,
            -0.027983769416859854, -0.18703481171909309, 0.030841381835560764, 0.0328830116668852,
            -0.010597401785069032};
    constexpr std::array<double, 10> Db5{0.16010239797419293, 0.6038292697971896,
            0.7243085284377729, 0.13842814590132074, -0.24229488706638203, -0.032244869584638375,
            0.07757149384004572, -0.006241490212798274, -0.012580751999081999,
            0.0033357252854737712};
    constexpr std::array<double, 12> Db6{0.11154074335010947, 0.49462389039845306,
            0.7511339080210954, 0.31525035170919763, -0.22626469396543983, -0.12976686756726194,
            0.09750160558732304, 0.027522865530305727, -0.03158203931748603, 0.0005538422011614961,
            0.004777257510945511, -0.0010773010853084796};
    constexpr std::array<double, 14> Db7{0.07785205408500918, 0.3965393194819173,
            0.7291320908462351, 0.4697822874051931, -0.14390600392856498, -0.22403618499387498,
            0.07130921926683026, 0.08061260915108308, -0.03802993693501441, -0.01657454163066688,
            0.01255099855609984, 0.0004295779729213665, -0.0018016407040474908,
            0.00035371379997452024};
    constexpr std::array<double, 16> Db8{0.05441584224310401, 0.31287159091429995,
            0.6756307362972898, 0.5853546836542067, -0.015829105256349306, -0.2840155429615469,
            0.0004724845739132828, 0.12874742662047847, -0.017369301001807547,
            -0.044088253930794755, 0.013981027917398282, 0.008746094047405777,
            -0.004870352993451574, -0.00039174037337694705, 0.0006754494064505693,
            -0.00011747678412476953};
    constexpr std::array<double, 18> Db9{0.038077947363878345, 0.24383467461259034,
            0.6048231236901112, 0.6572880780513005, 0.13319738582500756, -0.2932737832791749,
            -0.09684078322297646, 0.14854074933810638, 0.03072568147933338, -0.06763282906132997,
            0.00025094711483145197, 0.022361662123679096, -0.004723204757751397,
            -0.00428150368246343, 0.0018476468830562265, 0.00023038576352319597,
            -0.0002519631889427101, 3.93473203162716e-05};
    constexpr std::array<double, 20> Db10{0.026670057900555554, 0.1881768000776915,
            0.5272011889317256, 0.6884590394536035, 0.2811723436605775, -0.24984642432731538,
            -0.19594627437737705, 0.12736934033579325, 0.09305736460357235, -0.07139414716639708,
            -0.029457536821875813, 0.033212674059341, 0.0036065535669561697, -0.010733175483330575,
            0.001395351747052901, 0.001992405295185056, -0.0006858566949597116,
            -0.00011646685512928545, 9.358867032006959e-05, -1.3264202894521244e-05};

    const std::array<TVector, 10> &filters()
    {
        // Built once, on the first call, and kept until the program ends, so the references
        // DaubechiesFilter hands out stay valid. Element n - 1 holds order n.
        static const std::array<TVector, 10> all{TVector(Db1.begin(), Db1.end()),
                TVector(Db2.begin(), Db2.end()), TVector(Db3.begin(), Db3.end()),
                TVector(Db4.begin(), Db4.end()), TVector(Db5.begin(), Db5.end()),
                TVector(Db6.begin(), Db6.end()), TVector(Db7.begin(), Db7.end()),
                TVector(Db8.begin(), Db8.end()), TVector(Db9.begin(), Db9.end()),
                TVector(Db10.begin(), Db10.end())};
        return all;
    }

    void checkFilter(const TVector &h)
    {
        // The level functions take taps in pairs, and synthesise computes taps / 2 - 1 unsigned,
        // which would wrap round for fewer than two. The single-step functions accept a filter
        // from their caller, hence the check at each level.
        if (h.size() < 2 || h.size() % 2 != 0)
            throw WaveletError(OrderText);
    }

    // One analysis level; the detail is skipped when `detail` is null (smoothing zeroes it).
    void analyse(std::span<const double> x, const TVector &h, TVector &approx, TVector *detail)
    {
        checkFilter(h);
        const std::size_t length = x.size();
        const std::size_t taps = h.size();
        const std::size_t padded = length + length % 2;
        // The padded length counts here: with the 8 taps of order 4, 7 samples pad to 8 and pass,
        // while 6 are refused. This also limits the depth: 20 samples go to 10 and then 5, and a
        // third level throws.
        if (padded < taps)
            throw WaveletError(LengthText);
        // The last window starts at padded - 2 and reads taps values, so taps - 2 wrapped values
        // behind the signal are exactly enough. With 5 samples and 4 taps, e holds x0..x4, (x4 +
        // x0) / 2, x0, x1.
        TVector e(padded + taps - 2);
        std::copy(x.begin(), x.end(), e.begin());
        if (length % 2 != 0)
            e[length] = (x[length - 1] + x[0]) / 2.0;
        // Stays inside x even for an odd length: padded is at least taps and at most length + 1,
        // so taps - 2 is at most length - 1.
        std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(taps - 2),
                e.begin() + static_cast<std::ptrdiff_t>(padded));

        const std::size_t half = padded / 2;
        const std::size_t pairs = taps / 2;
        const double *ep = e.data();
        const double *hp = h.data();
        // Collected apart from `approx`, which may be the very vector that x views.
        TVector a(half);
        for (std::size_t i = 0; i < half; ++i) {
            double s = 0.0;
            // The window advances two samples for each output value, which is what halves the
            // length.
            const double *w = ep + 2 * i;
            for (std::size_t j = 0; j < pairs; ++j) {
                s += w[2 * j] * hp[2 * j];
                s += w[2 * j + 1] * hp[2 * j + 1];
            }
            a[i] = s;
        }
        if (detail != nullptr) {
            TVector d(half);
            for (std::size_t i = 0; i < half; ++i) {
                double s = 0.0;
                const double *w = ep + 2 * i;
                for (std::size_t j = 0; j < pairs; ++j) {
                    // The detail filter is h reversed with alternating signs. For four taps the
                    // sum is w0*h3 - w1*h2 + w2*h1 - w3*h0.
                    s += w[2 * j] * hp[taps - 1 - 2 * j];
                    s -= w[2 * j + 1] * hp[taps - 2 - 2 * j];
                }
                d[i] = s;
            }
            *detail = std::move(d);
        }
        // Must stay the last step: when input and `approx` are one vector, as in WaveletDecompose
        // and WaveletSmooth, this assignment releases the memory x points to.
        approx = std::move(a);
    }

    // The periodic extension of one synthesis input: the last r values of the zero-extended
    // coefficients in front of them.
    TVector extended(const double *values, std::size_t count, std::size_t b, std::size_t r)
    {
        TVector out(b + r);
        // When count is below b, the values after the copied ones remain the zeros the vector was
        // created with.
        std::copy(values, values + count, out.begin() + static_cast<std::ptrdiff_t>(r));
        // With b = 4 and r = 1 the result is v3, v0, v1, v2, v3. Coefficients made by analyse
        // number at least taps / 2, which is more than r, so the values read here are not among
        // those being written.
        for (std::size_t t = 0; t < r; ++t)
            out[t] = out[b + t];
        return out;
    }

    // One synthesis level; a null `detail` stands for zeros of the approximation's length.
    void synthesise(const TVector &h, const TVector &approx, const TVector *detail, bool dropLast,
            TVector &y)
    {
        checkFilter(h);
        const std::size_t taps = h.size();
        // An output pair draws on r + 1 = taps / 2 coefficients: the one at its own position and
        // the r before it, which for the first pairs come from the periodic extension.
        const std::size_t r = taps / 2 - 1;
        const std::size_t detailCount = detail != nullptr ? detail->size() : 0;
        // Inputs of unequal length are allowed; the shorter is treated as if zeros followed it.
        const std::size_t b = std::max(approx.size(), detailCount);
        const TVector a = extended(approx.data(), approx.size(), b, r);
        const double *hp = h.data();
        TVector out(2 * b);
        if (detail != nullptr) {
            const TVector d = extended(detail->data(), detailCount, b, r);
            for (std::size_t i = 0; i < b; ++i) {
                double even = 0.0;
                double odd = 0.0;
                for (std::size_t j = 0; j <= r; ++j) {
                    // Even outputs take the even taps for the approximation and the odd ones for
                    // the detail; odd outputs do the reverse, with the detail subtracted. For
                    // order 1 and samples 3, 1, analysis gives a = 2.828 and d = 1.414; here even
                    // = 2 + 1 = 3 and odd = 2 - 1 = 1.
                    even += a[i + j] * hp[taps - 2 - 2 * j];
                    even += d[i + j] * hp[2 * j + 1];
                    odd += a[i + j] * hp[taps - 1 - 2 * j];
                    odd -= d[i + j] * hp[2 * j];
                }
                out[2 * i] = even;
                out[2 * i + 1] = odd;
            }
        } else {
            // Zero details add exact zeros, so leaving them out changes no value.
            for (std::size_t i = 0; i < b; ++i) {
                double even = 0.0;
                double odd = 0.0;
                for (std::size_t j = 0; j <= r; ++j) {
                    even += a[i + j] * hp[taps - 2 - 2 * j];
                    odd += a[i + j] * hp[taps - 1 - 2 * j];
                }
                out[2 * i] = even;
                out[2 * i + 1] = odd;
            }
        }
        // Removes the value analyse appended to an odd length: 5 samples give 3 coefficients,
        // these give 6 values, and the sixth goes.
        if (dropLast && !out.empty())
            out.pop_back();
        // Assigned only once all is computed, so y may be the same vector as `approx`.
        y = std::move(out);
    }

    bool validOrder(int n)
    {
        return n >= 1 && n <= 10;
    }

} // namespace

const TVector &DaubechiesFilter(int n)
{
    // Checked before the subtraction below, since n - 1 is converted to an unsigned index.
    if (!validOrder(n))
        throw WaveletError(OrderText);
    return filters()[static_cast<std::size_t>(n - 1)];
}

void WaveletAnalysisStep(const TVector &x, const TVector &h, TVector &approx, TVector &detail)
{
    // Local results leave both outputs untouched when analyse throws.
    TVector a;
    TVector d;
    analyse(x, h, a, &d);
    approx = std::move(a);
    detail = std::move(d);
}

void WaveletSynthesisStep(
        const TVector &h, const TVector &approx, const TVector &detail, bool dropLast, TVector &y)
{
    synthesise(h, approx, &detail, dropLast, y);
}

void WaveletDecompose(const TVector &x, int n, int levels, TDecomposition &dec)
{
    const TVector &h = DaubechiesFilter(n);
    TDecomposition out;
    out.Order = n;
    out.Length = static_cast<int>(x.size());
    // Level 0 is the signal itself, so with zero or negative `levels` the decomposition is a plain
    // copy with no details.
    out.Approximation = x;
    out.Details.resize(static_cast<std::size_t>(std::max(levels, 0)));
    // Each pass replaces the approximation by its coarser half, so Details[0] is the finest level
    // and the last element the coarsest. The order matters to WaveletReconstruct.
    for (TVector &detail : out.Details)
        analyse(out.Approximation, h, out.Approximation, &detail);
    // `dec` changes only here, so a level that throws leaves the caller's decomposition as it was.
    dec = std::move(out);
}

void WaveletReconstruct(const TDecomposition &dec, TVector &y)
{
    const TVector &h = DaubechiesFilter(dec.Order);
    TVector out = dec.Approximation;
    for (std::size_t level = dec.Details.size(); level >= 1; --level) {
        // A detail is as long as the approximation made beside it, so the size of the next finer
        // detail is the length this level must return to; the finest level returns to the signal's
        // own length. For 10 samples the details are 5 and 3 long: 3 gives 6, cut to 5, and 5
        // gives 10.
        const std::size_t finer = level == 1 ? static_cast<std::size_t>(std::max(dec.Length, 0))
                                             : dec.Details[level - 2].size();
        synthesise(h, out, &dec.Details[level - 1], finer % 2 != 0, out);
    }
    // Catches a decomposition whose sizes do not fit together, for instance one edited after
    // WaveletDecompose.
    if (out.size() != static_cast<std::size_t>(std::max(dec.Length, 0)))
        throw WaveletError(RebuiltLengthText);
    y = std::move(out);
}

void ZeroWaveletDetails(TDecomposition &dec, TVector &y)
{
    // The details are filled and not cleared, because WaveletReconstruct reads the level lengths
    // from their sizes. The caller's `dec` stays zeroed afterwards.
    for (TVector &detail : dec.Details)
        std::fill(detail.begin(), detail.end(), 0.0);
    WaveletReconstruct(dec, y);
}

void WaveletSmooth(const TVector &x, int n, int levels, TVector &y)
{
    // Decompose, zero the details and rebuild, without computing the details that are zeroed.
    const TVector &h = DaubechiesFilter(n);
    // Without stored details the lengths must be noted on the way down: entry k is the length
    // after k levels, so 10 samples and two levels of order 1 give 10, 5, 3.
    std::vector<std::size_t> lengths{x.size()};
    TVector approx = x;
    for (int level = 0; level < levels; ++level) {
        analyse(approx, h, approx, nullptr);
        lengths.push_back(approx.size());
    }
    // Going up from `level`, the parity of the length one level finer decides whether the padded
    // value is dropped. With no levels the loop is skipped and y becomes a copy of x.
    for (std::size_t level = lengths.size() - 1; level >= 1; --level)
        synthesise(h, approx, nullptr, lengths[level - 1] % 2 != 0, approx);
    if (approx.size() != x.size())
        throw WaveletError(RebuiltLengthText);
    y = std::move(approx);
}

} // namespace ovalis::processing::tools
