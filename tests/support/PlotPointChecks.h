#pragma once

#include "core/processing/views/AcDiagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ovalis::test {

/// One pixel per unit of the horizontal value, for the hatch's spacing.
inline int unitPixels(double x)
{
    return static_cast<int>(std::lround(x));
}

/// Chart points equal to a relative 1e-9.
inline void expectPoint(const processing::PlotPoint &actual, const processing::PlotPoint &expected)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-9 * (1.0 + std::fabs(expected.X)));
    EXPECT_NEAR(actual.Y, expected.Y, 1e-9 * (1.0 + std::fabs(expected.Y)));
}

inline void expectPoints(const std::vector<processing::PlotPoint> &actual,
        const std::vector<processing::PlotPoint> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        expectPoint(actual[k], expected[k]);
    }
}

} // namespace ovalis::test
