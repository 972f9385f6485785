/*
 * Checks the conversion between the four protective limits and the texts of their rows, in both
 * directions. Limits go from a file through readProtectiveLimits to row texts, and typed texts go
 * through limitsFromFields to values that writeProtectiveLimits stores. The order is the same
 * throughout: potential maximum, potential minimum, current maximum, current minimum.
 */
#include "core/service/LimitFields.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace ovalis;
using namespace ovalis::service;

namespace {

std::string bytesOf(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(LimitFields, FileValuesShownInTheRowsUnits)
{
    const test::TempFolder folder("service-limits");
    const auto file = folder / "CfgFiles" / "Def.txt";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "2\r\n-2\r\n0.1\r\n-0.1\r\n";
    auto limits = instrument::readProtectiveLimits(file);
    ASSERT_TRUE(limits.ok()) << limits.message();
    // Shown values are multiplied by 1000 to the power of the unit index: 2 at index 1 shows 2000,
    // and -0.1 at index 2 shows -100000.
    EXPECT_EQ(limitFieldTexts(*limits, {1, 0, 1, 2}, ','),
            (LimitTexts{"2000", "-2", "100", "-100000"}));
}

TEST(LimitFields, TypedValuesDividedByTheirUnitsAndWrittenWhole)
{
    const test::TempFolder folder("service-limits");
    const auto file = folder / "CfgFiles" / "Def.txt";
    // The last argument is the decimal separator, so "-2,5" reads as -2.5. Typed values are
    // divided by the unit factor: -250 at index 3 is -250 / 1e9 = -2.5e-7.
    auto limits = limitsFromFields({"5", "-2,5", "1", "-250"}, {1, 0, 1, 3}, ',');
    ASSERT_TRUE(limits.ok()) << limits.message();
    EXPECT_DOUBLE_EQ(limits->PotentialLimitMax, 0.005);
    EXPECT_DOUBLE_EQ(limits->PotentialLimitMin, -2.5);
    EXPECT_DOUBLE_EQ(limits->CurrentLimitMax, 0.001);
    EXPECT_DOUBLE_EQ(limits->CurrentLimitMin, -2.5e-7);
    ASSERT_TRUE(instrument::writeProtectiveLimits(file, *limits).ok());
    // The 25 bytes are one place for the sign, 16 of mantissa, six of exponent and CR LF.
    EXPECT_EQ(bytesOf(file).substr(0, 25), " 5.00000000000000E-0003\r\n");
    EXPECT_TRUE(limitsWarning(*limits).empty());

    // A text that is no number refuses all four rows; the file stays as it was.
    const std::string before = bytesOf(file);
    auto refused = limitsFromFields({"7", "-1", "1-2", "-1"}, {0, 0, 0, 0}, ',');
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("1-2"), std::string::npos);
    EXPECT_EQ(bytesOf(file), before);
}

TEST(LimitFields, DisabledLimitsAreOutOfReachAtTheFirstUnits)
{
    auto limits = limitsFromFields(disabledLimitTexts(), {0, 0, 0, 0}, ',');
    ASSERT_TRUE(limits.ok());
    EXPECT_DOUBLE_EQ(limits->PotentialLimitMax, 100.0);
    EXPECT_DOUBLE_EQ(limits->PotentialLimitMin, -100.0);
    EXPECT_DOUBLE_EQ(limits->CurrentLimitMax, 100.0);
    EXPECT_DOUBLE_EQ(limits->CurrentLimitMin, -100.0);
    EXPECT_DOUBLE_EQ(disabledLimits().CurrentLimitMin, -100.0);
}

TEST(LimitFields, MaximumAtOrBelowItsMinimumIsWarned)
{
    // Equal bounds are enough for the warning: the potential pair here is 1.0 and 1.0.
    EXPECT_NE(limitsWarning({1.0, 1.0, 1.0, -1.0}).find("потенциалу"), std::string::npos);
    auto both = limitsWarning({-1.0, 1.0, -1.0, 1.0});
    EXPECT_NE(both.find("потенциалу"), std::string::npos);
    EXPECT_NE(both.find("току"), std::string::npos);
}
