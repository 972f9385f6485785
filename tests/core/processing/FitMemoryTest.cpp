// Its own program: it replaces the allocator of the whole process, so that the memory a fit
// takes at each call can be counted.
#include "core/processing/numerics/CurveFitting.h"
#include "support/ReplacedAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

namespace {

/// Bytes handed out since the count was last reset.
std::atomic<std::size_t> allocatedBytes{0};

} // namespace

// The hook of the replaced allocator, counting first and then calling malloc. A request for 0
// bytes asks for 1, because malloc(0) may return null and would look like a failure.
void *ovalis::test::allocate(std::size_t size)
{
    // Requests are added and frees are not subtracted, so the count is the total asked for, not
    // the peak: a buffer taken and freed twice counts twice.
    allocatedBytes.fetch_add(size);
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

namespace ovalis::processing::tools {
namespace {

    constexpr int Points = 200000;

    struct Step
    {
        std::vector<double> t, e;
    };

    /// A drifting, noisy potential over time, indexed from 1.
    Step noisyStep()
    {
        Step s{std::vector<double>(Points + 1, 0.0), std::vector<double>(Points + 1, 0.0)};
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0.0, 1e-3);
        for (int i = 1; i <= Points; ++i) {
            const double t = 1e-3 * (i - 1);
            s.t[static_cast<std::size_t>(i)] = t;
            s.e[static_cast<std::size_t>(i)] = 0.2 + 0.05 * std::sin(t / 60.0) + noise(random);
        }
        return s;
    }

    // Compares bytes, which is stricter than ==: 0.0 and -0.0 differ, while a NaN matches the same
    // NaN.
    bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
    {
        return a.size() == b.size()
                && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    }

    TEST(ChebyshevFitMemory, AFitKeepingItsWorkspaceTakesNoMemoryTheSizeOfItsPointsAgain)
    {
        const Step s = noisyStep();
        // One series is 1.6 MB, so the limit of an eighth is 200 kB: a single temporary copy of t
        // or e would be eight times too much.
        const std::size_t series = Points * sizeof(double);
        ChebyshevWorkspace workspace;
        FitResults fit;
        for (int degree : {10, 50}) {
            SCOPED_TRACE(degree);
            // This first fit lets the workspace grow to the degree and range; the count is reset
            // after it, so just the repeat is measured.
            ASSERT_TRUE(FitChebyshev(s.t, s.e, degree, 1, Points, fit, true, &workspace));
            allocatedBytes = 0;
            ASSERT_TRUE(FitChebyshev(s.t, s.e, degree, 1, Points, fit, true, &workspace));
            EXPECT_LT(allocatedBytes.load(), series / 8);
            allocatedBytes = 0;
            EvaluateChebyshev(degree, 1, Points, s.t, fit, &workspace);
            EXPECT_LT(allocatedBytes.load(), series / 8);
        }
    }

    TEST(ChebyshevFitMemory, AWorkspaceLeftByAnotherRangeChangesNoNumber)
    {
        const Step s = noisyStep();
        ChebyshevWorkspace workspace;

        // Longer, shorter and longer again, each degree over the one before.
        const struct
        {
            int degree, first, last;
            bool normalise;
        } fits[] = {{50, 1, Points, true}, {3, 1000, 1500, false}, {1, 7, 9, true},
                {20, 1, Points - 1, false}, {0, 5, 5, true}, {12, 2, 60000, true}};

        for (const auto &f : fits) {
            SCOPED_TRACE(testing::Message()
                    << "degree " << f.degree << ", " << f.first << ".." << f.last);
            FitResults alone;
            FitResults kept;
            // The fit without a workspace is the reference. The shared workspace still carries
            // whatever the previous range left, and the results must be equal, not merely near.
            ASSERT_TRUE(FitChebyshev(s.t, s.e, f.degree, f.first, f.last, alone, f.normalise));
            ASSERT_TRUE(FitChebyshev(
                    s.t, s.e, f.degree, f.first, f.last, kept, f.normalise, &workspace));
            EXPECT_EQ(alone.Coefficients, kept.Coefficients);
            EXPECT_EQ(alone.RSquared, kept.RSquared);
            EXPECT_EQ(alone.MaxDeviation, kept.MaxDeviation);
            EXPECT_TRUE(sameBits(alone.ChebyshevValues, kept.ChebyshevValues));
            // Zeroing the copy first shows that the evaluation rebuilds the values instead of
            // passing on those of the fit.
            FitResults evaluated = kept;
            std::fill(evaluated.ChebyshevValues.begin(), evaluated.ChebyshevValues.end(), 0.0);
            EvaluateChebyshev(f.degree, f.first, f.last, s.t, evaluated, &workspace);
            EXPECT_TRUE(sameBits(evaluated.ChebyshevValues, kept.ChebyshevValues));
        }
    }

} // namespace
} // namespace ovalis::processing::tools
