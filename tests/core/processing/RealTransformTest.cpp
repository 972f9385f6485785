/*
 * Checks the real transform against sums computed term by term, and its inverse against the signal
 * it started from. A caller fills signal(), runs forward() and reads bins() values for each array
 * from spectrum(); inverse() then writes an unscaled signal back. A last test runs transforms on
 * six threads at once and compares them with spectra made beforehand on one thread.
 */
#include "core/processing/numerics/RealTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

namespace ovalis::processing::tools {
namespace {

    // The expected value is the first length at or above n whose prime factors are 2, 3, 5 or 7.
    // For 1025 that is 1029 = 3 * 7^3, because 1026 contains 19, 1027 contains 13 and 1028
    // contains 257.
    TEST(RealTransform, FastLengthsHaveOnlyTheFactorsTwoToSeven)
    {
        struct Case
        {
            int n, expected;
        };

        for (const Case c : {Case{1, 1}, Case{2, 2}, Case{7, 7}, Case{11, 12}, Case{97, 98},
                     Case{1025, 1029}, Case{20001, 20160}, Case{1000001, 1000188}}) {
            SCOPED_TRACE(c.n);
            EXPECT_EQ(RealTransform::fastLength(c.n), c.expected);
        }
    }

    /// x[k] = cos(0.3 k) + k / length, filled into the signal of value a of transform b at
    /// a count + b.
    double valueAt(int k, int length)
    {
        return std::cos(0.3 * k) + static_cast<double>(k) / length;
    }

    /// The largest difference of the transform's bins from the direct sums of every transform.
    double largestError(RealTransform &t, int count)
    {
        double error = 0.0;
        const int n = t.length();
        for (int b = 0; b < count; ++b)
            for (int k = 0; k < t.bins(); ++k) {
                std::complex<double> sum = 0.0;
                for (int a = 0; a < n; ++a)
                    sum += valueAt(a * count + b, n * count)
                            * std::polar(1.0, -2.0 * std::numbers::pi * a * k / n);
                // Unlike the interleaved signal, the spectra lie one after another: bin k of array
                // b is at b * bins() + k.
                error = std::max(error, std::abs(t.spectrum()[b * t.bins() + k] - sum));
            }
        return error;
    }

    TEST(RealTransform, ForwardAndInverseOfOneOrInterleavedArrays)
    {
        for (int n : {1, 2, 15, 64, 101}) {
            SCOPED_TRACE(n);
            for (int count : {1, 3}) {
                RealTransform t(n, count);
                for (int k = 0; k < n * count; ++k)
                    t.signal()[k] = valueAt(k, n * count);
                t.forward();
                // The bound grows with n because each bin is a sum of n terms.
                EXPECT_LT(largestError(t, count), 1e-11 * n);
                if (count > 1)
                    continue;
                // inverse() does not divide by n, so the comparison below does.
                t.inverse();
                for (int k = 0; k < n; ++k)
                    ASSERT_NEAR(t.signal()[k] / n, valueAt(k, n), 1e-13) << k;
            }
        }
    }

    TEST(RealTransform, ThreadsMakeAndShareThePlansOfManyLengths)
    {
        // More lengths than the planner keeps, each thread visiting them in its own order, so
        // that plans are made, shared and dropped while other threads run them.
        std::vector<int> lengths;
        for (int n = 40; n < 120; n += 2)
            lengths.push_back(n);
        auto spectrumOf = [](int n) {
            RealTransform t(n);
            for (int k = 0; k < n; ++k)
                t.signal()[k] = valueAt(k, n);
            t.forward();
            return std::vector<std::complex<double>>(t.spectrum(), t.spectrum() + t.bins());
        };
        std::vector<std::vector<std::complex<double>>> expected;
        for (int n : lengths)
            expected.push_back(spectrumOf(n));
        // One counter per thread, so no two threads write the same element. The inner block joins
        // the threads before the counters are read.
        std::vector<int> mismatches(6, 0);
        {
            std::vector<std::jthread> threads;
            for (std::size_t w = 0; w < mismatches.size(); ++w)
                threads.emplace_back([&, w] {
                    for (std::size_t round = 0; round < 5; ++round)
                        for (std::size_t j = 0; j < lengths.size(); ++j) {
                            // The stride w + 1 gives each thread its own order, and round shifts
                            // the start so that strides sharing a factor with 40 still reach every
                            // length: thread 1 takes the odd indices in round 0 and the even ones
                            // in round 1.
                            const std::size_t k = (j * (w + 1) + w + round) % lengths.size();
                            if (spectrumOf(lengths[k]) != expected[k])
                                ++mismatches[w];
                        }
                });
        }
        for (int m : mismatches)
            EXPECT_EQ(m, 0);
    }

} // namespace
} // namespace ovalis::processing::tools
