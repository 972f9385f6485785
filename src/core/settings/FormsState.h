#pragma once

#include "core/settings/FormsLineTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ovalis::settings {

/// The program variables that "Forms.txt" fills and is written from.
struct FormsVariables
{
    std::array<std::uint8_t, 8> SavedChannelEnabled{}; ///< as read; the first connection reuses it
    std::array<std::uint8_t, 8> ChannelEnabled{}; ///< written to the file
    std::uint8_t SavedActiveChannel = 1; ///< as read, 0..8
    std::int32_t ActiveChannel = 1; ///< 0..8, 0 = none; written to the file
    std::uint8_t FullMainView = 1; ///< 1 full main-window view, 0 compact
    std::int32_t ModelCode = 0; ///< the virtual model the start-up loads
    std::array<std::uint8_t, 20> LiveReportColumnFlags{};
    std::array<std::uint8_t, 50> ReportColumnFlags{};
    std::uint8_t OscillogramMode = 0;
    std::uint8_t RangeLabelsShown = 1;
    std::array<std::int32_t, 2> DiagramAxisOffsets{}; ///< bottom axis, left axis, pixels
    std::array<std::int32_t, 2> ProcessingAxisOffsets{}; ///< horizontal, vertical, pixels
    std::array<std::string, 4> LastFolders; ///< import, export, navigator, save dialog; UTF-8
    std::int32_t ReservedValue = 0; ///< a line no control holds, written back as read

    bool operator==(const FormsVariables &) const = default;
};

/// What a control of the file shows, as the window binds it.
enum class FormsControlKind : std::uint8_t {
    None, ///< a reserved line or a variable
    Geometry, ///< pixels: "Left", "Top", "Width", "Height", "ListBox1.Width"
    CheckBox, ///< 0 or 1
    OptionGroup, ///< each button 0 or 1, at most one checked
    List, ///< the selected index, -1 for none; also a page control's active page
    Field, ///< the text of a number field, with the regional decimal separator
    Text, ///< a caption, an edit or a grid cell, UTF-8
};

FormsControlKind formsControlKind(const FormsLine &line);

/// The state that "Forms.txt" keeps, without a window: every control value keyed by its window
/// and documented name, and the program variables. The windows put their controls in before
/// the file is read (their sizes first: the clamps of left and top use them) and before it is
/// written, and take them back after reading; a control that no window binds keeps the value
/// read and is written back with it. A window binds by walking FormsLineTable() for its rows and
/// forEachControl() for what the steps after some lines set (channel and report column boxes).
class FormsState
{
public:
    using Value = std::variant<std::int32_t, std::string>;

    /// `decimalSeparator` is the one number fields show, the regional one.
    explicit FormsState(char decimalSeparator = '.') : m_separator(decimalSeparator) { }

    char decimalSeparator() const { return m_separator; }

    /// Geometry, list indices and check states; 0 for a control never set.
    std::int32_t number(FormsWindow window, std::string_view control) const;
    void setNumber(FormsWindow window, std::string_view control, std::int32_t value);

    bool checked(FormsWindow window, std::string_view control) const
    {
        return number(window, control) != 0;
    }

    /// Checking a button of an option group of the file unchecks the others of its group.
    void setChecked(FormsWindow window, std::string_view control, bool on);

    /// True once the control was set, by a window or by the file.
    bool contains(FormsWindow window, std::string_view control) const
    {
        return find(window, control) != nullptr;
    }

    /// Texts and number fields; empty for a control never set.
    std::string text(FormsWindow window, std::string_view control) const;
    void setText(FormsWindow window, std::string_view control, std::string value);

    /// Every control set for `window`, by name, for a window to bind them all.
    void forEachControl(FormsWindow window,
            const std::function<void(std::string_view control, const Value &value)> &visit) const;

    FormsVariables Variables;

    bool operator==(const FormsState &) const = default;

private:
    using Key = std::pair<FormsWindow, std::string>;

    struct KeyLess
    {
        using is_transparent = void;

        template <typename A, typename B> bool operator()(const A &a, const B &b) const
        {
            return std::pair<FormsWindow, std::string_view>(a.first, a.second)
                    < std::pair<FormsWindow, std::string_view>(b.first, b.second);
        }
    };

    const Value *find(FormsWindow window, std::string_view control) const;

    std::map<Key, Value, KeyLess> m_values;
    char m_separator;
};

} // namespace ovalis::settings
