/*
 * Checks the layout of the program's windows for each of the four arrangements, in the measurement
 * view and in the processing view. ArrangeWindows takes the present rectangles, the arrangement,
 * the view and the screen size, and returns new rectangles; before() supplies the same starting
 * layout to each test.
 */
#include "core/control/WindowArrangement.h"

#include <gtest/gtest.h>

using namespace ovalis::control;

namespace {

// Rectangles are left, top, width and height. The main window's width of 699 comes back below as
// the left edge of the windows beside it.
ArrangedWindows before()
{
    ArrangedWindows w;
    w.Main = {50, 40, 699, 649};
    w.Live = {300, 300, 900, 600};
    w.Editor = {10, 10, 700, 500};
    w.Programmer = {20, 20, 800, 500};
    w.Navigator = {0, 0, 300, 300};
    w.Processing = {0, 0, 400, 300};
    return w;
}

} // namespace

TEST(WindowArrangement, CyclesThroughFourArrangements)
{
    EXPECT_EQ(NextArrangement(0), 1);
    EXPECT_EQ(NextArrangement(2), 3);
    // The last arrangement wraps round to the first.
    EXPECT_EQ(NextArrangement(3), 0);
}

TEST(WindowArrangement, MeasurementViewPlacesTheWindows)
{
    const int width = 1600;
    const int height = 1000;

    struct Case
    {
        std::uint8_t arrangement;
        WindowRect live;
        WindowRect editor;
        WindowRect programmer;
    };

    // Live windows end at the screen edges: 699 + 901 and 164 + 1436 give 1600, 646 + 354 gives
    // 1000. The editor keeps its size, while the programmer's width changes from 800 to 699 or, in
    // arrangement 3, to 1100.
    const Case cases[] = {
            // The live window under the main window across the screen; editors right of main.
            {0, {0, 646, 1600, 354}, {699, 0, 700, 500}, {699, 0, 699, 500}},
            {1, {699, 0, 901, 1000}, {699, 0, 700, 500}, {699, 0, 699, 500}},
            {2, {0, 646, 1399, 354}, {699, 0, 700, 500}, {699, 0, 699, 500}},
            {3, {164, 0, 1436, 1000}, {164, 0, 700, 500}, {164, 0, 1100, 500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.arrangement));
        ArrangedWindows w = ArrangeWindows(before(), c.arrangement, false, width, height);
        EXPECT_EQ(w.Main.Left, 0);
        EXPECT_EQ(w.Main.Top, 0);
        EXPECT_EQ(w.Live, c.live);
        EXPECT_EQ(w.Editor, c.editor);
        EXPECT_EQ(w.Programmer, c.programmer);
    }
}

TEST(WindowArrangement, WindowsBeyondTheScreenComeBack)
{
    ArrangedWindows start = before();
    start.Editor.Width = 1200;
    ArrangedWindows w = ArrangeWindows(start, 1, false, 1280, 800);
    // 699 + 1200 reaches past 1280: the editor moves left to end at the edge.
    EXPECT_EQ(w.Editor.Left, 80);
    start.Editor.Width = 1500;
    w = ArrangeWindows(start, 1, false, 1280, 800);
    // A window wider than the screen starts at 0 and is narrowed to 1280.
    EXPECT_EQ(w.Editor.Left, 0);
    EXPECT_EQ(w.Editor.Width, 1280);
}

TEST(WindowArrangement, ProcessingViewIsTheSameFor0_2And3)
{
    ArrangedWindows one = ArrangeWindows(before(), 1, true, 1600, 1000);
    // Stacked without a gap: 30 + 574 = 604, where the processing window begins, and 604 + 396 =
    // 1000. In arrangement 0 they stand side by side, 699 + 901 = 1600.
    EXPECT_EQ(one.Navigator, (WindowRect{0, 30, 699, 574}));
    EXPECT_EQ(one.Processing, (WindowRect{0, 604, 1600, 396}));
    ArrangedWindows zero = ArrangeWindows(before(), 0, true, 1600, 1000);
    EXPECT_EQ(zero.Navigator, (WindowRect{0, 100, 699, 900}));
    EXPECT_EQ(zero.Processing, (WindowRect{699, 0, 901, 1000}));
    for (int other : {2, 3}) {
        ArrangedWindows w =
                ArrangeWindows(before(), static_cast<std::uint8_t>(other), true, 1600, 1000);
        EXPECT_EQ(w.Navigator, zero.Navigator);
        EXPECT_EQ(w.Processing, zero.Processing);
    }
}
