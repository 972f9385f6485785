#pragma once

#include <cstdint>

namespace ovalis::control {

/// A window's place on the screen, in pixels.
struct WindowRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int right() const { return Left + Width; }

    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

/// The windows the arrangement button places, as they stand before it.
struct ArrangedWindows
{
    WindowRect Main;
    WindowRect Live; ///< the measurement window
    WindowRect Editor; ///< the single-mode editor
    WindowRect Programmer;
    WindowRect Navigator;
    WindowRect Processing;
};

/// The next arrangement of the program's windows over a work area `width` x `height`:
/// `arrangement` is the new value 0..3, `processingView` the half of the program in use. Windows
/// that the arrangement does not place keep their rectangles.
ArrangedWindows ArrangeWindows(ArrangedWindows windows, std::uint8_t arrangement,
        bool processingView, int width, int height);

/// The arrangement after `current`: 1, 2, 3, 0, 1, ...
std::uint8_t NextArrangement(std::uint8_t current);

} // namespace ovalis::control
