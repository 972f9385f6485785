#pragma once

#include "core/data/NavigatorEdits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ovalis::data {

/// Which panels of the navigator's action panel a selected node offers, with their texts.
/// An empty DisplayCaption leaves the display panel's caption as it was.
struct NavigatorPanels
{
    bool Display = false;
    bool StepFilter = false;
    bool SingleCycle = false;
    bool Description = false;
    bool Delete = false;
    bool Merge = false;
    bool StepInformation = false;
    /// The right click shows the pop-up for this node.
    bool PopUp = false;
    /// "Убрать" acts on this node.
    bool Remove = false;
    std::string DisplayCaption;
    std::string DeleteText;
};

NavigatorPanels panelsFor(const OpenDataStore &store, const NodeTarget &target);

/// One value of the step information panel with its unit.
struct ValueWithUnit
{
    std::string Value;
    std::string Unit;
};

/// The step information panel: caption, the rows "Пот-л РЦ 'до'" .. "Время от старта" in order
/// and the instrument's text on how the step ended.
struct StepInformation
{
    static constexpr std::size_t RowCount = 10;

    std::string Caption;
    std::array<ValueWithUnit, RowCount> Rows;
    std::string DeviceComment;
};

/// The rows for step s of cycle c; `separator` is the decimal mark the numbers are written with.
StepInformation describeStep(const StepRecord &step, int c, int s, char separator);

/// The mark the tree draws beside a cycle or step node: three lines when every present step is
/// shown, one when some are, a cross when none is, in the colour of the last present step;
/// Active adds the circle of the active cycle or step.
struct TreeMark
{
    enum class Lines : std::uint8_t { All, Some, None };

    Lines Shown = Lines::None;
    int ColourIndex = 0;
    bool Active = false;
};

/// The mark of a cycle or step node; nothing for other nodes.
std::optional<TreeMark> treeMarkFor(const OpenDataStore &store, const NodeTarget &target);

} // namespace ovalis::data
