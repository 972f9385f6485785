#pragma once

namespace ovalis::test {

/// The program's wavelet smoothing written out in numpy, `smooth(x, levels)` with the order-4
/// filter: periodic analysis levels aligned as the program aligns them (an odd length padded by
/// the mean of its last and first value, output i over values 2i .. 2i + 7 wrapped to the
/// start), the details dropped, and the synthesis back with the approximation's last three
/// values in front. The tests hold it equal to the program; the benchmarks time against it.
inline constexpr const char *WaveletSmoothingReplica = R"(
import pywt
h = np.array(pywt.Wavelet('db4').dec_lo[::-1]); taps = len(h); r = taps // 2 - 1
def smooth(x, levels=5):
    lengths = [len(x)]; a = x
    for _ in range(levels):
        if len(a) % 2: a = np.append(a, (a[-1] + a[0]) / 2)
        P = len(a); ext = np.concatenate([a, a[:taps - 2]])
        a = sum(h[k] * ext[k:k + P:2] for k in range(taps)); lengths.append(len(a))
    for level in range(levels, 0, -1):
        b = len(a); ae = np.concatenate([a[b - r:], a]); y = np.empty(2 * b)
        y[0::2] = sum(ae[j:j + b] * h[taps - 2 - 2 * j] for j in range(r + 1))
        y[1::2] = sum(ae[j:j + b] * h[taps - 1 - 2 * j] for j in range(r + 1))
        a = y[:lengths[level - 1]]
    return a
)";

} // namespace ovalis::test
