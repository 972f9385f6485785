#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ovalis::settings {

/// One colour a user can pick; an entry without a name shows only its swatch.
struct PaletteEntry
{
    std::string_view Name; ///< UTF-8, empty for unnamed entries
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};

/// The one list of colours every colour box offers. A colour is stored as its position in this
/// list (channel colours, colours of opened steps), so order and values must never change.
inline constexpr std::array<PaletteEntry, 53> ColourPalette{{
        {"Черный", 0, 0, 0},
        {"Сер.1", 40, 40, 40},
        {"Сер.2", 80, 80, 80},
        {"Сер.3", 120, 120, 120},
        {"Сер.4", 160, 160, 160},
        {"Сер.5", 200, 200, 200},
        {"Сер.6", 240, 240, 240},
        {"Белый", 255, 255, 255},
        {"Крс.8", 80, 0, 0},
        {"Крс.7", 120, 0, 0},
        {"Крс.6", 160, 0, 0},
        {"Крс.5", 208, 0, 0},
        {"Красный", 255, 0, 0},
        {"Крс.4", 255, 80, 80},
        {"Крс.3", 255, 160, 160},
        {"Крс.2", 255, 230, 230},
        {"Крс.1", 255, 244, 244},
        {"", 180, 240, 240},
        {"", 0, 240, 240},
        {"", 0, 160, 160},
        {"", 0, 80, 80},
        {"", 0, 40, 40},
        {"Зел.8", 0, 80, 0},
        {"Зел.7", 0, 120, 0},
        {"Зел.6", 0, 160, 0},
        {"Зел.5", 0, 208, 0},
        {"Зеленый", 0, 255, 0},
        {"Зел.4", 80, 255, 80},
        {"Зел.3", 160, 255, 160},
        {"Зел.2", 230, 255, 230},
        {"Зел.1", 230, 255, 244},
        {"", 240, 180, 240},
        {"", 240, 0, 240},
        {"", 160, 0, 160},
        {"", 80, 0, 80},
        {"", 40, 0, 40},
        {"Син.8", 0, 0, 80},
        {"Син.7", 0, 0, 120},
        {"Син.6", 0, 0, 160},
        {"Син.5", 0, 0, 208},
        {"Синий", 0, 0, 255},
        {"Син.4", 80, 80, 255},
        {"Син.3", 160, 160, 255},
        {"Син.2", 230, 230, 255},
        {"Син.1", 244, 244, 255},
        {"", 240, 240, 180},
        {"", 240, 240, 0},
        {"", 160, 160, 0},
        {"", 205, 158, 44},
        {"", 255, 168, 0},
        {"", 211, 118, 0},
        {"", 80, 80, 0},
        {"", 40, 40, 0},
}};

/// The colour choices of a start without saved window state: dark axes, curves and fonts on a
/// white work area over light grey grid lines, and eight channels drawn apart. Positions in
/// ColourPalette; a saved choice replaces them.
namespace FirstStartColour {
    inline constexpr int Black = 0;
    inline constexpr int LightGrey = 5;
    inline constexpr int White = 7;
    /// Tool results (fitted lines, circles, Tafel and integration lines): apart from the white
    /// work area, its grey grid and the blue of channel 1's curves.
    inline constexpr int Red = 12;
    /// Channels 1..8: blue, red, green, black, purple, teal, orange, olive.
    inline constexpr std::array<int, 8> Channels{40, 12, 24, 0, 33, 19, 49, 47};
} // namespace FirstStartColour

} // namespace ovalis::settings
