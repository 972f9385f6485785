#pragma once

#include "Instrument.h"
#include "core/device/LiveDataStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ovalis::test {

/// Every point the instrument wrote for (row, cycle, step) against what the store holds: the
/// same count, potentials and currents within a part in 10^6 of the value (the store keeps
/// floats) and times within a microsecond.
inline void expectStepMatches(const device::StepData &step,
        const std::vector<sim::WrittenPoint> &written, int row, int cycle, int stepNumber)
{
    std::vector<sim::WrittenPoint> expected;
    for (const auto &point : written)
        if (point.Row == row && point.Cycle == cycle && point.Step == stepNumber)
            expected.push_back(point);
    SCOPED_TRACE("cycle " + std::to_string(cycle) + ", step " + std::to_string(stepNumber));
    ASSERT_EQ(step.DcPointCount, static_cast<std::int32_t>(expected.size()));
    for (std::size_t k = 0; k < expected.size(); ++k) {
        auto point = step.dcPoint(static_cast<std::int32_t>(k + 1));
        ASSERT_TRUE(point.has_value());
        EXPECT_NEAR(point->E, expected[k].E, 1e-6 * std::abs(expected[k].E) + 1e-9) << k;
        EXPECT_NEAR(point->I, expected[k].I, 1e-6 * std::abs(expected[k].I) + 1e-15) << k;
        EXPECT_NEAR(point->t, expected[k].t, 1e-6 * expected[k].t + 1e-6) << k;
    }
}

} // namespace ovalis::test
