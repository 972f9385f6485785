/*
 * Checks the fixed 52-character comment frame: 24 places for the name, 10 for the date, 8 for the
 * time and 10 at the end. `frameText` builds a frame for a fixed date and a chosen hour and
 * returns it as text for comparison with the table.
 */
#include "core/device/DeviceCommands.h"

#include <gtest/gtest.h>

#include <string>

using ovalis::device::DeviceCommands;

namespace {

std::string frameText(std::string_view name, int hour)
{
    std::tm when{};
    when.tm_year = 2024 - 1900;
    // `tm_mon` counts from 0, so 2 is March, just as `tm_year` counts from 1900.
    when.tm_mon = 2;
    when.tm_mday = 3;
    when.tm_hour = hour;
    when.tm_min = 5;
    when.tm_sec = 7;
    auto frame = DeviceCommands::commentFrame(name, when);
    return std::string(frame.begin(), frame.end());
}

} // namespace

TEST(CommentFrame, NameDateAndTimeInTheirPlaces)
{
    struct Case
    {
        const char *name;
        std::string_view text;
        int hour;
        std::string expected;
    };

    const std::string stamp = "03.03.2024";
    // '&' fills unused places. In the last case the date and time cover name characters 24 to 41,
    // so "QRSTUVWXYZ" reappears at its own positions, 42 to 51.
    const Case cases[] = {
            {"Cyrillic letters become '&', one each", "ЖЖЖЖ-1", 9,
                    "&&&&-1" + std::string(18, '&') + stamp + "09-05-07" + std::string(10, '&')},
            {"two-digit hour", "A", 14,
                    "A" + std::string(23, '&') + stamp + "14-05-07" + std::string(10, '&')},
            {"what the instrument prints is kept", "az_AZ09!%()*+,-.<=>", 0,
                    "az_AZ09!%()*+,-.<=>" + std::string(5, '&') + stamp + "00-05-07"
                            + std::string(10, '&')},
            {"blanks, slashes and other alphabets are not", "a b/c#€字ё", 9,
                    "a&b&c&&&&" + std::string(15, '&') + stamp + "09-05-07" + std::string(10, '&')},
            {"a long name keeps its tail after the time and is cut at 52",
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 9,
                    "abcdefghijklmnopqrstuvwx" + stamp + "09-05-07" + "QRSTUVWXYZ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameText(c.text, c.hour), c.expected);
    }
}
