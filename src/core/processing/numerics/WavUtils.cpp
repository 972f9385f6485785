#include "core/processing/numerics/WavUtils.h"

#include <algorithm>
#include <array>
#include <span>

namespace ovalis::processing::tools {

namespace {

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
        // Filters of orders 1..10 only: even, 2 to 20 taps.
        if (h.size() < 2 || h.size() > 20 || h.size() % 2 != 0)
            throw WaveletError(OrderText);
    }

    std::size_t paddedLength(std::size_t length)
    {
        return length + length % 2;
    }

    // One analysis level of x[0..length - 1] into approx (and detail unless null), half the
    // padded length each. The extended signal is read in place; only the last few outputs,
    // whose filter window runs past the end, take it from a small window of the padding.
    // approx may be x: output i is written after its window is read, and no later window
    // reaches back to it except through the wrap, which is kept aside first.
    void analyseInto(
            const double *x, std::size_t length, const TVector &h, double *approx, double *detail)
    {
        checkFilter(h);
        const std::size_t taps = h.size();
        const std::size_t padded = paddedLength(length);
        if (padded < taps)
            throw WaveletError(LengthText);
        const double *hp = h.data();
        const std::size_t pairs = taps / 2;
        auto level = [&](const double *w, std::size_t i) {
            double s = 0.0;
            for (std::size_t j = 0; j < pairs; ++j) {
                s += w[2 * j] * hp[2 * j];
                s += w[2 * j + 1] * hp[2 * j + 1];
            }
            double d = 0.0;
            if (detail != nullptr) {
                for (std::size_t j = 0; j < pairs; ++j) {
                    d += w[2 * j] * hp[taps - 1 - 2 * j];
                    d -= w[2 * j + 1] * hp[taps - 2 - 2 * j];
                }
                detail[i] = d;
            }
            approx[i] = s;
        };
        const double midpoint = length % 2 != 0 ? (x[length - 1] + x[0]) / 2.0 : 0.0;
        std::array<double, 20> wrap{};
        std::copy(x, x + (taps - 2), wrap.begin());
        const std::size_t half = padded / 2;
        // Outputs whose window x[2i .. 2i + taps - 1] lies inside the signal.
        const std::size_t inside = length >= taps ? std::min((length - taps) / 2 + 1, half) : 0;
        for (std::size_t i = 0; i < inside; ++i)
            level(x + 2 * i, i);
        // The rest read the odd length's midpoint and the periodic wrap to the start.
        std::array<double, 20> window{};
        for (std::size_t i = inside; i < half; ++i) {
            for (std::size_t k = 0; k < taps; ++k) {
                const std::size_t m = 2 * i + k;
                window[k] = m < length ? x[m] : m < padded ? midpoint : wrap[m - padded];
            }
            level(window.data(), i);
        }
    }

    // One synthesis level into y[0..count - 1], count being 2b, or 2b - 1 with the last value
    // dropped. A null detail stands for zeros, which add exact zeros and are left out. y may be
    // approx: the outputs are made from the last down, each reading only coefficients below
    // the values already written, and the wrapped front is kept aside first.
    void synthesiseInto(const TVector &h, const double *approx, std::size_t approxCount,
            const double *detail, std::size_t detailCount, std::size_t count, double *y)
    {
        checkFilter(h);
        const std::size_t taps = h.size();
        const std::size_t r = taps / 2 - 1;
        const std::size_t b = std::max(approxCount, detailCount);
        const double *hp = h.data();
        auto level = [&](const double *a, const double *d, std::size_t i) {
            double even = 0.0;
            double odd = 0.0;
            for (std::size_t j = 0; j <= r; ++j) {
                even += a[j] * hp[taps - 2 - 2 * j];
                if (d != nullptr)
                    even += d[j] * hp[2 * j + 1];
                odd += a[j] * hp[taps - 1 - 2 * j];
                if (d != nullptr)
                    odd -= d[j] * hp[2 * j];
            }
            y[2 * i] = even;
            if (2 * i + 1 < count)
                y[2 * i + 1] = odd;
        };
        // The extended inputs have the last r values of the zero-extended coefficients in
        // front: element k is value k - r, or value b + k - r for k < r.
        auto value = [](const double *values, std::size_t n, std::size_t m) {
            return values != nullptr && m < n ? values[m] : 0.0;
        };
        std::array<double, 10> frontA{};
        std::array<double, 10> frontD{};
        for (std::size_t k = 0; k < r; ++k) {
            frontA[k] = value(approx, approxCount, b + k - r);
            frontD[k] = value(detail, detailCount, b + k - r);
        }
        auto extended = [&](const double *values, std::size_t n,
                                const std::array<double, 10> &front, std::size_t k) {
            return k < r ? front[k] : value(values, n, k - r);
        };
        // Outputs whose windows need neither the wrap nor the zero extension.
        const std::size_t inside =
                detail != nullptr ? std::min(approxCount, detailCount) : approxCount;
        std::array<double, 10> aw{};
        std::array<double, 10> dw{};
        for (std::size_t i = b; i-- > 0;) {
            if (i >= r && i < inside) {
                level(approx + (i - r), detail != nullptr ? detail + (i - r) : nullptr, i);
                continue;
            }
            for (std::size_t j = 0; j <= r; ++j) {
                aw[j] = extended(approx, approxCount, frontA, i + j);
                dw[j] = extended(detail, detailCount, frontD, i + j);
            }
            level(aw.data(), detail != nullptr ? dw.data() : nullptr, i);
        }
    }

    std::size_t synthesisCount(std::size_t b, bool dropLast)
    {
        return dropLast && b > 0 ? 2 * b - 1 : 2 * b;
    }

    bool validOrder(int n)
    {
        return n >= 1 && n <= 10;
    }

} // namespace

const TVector &DaubechiesFilter(int n)
{
    if (!validOrder(n))
        throw WaveletError(OrderText);
    return filters()[static_cast<std::size_t>(n - 1)];
}

void WaveletAnalysisStep(const TVector &x, const TVector &h, TVector &approx, TVector &detail)
{
    const std::size_t half = paddedLength(x.size()) / 2;
    TVector a(half);
    TVector d(half);
    analyseInto(x.data(), x.size(), h, a.data(), d.data());
    approx = std::move(a);
    detail = std::move(d);
}

void WaveletSynthesisStep(
        const TVector &h, const TVector &approx, const TVector &detail, bool dropLast, TVector &y)
{
    TVector out(synthesisCount(std::max(approx.size(), detail.size()), dropLast));
    synthesiseInto(
            h, approx.data(), approx.size(), detail.data(), detail.size(), out.size(), out.data());
    y = std::move(out);
}

void WaveletDecompose(const TVector &x, int n, int levels, TDecomposition &dec)
{
    const TVector &h = DaubechiesFilter(n);
    TDecomposition out;
    out.Order = n;
    out.Length = static_cast<int>(x.size());
    out.Approximation = x;
    out.Details.resize(static_cast<std::size_t>(std::max(levels, 0)));
    for (TVector &detail : out.Details)
        WaveletAnalysisStep(out.Approximation, h, out.Approximation, detail);
    dec = std::move(out);
}

void WaveletReconstruct(const TDecomposition &dec, TVector &y)
{
    const TVector &h = DaubechiesFilter(dec.Order);
    TVector out = dec.Approximation;
    for (std::size_t level = dec.Details.size(); level >= 1; --level) {
        const std::size_t finer = level == 1 ? static_cast<std::size_t>(std::max(dec.Length, 0))
                                             : dec.Details[level - 2].size();
        WaveletSynthesisStep(h, out, dec.Details[level - 1], finer % 2 != 0, out);
    }
    if (out.size() != static_cast<std::size_t>(std::max(dec.Length, 0)))
        throw WaveletError(RebuiltLengthText);
    y = std::move(out);
}

void ZeroWaveletDetails(TDecomposition &dec, TVector &y)
{
    for (TVector &detail : dec.Details)
        std::fill(detail.begin(), detail.end(), 0.0);
    WaveletReconstruct(dec, y);
}

void WaveletSmooth(std::span<double> x, int n, int levels)
{
    // Decompose, zero the details and rebuild, in place and without computing the details
    // that are zeroed. Every level's length is checked before x changes, so an error leaves
    // it whole.
    const TVector &h = DaubechiesFilter(n);
    std::vector<std::size_t> lengths{x.size()};
    for (int level = 1; level <= levels; ++level) {
        const std::size_t padded = paddedLength(lengths.back());
        if (padded < h.size())
            throw WaveletError(LengthText);
        lengths.push_back(padded / 2);
    }
    for (std::size_t level = 1; level < lengths.size(); ++level)
        analyseInto(x.data(), lengths[level - 1], h, x.data(), nullptr);
    for (std::size_t level = lengths.size() - 1; level >= 1; --level) {
        const std::size_t finer = lengths[level - 1];
        synthesiseInto(h, x.data(), lengths[level], nullptr, 0, finer, x.data());
    }
}

void WaveletSmooth(const TVector &x, int n, int levels, TVector &y)
{
    TVector out = x;
    WaveletSmooth(std::span<double>(out), n, levels);
    y = std::move(out);
}

} // namespace ovalis::processing::tools
