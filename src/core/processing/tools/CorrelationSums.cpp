/*
 * Computes the sums of a[j] * b[j + i] for the lags i = 0..maxLag, either directly or through
 * Fourier transforms, whichever a rough operation count finds cheaper. The transform route packs
 * both real series into one complex array, separates their spectra, multiplies them and transforms
 * back. The two routes agree to within rounding.
 */
#include "core/processing/tools/CorrelationSums.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // For a = 1, 2, 3 and b = 4, 5, 6 the sums are 32, 17 and 6. A lag of n or more has no pairs
    // and gives 0.
    std::vector<double> directSums(const double *a, const double *b, int n, int maxLag)
    {
        std::vector<double> r(at(maxLag + 1), 0.0);
        for (int i = 0; i <= maxLag; ++i) {
            double s = 0.0;
            for (int j = 0; j + i < n; ++j)
                s += a[j] * b[j + i];
            r[at(i)] = s;
        }
        return r;
    }

} // namespace

// Works in place and needs a power of two as length, with im as long as re. The inverse is not
// divided by n; the caller does that.
void FourierTransform(std::vector<double> &re, std::vector<double> &im, bool inverse)
{
    const std::size_t n = re.size();
    if (n < 2)
        return;
    // Puts the elements in bit-reversed order, j being i with its bits mirrored: for n = 8, 1
    // swaps with 4 and 3 with 6. Testing i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each twiddle is its own sine and cosine, so no rounding accumulates along the table.
    std::vector<double> wr(n / 2), wi(n / 2);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double phase =
                2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        wr[k] = std::cos(phase);
        wi[k] = sign * std::sin(phase);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::size_t half = length / 2;
        // The table is made for the full length, so shorter butterflies skip through it: at n = 8
        // and length 4 the entries 0 and 2 are used.
        const std::size_t stride = n / length;
        for (std::size_t start = 0; start < n; start += length) {
            for (std::size_t k = 0; k < half; ++k) {
                const double cr = wr[k * stride];
                const double ci = wi[k * stride];
                const std::size_t p = start + k;
                const std::size_t q = p + half;
                const double vr = re[q] * cr - im[q] * ci;
                const double vi = re[q] * ci + im[q] * cr;
                re[q] = re[p] - vr;
                im[q] = im[p] - vi;
                re[p] += vr;
                im[p] += vi;
            }
        }
    }
}

std::vector<double> LaggedProductSums(const double *a, const double *b, int n, int maxLag)
{
    std::size_t size = 1;
    int levels = 0;
    // The zero padding keeps products that wrap round the circular transform out of lags
    // 0..maxLag.
    while (size < at(n + maxLag + 1)) {
        size <<= 1;
        ++levels;
    }
    // With n = 1000 and maxLag = 999, size is 2048 and levels 11: 1000000 exceeds 270336, so the
    // transform is used. With maxLag = 100, 101000 does not.
    const double direct = static_cast<double>(n) * static_cast<double>(maxLag + 1);
    const double transformed = 12.0 * static_cast<double>(size) * levels;
    if (direct <= transformed)
        return directSums(a, b, n, maxLag);

    std::vector<double> re(size, 0.0), im(size, 0.0);
    for (int j = 0; j < n; ++j) {
        re[at(j)] = a[j];
        im[at(j)] = b[j];
    }
    FourierTransform(re, im, false);
    // Split Z = A + iB into the transforms of a and b, and form conj(A) B.
    std::vector<double> pr(size), pi(size);
    for (std::size_t k = 0; k < size; ++k) {
        // Index of the mirrored frequency; the mask turns size into 0 for k = 0.
        const std::size_t m = (size - k) & (size - 1);
        const double ar = 0.5 * (re[k] + re[m]);
        const double ai = 0.5 * (im[k] - im[m]);
        const double br = 0.5 * (im[k] + im[m]);
        const double bi = -0.5 * (re[k] - re[m]);
        // The conjugate belongs on A; on B it would give the lags of a against b.
        pr[k] = ar * br + ai * bi;
        pi[k] = ar * bi - ai * br;
    }
    FourierTransform(pr, pi, true);
    std::vector<double> r(at(maxLag + 1));
    const double scale = 1.0 / static_cast<double>(size);
    for (int i = 0; i <= maxLag; ++i)
        r[at(i)] = pr[at(i)] * scale;
    return r;
}

} // namespace ovalis::processing::tools
