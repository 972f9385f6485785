#include "core/processing/numerics/FourierSums.h"

#include "core/processing/numerics/RealTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <immintrin.h>
#include <limits>
#include <numbers>

// The C library's vector cosine and sine of four doubles (its vector maths library); each picks
// the best code the processor runs when it is first called. They are its AVX2 variants and take
// their argument in a 256-bit register, so they are declared for that target as their one caller
// is: without it a compiler may pass the argument another way.
extern "C" __m256d _ZGVdN4v_cos(__m256d) __attribute__((target("avx2")));
extern "C" __m256d _ZGVdN4v_sin(__m256d) __attribute__((target("avx2")));

namespace ovalis::processing::tools {

namespace {

    constexpr int GroupSize = 8; ///< frequencies summed in one pass over the data
    constexpr int AnchorInterval = 256; ///< stamps between exact phase anchors
    constexpr int ChunkSize = 100; ///< frequencies between progress calls
    /// A real transform of length L costs about as much as this many times L log2 L terms of
    /// the direct sums (up to 5 ns against 1.7 ns a term, the segment's length being any).
    constexpr double TransformCost = 3.0;
    /// A bin summed over the transforms of a split length costs about this many times the
    /// length's prime factor in terms of one transform's L log2 L.
    constexpr double SplitCost = 4.0;

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    using Lane = std::array<double, GroupSize>;

    struct Group
    {
        Lane omega{}; ///< rad/s
        std::array<int, GroupSize> length{};
        int count = 0; ///< used lanes
    };

    struct Sums
    {
        Lane cx{}, sx{}, cy{}, sy{};
    };

    /// True when every stamp lies within a billionth of a step of the straight line through the
    /// first and the last, so a fixed rotation per step reproduces the phases.
    bool isUniform(const double *t, int q)
    {
        if (q < 2)
            return false;
        const double step = (t[q - 1] - t[0]) / static_cast<double>(q - 1);
        if (step == 0.0 || !std::isfinite(step))
            return false;
        const double tolerance = 1e-9 * std::fabs(step);
        for (int k = 1; k < q - 1; ++k)
            if (std::fabs(t[k] - (t[0] + static_cast<double>(k) * step)) > tolerance)
                return false;
        return true;
    }

    template <bool HasY, bool Masked>
    void rotateBlock(const double *x, const double *y, int k0, int k1, const Group &g, Lane &zr,
            Lane &zi, const Lane &rr, const Lane &ri, Sums &s)
    {
        for (int k = k0; k < k1; ++k) {
            const double xk = x[k];
            const double yk = HasY ? y[k] : 0.0;
            for (std::size_t j = 0; j < GroupSize; ++j) {
                const double w = Masked ? (k < g.length[j] ? 1.0 : 0.0) : 1.0;
                const double c = zr[j] * w;
                const double sn = zi[j] * w;
                s.cx[j] += xk * c;
                s.sx[j] += xk * sn;
                if constexpr (HasY) {
                    s.cy[j] += yk * c;
                    s.sy[j] += yk * sn;
                }
                const double nr = zr[j] * rr[j] - zi[j] * ri[j];
                zi[j] = zr[j] * ri[j] + zi[j] * rr[j];
                zr[j] = nr;
            }
        }
    }

    template <bool HasY>
    void sumUniform(
            const double *t, const double *x, const double *y, int q, const Group &g, Sums &s)
    {
        const double step = (t[q - 1] - t[0]) / static_cast<double>(q - 1);
        Lane rr{}, ri{}, zr{}, zi{};
        int minLength = q;
        int maxLength = 0;
        for (std::size_t j = 0; j < GroupSize; ++j) {
            rr[j] = std::cos(g.omega[j] * step);
            ri[j] = std::sin(g.omega[j] * step);
            minLength = std::min(minLength, g.length[j]);
            maxLength = std::max(maxLength, g.length[j]);
        }
        for (int k0 = 0; k0 < maxLength; k0 += AnchorInterval) {
            const int k1 = std::min(k0 + AnchorInterval, maxLength);
            for (std::size_t j = 0; j < GroupSize; ++j) {
                const double phase = g.omega[j] * t[k0];
                zr[j] = std::cos(phase);
                zi[j] = std::sin(phase);
            }
            if (k1 <= minLength)
                rotateBlock<HasY, false>(x, y, k0, k1, g, zr, zi, rr, ri, s);
            else
                rotateBlock<HasY, true>(x, y, k0, k1, g, zr, zi, rr, ri, s);
        }
    }

    struct TermSums
    {
        double cx = 0.0, sx = 0.0, cy = 0.0, sy = 0.0;
    };

    /// One frequency's sums over stamps from..to - 1, a cosine and a sine a term.
    template <bool HasY>
    TermSums sumTerms(
            const double *t, const double *x, const double *y, double omega, int from, int to)
    {
        TermSums sums;
        for (int k = from; k < to; ++k) {
            const double phase = omega * t[k];
            const double c = std::cos(phase);
            const double sn = std::sin(phase);
            sums.cx += x[k] * c;
            sums.sx += x[k] * sn;
            if constexpr (HasY) {
                sums.cy += y[k] * c;
                sums.sy += y[k] * sn;
            }
        }
        return sums;
    }

    double sumOf(__m256d v) __attribute__((target("avx2,fma")));

    double sumOf(__m256d v)
    {
        alignas(32) std::array<double, 4> lanes{};
        _mm256_store_pd(lanes.data(), v);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }

    /// The direct sums four stamps at a time, their cosines and sines taken together. Stamps
    /// that are not evenly spaced leave no rotation to follow, and one cosine and sine a term
    /// cost more than the rest of the sums.
    template <bool HasY>
    void sumDirectFour(const double *t, const double *x, const double *y, const Group &g, Sums &s)
            __attribute__((target("avx2,fma")));

    template <bool HasY>
    void sumDirectFour(const double *t, const double *x, const double *y, const Group &g, Sums &s)
    {
        for (std::size_t j = 0; j < at(g.count); ++j) {
            const __m256d omega = _mm256_set1_pd(g.omega[j]);
            __m256d cx = _mm256_setzero_pd();
            __m256d sx = _mm256_setzero_pd();
            __m256d cy = _mm256_setzero_pd();
            __m256d sy = _mm256_setzero_pd();
            const int length = g.length[j];
            int k = 0;
            for (; k + 4 <= length; k += 4) {
                const __m256d phase = _mm256_mul_pd(omega, _mm256_loadu_pd(t + k));
                const __m256d c = _ZGVdN4v_cos(phase);
                const __m256d sn = _ZGVdN4v_sin(phase);
                const __m256d xk = _mm256_loadu_pd(x + k);
                cx = _mm256_fmadd_pd(xk, c, cx);
                sx = _mm256_fmadd_pd(xk, sn, sx);
                if constexpr (HasY) {
                    const __m256d yk = _mm256_loadu_pd(y + k);
                    cy = _mm256_fmadd_pd(yk, c, cy);
                    sy = _mm256_fmadd_pd(yk, sn, sy);
                }
            }
            const TermSums rest = sumTerms<HasY>(t, x, y, g.omega[j], k, length);
            s.cx[j] = sumOf(cx) + rest.cx;
            s.sx[j] = sumOf(sx) + rest.sx;
            s.cy[j] = sumOf(cy) + rest.cy;
            s.sy[j] = sumOf(sy) + rest.sy;
        }
    }

    bool runsFourAtATime()
    {
        static const bool supported =
                __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        return supported;
    }

    template <bool HasY>
    void sumDirect(const double *t, const double *x, const double *y, const Group &g, Sums &s)
    {
        if (runsFourAtATime()) {
            sumDirectFour<HasY>(t, x, y, g, s);
            return;
        }
        for (std::size_t j = 0; j < at(g.count); ++j) {
            const TermSums all = sumTerms<HasY>(t, x, y, g.omega[j], 0, g.length[j]);
            s.cx[j] = all.cx;
            s.sx[j] = all.sx;
            s.cy[j] = all.cy;
            s.sy[j] = all.sy;
        }
    }

    /// For evenly spaced stamps, the bin of the transform over the first q - 1 points (the last
    /// point folded onto the first) that gives each frequency's sums, -1 for a frequency summed
    /// directly; empty when no frequency is worth a transform. A frequency has a bin when it
    /// is i / D to rounding (D the segment's duration, i an integer), so its phase turns whole
    /// times over the segment, and when its sums run over the whole segment.
    std::vector<int> transformBins(const FourierSumsRequest &request)
    {
        const int q = request.Points;
        const int length = q - 1;
        const double duration = request.T[q - 1] - request.T[0];
        if (length < 2 || !(std::fabs(duration) > 0.0))
            return {};
        std::vector<int> bins(request.Frequencies.size(), -1);
        int onBins = 0;
        for (std::size_t j = 0; j < bins.size(); ++j) {
            if (!request.Lengths.empty() && request.Lengths[j] < q)
                continue;
            const double f = request.Frequencies[j];
            const double index = std::nearbyint(f * duration);
            if (!(std::fabs(index) < 1e15)
                    || std::fabs(f - index / duration)
                            > 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(f))
                continue;
            const long long i = static_cast<long long>(index) % length;
            bins[j] = static_cast<int>(i < 0 ? i + length : i);
            ++onBins;
        }
        const double direct = static_cast<double>(onBins) * static_cast<double>(q);
        const double transformed = TransformCost * static_cast<double>(length)
                * std::log2(static_cast<double>(length));
        if (direct <= transformed)
            return {};
        return bins;
    }

    int largestPrimeFactor(int n)
    {
        int largest = 1;
        for (int d = 2; d <= n / d; ++d)
            while (n % d == 0) {
                largest = d;
                n /= d;
            }
        return std::max(largest, n);
    }

    /// Z_i = sum over k < N of y[k] e^(+2 pi i i k / N) at the bins asked for (-1: none), the
    /// conjugate of the forward transform. FFTW's transform of a length with a large prime
    /// factor p runs a slow generic pass over it; where only some bins are wanted, p transforms
    /// of length N / p over every p-th value and, for each bin, a sum over those p cost less.
    std::vector<std::complex<double>> binSums(
            const double *x, int q, const std::vector<int> &bins, int onBins)
    {
        const int N = q - 1;
        const int p = largestPrimeFactor(N);
        const bool split = p > 7
                && SplitCost * onBins * static_cast<double>(p)
                        <= static_cast<double>(N) * std::log2(static_cast<double>(N));
        const int A = split ? N / p : N;
        const int count = split ? p : 1;
        // Value a of transform b is y[a p + b]: y in its own order. The last point folds
        // onto the first, its phase being the first one's plus whole turns.
        RealTransform transform(A, count);
        double *y = transform.signal();
        std::copy(x, x + N, y);
        y[0] += x[N];
        transform.forward();
        const std::complex<double> *U = transform.spectrum();
        const int half = transform.bins();
        std::vector<std::complex<double>> z(bins.size());
        if (!split) {
            for (std::size_t j = 0; j < bins.size(); ++j) {
                const int i = bins[j];
                if (i >= 0)
                    z[j] = i < half ? std::conj(U[i]) : U[A - i];
            }
            return z;
        }

        // Transform b is shifted by b values: bin i takes it times e^(2 pi i i b / N), by a
        // rotation taken afresh every 64 steps. The bins advance together, b by b, so their
        // rotations run side by side; written out in doubles, as std::complex's product checks
        // for infinities at every step.
        struct Bin
        {
            std::size_t j = 0;
            int i = 0;
            int offset = 0; ///< of the conjugated value in a transform's bins
            double sign = 0.0; ///< of its imaginary part
            double cr = 0.0, ci = 0.0, tr = 1.0, ti = 0.0, sr = 0.0, si = 0.0;
        };

        const double turn = 2.0 * std::numbers::pi / static_cast<double>(N);
        std::vector<Bin> wanted;
        for (std::size_t j = 0; j < bins.size(); ++j) {
            const int i = bins[j];
            if (i < 0)
                continue;
            const int r = i % A;
            Bin bin;
            bin.j = j;
            bin.i = i;
            bin.offset = r < half ? r : A - r;
            bin.sign = r < half ? -1.0 : 1.0;
            bin.cr = std::cos(turn * i);
            bin.ci = std::sin(turn * i);
            wanted.push_back(bin);
        }
        for (int b = 0; b < p; ++b) {
            const std::complex<double> *row = U + static_cast<std::ptrdiff_t>(b) * half;
            if (b % 64 == 0 && b > 0)
                for (Bin &w : wanted) {
                    const double angle =
                            turn * static_cast<double>(static_cast<long long>(w.i) * b % N);
                    w.tr = std::cos(angle);
                    w.ti = std::sin(angle);
                }
            for (Bin &w : wanted) {
                const double ur = row[w.offset].real();
                const double ui = w.sign * row[w.offset].imag();
                w.sr += w.tr * ur - w.ti * ui;
                w.si += w.tr * ui + w.ti * ur;
                const double next = w.tr * w.cr - w.ti * w.ci;
                w.ti = w.tr * w.ci + w.ti * w.cr;
                w.tr = next;
            }
        }
        for (const Bin &w : wanted)
            z[w.j] = {w.sr, w.si};
        return z;
    }

    /// C + iS of x at the bins: e^(i w t0) times the sums over the first q - 1 points with the
    /// last point added to the first.
    void transformSums(const double *x, const FourierSumsRequest &request,
            const std::vector<int> &bins, int onBins, std::vector<double> &c,
            std::vector<double> &s)
    {
        const std::vector<std::complex<double>> z = binSums(x, request.Points, bins, onBins);
        for (std::size_t j = 0; j < bins.size(); ++j) {
            if (bins[j] < 0)
                continue;
            // The phase at the first stamp as the direct sums take it, (2 pi f) t0.
            const double phase = 2.0 * std::numbers::pi * request.Frequencies[j] * request.T[0];
            const std::complex<double> v = std::polar(1.0, phase) * z[j];
            c[j] = v.real();
            s[j] = v.imag();
        }
    }

    void sumByTransform(const FourierSumsRequest &request, const std::vector<int> &bins,
            FourierSumsResult &result)
    {
        const int onBins = static_cast<int>(
                std::count_if(bins.begin(), bins.end(), [](int i) { return i >= 0; }));
        transformSums(request.X, request, bins, onBins, result.Cx, result.Sx);
        if (request.Y != nullptr)
            transformSums(request.Y, request, bins, onBins, result.Cy, result.Sy);
    }

    /// The sums of every frequency of the request, frequency by frequency; result sized already.
    bool sumDirectly(const FourierSumsRequest &request, bool uniform, FourierSumsResult &result,
            const std::function<bool(int done)> &chunkDone)
    {
        const int count = static_cast<int>(request.Frequencies.size());
        const bool hasY = request.Y != nullptr;
        // Starting threads costs more than a small segment's sums.
        const double work = static_cast<double>(request.Points) * static_cast<double>(count);
        const int threads = work < 2e5 ? 1 : request.Threads;

        auto groupAt = [&](int first, int last) {
            Group g;
            g.count = last - first;
            // Unused lanes run over the whole segment at 0 Hz, so they never force the masked loop.
            g.length.fill(request.Points);
            for (int j = first; j < last; ++j) {
                const std::size_t lane = at(j - first);
                g.omega[lane] = 2.0 * std::numbers::pi * request.Frequencies[at(j)];
                g.length[lane] = request.Lengths.empty()
                        ? request.Points
                        : std::clamp(request.Lengths[at(j)], 0, request.Points);
            }
            return g;
        };

        for (int chunk = 0; chunk < count; chunk += ChunkSize) {
            const int chunkEnd = std::min(chunk + ChunkSize, count);
            const int groups = (chunkEnd - chunk + GroupSize - 1) / GroupSize;
            ParallelFor(groups, threads, [&](int gi) {
                const int first = chunk + gi * GroupSize;
                const int last = std::min(first + GroupSize, chunkEnd);
                const Group g = groupAt(first, last);
                Sums s;
                if (uniform) {
                    if (hasY)
                        sumUniform<true>(request.T, request.X, request.Y, request.Points, g, s);
                    else
                        sumUniform<false>(request.T, request.X, request.Y, request.Points, g, s);
                } else if (hasY) {
                    sumDirect<true>(request.T, request.X, request.Y, g, s);
                } else {
                    sumDirect<false>(request.T, request.X, request.Y, g, s);
                }
                for (int j = first; j < last; ++j) {
                    const std::size_t lane = at(j - first);
                    result.Cx[at(j)] = s.cx[lane];
                    result.Sx[at(j)] = s.sx[lane];
                    if (hasY) {
                        result.Cy[at(j)] = s.cy[lane];
                        result.Sy[at(j)] = s.sy[lane];
                    }
                }
            });
            if (chunkDone && !chunkDone(chunkEnd))
                return false;
        }
        return true;
    }

} // namespace

bool ComputeFourierSums(const FourierSumsRequest &request, FourierSumsResult &result,
        const std::function<bool(int done)> &chunkDone)
{
    const int count = static_cast<int>(request.Frequencies.size());
    const bool hasY = request.Y != nullptr;
    result.Cx.assign(at(count), 0.0);
    result.Sx.assign(at(count), 0.0);
    result.Cy.assign(hasY ? at(count) : 0, 0.0);
    result.Sy.assign(hasY ? at(count) : 0, 0.0);
    if (request.Points <= 0)
        return true;
    const bool uniform = isUniform(request.T, request.Points);
    const std::vector<int> bins =
            uniform && request.ByTransform ? transformBins(request) : std::vector<int>{};
    if (bins.empty())
        return sumDirectly(request, uniform, result, chunkDone);

    sumByTransform(request, bins, result);
    // The frequencies off the transform's bins, or over fewer points, keep their direct sums.
    FourierSumsRequest rest = request;
    rest.Frequencies.clear();
    rest.Lengths.clear();
    std::vector<std::size_t> where;
    for (std::size_t j = 0; j < bins.size(); ++j) {
        if (bins[j] >= 0)
            continue;
        where.push_back(j);
        rest.Frequencies.push_back(request.Frequencies[j]);
        if (!request.Lengths.empty())
            rest.Lengths.push_back(request.Lengths[j]);
    }
    const int onBins = count - static_cast<int>(where.size());
    // The transform's frequencies are reported in the chunks the direct sums report.
    for (int done = 0; chunkDone && done < onBins;) {
        done = std::min(done + ChunkSize, onBins);
        if (!chunkDone(done))
            return false;
    }
    if (where.empty())
        return true;
    FourierSumsResult restSums;
    restSums.Cx.assign(where.size(), 0.0);
    restSums.Sx.assign(where.size(), 0.0);
    restSums.Cy.assign(hasY ? where.size() : 0, 0.0);
    restSums.Sy.assign(hasY ? where.size() : 0, 0.0);
    const bool complete = sumDirectly(rest, uniform, restSums,
            [&](int done) { return !chunkDone || chunkDone(onBins + done); });
    for (std::size_t k = 0; k < where.size(); ++k) {
        result.Cx[where[k]] = restSums.Cx[k];
        result.Sx[where[k]] = restSums.Sx[k];
        if (hasY) {
            result.Cy[where[k]] = restSums.Cy[k];
            result.Sy[where[k]] = restSums.Sy[k];
        }
    }
    return complete;
}

} // namespace ovalis::processing::tools
