#include "core/processing/numerics/CorrelationSums.h"

#include "core/processing/numerics/RealTransform.h"

#include <cmath>
#include <complex>
#include <cstddef>

namespace ovalis::processing::tools {

namespace {

    /// A real transform of length L costs about as much as this many times L log2 L
    /// multiply-adds of the direct sums (0.4 ns against 0.12 ns, lengths of small factors).
    constexpr double TransformCost = 4.0;

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    std::vector<double> directSums(
            const double *a, const double *b, int n, int maxLag, double shiftA, double shiftB)
    {
        std::vector<double> r(at(maxLag + 1), 0.0);
        for (int i = 0; i <= maxLag; ++i) {
            double s = 0.0;
            for (int j = 0; j + i < n; ++j)
                s += (a[j] - shiftA) * (b[j + i] - shiftB);
            r[at(i)] = s;
        }
        return r;
    }

    /// The shifted values into a transform's signal, which stays zero beyond them.
    void shiftedInto(RealTransform &t, const double *v, int n, double shift)
    {
        double *signal = t.signal();
        for (int j = 0; j < n; ++j)
            signal[j] = v[j] - shift;
    }

} // namespace

std::vector<double> LaggedProductSums(
        const double *a, const double *b, int n, int maxLag, double shiftA, double shiftB)
{
    // Zero padding to n + maxLag keeps the circular sums of the lags asked for from wrapping.
    const int length = RealTransform::fastLength(n + maxLag);
    const double direct = static_cast<double>(n) * static_cast<double>(maxLag + 1);
    const double transformed = TransformCost * static_cast<double>(length)
            * std::log2(static_cast<double>(length)) * (a == b ? 2.0 : 3.0);
    if (direct <= transformed)
        return directSums(a, b, n, maxLag, shiftA, shiftB);

    RealTransform first(length);
    shiftedInto(first, a, n, shiftA);
    first.forward();
    std::complex<double> *A = first.spectrum();
    if (a == b && shiftA == shiftB) {
        for (int k = 0; k < first.bins(); ++k)
            A[k] = std::norm(A[k]);
    } else {
        RealTransform second(length);
        shiftedInto(second, b, n, shiftB);
        second.forward();
        const std::complex<double> *B = second.spectrum();
        for (int k = 0; k < first.bins(); ++k)
            A[k] = std::conj(A[k]) * B[k];
    }
    first.inverse();
    std::vector<double> r(at(maxLag + 1));
    const double scale = 1.0 / static_cast<double>(length);
    for (int i = 0; i <= maxLag; ++i)
        r[at(i)] = first.signal()[i] * scale;
    return r;
}

} // namespace ovalis::processing::tools
