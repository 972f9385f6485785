/*
 * Checks the wavelet transform against PyWavelets, against properties its filters must have, and
 * against small cases worked by hand. A seeded signal is decomposed into a TDecomposition, which
 * is all that reconstruction then gets to rebuild it from. Where Python supplies the reference,
 * both sides receive the same samples, so the exact random values do not matter.
 */
#include "core/processing/numerics/WavUtils.h"

#include "support/NumpyReference.h"
#include "support/WaveletReplica.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace ovalis::processing::tools {
namespace {

    TVector randomSignal(std::size_t length, unsigned seed)
    {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        TVector x(length);
        for (std::size_t k = 0; k < length; ++k)
            x[k] = std::cos(0.2 * static_cast<double>(k)) + u(random);
        return x;
    }

    void expectNear(const TVector &got, const std::vector<double> &want, double tolerance)
    {
        // A fatal assertion leaves only this helper, and the calling test goes on. The sizes must
        // be compared first, because the loop indexes got by the length of want.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k)
            ASSERT_NEAR(got[k], want[k], tolerance) << "value " << k;
    }

    // Returns an empty string when f throws nothing, so a missing error shows up as a text
    // mismatch. Exceptions of other types pass through and fail the test.
    std::string thrownText(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const WaveletError &e) {
            return e.what();
        }
        return {};
    }

    TEST(WavUtils, FiltersAreTheOrthonormalDaubechiesFiltersThatPywtHolds)
    {
        OVALIS_REQUIRE_PYTHON("numpy pywt");
        const auto ref = test::runPythonReference("import pywt\n"
                                                  "for n in range(1, 11):\n"
                                                  "    w = pywt.Wavelet('db%d' % n)\n"
                                                  "    out['h%d' % n] = w.dec_lo[::-1]\n",
                {});
        ASSERT_FALSE(ref.empty());
        // The closed form, about 0.48296, also fixes the direction: the reversed filter would
        // start with about -0.1294.
        EXPECT_DOUBLE_EQ(DaubechiesFilter(2)[0], (1.0 + std::sqrt(3.0)) / (4.0 * std::sqrt(2.0)));
        for (int n = 1; n <= 10; ++n) {
            SCOPED_TRACE(n);
            const TVector &h = DaubechiesFilter(n);
            ASSERT_EQ(h.size(), static_cast<std::size_t>(2 * n));
            expectNear(h, ref.at("h" + std::to_string(n)), 1e-15);
            double sum = 0.0;
            for (double v : h)
                sum += v;
            EXPECT_NEAR(sum, std::sqrt(2.0), 1e-14);
            // Orthonormal to its even shifts, and n vanishing moments of the wavelet.
            for (std::size_t shift = 0; shift < h.size(); shift += 2) {
                double dot = 0.0;
                // Only the overlap with the shifted copy is summed: for order 2 and shift 2 that
                // is h[0]h[2] + h[1]h[3], which must cancel to 0.
                for (std::size_t k = 0; k + shift < h.size(); ++k)
                    dot += h[k] * h[k + shift];
                EXPECT_NEAR(dot, shift == 0 ? 1.0 : 0.0, 1e-14) << "shift " << shift;
            }
            for (int p = 0; p < n; ++p) {
                double moment = 0.0;
                double scale = 0.0;
                for (std::size_t k = 0; k < h.size(); ++k) {
                    const double term = std::pow(static_cast<double>(k), p) * h[k];
                    moment += k % 2 == 0 ? term : -term;
                    scale += std::fabs(term);
                }
                // For order 10 the factor k^p reaches 19^9, about 3.2e11, so the rounding error is
                // judged relative to the sum of the absolute terms.
                EXPECT_NEAR(moment / scale, 0.0, 1e-13) << "moment " << p;
            }
        }
    }

    TEST(WavUtils, EachAnalysisLevelEqualsPywtsPeriodicTransform)
    {
        OVALIS_REQUIRE_PYTHON("numpy pywt");
        // 64 stays even at both levels (64, 32, 16). 61 is padded at both: 61 to 62 gives 31, and
        // 31 to 32 gives 16.
        for (std::size_t length : {64u, 61u}) {
            const TVector x = randomSignal(length, static_cast<unsigned>(length));
            // The script builds each level by hand: an odd input gets the mean of its last and
            // first values appended, the roll by n - 1 samples lines pywt's coefficients up with
            // this code's, and the approximation feeds the next level.
            const auto ref = test::runPythonReference(
                    "import pywt\n"
                    "for n in range(1, 11):\n"
                    "    a = inp['x']\n"
                    "    for level in (1, 2):\n"
                    "        xp = a if len(a) % 2 == 0 else np.append(a, (a[-1] + a[0]) / 2)\n"
                    "        a, det = pywt.dwt(np.roll(xp, -(n - 1)), 'db%d' % n,"
                    " mode='periodization')\n"
                    "        out['a%d_%d' % (n, level)] = a\n"
                    "        out['d%d_%d' % (n, level)] = det\n",
                    {{"x", x}});
            ASSERT_FALSE(ref.empty());
            for (int n = 1; n <= 10; ++n) {
                SCOPED_TRACE("length " + std::to_string(length) + " order " + std::to_string(n));
                TDecomposition dec;
                WaveletDecompose(x, n, 2, dec);
                for (int level = 1; level <= 2; ++level) {
                    SCOPED_TRACE(level);
                    const std::string key = std::to_string(n) + "_" + std::to_string(level);
                    expectNear(dec.Details[static_cast<std::size_t>(level - 1)], ref.at("d" + key),
                            1e-12);
                    if (level == 2)
                        expectNear(dec.Approximation, ref.at("a" + key), 1e-12);
                }
            }
        }
    }

    TEST(WavUtils, SynthesisReturnsTheSignalForEvenAndOddLengths)
    {
        for (int n = 1; n <= 10; ++n) {
            for (std::size_t length : {2u * 20u, 121u, 255u, 256u}) {
                SCOPED_TRACE("order " + std::to_string(n) + " length " + std::to_string(length));
                const TVector x = randomSignal(length, static_cast<unsigned>(n));
                // With three levels a signal of 40 would reach the third with 10 values, fewer
                // than the 20 of the order 10 filter, which is an error. 121 gets there with 31,
                // and is odd at each level (121, 61, 31).
                const int levels = length < 100 ? 1 : 3;
                TDecomposition dec;
                WaveletDecompose(x, n, levels, dec);
                TVector y;
                WaveletReconstruct(dec, y);
                expectNear(y, x, 1e-12);

                // The smoothing skips the zeroed details yet gives the same values.
                TVector zeroed;
                ZeroWaveletDetails(dec, zeroed);
                TVector smoothed;
                WaveletSmooth(x, n, levels, smoothed);
                // A tolerance of zero demands equal values, so the shortcut may not even round
                // differently.
                expectNear(smoothed, zeroed, 0.0);
            }
        }
    }

    TEST(WavUtils, SmoothingEqualsANumpyReplicaOfItsAlignment)
    {
        // The replica the benchmarks time against: the same smoothing written out in numpy,
        // on lengths that stay even and that turn odd at several levels.
        OVALIS_REQUIRE_PYTHON("numpy pywt");
        // Over five levels 800 gives the even inputs 800, 400, 200, 100 and 50. 1001 gives 1001,
        // 501, 251, 126 and 63, so four of its five levels need padding.
        for (std::size_t length : {800u, 1001u}) {
            SCOPED_TRACE(length);
            const TVector x = randomSignal(length, 7);
            const auto ref = test::runPythonReference(
                    std::string(test::WaveletSmoothingReplica) + "out['y'] = smooth(inp['x'])\n",
                    {{"x", x}});
            ASSERT_FALSE(ref.empty());
            TVector y;
            WaveletSmooth(x, 4, 5, y);
            expectNear(y, ref.at("y"), 1e-12);
        }
    }

    TEST(WavUtils, WorkedCasesAndTheThreeErrors)
    {
        const double r2 = std::sqrt(2.0);
        TVector approx, detail, y;
        // By hand: (1 + 3) / r2 = 2 r2 and (1 - 3) / r2 = -r2.
        WaveletAnalysisStep({1.0, 3.0}, DaubechiesFilter(1), approx, detail);
        expectNear(approx, {2.0 * r2}, 1e-15);
        expectNear(detail, {-r2}, 1e-15);
        WaveletSynthesisStep(DaubechiesFilter(1), approx, detail, false, y);
        expectNear(y, {1.0, 3.0}, 1e-15);

        // An odd length is padded by one midpoint; the rebuild drops it again.
        const TVector nine = randomSignal(9, 9);
        TDecomposition dec;
        WaveletDecompose(nine, 2, 1, dec);
        EXPECT_EQ(dec.Details[0].size(), 5u);
        WaveletReconstruct(dec, y);
        expectNear(y, nine, 1e-12);

        WaveletSmooth(TVector(40, 2.5), 4, 2, y);
        expectNear(y, std::vector<double>(40, 2.5), 1e-13);

        const std::string tooShort = "Длина сигнала не может быть меньше длины фильтра";
        const std::string badOrder = "Недопустимый порядок вейвлета";
        // Order 4 has 8 filter values. The levels would receive 20, 10 and 5 values, so it is the
        // third that fails, not the first.
        EXPECT_EQ(thrownText([&] { WaveletDecompose(randomSignal(20, 1), 4, 3, dec); }), tooShort);
        EXPECT_EQ(thrownText([&] { WaveletSmooth(randomSignal(5, 1), 4, 1, y); }), tooShort);
        EXPECT_EQ(thrownText([&] { WaveletDecompose(nine, 0, 1, dec); }), badOrder);
        // Nine values are also too few for order 11, so this shows that the order is checked
        // before the length.
        EXPECT_EQ(thrownText([&] { WaveletSmooth(nine, 11, 1, y); }), badOrder);
        WaveletDecompose(nine, 2, 1, dec);
        dec.Order = 11;
        EXPECT_EQ(thrownText([&] { WaveletReconstruct(dec, y); }), badOrder);
        dec.Order = 2;
        // Five details rebuild 10 values, or 9 without the padding, so a stored length of 8 cannot
        // match.
        dec.Length = 8;
        EXPECT_EQ(thrownText([&] { WaveletReconstruct(dec, y); }),
                "Длина восстановленного сигнала не соответствует исходному");
    }

} // namespace
} // namespace ovalis::processing::tools
