#pragma once

namespace ovalis::test {

/// The n-point moving average (the window starting at the point) in numpy as its users write it
/// fastest: the differences of a running sum, `moving_average(x, n)`. The tests hold the program
/// to it; the benchmarks time against it.
inline constexpr const char *MovingAverageReplica = R"(
def moving_average(x, n):
    c = np.cumsum(x)
    m = np.empty(len(x) - n + 1)
    m[0] = c[n - 1]
    np.subtract(c[n:], c[:-n], out=m[1:])
    m /= n
    return m
)";

} // namespace ovalis::test
