/*
 * Carries out what the user does to a navigator tree node on the open data. locateNode turns a
 * tree position into a NodeTarget, and the other functions use it to find the block, cycle or
 * steps to read or change. Records store the positions of their own nodes, so a removal from the
 * tree must be followed by lowerPositions or the records would point at other nodes. Edits that
 * take data away finish with clampSelection and then a redraw request of cause Data; display and
 * description changes request cause View. A NodeTarget is a snapshot, so locate the node again
 * after a removal.
 */
#include "core/data/NavigatorEdits.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"

#include <algorithm>
#include <cmath>

namespace ovalis::data {

namespace {

    // Compares bytes of UTF-8 text. A text shorter than the prefix yields a shorter substr and so
    // compares unequal.
    bool startsWith(std::string_view text, std::string_view prefix)
    {
        return text.substr(0, prefix.size()) == prefix;
    }

    // Both kinds stand for all cycles of a block. ApplyDisplayFlag applies the step filter only to
    // these, and displayState searches across the cycles for its reference step.
    bool isBlockWide(const NodeTarget &target)
    {
        return target.Kind == TreeNodeKind::Block || target.Kind == TreeNodeKind::Data;
    }

    // Guards calls of store.block made with a target's number: a default target carries block 0,
    // and one located before a removal may lie above the new count.
    bool inOpenBlock(const OpenDataStore &store, const NodeTarget &target)
    {
        return target.Block >= 1 && target.Block <= store.BlockCount();
    }

    /// Calls f(cycle, step, record) for every present step a node stands for.
    template <typename Store, typename F>
    void forPresentSteps(Store &store, const NodeTarget &target, F f)
    {
        if (!inOpenBlock(store, target))
            return;
        // With a const Store the records arrive const, so one walk serves displayState, which
        // reads, as well as ApplyDisplayFlag and ApplyColour, which write.
        auto &blk = store.block(target.Block);
        auto visitCycle = [&](int c) {
            // Cycle slots may be absent between present ones, so a gap is skipped and does not end
            // the walk.
            if (!isCycle(c) || !blk.hasCycle(c))
                return;
            for (int s = 1; s <= MaxSteps; ++s) {
                auto &st = blk.step(c, s);
                if (st.isPresent())
                    f(c, s, st);
            }
        };
        switch (target.Kind) {
        case TreeNodeKind::Block:
        case TreeNodeKind::Data:
            for (int c = 1; c <= MaxCycles; ++c)
                visitCycle(c);
            break;
        case TreeNodeKind::Cycle:
            visitCycle(target.Cycle);
            break;
        case TreeNodeKind::Step:
            if (isCycle(target.Cycle) && isStep(target.Step) && blk.hasCycle(target.Cycle)) {
                auto &st = blk.step(target.Cycle, target.Step);
                if (st.isPresent())
                    f(target.Cycle, target.Step, st);
            }
            break;
        // Information nodes and physical-cycle nodes stand for no steps, so f is not called for
        // them.
        default:
            break;
        }
    }

    // A position of 0 means no node; it is never greater than `behind`, so it stays 0.
    void lowerPosition(std::int32_t &position, std::int32_t behind, std::int32_t n)
    {
        if (position > behind)
            position -= n;
    }

    /// After n nodes were removed at `removedAt`, every stored position of a node behind them
    /// moves up by n, so that the positions stay those of their nodes.
    void lowerPositions(OpenDataStore &store, std::int32_t removedAt, std::int32_t n)
    {
        // The last removed position. With 3 nodes removed at 5 this is 7, so a node formerly at 8
        // is now at 5. Positions inside 5..7 are left as they are; the callers drop or clear the
        // records that held them.
        std::int32_t behind = removedAt + n - 1;
        for (int b = 1; b <= store.BlockCount(); ++b) {
            DataBlock &blk = store.block(b);
            lowerPosition(blk.BlockNode, behind, n);
            lowerPosition(blk.Header.InfoNode, behind, n);
            lowerPosition(blk.DataNode, behind, n);
            for (int c = 1; c <= MaxCycles; ++c) {
                if (!blk.hasCycle(c))
                    continue;
                CycleRecord &cyc = blk.cycle(c);
                lowerPosition(cyc.CycleNode, behind, n);
                for (StepRecord &st : cyc.Steps) {
                    lowerPosition(st.StepNode, behind, n);
                    lowerPosition(st.StepNodeCopy, behind, n);
                }
            }
        }
    }

    /// Empties a deleted or merged-away step: its counts and tree positions go; its texts,
    /// attributes and series stay.
    void emptyStep(OpenDataStore &store, int b, int c, int s, bool resetTechnique)
    {
        StepRecord &st = store.block(b).step(c, s);
        st.DcCount = 0;
        st.AcCount = 0;
        st.StepNode = 0;
        st.StepNodeCopy = 0;
        st.Shown = 0;
        // DeleteNodeData resets the technique as well; mergeCycle passes false, so a merged-away
        // step keeps its code.
        if (resetTechnique)
            st.TechniqueCode = 0;
        // The spectrum entry has a point count of its own, which has to go to 0 together with
        // AcCount.
        store.Spectra.entry(b, c, s).PointCount = 0;
    }

    /// Removes a step's node from the tree, if it has one, and lowers the positions behind it.
    void removeStepNode(OpenDataStore &store, int b, int c, int s)
    {
        // Copied before the tree changes. The step's own StepNode is stale after the removal,
        // which is why both callers run emptyStep straight afterwards.
        std::int32_t position = store.block(b).step(c, s).StepNode;
        // A step without a node, or with a position outside the tree, would make removeSubtree
        // throw.
        if (position < 1 || position > store.Tree.count())
            return;
        std::int32_t n = store.Tree.removeSubtree(position);
        lowerPositions(store, position, n);
    }

    // The node goes first, because its position is read from the record that removeCycleSlot takes
    // away. Spectra, Chebyshev curves and report values are addressed by cycle slot too, so they
    // must lose the same slot; otherwise the later cycles would be paired with the results of
    // their neighbours.
    void deleteCycle(OpenDataStore &store, int b, int c)
    {
        DataBlock &blk = store.block(b);
        std::int32_t position = blk.cycle(c).CycleNode;
        if (position >= 1 && position <= store.Tree.count()) {
            std::int32_t n = store.Tree.removeSubtree(position);
            lowerPositions(store, position, n);
        }
        blk.removeCycleSlot(c);
        store.Spectra.removeCycle(b, c);
        store.ChebyshevCurves.removeCycle(b, c);
        store.ReportValues.removeCycle(b, c);
        // The later cycles have moved down by one, so their numbers and nodes are brought into
        // line with their slots: after cycle 3 is deleted, the former cycle 4 sits in slot 3 and
        // is labelled 3. The top slot is left out, since nothing can have moved into it.
        for (int slot = c; slot < MaxCycles; ++slot) {
            if (!blk.hasCycle(slot))
                continue;
            CycleRecord &cyc = blk.cycle(slot);
            if (cyc.CycleNumber > 0)
                cyc.CycleNumber = slot;
            if (cyc.CycleNode < 1 || cyc.CycleNode > store.Tree.count())
                continue;
            TreeNode &node = store.Tree.node(cyc.CycleNode);
            node.Text = "Цикл:  " + std::to_string(slot);
            std::int32_t size = store.Tree.subtreeSize(cyc.CycleNode);
            // The nodes under the cycle carry its number as well. locateNode reads the cycle from
            // the clicked node itself, so a node left out here would address the wrong slot.
            for (std::int32_t p = cyc.CycleNode; p < cyc.CycleNode + size; ++p)
                store.Tree.node(p).Cycle = slot;
        }
    }

    // Appends each later present step to the first one in step order, then removes its node and
    // empties it. Slots are not closed up, so the remaining steps keep their numbers.
    void mergeCycle(OpenDataStore &store, int b, int c)
    {
        DataBlock &blk = store.block(b);
        if (!blk.hasCycle(c))
            return;
        int target = 0;
        // Stops at step 9, because step 10 has no later step that could be merged into it.
        for (int s = 1; s < MaxSteps && target == 0; ++s)
            target = blk.step(c, s).isPresent() ? s : 0;
        if (target == 0)
            return;
        for (int k = target + 1; k <= MaxSteps; ++k) {
            StepRecord &from = blk.step(c, k);
            if (!from.isPresent())
                continue;
            StepRecord &to = blk.step(c, target);
            // Series are 1-based, so this is the last time of the target. It is read again for
            // each merged step: if the target ends at 12 and the next step has times 0.5 and 1,
            // they become 12.5 and 13, and the step after that continues from 13.
            double offset = to.T[static_cast<std::size_t>(to.DcCount)];
            auto dc = static_cast<std::size_t>(from.DcCount);
            // The additional element is index 0, which the 1-based series do not use for a point.
            for (auto *series : {&to.T, &to.E, &to.I})
                series->reserve(static_cast<std::size_t>(to.DcCount) + dc + 1);
            for (std::size_t j = 1; j <= dc; ++j)
                to.appendDcPoint(offset + from.T[j], from.E[j], from.I[j]);
            for (std::size_t j = 1; j <= static_cast<std::size_t>(from.AcCount); ++j)
                to.appendAcPoint(from.F[j], from.Re[j], from.Im[j]);
            // This order matters: removeStepNode needs the StepNode that emptyStep sets to 0.
            removeStepNode(store, b, c, k);
            emptyStep(store, b, c, k, false);
        }
    }

    // Searches from step 10 down, so the first hit is the last present step; null when the cycle
    // is absent or holds no present step.
    StepRecord *lastPresentStep(DataBlock &block, int c)
    {
        if (!isCycle(c) || !block.hasCycle(c))
            return nullptr;
        for (int s = MaxSteps; s >= 1; --s) {
            if (block.step(c, s).isPresent())
                return &block.step(c, s);
        }
        return nullptr;
    }

    const StepRecord *lastPresentStep(const DataBlock &block, int c)
    {
        // The overload called only reads the block, and its result becomes const again on return.
        return lastPresentStep(const_cast<DataBlock &>(block), c);
    }

    // Text that cannot be converted counts as 0, so from there both the next and the previous
    // cycle come out as 1.
    double convertOrZero(std::string_view text, char separator)
    {
        try {
            return common::CleanStrToFloat(text, separator);
        } catch (const common::ConversionError &) {
            return 0.0;
        }
    }

    // The limit of 1e9 on either side keeps the cast within int and leaves room for the +1 and -1
    // of the callers.
    int roundedCycle(double value)
    {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        double n = std::nearbyint(value);
        return n < -1e9 ? -1000000000 : n > 1e9 ? 1000000000 : static_cast<int>(n);
    }

} // namespace

NodeTarget locateNode(const OpenDataStore &store, std::int32_t position)
{
    const NavigatorTree &tree = store.Tree;
    const TreeNode &node = tree.node(position);
    NodeTarget target;
    target.Kind = node.Kind;
    target.Position = position;
    std::int32_t root = tree.rootOf(position);
    // The blocks know their nodes, which spares counting the top-level nodes before it.
    for (int b = 1; b <= store.BlockCount() && target.Block == 0; ++b)
        target.Block = store.block(b).BlockNode == root ? b : 0;
    // Fallback for a root that no block records as its node. The place found may exceed
    // BlockCount(), which inOpenBlock then rejects.
    if (target.Block == 0)
        target.Block = tree.topLevelIndex(root);
    target.Cycle = node.Cycle;
    target.Step = node.Step;
    // Other information lines leave this false, and selectNode and ApplyDescription then change
    // neither selection nor text.
    target.Description = node.Kind == TreeNodeKind::InfoLine && startsWith(node.Text, "Опис");
    return target;
}

int presentSteps(const DataBlock &block, int c)
{
    if (!isCycle(c) || !block.hasCycle(c))
        return 0;
    int n = 0;
    for (const StepRecord &st : block.cycle(c).Steps)
        n += st.isPresent() ? 1 : 0;
    return n;
}

int lastCycleWithStep(const OpenDataStore &store, int b, int s)
{
    // The selection holds 0 for block and step when nothing is open; such numbers give 0 here and
    // do not reach store.block.
    if (b < 1 || b > store.BlockCount() || !isStep(s))
        return 0;
    const DataBlock &blk = store.block(b);
    for (int c = MaxCycles; c >= 1; --c) {
        if (blk.hasCycle(c) && blk.step(c, s).isPresent())
            return c;
    }
    return 0;
}

// Sets numbers without checking that data exist there. Clicking a cycle keeps the active step, so
// the pair may name a step absent from that cycle until clampSelection runs.
void selectNode(OpenDataStore &store, const NodeTarget &target)
{
    DataSelection &sel = store.Selection;
    switch (target.Kind) {
    case TreeNodeKind::Block:
    case TreeNodeKind::Data:
    case TreeNodeKind::Info:
        sel.ActiveBlock = target.Block;
        break;
    case TreeNodeKind::InfoLine:
        if (target.Description)
            sel.ActiveBlock = target.Block;
        break;
    case TreeNodeKind::Cycle:
        sel.ActiveBlock = target.Block;
        sel.ActiveCycle = target.Cycle;
        break;
    case TreeNodeKind::Step:
        sel.ActiveBlock = target.Block;
        sel.ActiveCycle = target.Cycle;
        sel.ActiveStep = target.Step;
        break;
    case TreeNodeKind::PhysicalCycle:
        break;
    }
}

// Takes colour and flag from one reference step, then compares all present steps with it: a single
// different colour turns the index into -1, a single shown step turns Shown on.
DisplayState displayState(const OpenDataStore &store, const NodeTarget &target)
{
    if (!inOpenBlock(store, target))
        return {};
    const DataBlock &blk = store.block(target.Block);
    const StepRecord *reference = nullptr;
    if (target.Kind == TreeNodeKind::Step) {
        if (isCycle(target.Cycle) && isStep(target.Step))
            reference = &blk.step(target.Cycle, target.Step);
    } else if (target.Kind == TreeNodeKind::Cycle) {
        reference = lastPresentStep(blk, target.Cycle);
    } else if (isBlockWide(target)) {
        // The first cycle holding data stands for the block, also when its cycles start later
        // than 1.
        for (int c = 1; c <= MaxCycles && !reference; ++c)
            reference = lastPresentStep(blk, c);
    }
    DisplayState state;
    if (reference) {
        state.ColourIndex = reference->ColourIndex;
        state.Shown = reference->Shown != 0;
    }
    // A step node is its own reference, so there is nothing to compare it with.
    if (target.Kind == TreeNodeKind::Step)
        return state;
    bool sameColour = true;
    forPresentSteps(store, target, [&](int, int, const StepRecord &st) {
        sameColour = sameColour && st.ColourIndex == state.ColourIndex;
        state.Shown = state.Shown || st.Shown != 0;
    });
    if (!sameColour)
        state.ColourIndex = -1;
    return state;
}

void ApplyDisplayFlag(
        OpenDataStore &store, const NodeTarget &target, bool checked, const StepFilter &filter)
{
    switch (target.Kind) {
    case TreeNodeKind::Block:
    case TreeNodeKind::Data:
    case TreeNodeKind::Cycle:
    case TreeNodeKind::Step:
        selectNode(store, target);
        break;
    default:
        return;
    }
    if (inOpenBlock(store, target) && store.Selection.ActiveBlock <= store.BlockCount()) {
        bool filtered = isBlockWide(target);
        forPresentSteps(store, target, [&](int, int s, StepRecord &st) {
            // The filter is 0-based while steps count from 1, so step 1 reads filter[0]. With
            // `checked` false every visited step is hidden, whatever the filter says.
            bool show = checked && (!filtered || filter[static_cast<std::size_t>(s - 1)]);
            st.Shown = show ? 1 : 0;
        });
    }
    store.requestProcessingRedraw(RedrawCause::View);
}

void ApplyColour(OpenDataStore &store, const NodeTarget &target, int colourIndex)
{
    // ColourIndex is one byte, so 256 would wrap to 0 in the cast. Values outside the range change
    // no step, including the -1 that displayState reports for mixed colours.
    if (colourIndex >= 0 && colourIndex <= 255) {
        forPresentSteps(store, target, [&](int, int, StepRecord &st) {
            st.ColourIndex = static_cast<std::uint8_t>(colourIndex);
        });
    }
    store.requestProcessingRedraw(RedrawCause::View);
}

Result<int> ShowSingleCycle(
        OpenDataStore &store, std::string_view cycleText, const StepFilter &filter)
{
    int n = 0;
    try {
        // Conversion comes before any change, so a failing text returns with selection and flags
        // untouched.
        n = std::clamp(common::CleanStrToInt(cycleText), 1, MaxCycles);
    } catch (const common::ConversionError &error) {
        return Error{error.what()};
    }
    DataSelection &sel = store.Selection;
    int last = lastCycleWithStep(store, sel.ActiveBlock, sel.ActiveStep);
    // If the active step has data up to cycle 5, a typed 7 becomes 5. With no such cycle `last` is
    // 0 and cycle 1 is taken.
    if (last < n)
        n = std::max(last, 1);
    sel.ActiveCycle = n;
    // Hiding has to come before the loop below, or it would clear the flags that loop sets.
    forEachStep(
            store, [](int, int, int, StepRecord &st) { st.Shown = 0; }, BlockSlots::All);
    if (sel.ActiveBlock >= 1 && sel.ActiveBlock <= store.BlockCount()) {
        for (int s = 1; s <= MaxSteps; ++s) {
            if (filter[static_cast<std::size_t>(s - 1)])
                store.block(sel.ActiveBlock).step(n, s).Shown = 1;
        }
    }
    store.requestProcessingRedraw(RedrawCause::View);
    return n;
}

int nextSingleCycle(const OpenDataStore &store, std::string_view cycleText, char separator)
{
    int n = std::min(roundedCycle(convertOrZero(cycleText, separator)) + 1, MaxCycles);
    int last = lastCycleWithStep(store, store.Selection.ActiveBlock, store.Selection.ActiveStep);
    // With data up to cycle 5, "5" first gives 6 and is cut back to 5; with no data `last` is 0
    // and the result is 1.
    return last < n ? std::max(last, 1) : n;
}

int previousSingleCycle(std::string_view cycleText, char separator)
{
    return std::max(roundedCycle(convertOrZero(cycleText, separator)) - 1, 1);
}

void ApplyDescription(OpenDataStore &store, const NodeTarget &target, const std::string &text)
{
    std::string line = text;
    // Each control character becomes one blank, so a CR LF pair leaves two.
    std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; },
            ' ');
    NavigatorTree &tree = store.Tree;
    bool stored = false;
    if (target.Description) {
        // The new text still begins with "Опис", by which locateNode recognises the description
        // line next time.
        tree.node(target.Position).Text = "Описание: " + line;
        stored = true;
    } else if (target.Kind == TreeNodeKind::Info) {
        // Looks at no more than ten nodes after the information node and stops at the end of the
        // tree.
        std::int32_t end = std::min(target.Position + 10, tree.count());
        for (std::int32_t p = target.Position + 1; p <= end; ++p) {
            if (startsWith(tree.node(p).Text, "Опи")) {
                tree.node(p).Text = "Описание: " + line;
                break;
            }
        }
        // Set even if no description line was found, so the store receives the text although the
        // tree has no line to show it.
        stored = true;
    }
    if (stored && inOpenBlock(store, target))
        store.block(target.Block).Header.Description = text;
    store.requestProcessingRedraw(RedrawCause::View);
}

void RemoveBlock(OpenDataStore &store, int b)
{
    if (b < 1 || b > store.BlockCount())
        return;
    // Read before store.removeBlock, which takes away the record holding it.
    std::int32_t position = store.block(b).BlockNode;
    std::int32_t n = 0;
    if (position >= 1 && position <= store.Tree.count())
        n = store.Tree.removeSubtree(position);
    store.removeBlock(b);
    // Runs after the block has left the store, so only the remaining blocks are adjusted.
    if (n > 0)
        lowerPositions(store, position, n);
    clampSelection(store);
    store.requestProcessingRedraw(RedrawCause::Data);
}

void RemoveAllBlocks(OpenDataStore &store)
{
    // Emptying the tree in one go leaves no positions to lower, so the blocks can simply be taken
    // off from the end.
    store.Tree.clear();
    while (store.BlockCount() > 0)
        store.removeBlock(store.BlockCount());
    clampSelection(store);
    store.requestProcessingRedraw(RedrawCause::Data);
}

bool DeleteNodeData(OpenDataStore &store, const NodeTarget &target)
{
    if (!inOpenBlock(store, target) || !isCycle(target.Cycle))
        return false;
    if (target.Kind == TreeNodeKind::Cycle) {
        deleteCycle(store, target.Block, target.Cycle);
    } else if (target.Kind == TreeNodeKind::Step && isStep(target.Step)) {
        // The node goes before the step is emptied, as emptyStep clears the position needed to
        // find it.
        removeStepNode(store, target.Block, target.Cycle, target.Step);
        emptyStep(store, target.Block, target.Cycle, target.Step, true);
    } else {
        return false;
    }
    store.noteLoad();
    clampSelection(store);
    store.requestProcessingRedraw(RedrawCause::Data);
    return true;
}

bool MergeSteps(OpenDataStore &store, const NodeTarget &target)
{
    if (!inOpenBlock(store, target))
        return false;
    // A Block node is refused although it spans the same cycles; only its Data node merges the
    // whole block.
    if (target.Kind == TreeNodeKind::Data) {
        for (int c = 1; c <= MaxCycles; ++c)
            mergeCycle(store, target.Block, c);
    } else if (target.Kind == TreeNodeKind::Cycle && isCycle(target.Cycle)) {
        mergeCycle(store, target.Block, target.Cycle);
    } else {
        return false;
    }
    // Also reached when no cycle had two steps to merge, so true means the node was of a fitting
    // kind, not that data changed.
    store.noteLoad();
    clampSelection(store);
    store.requestProcessingRedraw(RedrawCause::Data);
    return true;
}

// Works from the outside in: first the block, then cycle and step, then the points, since each
// check relies on the number settled before it.
void clampSelection(OpenDataStore &store)
{
    DataSelection &sel = store.Selection;
    if (store.BlockCount() == 0) {
        sel.ActiveBlock = sel.ActiveCycle = sel.ActiveStep = 0;
        sel.ActivePoint = 1;
        return;
    }
    sel.ActiveBlock = std::clamp(sel.ActiveBlock, 1, static_cast<int>(store.BlockCount()));
    const DataBlock &blk = store.block(sel.ActiveBlock);
    auto present = [&](int c, int s) {
        return isCycle(c) && isStep(s) && blk.hasCycle(c) && blk.step(c, s).isPresent();
    };
    if (!present(sel.ActiveCycle, sel.ActiveStep)) {
        int cycle = 0;
        int step = 0;
        // The active cycle is tried first, so deleting one step keeps the user in the same cycle
        // if it still holds data.
        for (int s = 1; s <= MaxSteps && step == 0 && isCycle(sel.ActiveCycle); ++s)
            step = present(sel.ActiveCycle, s) ? s : 0;
        if (step != 0)
            cycle = sel.ActiveCycle;
        // Otherwise the first present step of the block is taken; if there is none, cycle and step
        // both become 0.
        for (int c = 1; c <= MaxCycles && step == 0; ++c) {
            for (int s = 1; s <= MaxSteps && step == 0; ++s) {
                if (present(c, s)) {
                    cycle = c;
                    step = s;
                }
            }
        }
        sel.ActiveCycle = cycle;
        sel.ActiveStep = step;
        sel.ActivePoint = 1;
        sel.ActiveAcPoint = 1;
    }
    if (present(sel.ActiveCycle, sel.ActiveStep)) {
        const StepRecord &st = blk.step(sel.ActiveCycle, sel.ActiveStep);
        if (sel.ActivePoint < 1 || sel.ActivePoint > st.DcCount)
            sel.ActivePoint = 1;
        // A step without impedance points accepts 1 as its point, hence the lower bound of 1 on
        // the limit.
        if (sel.ActiveAcPoint < 1 || sel.ActiveAcPoint > std::max(st.AcCount, 1))
            sel.ActiveAcPoint = 1;
    }
}

} // namespace ovalis::data
