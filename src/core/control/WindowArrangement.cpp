/*
 * Computes where the windows go for one of four arrangements, as plain rectangles. ArrangeWindows
 * takes the current rectangles by value, overwrites those the arrangement places and returns the
 * copy. The processing view has two layouts of its own and returns early; the other layouts end
 * with a horizontal correction by keepOnScreen.
 */
#include "core/control/WindowArrangement.h"

#include <algorithm>

namespace ovalis::control {

namespace {

    void placeEditors(ArrangedWindows &w)
    {
        w.Programmer.Top = 0;
        w.Programmer.Width = w.Main.Width;
        w.Editor.Top = 0;
        w.Programmer.Left = w.Main.Width;
        w.Editor.Left = w.Main.Width;
    }

    void liveBelowMain(ArrangedWindows &w, int height)
    {
        w.Live.Left = 0;
        w.Live.Top = w.Main.Height - 2;
        w.Live.Height = height - w.Main.Height + 3;
        // The top follows from the final height, so the bottom edge lies exactly on that of the
        // work area: with height 1040 and a main window 130 high, the height is 913 and the top
        // 127.
        w.Live.Top = height - w.Live.Height;
    }

    /// A window that reaches beyond the work area is brought back onto it.
    void keepOnScreen(WindowRect &window, int width)
    {
        // The order matters for a window wider than the area: width 1200 at left 100 on 1000 moves
        // to -200, then to 0, and is then cut to 1000.
        if (window.right() > width)
            window.Left = width - window.Width;
        if (window.Left < 0)
            window.Left = 0;
        if (window.Width > width)
            window.Width = width;
    }

} // namespace

std::uint8_t NextArrangement(std::uint8_t current)
{
    return current + 1 > 3 ? 0 : static_cast<std::uint8_t>(current + 1);
}

ArrangedWindows ArrangeWindows(
        ArrangedWindows w, std::uint8_t arrangement, bool processingView, int width, int height)
{
    w.Main.Left = 0;
    w.Main.Top = 0;
    if (processingView) {
        if (arrangement == 1) {
            w.Navigator = {0, 30, w.Main.Width, 574};
            w.Processing.Left = 0;
            w.Processing.Width = width;
            w.Processing.Top = w.Navigator.Top + w.Navigator.Height;
            w.Processing.Height = height - w.Navigator.Height - w.Navigator.Top;
        } else {
            w.Navigator = {0, 100, w.Main.Width, height - 100};
            w.Processing.Left = w.Main.Width;
            w.Processing.Width = width - w.Main.Width;
            w.Processing.Left = width - w.Processing.Width;
            w.Processing.Top = 0;
            w.Processing.Height = height;
        }
        return w;
    }
    switch (arrangement) {
    case 0:
        liveBelowMain(w, height);
        w.Live.Width = width;
        placeEditors(w);
        break;
    case 1:
        w.Live = {w.Main.Width, 0, width - w.Main.Width, height};
        placeEditors(w);
        break;
    case 2:
        liveBelowMain(w, height);
        placeEditors(w);
        // placeEditors must come first, since this width reaches to the right edge of the editor
        // it has just placed.
        w.Live.Width = w.Editor.Left + w.Editor.Width;
        break;
    default:
        w.Live = {164, 0, width - 164, height};
        w.Programmer.Top = 0;
        w.Editor.Top = 0;
        w.Programmer.Left = w.Live.Left;
        w.Editor.Left = w.Live.Left;
        // Left must be set before this: an area 1920 wide leaves 1756, capped to 1100, and one
        // 1024 wide leaves 860.
        w.Programmer.Width = std::min(width - w.Programmer.Left, 1100);
        break;
    }
    for (WindowRect *window : {&w.Editor, &w.Live, &w.Programmer})
        keepOnScreen(*window, width);
    return w;
}

} // namespace ovalis::control
