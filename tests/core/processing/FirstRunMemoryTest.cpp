#include "core/processing/tools/FirstRunMemory.h"

#include "core/processing/tools/ArithmeticEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace ovalis::processing::tools {
namespace {

    using data::OpenDataStore;

    /// Long enough that each series is kept for the next edit's copy.
    constexpr int LongStep = 300000;

    data::DataBlock longBlock(int b)
    {
        data::DataBlock blk;
        for (int k = 1; k <= LongStep; ++k)
            blk.step(1, 1).appendDcPoint(1e-3 * k, std::sin(1e-3 * k + b), 1e-6 * k);
        return blk;
    }

    std::size_t snapshotBytes(const OpenDataStore &store)
    {
        std::size_t bytes = 0;
        for (const auto &step : UndoStore::planMemory(store).Steps)
            for (std::size_t points : step.Points)
                bytes += points * sizeof(double);
        return bytes;
    }

    std::vector<double> potential(const OpenDataStore &store, int b)
    {
        return store.block(b).step(1, 1).E;
    }

    /// "Умножение-деление" of the potential of every open block, as the window runs it.
    void scaleAll(OpenDataStore &store, UndoStore &undo, EditMemory &memory)
    {
        UndoStore before = undo.BeginRun(store, UndoTab::MultiplyDivide);
        const MultiplyDivideRun run{MultiplyDivideChoice::ScalePotential, 2.0, "2"};
        EditedSteps edited =
                ComputeEditPass(store, scopeWalk(ProcessingScope::AllBlocks, StepAddress{1, 1, 1}),
                        MultiplyDividePass(run), {}, &memory);
        ASSERT_EQ(ApplyEditedSteps(store, std::move(edited), &memory).Changed, 2);
        undo.EndRun(store, std::move(before));
    }

    TEST(FirstRunMemory, TheFirstRunAfterALoadFillsTheMemoryMadeReadyAndTakesNoMore)
    {
        OpenDataStore store;
        for (int b = 1; b <= 2; ++b)
            ASSERT_TRUE(store.appendBlock(longBlock(b)));
        const std::vector<double> measured = potential(store, 2);
        UndoStore undo;
        EditMemory memory;
        FirstRunMemory ready;
        ready.prepare(store, undo, memory);
        ASSERT_TRUE(ready.pending());
        ready.wait();
        ready.handOver(store, undo, memory);
        EXPECT_FALSE(ready.pending());
        // A snapshot's copy of each series and an edit's copy of each long one: T, E and I.
        const std::size_t prepared = snapshotBytes(store);
        EXPECT_EQ(undo.heldBytes(), prepared);
        EXPECT_EQ(memory.count(), 6U);

        scaleAll(store, undo, memory);
        // The snapshot filled the memory made ready rather than taking its own beside it, and
        // the edit's copies took theirs: what is kept now is what each edit replaced.
        EXPECT_EQ(undo.heldBytes(), prepared);
        EXPECT_EQ(memory.count(), 6U);
        EXPECT_EQ(potential(store, 2)[LongStep], 2.0 * measured[LongStep]);
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(potential(store, 2), measured);

        // A later tick of the same load leaves what the run keeps.
        ready.prepare(store, undo, memory);
        EXPECT_FALSE(ready.pending());
        EXPECT_EQ(undo.heldBytes(), prepared);
        EXPECT_EQ(memory.count(), 6U);
    }

    TEST(FirstRunMemory, WhatWasMadeForDataALoadChangedIsGivenBack)
    {
        OpenDataStore store;
        ASSERT_TRUE(store.appendBlock(longBlock(1)));
        UndoStore undo;
        EditMemory memory;
        FirstRunMemory ready;

        // A load between the tick and the run: the memory fits data no longer open.
        ready.prepare(store, undo, memory);
        ASSERT_TRUE(store.appendBlock(longBlock(2)));
        ready.handOver(store, undo, memory);
        EXPECT_FALSE(ready.pending());
        EXPECT_EQ(undo.heldBytes(), 0U);
        EXPECT_EQ(memory.count(), 0U);

        // A run on the data, then a load: the stale snapshot and the edit's memory go, and the
        // next run's memory is made for the data now open.
        scaleAll(store, undo, memory);
        ASSERT_GT(undo.heldBytes(), 0U);
        store.removeBlock(2);
        ready.prepare(store, undo, memory);
        ready.wait();
        ready.handOver(store, undo, memory);
        EXPECT_EQ(undo.heldBytes(), snapshotBytes(store));
        EXPECT_EQ(memory.count(), 3U);

        // Data closed: nothing is held for them.
        store.removeBlock(1);
        ready.prepare(store, undo, memory);
        EXPECT_FALSE(ready.pending());
        EXPECT_EQ(undo.heldBytes(), 0U);
        EXPECT_EQ(memory.count(), 0U);
    }

} // namespace
} // namespace ovalis::processing::tools
