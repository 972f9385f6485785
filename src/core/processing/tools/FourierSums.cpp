/*
 * Sums one series, and a second if there is one, against the cosine and sine of a list of
 * frequencies. ComputeFourierSums cuts the list into chunks and ParallelFor spreads each chunk's
 * groups over threads. A group is summed by rotating a phasor from stamp to stamp when the stamps
 * are evenly spaced, and by direct cos and sin calls when they are not. Each group writes its own
 * result slots, so the threads need no lock. The caller hears of progress, and may stop the run,
 * between chunks.
 */
#include "core/processing/tools/FourierSums.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <thread>

namespace ovalis::processing::tools {

namespace {

    constexpr int GroupSize = 8; ///< frequencies summed in one pass over the data
    constexpr int AnchorInterval = 256; ///< stamps between exact phase anchors
    constexpr int ChunkSize = 100; ///< frequencies between progress calls

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    using Lane = std::array<double, GroupSize>;

    // The frequencies of one pass, a lane each. Lane j sums the leading length[j] stamps; lanes
    // from count on are padding whose sums are not copied out.
    struct Group
    {
        Lane omega{}; ///< rad/s
        std::array<int, GroupSize> length{};
        int count = 0; ///< used lanes
    };

    // Running totals of x, then y, against cos and sin. They must start at zero, because
    // rotateBlock adds to them block after block.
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
        // The first and last stamps lie on this line by construction, so the loop tests the ones
        // between. Equal end stamps give a zero step, which leads to the direct sums.
        const double step = (t[q - 1] - t[0]) / static_cast<double>(q - 1);
        if (step == 0.0 || !std::isfinite(step))
            return false;
        const double tolerance = 1e-9 * std::fabs(step);
        for (int k = 1; k < q - 1; ++k)
            if (std::fabs(t[k] - (t[0] + static_cast<double>(k) * step)) > tolerance)
                return false;
        return true;
    }

    // Adds stamps k0..k1 - 1 to all lanes and turns each phasor (zr, zi) by (rr, ri) per stamp:
    // (1, 0) turned by (0, 1) becomes (0, 1). Masked weighs a stamp past a lane's length by 0
    // instead of branching, so lanes of different lengths share one loop.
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
                // Both new parts need the old zr, so it is overwritten last.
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
        // Rounding builds up with each rotation, so each block of 256 stamps starts again from a
        // phase computed from its own stamp.
        for (int k0 = 0; k0 < maxLength; k0 += AnchorInterval) {
            const int k1 = std::min(k0 + AnchorInterval, maxLength);
            for (std::size_t j = 0; j < GroupSize; ++j) {
                const double phase = g.omega[j] * t[k0];
                zr[j] = std::cos(phase);
                zi[j] = std::sin(phase);
            }
            // A block ending within the shortest lane needs no mask: with lengths 300 and 600,
            // stamps 0..255 run unmasked and 256..511 masked.
            if (k1 <= minLength)
                rotateBlock<HasY, false>(x, y, k0, k1, g, zr, zi, rr, ri, s);
            else
                rotateBlock<HasY, true>(x, y, k0, k1, g, zr, zi, rr, ri, s);
        }
    }

    // For uneven stamps: one cos and one sin call per stamp and frequency. Each lane has its own
    // loop, so neither a mask nor the padding lanes are needed.
    template <bool HasY>
    void sumDirect(const double *t, const double *x, const double *y, const Group &g, Sums &s)
    {
        for (std::size_t j = 0; j < at(g.count); ++j) {
            double cx = 0.0, sx = 0.0, cy = 0.0, sy = 0.0;
            for (int k = 0; k < g.length[j]; ++k) {
                const double phase = g.omega[j] * t[k];
                const double c = std::cos(phase);
                const double sn = std::sin(phase);
                cx += x[k] * c;
                sx += x[k] * sn;
                if constexpr (HasY) {
                    cy += y[k] * c;
                    sy += y[k] * sn;
                }
            }
            s.cx[j] = cx;
            s.sx[j] = sx;
            s.cy[j] = cy;
            s.sy[j] = sy;
        }
    }

} // namespace

int ResolveThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    // hardware_concurrency may return 0 when the count is not known; at least one thread is still
    // reported.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Calls body once for each index 0..count - 1, in no fixed order when threads share the work, so
// the calls must not depend on each other. Returns after the last call has ended.
void ParallelFor(int count, int threads, const std::function<void(int)> &body)
{
    const int workers = std::min(ResolveThreadCount(threads), count);
    if (workers <= 1) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            body(i);
    };
    // Declared after the counter and the lambda its threads refer to, so it is destroyed, and its
    // threads joined, before those go.
    std::vector<std::jthread> pool;
    pool.reserve(at(workers - 1));
    for (int w = 1; w < workers; ++w)
        pool.emplace_back(work);
    // The calling thread is one of the workers, which is why the pool holds one thread fewer.
    work();
}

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
    // Starting threads costs more than a small segment's sums.
    const double work = static_cast<double>(request.Points) * static_cast<double>(count);
    // 1000 points by 150 frequencies are 1.5e5 terms and stay on the calling thread; 2000 by 100
    // reach 2e5 and use the requested count.
    const int threads = work < 2e5 ? 1 : request.Threads;

    auto groupAt = [&](int first, int last) {
        Group g;
        g.count = last - first;
        // Unused lanes run over the whole segment at 0 Hz, so they never force the masked loop.
        g.length.fill(request.Points);
        for (int j = first; j < last; ++j) {
            const std::size_t lane = at(j - first);
            g.omega[lane] = 2.0 * std::numbers::pi * request.Frequencies[at(j)];
            // No lengths means the whole segment for each frequency. Given lengths are cut to
            // 0..Points, so no lane reads past the arrays.
            g.length[lane] = request.Lengths.empty()
                    ? request.Points
                    : std::clamp(request.Lengths[at(j)], 0, request.Points);
        }
        return g;
    };

    for (int chunk = 0; chunk < count; chunk += ChunkSize) {
        const int chunkEnd = std::min(chunk + ChunkSize, count);
        // Rounded up: 100 frequencies make 13 groups, the last with 4 used lanes.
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
        // Called on the calling thread once the chunk's groups are done: 250 frequencies report
        // 100, 200 and 250. After a false answer the sums of later chunks stay at zero.
        if (chunkDone && !chunkDone(chunkEnd))
            return false;
    }
    return true;
}

} // namespace ovalis::processing::tools
