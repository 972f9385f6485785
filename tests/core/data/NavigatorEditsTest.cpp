/*
 * Edits of the navigator tree are checked here against a store filled by reading two small text
 * data files, so tree nodes and stored slots are linked by the reader itself. A test finds a node
 * by its text, turns its position into a block, cycle and step target, applies an edit, and then
 * compares the stored data and selection with expected values. After edits that add or drop nodes,
 * a shared check confirms that the positions kept in the store and the nodes of the tree still
 * agree. The tests at the end use no such store: one formats a lone step record, the others list
 * data files in temporary folders.
 */
#include "core/data/NavigatorEdits.h"

#include "core/data/ExperimentDataFile.h"
#include "core/data/NavigatorView.h"
#include "core/data/TestFiles.h"
#include "core/data/WorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace ovalis;
using namespace ovalis::data;
using namespace ovalis::data::test;

namespace {

// Entry k stands for step k + 1, so `filter[1] = false` in the tests below unticks step 2.
constexpr StepFilter AllSteps{true, true, true, true, true, true, true, true, true, true};

/// One step group as the navigator writes it: `points` DC points at times start, start + 1, ...
void addStep(std::vector<std::string> &lines, int c, int s, int points, double start = 0.0,
        int colour = 0, int shown = 1)
{
    // The physical cycle is written as c + 10, so a test can tell it from the slot number: cycle 4
    // carries 14. The two-space-free literals are wrapped in std::string because a braced list in
    // a range-for must deduce a single element type.
    for (const std::string &line :
            {"cy " + std::to_string(c), "cr " + std::to_string(c + 10), "st " + std::to_string(s),
                    "dv " + std::to_string(shown), "sc " + std::to_string(colour),
                    std::string("sm конец"), std::string("ww 1"), std::string("jt 3")})
        lines.push_back(line);
    // Potential is constant and current grows with k; only the times depend on `start`. With start
    // 10 and two points the times are 10 and 11, which the merge test relies on.
    for (int k = 0; k < points; ++k)
        lines.push_back("dp  " + std::to_string(start + k) + "     0.5     " + std::to_string(k)
                + "e-6     ");
    lines.push_back("de ");
}

std::vector<std::string> header(const std::string &name)
{
    return {"bn 1", "bi " + name, "da 01.02.2024", "ti 10:00:00", "us описание", "is P-8", "cn 2"};
}

/// Every stored position names its node, and every cycle and step node is named by its slot.
void expectPositionsHold(const OpenDataStore &store)
{
    const NavigatorTree &tree = store.Tree;
    // Counts the node positions the store holds. Comparing it with the tree at the end also
    // catches a node left behind in the tree that no slot names any more, which the per-slot
    // checks cannot see.
    int referenced = 0;
    for (int b = 1; b <= store.BlockCount(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        const DataBlock &blk = store.block(b);
        // Fatal, because the position is used as a tree index right after. It ends only this
        // helper; the calling test goes on.
        ASSERT_GE(blk.BlockNode, 1);
        EXPECT_EQ(tree.node(blk.BlockNode).Kind, TreeNodeKind::Block);
        EXPECT_EQ(tree.topLevelIndex(blk.BlockNode), b);
        EXPECT_EQ(tree.node(blk.Header.InfoNode).Text, "Информация");
        EXPECT_EQ(tree.node(blk.DataNode).Text, "Экспериментальные данные");
        // The block, information and data nodes, which every open block must have.
        referenced += 3;
        for (int c = 1; c <= MaxCycles; ++c) {
            const CycleRecord &cyc = blk.cycle(c);
            // Zero means that the slot has no node; real positions start at 1. The same holds for
            // steps below.
            if (cyc.CycleNode == 0)
                continue;
            ++referenced;
            const TreeNode &node = tree.node(cyc.CycleNode);
            EXPECT_EQ(node.Kind, TreeNodeKind::Cycle);
            EXPECT_EQ(node.Cycle, c);
            EXPECT_EQ(node.Text, "Цикл:  " + std::to_string(c));
            EXPECT_EQ(node.Parent, blk.DataNode);
            for (int s = 1; s <= MaxSteps; ++s) {
                const StepRecord &st = cyc.step(s);
                if (st.StepNode == 0)
                    continue;
                ++referenced;
                const TreeNode &stepNode = tree.node(st.StepNode);
                EXPECT_EQ(stepNode.Kind, TreeNodeKind::Step);
                EXPECT_EQ(stepNode.Cycle, c);
                EXPECT_EQ(stepNode.Step, s);
                EXPECT_EQ(stepNode.Parent, cyc.CycleNode);
                // The step keeps its position twice, and an edit that shifts nodes has to update
                // both.
                EXPECT_EQ(st.StepNodeCopy, st.StepNode);
            }
        }
    }
    int expected = 0;
    for (std::int32_t p = 1; p <= tree.count(); ++p) {
        TreeNodeKind kind = tree.node(p).Kind;
        // Property nodes, such as the instrument line, are of other kinds and no slot stores their
        // position, so they are left out of the count.
        expected += kind == TreeNodeKind::Block || kind == TreeNodeKind::Info
                        || kind == TreeNodeKind::Data || kind == TreeNodeKind::Cycle
                        || kind == TreeNodeKind::Step
                ? 1
                : 0;
    }
    // For the untouched fixture both sides are 16: block 1 gives 3 + 3 cycles + 5 steps = 11,
    // block 2 gives 3 + 1 + 1 = 5.
    EXPECT_EQ(referenced, expected);
}

// Returns the first match in tree order. Step texts repeat between cycles ("Шаг:  2" is in cycles
// 1 and 3 of block 1), so pass `c` where the cycle matters; 0 accepts any cycle.
std::int32_t findNode(const OpenDataStore &store, int b, const std::string &text, int c = 0)
{
    const NavigatorTree &tree = store.Tree;
    for (std::int32_t p = 1; p <= tree.count(); ++p) {
        NodeTarget t = locateNode(store, p);
        if (t.Block == b && tree.node(p).Text == text && (c == 0 || t.Cycle == c))
            return p;
    }
    // A miss fails the test but still returns position 1, so that callers can go on to use the
    // result as a node position.
    ADD_FAILURE() << "no node " << text << " in block " << b;
    return 1;
}

// The texts come in tree order, so a comparison with a literal list checks the order of the cycles
// as well as their numbers.
std::vector<std::string> cycleTexts(const OpenDataStore &store, int b)
{
    std::vector<std::string> texts;
    for (std::int32_t p = 1; p <= store.Tree.count(); ++p) {
        if (store.Tree.node(p).Kind == TreeNodeKind::Cycle && locateNode(store, p).Block == b)
            texts.push_back(store.Tree.node(p).Text);
    }
    return texts;
}

/// Block 1 "A" has cycles 1, 3 and 4 (its file skips cycle 2): cycle 1 steps 1 and 2, cycle 3
/// steps 2 and 4, cycle 4 step 10. Block 2 "B" has cycle 1 step 1.
class NavigatorEdits : public TemporaryFolder
{
protected:
    void SetUp() override
    {
        TemporaryFolder::SetUp();
        std::vector<std::string> a = header("A");
        addStep(a, 1, 1, 2, 0.0, 4);
        addStep(a, 1, 2, 3, 0.0, 4);
        addStep(a, 3, 2, 2, 10.0, 6);
        // Start time, colour and shown flag all differ from step 2 of the same cycle, so the merge
        // test can tell whose values survive.
        addStep(a, 3, 4, 2, 100.0, 7, 0);
        addStep(a, 4, 10, 1);
        // A fatal failure in SetUp keeps the test body from running on a half-filled store.
        ASSERT_TRUE(ReadDataFile(store, writeLines("a.vdf", a)));
        std::vector<std::string> b = header("B");
        addStep(b, 1, 1, 4);
        ASSERT_TRUE(ReadDataFile(store, writeLines("b.vdf", b)));
        ASSERT_EQ(store.BlockCount(), 2);
        // Checks the starting state, so that a later failure of the same check points to the edit
        // and not to the reader.
        expectPositionsHold(store);
    }

    // Looks the node up afresh on each call. Positions shift when nodes are removed, so a target
    // taken before such an edit must not be reused after it.
    NodeTarget node(int b, const std::string &text, int c = 0)
    {
        return locateNode(store, findNode(store, b, text, c));
    }

    OpenDataStore store;
};

} // namespace

TEST_F(NavigatorEdits, NodesMapToTheirSlotsByNumber)
{
    // Cycle 3 is the second cycle node of its block, and step 4 the second step node of its cycle.
    // Counting siblings would give 2 for both; the slot has to come from the number.
    NodeTarget cycle3 = node(1, "Цикл:  3");
    EXPECT_EQ(cycle3.Kind, TreeNodeKind::Cycle);
    EXPECT_EQ(cycle3.Block, 1);
    EXPECT_EQ(cycle3.Cycle, 3);
    NodeTarget step4 = node(1, "Шаг:  4");
    EXPECT_EQ(step4.Cycle, 3);
    EXPECT_EQ(step4.Step, 4);
    EXPECT_TRUE(node(2, "Описание: описание").Description);
    EXPECT_FALSE(node(2, "Прибор: P-8").Description);
    EXPECT_EQ(node(2, "Шаг:  1").Block, 2);
}

TEST_F(NavigatorEdits, DeletingACycleMovesTheLaterCyclesDown)
{
    // The selection starts on cycle 4, step 10, point 1 of block 1, the slot that is about to
    // move.
    store.Selection = {1, 4, 10, 1, 0, 0};
    ASSERT_TRUE(DeleteNodeData(store, node(1, "Цикл:  3")));

    // Only cycles after the deleted one shift: 4 becomes 3, while the gap at 2 stays.
    EXPECT_EQ(cycleTexts(store, 1), (std::vector<std::string>{"Цикл:  1", "Цикл:  3"}));
    const DataBlock &a = store.block(1);
    EXPECT_EQ(a.cycle(3).CycleNumber, 3);
    EXPECT_EQ(a.step(3, 10).DcCount, 1);
    // The physical number travels with the data (4 + 10 = 14), whereas the cycle number above is
    // rewritten to match the new slot.
    EXPECT_EQ(a.cycle(3).PhysicalCycle, 14);
    EXPECT_FALSE(a.hasCycle(4));
    // Slot 3 held step 2 before the deletion. Nothing of the old cycle may show through the one
    // moved into its place.
    EXPECT_EQ(a.step(3, 2).DcCount, 0);
    expectPositionsHold(store);
    // The selected cycle moved from slot 4 to slot 3: the selection follows the data there is.
    EXPECT_EQ(store.Selection.ActiveCycle, 1);
    EXPECT_EQ(store.Selection.ActiveStep, 1);
    EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);

    // The tree of block 2 is untouched and still addressed.
    EXPECT_EQ(store.block(2).step(1, 1).DcCount, 4);
    EXPECT_EQ(node(2, "Шаг:  1").Block, 2);
}

TEST_F(NavigatorEdits, DeletingAStepEmptiesItInPlace)
{
    NodeTarget target = node(1, "Шаг:  2", 1);
    ASSERT_EQ(target.Cycle, 1);
    // Step 2 shares cycle 1 with step 1 and can be deleted. Step 10 is the only step of cycle 4,
    // and the panel does not offer to delete it.
    EXPECT_TRUE(panelsFor(store, target).Delete);
    EXPECT_FALSE(panelsFor(store, node(1, "Шаг:  10")).Delete);
    // Planted so that the test can see the spectrum computed for the step being cleared together
    // with its points.
    store.Spectra.entry(1, 1, 2).PointCount = 7;

    ASSERT_TRUE(DeleteNodeData(store, target));

    const StepRecord &st = store.block(1).step(1, 2);
    EXPECT_EQ(st.DcCount, 0);
    EXPECT_EQ(st.StepNode, 0);
    // The technique code read from the file was 3. It is reset with the points, but the device
    // comment below stays.
    EXPECT_EQ(st.TechniqueCode, 0);
    EXPECT_EQ(st.DeviceComment, "конец");
    EXPECT_EQ(store.Spectra.at(1, 1, 2).PointCount, 0);
    EXPECT_EQ(store.block(1).step(1, 1).DcCount, 2);
    EXPECT_NE(store.block(1).cycle(1).CycleNode, 0);
    expectPositionsHold(store);
    // An information node has no data of its own to delete, so the call reports false.
    EXPECT_FALSE(DeleteNodeData(store, node(1, "Информация")));
}

TEST_F(NavigatorEdits, MergingRunsTheTimesOnInTheFirstStep)
{
    ASSERT_TRUE(MergeSteps(store, node(1, "Цикл:  3")));

    const StepRecord &target = store.block(1).step(3, 2);
    ASSERT_EQ(target.DcCount, 4);
    // Points are numbered from 1 and index 0 is unused, hence begin() + 1. Step 4 had times 100
    // and 101; each is shifted by 11, the last time of step 2, giving 111 and 112.
    EXPECT_EQ(std::vector<double>(target.T.begin() + 1, target.T.end()),
            (std::vector<double>{10.0, 11.0, 11.0 + 100.0, 11.0 + 101.0}));
    // The receiving step keeps its own colour and shown flag; step 4 came with colour 7 and
    // hidden.
    EXPECT_EQ(target.ColourIndex, 6);
    EXPECT_EQ(target.Shown, 1);
    EXPECT_EQ(store.block(1).step(3, 4).DcCount, 0);
    // The emptied step loses its points but keeps its technique code, unlike a step removed by
    // DeleteNodeData.
    EXPECT_EQ(store.block(1).step(3, 4).TechniqueCode, 3);
    expectPositionsHold(store);

    // A cycle whose only step is step 10 stays as it was; the data node merges every cycle.
    ASSERT_TRUE(MergeSteps(store, node(1, "Экспериментальные данные")));
    EXPECT_EQ(store.block(1).step(4, 10).DcCount, 1);
    // Cycle 1 had 2 points in step 1 and 3 in step 2, so 5 end up in step 1.
    EXPECT_EQ(store.block(1).step(1, 1).DcCount, 5);
    // Step 2 starts at time 0, so its first point lands on the last time of step 1, which is 1.
    // The joined series therefore holds that time twice.
    EXPECT_EQ(store.block(1).step(1, 1).T[3], 1.0 + 0.0);
    expectPositionsHold(store);
    // Merging works on a cycle or on the data node; a single step has nothing to be merged with.
    EXPECT_FALSE(MergeSteps(store, node(1, "Шаг:  1", 1)));
}

TEST_F(NavigatorEdits, RemovingBlocksClampsTheSelection)
{
    // Block 2 is selected with point 3. After block 1 goes, the same data sit in slot 1, so the
    // block number has to drop while the point is still valid, as block B has 4 points.
    store.Selection = {2, 1, 1, 3, 0, 0};
    RemoveBlock(store, 1);
    ASSERT_EQ(store.BlockCount(), 1);
    EXPECT_EQ(store.block(1).Header.Name, "B");
    // The node text joins the file's stem with the block name from its header, and the remaining
    // block has moved up to the first tree position.
    EXPECT_EQ(store.Tree.node(1).Text, "b (B)");
    expectPositionsHold(store);
    EXPECT_EQ(store.Selection.ActiveBlock, 1);
    EXPECT_EQ(store.Selection.ActivePoint, 3);

    RemoveBlock(store, 1);
    EXPECT_EQ(store.BlockCount(), 0);
    EXPECT_EQ(store.Tree.count(), 0);
    // With no block open the selection falls to 0, which is not a valid slot number.
    EXPECT_EQ(store.Selection.ActiveBlock, 0);
    EXPECT_EQ(store.Selection.ActiveCycle, 0);
    // Slots beyond the block count must read as empty, not show data of the blocks that were
    // removed.
    EXPECT_EQ(store.block(1).step(1, 1).DcCount, 0);
    EXPECT_EQ(store.block(2).step(1, 1).DcCount, 0);
}

TEST_F(NavigatorEdits, RemovingTheLastBlockKeepsTheFirst)
{
    // Both blocks get a spectrum, so that the test can tell clearing the removed block's entries
    // from clearing them all.
    store.Spectra.entry(2, 1, 1).PointCount = 3;
    store.Spectra.entry(1, 1, 1).PointCount = 4;
    RemoveBlock(store, 2);
    EXPECT_EQ(store.BlockCount(), 1);
    EXPECT_EQ(store.Spectra.at(1, 1, 1).PointCount, 4);
    EXPECT_EQ(store.Spectra.at(2, 1, 1).PointCount, 0);
    expectPositionsHold(store);
    RemoveAllBlocks(store);
    EXPECT_EQ(store.BlockCount(), 0);
    EXPECT_EQ(store.Tree.count(), 0);
}

TEST_F(NavigatorEdits, VisibilityAndColourReachPresentStepsOnly)
{
    // This step has no points of the DC series and no node in the tree. It must be passed over by
    // both edits, although its own filter entry is ticked.
    store.block(1).step(1, 5).appendAcPoint(1.0, 2.0, 3.0); // impedance only
    StepFilter filter = AllSteps;
    filter[1] = false; // step 2 unticked

    ApplyDisplayFlag(store, node(1, "a (A)"), true, filter);
    const DataBlock &a = store.block(1);
    EXPECT_EQ(a.step(1, 1).Shown, 1);
    // The file had this step shown. An unticked step is switched off when the block is shown, not
    // left as it was.
    EXPECT_EQ(a.step(1, 2).Shown, 0);
    EXPECT_EQ(a.step(3, 4).Shown, 1);
    EXPECT_EQ(a.step(1, 5).Shown, 0);
    EXPECT_EQ(store.Selection.ActiveBlock, 1);

    // A cycle ignores the filter.
    ApplyDisplayFlag(store, node(1, "Цикл:  1"), true, filter);
    EXPECT_EQ(a.step(1, 2).Shown, 1);
    EXPECT_EQ(treeMarkFor(store, node(1, "Цикл:  1"))->Shown, TreeMark::Lines::All);
    ApplyDisplayFlag(store, node(1, "Шаг:  1", 1), false, filter);
    // Step 1 is now hidden while step 2 is still shown, which gives the mixed mark.
    EXPECT_EQ(treeMarkFor(store, node(1, "Цикл:  1"))->Shown, TreeMark::Lines::Some);
    EXPECT_EQ(store.Selection.ActiveStep, 1);

    ApplyColour(store, node(1, "Цикл:  3"), 9);
    EXPECT_EQ(a.step(3, 2).ColourIndex, 9);
    EXPECT_EQ(a.step(3, 4).ColourIndex, 9);
    EXPECT_EQ(a.step(1, 1).ColourIndex, 4);
    EXPECT_EQ(displayState(store, node(1, "Цикл:  3")).ColourIndex, 9);
    // -1 stands for mixed colours: the block now holds 4 in cycle 1, 9 in cycle 3 and 0 in cycle
    // 4.
    EXPECT_EQ(displayState(store, node(1, "a (A)")).ColourIndex, -1);
    ApplyColour(store, node(1, "a (A)"), 2);
    EXPECT_EQ(a.step(1, 5).ColourIndex, 0);
    EXPECT_EQ(displayState(store, node(1, "a (A)")).ColourIndex, 2);

    ApplyDisplayFlag(store, node(1, "Экспериментальные данные"), false, AllSteps);
    EXPECT_FALSE(displayState(store, node(1, "a (A)")).Shown);
    EXPECT_EQ(treeMarkFor(store, node(1, "Цикл:  1"))->Shown, TreeMark::Lines::None);
}

TEST_F(NavigatorEdits, SingleCycleViewShowsOneCycleOfTheActiveBlock)
{
    store.Selection = {1, 1, 2, 1, 0, 0};
    StepFilter filter{};
    filter[1] = true; // step 2 only

    // A number past the end is lowered to a cycle that has something to show. Cycle 4 is no
    // candidate, since it holds only step 10 and the filter asks for step 2.
    auto shown = ShowSingleCycle(store, "7", filter);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, 3); // the last cycle in which step 2 has points
    EXPECT_EQ(store.Selection.ActiveCycle, 3);
    EXPECT_EQ(store.block(1).step(3, 2).Shown, 1);
    EXPECT_EQ(store.block(1).step(3, 4).Shown, 0);
    // Everything outside the chosen cycle is hidden, including the steps of the block that is not
    // active.
    EXPECT_EQ(store.block(1).step(1, 1).Shown, 0);
    EXPECT_EQ(store.block(2).step(1, 1).Shown, 0);

    // A value that no successful call here would set, so the check after the refused call shows
    // that the selection was left alone.
    store.Selection.ActiveCycle = 5;
    auto refused = ShowSingleCycle(store, "-", filter);
    EXPECT_FALSE(refused);
    EXPECT_EQ(store.Selection.ActiveCycle, 5);

    // Going up passes through 2 although the block has no cycle 2, and stops at 3 although cycle 4
    // has a step 10. Empty text counts as the start, 1, in both directions.
    EXPECT_EQ(nextSingleCycle(store, "1", ','), 2);
    EXPECT_EQ(nextSingleCycle(store, "3", ','), 3);
    EXPECT_EQ(nextSingleCycle(store, "", ','), 1);
    EXPECT_EQ(previousSingleCycle("", ','), 1);
    // The comma is the decimal separator here. 2,6 goes down to 2, where dropping the fraction
    // first would have given 1.
    EXPECT_EQ(previousSingleCycle("2,6", ','), 2);
}

TEST_F(NavigatorEdits, DescriptionKeepsItsLineBreaksInTheStoreOnly)
{
    ApplyDescription(store, node(2, "Информация"), "первая\r\nвторая");
    EXPECT_EQ(store.block(2).Header.Description, "первая\r\nвторая");
    // Carriage return and line feed each become one space, hence the two spaces. The information
    // node and the description node both accept the edit; the instrument node ignores it.
    EXPECT_NE(findNode(store, 2, "Описание: первая  вторая"), 0);
    ApplyDescription(store, node(1, "Описание: описание"), "новое");
    EXPECT_EQ(store.block(1).Header.Description, "новое");
    ApplyDescription(store, node(1, "Прибор: P-8"), "не то");
    EXPECT_EQ(store.block(1).Header.Description, "новое");

    fs::path saved = dir / "saved.vdf";
    ASSERT_TRUE(WriteOpenDataFile(store, saved));
    auto lines = fileLines(saved);
    // The data file holds one record per line, so the description has to be flattened on saving as
    // it is in the tree.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "us первая  вторая"), lines.end());
}

TEST_F(NavigatorEdits, PanelsFollowTheNodeKind)
{
    struct Case
    {
        NodeTarget target;
        bool display, filter, single, description, remove, merge;
        std::string caption;
    };

    // Merging is offered for the data node of block 1 only: the single cycle of block 2 has one
    // step, and so does cycle 4. The caption is empty exactly where the display panel is off.
    const Case cases[] = {
            {node(1, "a (A)"), true, true, false, false, true, false, "Весь блок 1"},
            {node(1, "Экспериментальные данные"), true, true, true, false, false, true,
                    "Весь блок 1"},
            {node(2, "Экспериментальные данные"), true, true, true, false, false, false,
                    "Весь блок 2"},
            {node(1, "Информация"), false, false, false, true, false, false, ""},
            {node(1, "Дата запуска: 01.02.2024"), false, false, false, false, false, false, ""},
            {node(1, "Физический номер цикла: 13"), false, false, false, false, false, false, ""},
            {node(1, "Цикл:  4"), true, false, false, false, false, false, "Цикл 4, блока 1"},
            {node(1, "Шаг:  4"), true, false, false, false, false, false,
                    "Шаг 4, цикла 3, блока 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(store.Tree.node(c.target.Position).Text);
        NavigatorPanels p = panelsFor(store, c.target);
        EXPECT_EQ(p.Display, c.display);
        EXPECT_EQ(p.StepFilter, c.filter);
        EXPECT_EQ(p.SingleCycle, c.single);
        EXPECT_EQ(p.Description, c.description);
        EXPECT_EQ(p.Remove, c.remove);
        EXPECT_EQ(p.Merge, c.merge);
        EXPECT_EQ(p.DisplayCaption, c.caption);
    }
    store.Selection = {2, 1, 1, 1, 0, 0};
    // A property node leaves the selection as it was, even though it lies in another block; a step
    // node sets block, cycle and step together.
    selectNode(store, node(1, "Физический номер цикла: 13"));
    EXPECT_EQ(store.Selection.ActiveBlock, 2);
    selectNode(store, node(1, "Шаг:  4"));
    EXPECT_EQ(store.Selection.ActiveBlock, 1);
    EXPECT_EQ(store.Selection.ActiveCycle, 3);
    EXPECT_EQ(store.Selection.ActiveStep, 4);
}

TEST(StepInformationPanel, ScalesEachValueToItsUnit)
{
    StepRecord st;
    st.OcpBefore = 0.0123456789;
    st.OcpAfter = -1.5;
    st.SettlingCurrent = 2.5e-8;
    st.SettlingCharge = 1500.0;
    st.Control = 2;
    st.ScanRate = 0.002;
    st.DcCount = 12;
    st.WorkTime = 3.25;
    st.DeviceComment = "Шаг завершен";
    StepInformation info = describeStep(st, 3, 2, ',');
    EXPECT_EQ(info.Caption, "Доп. инф. о шаге 2 цикла 3");
    // Rows in panel order. Values have at most six significant digits, so 0.0123456789 V reads
    // 12,3457 mV, and 1500 reads 0,0015 with the mega prefix. The settling potential was not set
    // above and reads as not measured, without a unit.
    const std::pair<std::string, std::string> expected[] = {{"12,3457", "мВ"}, {"-1,5", "B"},
            {"не измерял", ""}, {"25", "нA"}, {"0,0015", "МКл"}, {"гальваностат", ""},
            {"2", "мA/c."}, {"12", ""}, {"0", ""}, {"3,25", "c."}};
    for (std::size_t k = 0; k < StepInformation::RowCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(info.Rows[k].Value, expected[k].first);
        EXPECT_EQ(info.Rows[k].Unit, expected[k].second);
    }
    EXPECT_EQ(info.DeviceComment, "Шаг завершен");

    st.Control = 7;
    st.ScanRate = 5e-7;
    st.SettlingCharge = 2e-4;
    info = describeStep(st, 1, 1, '.');
    // Code 7 has no name, so the row is blank, while the rate next to it is still scaled: 5e-7
    // gives 500 with the nano prefix.
    EXPECT_EQ(info.Rows[5].Value, "");
    EXPECT_EQ(info.Rows[6].Value, "500");
    EXPECT_EQ(info.Rows[4].Value, "200");
    EXPECT_EQ(info.Rows[4].Unit, "мкКл");
    // Only a voltmeter step shows its rate without a unit; an unknown code keeps the unit.
    const std::pair<std::uint8_t, std::string> units[] = {
            {0, ""}, {1, "нВ/c."}, {3, "нВ/c."}, {4, "нВ"}, {7, "нВ"}, {255, "нВ"}};
    for (const auto &[control, unit] : units) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(static_cast<int>(control));
        st.Control = control;
        EXPECT_EQ(describeStep(st, 1, 1, '.').Rows[6].Unit, unit);
    }
}

TEST_F(TemporaryFolder, WorkFolderListsDataFilesInAnyCase)
{
    // A bare ".vdf" counts as a name without an extension in std::filesystem, so it is not listed.
    // The files are empty, which shows that the listing does not depend on their content.
    for (const char *name : {"один.vdf", "ДВА.VDF", "три.Vdf", "notes.txt", ".vdf"})
        std::ofstream(dir / name) << "";
    // A directory must be passed over even when its name ends like a data file.
    fs::create_directories(dir / "папка.vdf");
    auto listing = ListWorkFolder(dir);
    ASSERT_TRUE(listing);
    std::vector<std::string> names;
    for (const WorkFolderEntry &e : listing->Files)
        names.push_back(e.Name);
    // Directory iteration has no defined order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ДВА", "один", "три"}));
    EXPECT_FALSE(listing->TooMany);
    // A missing folder is an error with a message, whereas the empty folder below is a success
    // with no files.
    EXPECT_FALSE(ListWorkFolder(dir / "нет такой"));
    EXPECT_EQ(ListWorkFolder(dir / "нет такой").message(), "Не удалось открыть рабочую папку");

    fs::path empty = dir / "пусто";
    fs::create_directories(empty);
    EXPECT_TRUE(ListWorkFolder(empty)->Files.empty());
}

TEST_F(TemporaryFolder, WorkFolderWarnsFromNinetyNineFilesAndListsAHundred)
{
    // The warning starts one file before the limit: 99 files are all listed and still warn, while
    // 120 are cut to 100. Which hundred are kept is not checked.
    for (const auto &[count, listed, warned] :
            {std::tuple{98, 98u, false}, {99, 99u, true}, {120, 100u, true}}) {
        SCOPED_TRACE(count);
        fs::path folder = dir / std::to_string(count);
        fs::create_directories(folder);
        for (int k = 0; k < count; ++k)
            std::ofstream(folder / ("f" + std::to_string(k) + ".vdf")) << "";
        auto listing = ListWorkFolder(folder);
        ASSERT_TRUE(listing);
        EXPECT_EQ(listing->Files.size(), listed);
        EXPECT_EQ(listing->TooMany, warned);
    }
}
