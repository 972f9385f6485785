/*
 * Sends the protective limits through real files in a temporary folder, reading hand-written text
 * as well as text the writer produced. The file holds four reals, one to a line with CR LF ends,
 * in the order potential max, potential min, current max, current min.
 */
#include "core/instrument/ProtectiveLimits.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ovalis::instrument;

TEST(ProtectiveLimits, FourRealsInAnyNotation)
{
    EXPECT_EQ(protectiveLimitsPath("/opt/ovalis"),
            std::filesystem::path("/opt/ovalis/CfgFiles/Def.txt"));

    const ovalis::test::TempFolder folder("limits");
    const auto file = folder / "limits.txt";
    // The stream is a temporary, so it is flushed and closed at the semicolon, before the read
    // starts. Binary mode keeps the CR LF pairs exactly as typed.
    std::ofstream(file, std::ios::binary)
            << " 1.00000000000000E+0002\r\n-2.5\r\n1e-3\r\n-.5E-6\r\n";
    auto limits = readProtectiveLimits(file);
    // Removed so that the second read below meets a missing file, whose message has to carry the
    // path.
    std::filesystem::remove(file);
    ASSERT_TRUE(limits.ok()) << limits.message();
    EXPECT_DOUBLE_EQ(limits->PotentialLimitMax, 100.0);
    EXPECT_DOUBLE_EQ(limits->PotentialLimitMin, -2.5);
    EXPECT_DOUBLE_EQ(limits->CurrentLimitMax, 1e-3);
    EXPECT_DOUBLE_EQ(limits->CurrentLimitMin, -0.5e-6);

    auto missing = readProtectiveLimits(file);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find(file.string()), std::string::npos);
}

TEST(ProtectiveLimits, WrittenWholeInTheRealFormAndReadBack)
{
    const ovalis::test::TempFolder folder("limits-write");
    auto file = folder / "CfgFiles" / "Def.txt";
    ProtectiveLimits limits{100.0, -0.005, 1e-3, -100.0};
    auto written = writeProtectiveLimits(file, limits);
    ASSERT_TRUE(written.ok()) << written.message();
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fourteen decimals and a four-digit signed exponent. A positive value gets a space where the
    // minus would stand, so -0.005 becomes "-5.00000000000000E-0003" and 1e-3 becomes "
    // 1.00000000000000E-0003".
    EXPECT_EQ(bytes,
            " 1.00000000000000E+0002\r\n-5.00000000000000E-0003\r\n"
            " 1.00000000000000E-0003\r\n-1.00000000000000E+0002\r\n");
    auto back = readProtectiveLimits(file);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_DOUBLE_EQ(back->PotentialLimitMin, -0.005);

    // A value that cannot be stored leaves the previous file as it was.
    auto refused = writeProtectiveLimits(file, {std::nan(""), 0.0, 0.0, 0.0});
    EXPECT_FALSE(refused.ok());
    auto kept = readProtectiveLimits(file);
    ASSERT_TRUE(kept.ok()) << kept.message();
    EXPECT_DOUBLE_EQ(kept->PotentialLimitMax, 100.0);
}
