/*
 * Pins the size of the palette and sample entries at fixed positions, so that an entry inserted,
 * removed or moved ahead of a sample shows up as a wrong colour.
 */
#include "core/settings/ColourPalette.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovalis::settings;

TEST(ColourPalette, PositionsKeepTheirColours)
{
    ASSERT_EQ(ColourPalette.size(), 53u);
    // The other 18 entries have an empty name but still carry a colour, as positions 49 and 52
    // show.
    EXPECT_EQ(std::count_if(ColourPalette.begin(), ColourPalette.end(),
                      [](const PaletteEntry &entry) { return !entry.Name.empty(); }),
            35);

    struct Case
    {
        std::size_t position;
        std::string_view name;
        int red, green, blue;
    };

    const Case cases[] = {
            {0, "Черный", 0, 0, 0},
            {12, "Красный", 255, 0, 0},
            {30, "Зел.1", 230, 255, 244},
            {40, "Синий", 0, 0, 255},
            {49, "", 255, 168, 0},
            {52, "", 40, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        const PaletteEntry &entry = ColourPalette[c.position];
        EXPECT_EQ(entry.Name, c.name);
        EXPECT_EQ(entry.Red, c.red);
        EXPECT_EQ(entry.Green, c.green);
        EXPECT_EQ(entry.Blue, c.blue);
    }
}
