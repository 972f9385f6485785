/*
 * Looks up a table of channel numbers in a single RunSettings: the stored colour index, the colour
 * it draws and the experiment name. Four entries are set beforehand or left at their defaults on
 * purpose, and 0 and 9 lie outside the channels.
 */
#include "core/settings/RunSettings.h"

#include <gtest/gtest.h>

using namespace ovalis::settings;

TEST(RunSettings, ColoursAndNamesAnswerForEveryChannelNumber)
{
    RunSettings run;
    run.ExperimentNames[8] = "Опыт";
    // The two bad positions differ in kind, but colourIndex returns both unchanged, -1 and 53;
    // black appears first in colour().
    run.ChannelColours[2] = -1;
    run.ChannelColours[3] = 53;

    struct Case
    {
        int channel;
        int index;
        int red, green, blue;
        const char *name;
    };

    // Channel 1 keeps the first-start blue; no choice, a position past the palette and a
    // number outside the channels all draw black.
    const Case cases[] = {
            {1, 40, 0, 0, 255, ""},
            {2, -1, 0, 0, 0, ""},
            {3, 53, 0, 0, 0, ""},
            {7, 49, 255, 168, 0, ""},
            {8, 47, 160, 160, 0, "Опыт"},
            {0, -1, 0, 0, 0, ""},
            {9, -1, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(run.colourIndex(c.channel), c.index);
        const PaletteEntry colour = run.colour(c.channel);
        EXPECT_EQ(colour.Red, c.red);
        EXPECT_EQ(colour.Green, c.green);
        EXPECT_EQ(colour.Blue, c.blue);
        EXPECT_EQ(run.experimentName(c.channel), c.name);
    }
}
