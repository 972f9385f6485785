#pragma once

#include "core/common/Result.h"
#include "core/data/OpenDataStore.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovalis::data {

/// What a node of the navigator tree is and which open data it stands for: the block 1..100
/// for every node, the cycle slot for cycle, physical-cycle and step nodes, the step 1..10 for a
/// step node. Description is set for the information line that holds the block's description.
struct NodeTarget
{
    TreeNodeKind Kind = TreeNodeKind::Block;
    std::int32_t Position = 0;
    int Block = 0;
    int Cycle = 0;
    int Step = 0;
    bool Description = false;
};

/// The node at TreePosition `position` (1..Tree.count()); any other position throws
/// std::out_of_range. The block is the node's top-level ancestor's place among the top-level
/// nodes; the cycle and step are the numbers the node was created for, so a block whose cycles
/// skip numbers is still addressed at the right slot.
NodeTarget locateNode(const OpenDataStore &store, std::int32_t position);

/// The ticked boxes "1".."10" of the navigator's step filter.
using StepFilter = std::array<bool, MaxSteps>;

/// The last cycle (1..100) of block b in which step s holds DC points; 0 when there is none.
int lastCycleWithStep(const OpenDataStore &store, int b, int s);

/// Moves the selection onto what a clicked node stands for: a block, its data node, its
/// information node or its description set the active block; a cycle also the active cycle; a
/// step also the active step. Other nodes change nothing.
void selectNode(OpenDataStore &store, const NodeTarget &target);

/// What the display panel and the pop-up show for a node: the colour every present step of it
/// shares (-1 when they differ) and whether any of them is shown.
struct DisplayState
{
    int ColourIndex = 0;
    bool Shown = false;
};

DisplayState displayState(const OpenDataStore &store, const NodeTarget &target);

/// Stores the display check box into the Shown flags of the node's present steps: for a block or
/// its data node only the steps ticked in the filter are shown; cycles and steps ignore the
/// filter. Moves the selection like a click and asks the processing window to redraw.
void ApplyDisplayFlag(
        OpenDataStore &store, const NodeTarget &target, bool checked, const StepFilter &filter);

/// Gives the node's present steps the colour `colourIndex`; the selection stays.
void ApplyColour(OpenDataStore &store, const NodeTarget &target, int colourIndex);

/// Shows only one cycle of the active block: the cycle typed in `cycleText`, clamped to 1..100
/// and to the last cycle in which the active step has DC points, with the steps ticked in the
/// filter; every other step of every block is hidden. Returns the cycle shown, or the
/// conversion's message, with nothing changed, when the text keeps no digit.
Result<int> ShowSingleCycle(
        OpenDataStore &store, std::string_view cycleText, const StepFilter &filter);

/// The cycle after the one typed (a text without a number counts as 0), at most 100 and at most
/// the last cycle of the active block in which the active step has DC points.
int nextSingleCycle(const OpenDataStore &store, std::string_view cycleText, char separator);

/// The cycle before the one typed, at least 1.
int previousSingleCycle(std::string_view cycleText, char separator);

/// Stores a block's description from the description or "Информация" node and shows it in the
/// tree's description line. The text keeps its line breaks in the store; the tree line shows
/// them as blanks.
void ApplyDescription(OpenDataStore &store, const NodeTarget &target, const std::string &text);

/// Takes block b (1..BlockCount()) out of the store and the tree, lowering the tree positions
/// behind it; the selection is clamped to what remains.
void RemoveBlock(OpenDataStore &store, int b);

/// Takes every block out of the store and the tree.
void RemoveAllBlocks(OpenDataStore &store);

/// Deletes the cycle or step of a cycle or step node: a deleted cycle's later cycles move down
/// by one slot and are renumbered; a deleted step is emptied in place. False, with nothing
/// changed, for any other node.
bool DeleteNodeData(OpenDataStore &store, const NodeTarget &target);

/// Merges the present steps of a cycle into its first present step (steps 1..9), the times of
/// each later step running on from the last time before it; for the data node every cycle of
/// the block. False, with nothing changed, for any other node.
bool MergeSteps(OpenDataStore &store, const NodeTarget &target);

/// Keeps the selection on data that exist: the active block within 1..BlockCount() (0 when
/// none), the cycle and step on a step with DC points (0 when the block has none), the point
/// within the step.
void clampSelection(OpenDataStore &store);

/// The number of present steps of cycle c of block b.
int presentSteps(const DataBlock &block, int c);

} // namespace ovalis::data
