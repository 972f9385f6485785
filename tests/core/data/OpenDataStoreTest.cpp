/*
 * The store of open data blocks is tested here: its numbered slots for blocks, cycles and steps,
 * the clearing of a block, the count of impedance steps, and the detection of unsaved edits. Most
 * tests append a block and then change it through references to its slots, as the store hands out
 * its data directly. Edits are therefore found by comparing a block with its state when it was
 * appended or last saved, and not by watching writes. The last test covers the walk that visits
 * steps in block, cycle and step order.
 */
#include "core/data/OpenDataStore.h"

#include "core/data/StepWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

using namespace ovalis::data;

namespace {

// Fills one step, cycle 2 step 10, with non-default values so that a clear is visible field by
// field. Other tests write some of these values back as their undo (E[2] 0.2, Im[1] -3.25, scan
// rate 1e-3), so a change here has to be repeated there.
DataBlock blockWithSteps()
{
    DataBlock blk;
    blk.BlockNode = 4;
    blk.DataNode = 6;
    blk.BlockValues[1] = 2.5;
    blk.Header = {"Опыт", "01.02.2024", "10:00:00", 3, "описание", "P-8", 5};
    CycleRecord &cyc = blk.cycle(2);
    cyc.CycleNumber = 2;
    cyc.PhysicalCycle = 7;
    cyc.CycleNode = 8;
    StepRecord &st = cyc.step(10);
    st.ColourIndex = 5;
    st.UserComment = "заметка";
    st.DeviceComment = "Шаг завершен";
    st.StepNode = st.StepNodeCopy = 9;
    st.Shown = 1;
    st.OcpBefore = st.OcpAfter = st.SettlingPotential = 0.1;
    st.SettlingCurrent = st.SettlingCharge = st.ScanRate = st.WorkTime = 1e-3;
    st.Control = 2;
    st.TechniqueCode = 8;
    st.appendDcPoint(0.0, 0.1, 1e-6);
    st.appendDcPoint(0.5, 0.2, 2e-6);
    st.appendAcPoint(1000.0, 12.5, -3.25);
    return blk;
}

} // namespace

TEST(OpenDataStore, NumbersOutsideTheirRangesThrow)
{
    OpenDataStore store;
    // The const reference selects the const overloads, so both sets of accessors are checked for
    // the same limits: 1 to 100 for blocks and cycles, 1 to 10 for steps.
    const OpenDataStore &view = store;
    const std::function<void()> calls[] = {
            [&] { store.block(0); },
            [&] { store.block(101); },
            [&] { view.block(-1); },
            [&] { store.block(1).cycle(0); },
            [&] { view.block(1).cycle(101); },
            [&] { store.block(1).step(1, 0); },
            [&] { view.block(1).step(1, 11); },
    };
    for (const auto &call : calls)
        EXPECT_THROW(call(), std::out_of_range);
    EXPECT_NO_THROW(store.block(100).step(100, 10));
}

TEST(OpenDataStore, UnwrittenSlotsReadEmptyAndTakeNoMemory)
{
    OpenDataStore store;
    // Clearing slots that were never used must not bring any cycle or open block into being.
    for (int n = 1; n <= OpenDataStore::MaxBlocks; ++n)
        store.ClearDataBlock(n);
    const OpenDataStore &view = store;
    EXPECT_EQ(view.block(100).step(100, 10).DcCount, 0);
    EXPECT_FALSE(view.block(1).hasCycle(1));
    EXPECT_EQ(view.BlockCount(), 0);
    EXPECT_EQ(view.CountFilledSteps(), 0);
}

TEST(OpenDataStore, ClearDataBlockResetsStepsAndKeepsSeriesAndCycles)
{
    OpenDataStore store;
    ASSERT_TRUE(store.appendBlock(blockWithSteps()));
    // Two points with the unused index 0 make three elements. The clear below leaves two zeros in
    // each series instead of emptying it.
    store.Spectra.entry(1, 2, 10) = {{0.0, 1.0, 2.0}, {0.0, 3.0, 4.0}, 2};
    store.ChebyshevCurves.entry(1, 2, 10).Curve = {1.0, 2.0};
    // Belongs to another block and must outlive the clearing of block 1.
    store.Spectra.entry(2, 2, 10).PointCount = 5;

    store.ClearDataBlock(1);

    const DataBlock &blk = store.block(1);
    EXPECT_EQ(blk.Header.Name, "");
    EXPECT_EQ(blk.Header.StartDate, "");
    EXPECT_EQ(blk.Header.Description, "");
    EXPECT_EQ(blk.Header.Channel, 0);
    EXPECT_EQ(blk.Header.InfoNode, 0);
    // The block's own node positions, its values and the cycle numbering survive. The information
    // node is reset above because it is part of the header.
    EXPECT_EQ(blk.BlockNode, 4);
    EXPECT_EQ(blk.DataNode, 6);
    EXPECT_EQ(blk.BlockValues[1], 2.5);
    const CycleRecord &cyc = blk.cycle(2);
    EXPECT_EQ(cyc.CycleNumber, 2);
    EXPECT_EQ(cyc.PhysicalCycle, 7);
    EXPECT_EQ(cyc.CycleNode, 8);
    const StepRecord &st = cyc.step(10);
    EXPECT_EQ(st.DcCount, 0);
    EXPECT_EQ(st.AcCount, 0);
    EXPECT_EQ(st.ColourIndex, 0);
    EXPECT_EQ(st.UserComment, "");
    EXPECT_EQ(st.DeviceComment, "");
    EXPECT_EQ(st.StepNode, 0);
    EXPECT_EQ(st.StepNodeCopy, 0);
    EXPECT_EQ(st.Shown, 0);
    EXPECT_EQ(st.OcpBefore, 0.0);
    EXPECT_EQ(st.SettlingCharge, 0.0);
    EXPECT_EQ(st.WorkTime, 0.0);
    EXPECT_EQ(st.Control, 0);
    EXPECT_EQ(st.TechniqueCode, 0);
    EXPECT_EQ(st.T.size(), 3u); // the series keep their memory and stale points
    // Stale numbers stay readable after a clear, so code that reads a series must go by DcCount
    // and not by the size of the vector.
    EXPECT_EQ(st.E[2], 0.2);

    const SpectrumEntry &spectrum = store.Spectra.at(1, 2, 10);
    EXPECT_EQ(spectrum.PointCount, 0);
    EXPECT_EQ(spectrum.X, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(spectrum.F, (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(store.ChebyshevCurves.at(1, 2, 10).Curve.empty());
    EXPECT_EQ(store.Spectra.at(2, 2, 10).PointCount, 5);

    // Numbers outside the range are ignored here, whereas block() throws for them.
    store.ClearDataBlock(0);
    store.ClearDataBlock(102);
}

TEST(OpenDataStore, AppendedPointsKeepSeriesAtCountPlusOne)
{
    StepRecord st;
    st.T.assign(50, 9.0); // stale points of an earlier, longer step
    st.E.assign(50, 9.0);
    st.I.assign(50, 9.0);
    // Appending writes at count + 1 and cuts the series to that length: the 50 stale elements
    // shrink to 2, index 0 and the new point.
    st.appendDcPoint(1.0, 2.0, 3.0);
    EXPECT_EQ(st.DcCount, 1);
    EXPECT_EQ(st.T.size(), 2u);
    EXPECT_EQ(st.I[1], 3.0);
    EXPECT_TRUE(st.isPresent());
    st.appendAcPoint(4.0, 5.0, 6.0);
    EXPECT_EQ(st.AcCount, 1);
    EXPECT_EQ(st.Im.size(), 2u);
    EXPECT_EQ(st.Re[1], 5.0);
}

TEST(OpenDataStore, CountFilledStepsCountsImpedanceStepsOfOpenBlocks)
{
    OpenDataStore store;
    EXPECT_EQ(store.CountFilledSteps(), 0);
    DataBlock dcOnly;
    dcOnly.step(1, 1).appendDcPoint(0.0, 0.1, 1e-6);
    ASSERT_TRUE(store.appendBlock(std::move(dcOnly)));
    EXPECT_EQ(store.CountFilledSteps(), 0);
    DataBlock acOnly;
    // The last cycle and step possible, so a walk that stops short of either limit would miss it.
    acOnly.step(100, 10).appendAcPoint(1.0, 2.0, 3.0);
    ASSERT_TRUE(store.appendBlock(std::move(acOnly)));
    EXPECT_EQ(store.CountFilledSteps(), 1);
    ASSERT_TRUE(store.appendBlock(blockWithSteps()));
    // This block has one step with both kinds of points; it adds one to the count.
    EXPECT_EQ(store.CountFilledSteps(), 2);
    // Writing through block(4) fills the slot but does not open it: the block count stays 3.
    store.block(4).step(1, 1).appendAcPoint(1.0, 2.0, 3.0); // beyond BlockCount: not open
    EXPECT_EQ(store.CountFilledSteps(), 2);
}

// A redraw asked for a change of what is shown leaves the points computed from the data valid;
// one asked for a change of the data does not, whatever wrote it.
TEST(OpenDataStore, OnlyADataRedrawRequestCountsAsAnEdit)
{
    OpenDataStore store;
    const std::uint64_t before = store.EditGeneration();
    store.requestProcessingRedraw(RedrawCause::View);
    EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
    EXPECT_EQ(store.EditGeneration(), before);
    // Reset by hand, so that the next check sees the request made by the second call.
    store.Selection.ProcessingRedrawRequest = 0;
    store.requestProcessingRedraw(RedrawCause::Data);
    EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
    EXPECT_GT(store.EditGeneration(), before);
}

TEST(OpenDataStore, AHundredBlocksAtMost)
{
    OpenDataStore store;
    // Left in a slot before any block occupies it, as a stale result would be.
    store.Spectra.entry(1, 1, 1).PointCount = 3;
    for (int b = 1; b <= OpenDataStore::MaxBlocks; ++b)
        ASSERT_TRUE(store.appendBlock(DataBlock{}));
    EXPECT_EQ(store.Spectra.at(1, 1, 1).PointCount, 0); // a block taken into use is cleared
    // The 101st block is refused by the return value, without an exception, and the count stays at
    // 100.
    EXPECT_FALSE(store.appendBlock(DataBlock{}));
    EXPECT_EQ(store.BlockCount(), 100);
}

// What a data file keeps of a block counts as an edit until it is saved or put back; how the
// data are looked at (the selection, shown flags, colours, a cycle merely looked up) does not.
TEST(OpenDataStore, OnlyChangedDataAreUnsavedEdits)
{
    OpenDataStore store;
    ASSERT_TRUE(store.appendBlock(blockWithSteps()));
    ASSERT_TRUE(store.appendBlock(blockWithSteps()));
    EXPECT_FALSE(store.hasUnsavedEdits());
    StepRecord &st = store.block(2).step(2, 10);
    st.Shown = 0;
    st.ColourIndex = 1;
    store.Selection.ActiveBlock = 2;
    (void)store.block(2).cycle(40);
    EXPECT_FALSE(store.hasUnsavedEdits());

    // Each entry changes one stored value and can put the exact original back. That the store is
    // then unedited again shows it compares contents and does not merely raise a flag.
    const std::function<void(bool)> edits[] = {
            [&](bool undo) { st.E[2] = undo ? 0.2 : 0.4; },
            [&](bool undo) { st.DcCount = undo ? 2 : 1; },
            [&](bool undo) { st.Im[1] = undo ? -3.25 : 3.25; },
            [&](bool undo) { st.UserComment = undo ? "заметка" : "другая"; },
            [&](bool undo) { st.ScanRate = undo ? 1e-3 : 2e-3; },
            [&](bool undo) { store.block(2).cycle(2).PhysicalCycle = undo ? 7 : 8; },
            [&](bool undo) { store.block(2).Header.Description = undo ? "описание" : "новое"; },
    };
    for (std::size_t k = 0; k < std::size(edits); ++k) {
        SCOPED_TRACE(k);
        edits[k](false);
        EXPECT_TRUE(store.hasUnsavedEdits());
        edits[k](true);
        EXPECT_FALSE(store.hasUnsavedEdits());
    }
    edits[0](false);
    // Saving makes the present contents the new reference, so the changed E[2] is no longer an
    // edit.
    store.noteSaved();
    EXPECT_FALSE(store.hasUnsavedEdits());
    // The fingerprint goes with its block when one before it is taken out.
    store.removeBlock(1);
    EXPECT_FALSE(store.hasUnsavedEdits());
    // The former block 2 is now in slot 1. T[1] was 0.0, which compares equal to -0.0, so this
    // passes only if the sign of zero is told apart.
    store.block(1).step(2, 10).T[1] = -0.0;
    EXPECT_TRUE(store.hasUnsavedEdits());
}

// The points of a long series are taken several at a time: a change to any one of them, or two
// of them trading places, still counts.
TEST(OpenDataStore, AnyPointOfALongSeriesChangedIsAnUnsavedEdit)
{
    OpenDataStore store;
    DataBlock block;
    StepRecord &made = block.cycle(1).step(1);
    // Eleven is no multiple of 2, 4 or 8, so taking points in groups of such a size leaves a
    // remainder that must be covered too.
    made.DcCount = 11;
    for (std::vector<double> *series : {&made.T, &made.E, &made.I})
        for (int k = 0; k <= made.DcCount; ++k)
            series->push_back(0.5 * k);
    ASSERT_TRUE(store.appendBlock(std::move(block)));
    StepRecord &st = store.block(1).step(1, 1);
    for (std::size_t k = 1; k <= 11; ++k) {
        SCOPED_TRACE(k);
        const double was = st.I[k];
        // The series holds 0.5 * k, never a negative number, so this differs from the old value at
        // each index.
        st.I[k] = -1.0;
        EXPECT_TRUE(store.hasUnsavedEdits());
        st.I[k] = was;
        EXPECT_FALSE(store.hasUnsavedEdits());
    }
    for (std::size_t k = 1; k < 11; ++k) {
        SCOPED_TRACE(k);
        // Neighbouring values differ by 0.5. A swap keeps their sum, so a fingerprint that ignores
        // order would miss it.
        std::swap(st.E[k], st.E[k + 1]);
        EXPECT_TRUE(store.hasUnsavedEdits());
        std::swap(st.E[k], st.E[k + 1]);
    }
    EXPECT_FALSE(store.hasUnsavedEdits());
}

TEST(StepWalk, EveryStepOfTheCyclesInUseInOrder)
{
    OpenDataStore store;
    DataBlock first;
    // Cycle 3 is taken into use before cycle 1, so the sorted result below cannot come from the
    // order of creation.
    first.cycle(3).step(2).Shown = 1;
    first.cycle(1).step(10).Shown = 0;
    ASSERT_TRUE(store.appendBlock(std::move(first)));
    ASSERT_TRUE(store.appendBlock(DataBlock()));
    // A tool's result past the open blocks, as a generator leaves one.
    store.block(7).cycle(5).step(1).Shown = 1;

    using Visited = std::vector<std::tuple<int, int, int>>;

    struct Case
    {
        const char *name;
        BlockSlots slots;
        std::size_t steps;
        Visited shown;
    };

    // Blocks count by cycles in use, ten steps each: cycles 1 and 3 of block 1 give 20, the empty
    // block 2 adds none, and cycle 5 in slot 7 brings the total to 30 when every slot is walked.
    for (const Case &c : {Case{"open blocks", BlockSlots::Open, 20, {{1, 3, 2}}},
                 Case{"every slot", BlockSlots::All, 30, {{1, 3, 2}, {7, 5, 1}}}}) {
        SCOPED_TRACE(c.name);
        Visited all;
        forEachStep(
                store, [&all](int b, int cy, int s, StepRecord &) { all.emplace_back(b, cy, s); },
                c.slots);
        ASSERT_EQ(all.size(), c.steps);
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
        EXPECT_EQ(all.front(), std::make_tuple(1, 1, 1));
        Visited shown;
        forEachShownStep(
                std::as_const(store),
                [&shown](
                        int b, int cy, int s, const StepRecord &) { shown.emplace_back(b, cy, s); },
                c.slots);
        EXPECT_EQ(shown, c.shown);
    }
    // A visitor that says stop ends the walk there.
    int visits = 0;
    // Steps 1 and 2 return true and step 3 returns false, so there are three visits, and the walk
    // reports that it did not reach the end.
    const bool whole = forEachStep(store, [&visits](int, int, int s, const StepRecord &) {
        ++visits;
        return s < 3;
    });
    EXPECT_FALSE(whole);
    EXPECT_EQ(visits, 3);
    // One block alone, cycle outermost.
    Visited ofBlock;
    // The walk over a single block passes no block number, so the 1 in the tuple is filled in by
    // the test.
    forEachStep(std::as_const(store).block(1),
            [&ofBlock](int cy, int s, const StepRecord &) { ofBlock.emplace_back(1, cy, s); });
    EXPECT_EQ(ofBlock.size(), 20u);
    EXPECT_EQ(ofBlock.back(), std::make_tuple(1, 3, 10));
}
