#include "common/NumericHelpers.h"

#include <gtest/gtest.h>

using namespace ovalis::common;

TEST(NumericHelpers, RoundSignificant5KeepsFiveOrSixDigits)
{
    struct Case
    {
        double x;
        double expected;
    };

    // Six digits while the leading digits lie below sqrt(10), five above; from
    // about 3.16e5 on the value is rounded to tens and more.
    const Case cases[] = {
            {987.654321, 987.65},
            {246.813579, 246.814},
            {0.000246813579, 0.000246814},
            {3.14159265, 3.14159},
            {9.87654321, 9.8765},
            {7.654321e6, 7.6543e6},
            {-246.813579, -246.814},
            {0.0, 0.0},
            {0.2 / 30000, 6.6667e-6},
            {1234567.0, 1234570.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(RoundSignificant5(c.x), c.expected, std::abs(c.expected) * 1e-12);
    }
}
