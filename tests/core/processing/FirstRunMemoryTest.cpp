#include "core/processing/tools/FirstRunMemory.h"

#include "core/processing/tools/ArithmeticEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>
#include <utility>

namespace ovalis::processing::tools {
namespace {

    using data::OpenDataStore;

    /// Long enough that each series is kept for the next edit's copy.
    constexpr int LongStep = 300000;

    data::DataBlock longBlock(int b, int points = LongStep)
    {
        data::DataBlock blk;
        for (int k = 1; k <= points; ++k)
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

    /// "Умножение-деление" of the potential over `scope` from the last block, as the window
    /// runs it: the copies made ready that the run did not take go once it ends.
    void scale(OpenDataStore &store, UndoStore &undo, EditMemory &memory, ProcessingScope scope)
    {
        UndoStore before = undo.BeginRun(store, UndoTab::MultiplyDivide);
        const MultiplyDivideRun run{MultiplyDivideChoice::ScalePotential, 2.0, "2"};
        EditedSteps edited =
                ComputeEditPass(store, scopeWalk(scope, StepAddress{store.BlockCount(), 1, 1}),
                        MultiplyDividePass(run), {}, &memory);
        EXPECT_GT(ApplyEditedSteps(store, std::move(edited), &memory).Changed, 0);
        undo.EndRun(store, std::move(before));
        memory.releasePrepared();
    }

    void scaleAll(OpenDataStore &store, UndoStore &undo, EditMemory &memory)
    {
        scale(store, undo, memory, ProcessingScope::AllBlocks);
    }

    long minorFaults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    /// Long enough that stopping it at once leaves most of it untouched.
    constexpr int LongerStep = 2000000;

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

    TEST(FirstRunMemory, ARunAtOnceStopsThePreparationAndIsWhatItWouldBeWithout)
    {
        OpenDataStore store, plain;
        for (int b = 1; b <= 2; ++b) {
            ASSERT_TRUE(store.appendBlock(longBlock(b, LongerStep)));
            ASSERT_TRUE(plain.appendBlock(longBlock(b, LongerStep)));
        }
        const std::vector<double> measured = potential(store, 2);
        UndoStore undo, plainUndo;
        EditMemory memory, plainMemory;
        FirstRunMemory ready;
        ready.prepare(store, undo, memory);
        ASSERT_TRUE(ready.pending());
        // The click comes before the memory is ready: the run takes what was made and does not
        // wait for the rest.
        ready.handOver(store, undo, memory);
        const FirstRunMemory::HandOver &taken = ready.lastHandOver();
        EXPECT_FALSE(ready.pending());
        EXPECT_TRUE(taken.Stopped);
        EXPECT_LT(taken.TouchedBytes, taken.PlannedBytes)
                << "touched " << taken.TouchedBytes << " of " << taken.PlannedBytes;

        scaleAll(store, undo, memory);
        scaleAll(plain, plainUndo, plainMemory);
        for (int b = 1; b <= 2; ++b) {
            SCOPED_TRACE(b);
            const data::StepRecord &edited = store.block(b).step(1, 1);
            const data::StepRecord &reference = plain.block(b).step(1, 1);
            EXPECT_EQ(edited.T, reference.T);
            EXPECT_EQ(edited.E, reference.E);
            EXPECT_EQ(edited.I, reference.I);
        }
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(potential(store, 2), measured);

        // A load while a preparation is at work stops it; so does the end of the window.
        store.removeBlock(1);
        ready.prepare(store, undo, memory);
        ASSERT_TRUE(store.appendBlock(longBlock(3, LongerStep)));
        ready.prepare(store, undo, memory);
        EXPECT_TRUE(ready.pending());
    }

    TEST(FirstRunMemory, TheFirstRunFaultsInAlmostNoneOfTheMemoryMadeReady)
    {
        OpenDataStore store;
        for (int b = 1; b <= 2; ++b)
            ASSERT_TRUE(store.appendBlock(longBlock(b, LongerStep)));
        UndoStore undo;
        EditMemory memory;
        FirstRunMemory ready;
        ready.prepare(store, undo, memory);
        ready.wait();
        ready.handOver(store, undo, memory);
        ASSERT_FALSE(ready.lastHandOver().Stopped);
        // The snapshot and the copies of both steps: memory touched for the first time faults
        // in at least once a huge page, and 4 KiB at a time where none is given. The second run
        // reuses all of it, so what it faults is the run's own small allocations (and, under a
        // sanitizer, its shadow): the first may fault no more than that beside a quarter of the
        // huge pages it fills.
        const std::size_t runBytes = 2 * snapshotBytes(store);
        const long before = minorFaults();
        scaleAll(store, undo, memory);
        const long first = minorFaults() - before;
        const long beforeSecond = minorFaults();
        scaleAll(store, undo, memory);
        const long second = minorFaults() - beforeSecond;
        EXPECT_LT(static_cast<std::size_t>(first),
                static_cast<std::size_t>(second) + runBytes / common::HugePageBytes / 4)
                << runBytes << " bytes filled; the second run faulted " << second;
    }

    TEST(FirstRunMemory, CopiesMadeReadyOutsideTheRunsScopeAreGivenBackAfterIt)
    {
        OpenDataStore store, plain;
        for (int b = 1; b <= 4; ++b) {
            ASSERT_TRUE(store.appendBlock(longBlock(b)));
            ASSERT_TRUE(plain.appendBlock(longBlock(b)));
        }
        UndoStore undo, plainUndo;
        EditMemory memory, plainMemory;
        FirstRunMemory ready;
        ready.prepare(store, undo, memory);
        ready.wait();
        ready.handOver(store, undo, memory);
        EXPECT_EQ(memory.count(), 12U);

        scale(store, undo, memory, ProcessingScope::ActiveStep);
        scale(plain, plainUndo, plainMemory, ProcessingScope::ActiveStep);
        EXPECT_LE(memory.heldBytes(), plainMemory.heldBytes());
        EXPECT_EQ(memory.count(), 3U);
        EXPECT_EQ(undo.heldBytes(), plainUndo.heldBytes());
    }

    TEST(FirstRunMemory, ACopyTakesTheSmallestMemoryKeptThatHoldsIt)
    {
        EditMemory memory;
        const std::size_t small = common::HugePageBytes / sizeof(double);
        std::vector<double> large;
        large.reserve(4 * small);
        memory.keep(std::move(large));
        std::vector<double> fitting;
        fitting.reserve(small);
        memory.keep(std::move(fitting));
        EXPECT_EQ(memory.take(small).capacity(), small);
        EXPECT_EQ(memory.take(2 * small).capacity(), 4 * small);
        EXPECT_EQ(memory.take(small).capacity(), 0U);
    }

} // namespace
} // namespace ovalis::processing::tools
