/*
 * Checks that an undo snapshot brings step data back exactly, that it is refused once the data has
 * been changed by other means, and that runs and chains of writes hand snapshots on correctly. The
 * tests build a store in memory or read it from files, capture its counts and points, edit it, and
 * compare a second capture after the restore. Runs go in a fixed order: BeginRun before the
 * change, then EndRun with what BeginRun returned, so that a run which altered nothing can give
 * the earlier undo state back. Series are 1-based: slot 0 is not a point, and slots past the count
 * do not matter to a comparison.
 */
#include "core/processing/tools/UndoStore.h"

#include "core/data/ExperimentDataFile.h"
#include "core/data/NavigatorEdits.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/EditPass.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <utility>

namespace ovalis::processing::tools {
namespace {

    using data::OpenDataStore;
    using data::StepRecord;

    /// What a restore must bring back of one step: its counts and points 1..count.
    struct StepPoints
    {
        // The defaulted comparison uses == on the doubles, so a NaN in a series would make a
        // capture unequal even to its own copy. Test data therefore has to stay free of NaN.
        std::int32_t dc = 0, ac = 0, xf = 0;
        std::vector<double> t, e, i, f, re, im, x, xfF;

        friend bool operator==(const StepPoints &, const StepPoints &) = default;
    };

    // Copies slots 1 to n and leaves out slot 0, so v must hold at least n + 1 values. With n = 3
    // and five slots, the result is slots 1, 2 and 3. A count of zero gives an empty vector
    // without touching v, which may itself be empty.
    std::vector<double> points(const std::vector<double> &v, std::int32_t n)
    {
        return n > 0 ? std::vector<double>(v.begin() + 1, v.begin() + 1 + n)
                     : std::vector<double>{};
    }

    /// Every step of blocks 1..4 (the fixture's blocks and one beyond), cycles 1..3.
    std::vector<StepPoints> capture(const OpenDataStore &store)
    {
        // Steps without data are pushed too, so each capture has 4 * 3 * 10 = 120 entries in the
        // same order. A step that was empty before an edit and filled by it therefore shows up as
        // a difference.
        std::vector<StepPoints> all;
        for (int b = 1; b <= 4; ++b)
            for (int c = 1; c <= 3; ++c)
                for (int s = 1; s <= 10; ++s) {
                    const StepRecord &st = store.block(b).step(c, s);
                    const data::SpectrumEntry &xf = store.Spectra.at(b, c, s);
                    all.push_back({st.DcCount, st.AcCount, xf.PointCount, points(st.T, st.DcCount),
                            points(st.E, st.DcCount), points(st.I, st.DcCount),
                            points(st.F, st.AcCount), points(st.Re, st.AcCount),
                            points(st.Im, st.AcCount), points(xf.X, xf.PointCount),
                            points(xf.F, xf.PointCount)});
                }
        return all;
    }

    /// A run as the window makes it: the snapshot taken first, the change, then the run's end.
    void runEdit(UndoStore &undo, OpenDataStore &store, UndoTab tab,
            const std::function<void(OpenDataStore &)> &change)
    {
        UndoStore before = undo.BeginRun(store, tab);
        change(store);
        undo.EndRun(store, std::move(before));
    }

    /// Three blocks with DC points, impedance points and X(F) points in a few steps each.
    OpenDataStore threeBlocks()
    {
        OpenDataStore store;
        // The fixed seed makes two calls within one test program give equal data, which lets a
        // test compare a store with a freshly built fixture instead of keeping an early capture.
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int b = 1; b <= 3; ++b) {
            data::DataBlock blk;
            for (int c = 1; c <= 2; ++c)
                for (int s = 1; s <= 3; ++s) {
                    StepRecord &st = blk.step(c, s);
                    // Steps 1, 2 and 3 get 60, 70 and 80 points, so restoring a step with another
                    // step's count cannot go unnoticed.
                    for (int k = 0; k < 50 + 10 * s; ++k)
                        st.appendDcPoint(0.1 * k, u(random), u(random) * 1e-3);
                    if (s == 2)
                        for (int k = 0; k < 20; ++k)
                            st.appendAcPoint(std::pow(10.0, 0.2 * k), u(random), u(random));
                }
            // EXPECT is needed here because the ASSERT macros return without a value, which does
            // not compile in a function that returns a store.
            EXPECT_TRUE(store.appendBlock(std::move(blk)));
            data::SpectrumEntry &xf = store.Spectra.entry(b, 1, 3);
            // Five slots with a count of 3: points 1 to 3 are (1.5, 0), (-2.5, 1) and (0.25, 2),
            // while slots 0 and 4 lie outside the count and are not captured.
            xf.X = {0.0, 1.5, -2.5, 0.25, 0.0};
            xf.F = {0.0, 0.0, 1.0, 2.0, 0.0};
            xf.PointCount = 3;
        }
        return store;
    }

    // Multiplies only the counted points, slots 1 to DcCount, in the eighteen steps the fixture
    // fills. It reads the present count, so it also works after a test has shortened a step.
    void scaleCurrent(OpenDataStore &store, double factor)
    {
        for (int b = 1; b <= 3; ++b)
            for (int c = 1; c <= 2; ++c)
                for (int s = 1; s <= 3; ++s) {
                    StepRecord &st = store.block(b).step(c, s);
                    for (int k = 1; k <= st.DcCount; ++k)
                        st.I[static_cast<std::size_t>(k)] *= factor;
                }
    }

    TEST(UndoStore, ARestoreBringsBackEveryStepOfARunOverThreeBlocksBitForBit)
    {
        OpenDataStore store = threeBlocks();
        const auto before = capture(store);
        UndoStore undo;
        undo.TakeUndoSnapshot(store);
        // The X(F) points belong to step 3 of cycle 1, which already holds DC points, so they add
        // no step to the eighteen.
        EXPECT_EQ(undo.stepCount(), 3u * 2u * 3u);

        // What editing tools do: scale, delete points, write X(F), fill an empty step.
        scaleCurrent(store, 3.7);
        StepRecord &cut = store.block(2).step(1, 2);
        // Only the counts drop here; the vectors keep their length. The restore must bring back
        // the counts as well as the values, here 70 DC and 20 impedance points.
        cut.DcCount = 5;
        cut.AcCount = 0;
        store.Spectra.entry(1, 1, 3).PointCount = 1;
        // Steps 9 and 8 below held nothing when the snapshot was taken, so the restore has to
        // empty them again and not just rewrite the steps it stored. Both numbers lie within the
        // ten steps that capture visits.
        data::SpectrumEntry &fresh = store.Spectra.entry(3, 2, 9);
        fresh.X = {0.0, 4.0, 0.0};
        fresh.F = {0.0, 1.0, 0.0};
        fresh.PointCount = 1;
        store.block(1).step(2, 8).appendDcPoint(1.0, 2.0, 3.0);
        // Guards against a hollow pass: if the edits had changed nothing, the comparison after the
        // restore would succeed even with a restore that does no work.
        ASSERT_NE(capture(store), before);

        undo.enable(UndoTab::Smoothing);
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), before);
        EXPECT_FALSE(undo.isEnabled(UndoTab::Smoothing, store));
        // Series come back count + 1 long, as the data file reader makes them.
        const StepRecord &restored = store.block(2).step(1, 2);
        EXPECT_EQ(restored.I.size(), static_cast<std::size_t>(restored.DcCount) + 1);
        EXPECT_EQ(restored.Im.size(), static_cast<std::size_t>(restored.AcCount) + 1);
    }

    // There is one snapshot and not one per tab. The second snapshot replaces the first, so an
    // undo leads to the doubled currents and not to the fixture's. The first button must then go
    // dark as well, since the state it promised can no longer be reached.
    TEST(UndoStore, AnyUndoRestoresTheLatestSnapshotAndDisablesEveryButton)
    {
        OpenDataStore store = threeBlocks();
        UndoStore undo;
        undo.TakeUndoSnapshot(store);
        undo.enable(UndoTab::MultiplyDivide);
        scaleCurrent(store, 2.0);
        const auto multiplied = capture(store);

        undo.TakeUndoSnapshot(store);
        undo.enable(UndoTab::Smoothing);
        scaleCurrent(store, 0.5);

        EXPECT_TRUE(undo.isEnabled(UndoTab::MultiplyDivide, store));
        EXPECT_TRUE(undo.isEnabled(UndoTab::Smoothing, store));
        EXPECT_FALSE(undo.isEnabled(UndoTab::Shift, store));
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), multiplied);
        for (int tab = 0; tab < UndoTabCount; ++tab)
            EXPECT_FALSE(undo.isEnabled(static_cast<UndoTab>(tab), store)) << tab;
    }

    TEST(UndoStore, ChangesOfTheNavigatorOrTheImportMakeTheSnapshotStale)
    {
        using Load = std::function<void(OpenDataStore &)>;
        // Two of these cases put no points in or out of the captured range: an empty block is
        // appended, and block 50 is cleared although the fixture fills only 1 to 3. The snapshot
        // must still go stale, so equal points are not enough to keep it valid.
        const std::pair<const char *, Load> loads[] = {
                {"read into a free block",
                        [](OpenDataStore &s) { s.appendBlock(data::DataBlock{}); }},
                {"remove a block", [](OpenDataStore &s) { data::RemoveBlock(s, 3); }},
                {"clear a block", [](OpenDataStore &s) { s.ClearDataBlock(50); }},
                {"delete a step",
                        [](OpenDataStore &s) {
                            data::NodeTarget step{data::TreeNodeKind::Step, 0, 1, 1, 2};
                            // A failing ASSERT inside a lambda leaves only the lambda, and the
                            // test goes on with the checks that follow the load.
                            ASSERT_TRUE(data::DeleteNodeData(s, step));
                        }},
                {"merge a cycle",
                        [](OpenDataStore &s) {
                            data::NodeTarget cycle{data::TreeNodeKind::Cycle, 0, 2, 1, 0};
                            ASSERT_TRUE(data::MergeSteps(s, cycle));
                        }},
        };
        for (const auto &[name, load] : loads) {
            SCOPED_TRACE(name);
            OpenDataStore store = threeBlocks();
            UndoStore undo;
            undo.TakeUndoSnapshot(store);
            undo.enable(UndoTab::PointDeletion);
            ASSERT_TRUE(undo.isEnabled(UndoTab::PointDeletion, store));
            load(store);
            // Captured after the load, because a refused restore must leave the store as the load
            // made it; a partial write followed by a false result would show here.
            const auto loaded = capture(store);
            EXPECT_FALSE(undo.isEnabled(UndoTab::PointDeletion, store));
            EXPECT_FALSE(undo.RestoreUndoSnapshot(store));
            EXPECT_EQ(capture(store), loaded);
        }
    }

    // Successive writes by one tab into one step count as a single change, so one undo passes over
    // all of them. The cases below cover a plain chain, a chain begun after an undo, two ways of
    // breaking a chain, and a run that changes nothing.
    TEST(UndoStore, AChainsWritesInARowAreOneChangeUntilSomethingElseTakesOrRestoresTheSnapshot)
    {
        const UndoChain circuit{UndoTab::EquivalentCircuits, {1, 1, 2}};
        // Overwrites the impedance points of the step with a constant r and zero, so each write
        // wipes out the one before it and the measured values survive only in the snapshot.
        const auto model = [](OpenDataStore &s, double r) {
            StepRecord &st = s.block(1).step(1, 2);
            for (int k = 1; k <= st.AcCount; ++k) {
                st.Re[static_cast<std::size_t>(k)] = r;
                st.Im[static_cast<std::size_t>(k)] = 0.0;
            }
        };
        const auto write = [&](UndoStore &undo, OpenDataStore &s, const UndoChain &chain,
                                   double r) {
            // For a chain BeginRun returns an optional, which is handed to EndRun as it is,
            // without a check for a value.
            std::optional<UndoStore> before = undo.BeginRun(s, chain);
            model(s, r);
            undo.EndRun(s, std::move(before));
        };

        // Three writes in a row: the first one's snapshot stays, so the measured points return.
        OpenDataStore store = threeBlocks();
        const auto measured = capture(store);
        UndoStore undo;
        // If the second or third write took a snapshot of its own, the undo would lead to 52.0 or
        // 54.6 instead of the measured points.
        for (double r : {52.0, 54.6, 57.33})
            write(undo, store, circuit, r);
        EXPECT_TRUE(undo.isEnabled(UndoTab::EquivalentCircuits, store));
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), measured);

        // After an undo the next write begins afresh, and its undo brings back the same points.
        write(undo, store, circuit, 60.0);
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), measured);

        // Another step, or another tab's run between two writes, ends the chain: an undo brings
        // back what the data held just before the write after it.
        using Between = std::function<void(UndoStore &, OpenDataStore &)>;
        // Both cases leave the first write's 52.0 in the data, so an undo that wrongly treated the
        // two writes as one chain would go back to the fixture and fail the comparison.
        const std::pair<const char *, Between> breaks[] = {
                {"a write into another step",
                        [&](UndoStore &u, OpenDataStore &s) {
                            write(u, s, {UndoTab::EquivalentCircuits, {2, 1, 2}}, 1.0);
                        }},
                {"an edit of another tab",
                        [](UndoStore &u, OpenDataStore &s) {
                            UndoStore before = u.BeginRun(s, UndoTab::Smoothing);
                            scaleCurrent(s, 2.0);
                            u.EndRun(s, std::move(before));
                        }},
        };
        for (const auto &[name, between] : breaks) {
            SCOPED_TRACE(name);
            OpenDataStore s = threeBlocks();
            UndoStore u;
            write(u, s, circuit, 52.0);
            between(u, s);
            const auto beforeSecond = capture(s);
            write(u, s, circuit, 54.6);
            ASSERT_TRUE(u.RestoreUndoSnapshot(s));
            EXPECT_EQ(capture(s), beforeSecond);
        }

        // A write that starts a chain and changes nothing leaves the chain before it whole.
        OpenDataStore s = threeBlocks();
        UndoStore u;
        write(u, s, circuit, 52.0);
        // A full copy of the undo state, compared below with ==, so that the empty run must hand
        // back everything the comparison covers and not just the enabled button.
        const UndoStore chained = u;
        // Names a different step, so it starts a new chain, and nothing is written before EndRun.
        // The old chain must then return, and the next write with circuit continues it: the undo
        // passes over both 54.6 and 52.0 to the fixture.
        std::optional<UndoStore> before = u.BeginRun(s, {UndoTab::EquivalentCircuits, {3, 2, 9}});
        u.EndRun(s, std::move(before));
        EXPECT_TRUE(u == chained);
        write(u, s, circuit, 54.6);
        ASSERT_TRUE(u.RestoreUndoSnapshot(s));
        EXPECT_EQ(capture(s), capture(threeBlocks()));
    }

    // One undo store goes through a long sequence of runs, so an error in handing a snapshot back
    // or in reusing its memory carries over into later steps. The order of the runs matters: each
    // check depends on which earlier run last changed the data.
    TEST(UndoStore, RunsThatWriteOrNotAndLoadsBetweenThemEachUndoToWhatTheRunFound)
    {
        // Runs as the window makes them, whose snapshots take over the memory of those given
        // up before them, holding other steps and other counts.
        OpenDataStore store = threeBlocks();
        UndoStore undo;
        const auto nothing = [](OpenDataStore &) {};
        const auto shorten = [](OpenDataStore &s) {
            for (int b = 1; b <= 3; ++b) {
                StepRecord &st = s.block(b).step(1, 1);
                // The series are cut to nine slots for a count of 7, one more than the eight that
                // slot 0 and the points need. Snapshot and restore must go by the count and not by
                // the vector's length.
                st.DcCount = 7;
                for (auto *series : {&st.T, &st.E, &st.I})
                    series->resize(9);
            }
        };
        const auto measured = capture(store);

        runEdit(undo, store, UndoTab::MultiplyDivide,
                [](OpenDataStore &s) { scaleCurrent(s, 2.0); });
        const auto multiplied = capture(store);
        // Two runs in a row that change nothing: each must pass the multiply run's snapshot on, so
        // the undo still reaches the measured data.
        runEdit(undo, store, UndoTab::Smoothing, nothing);
        EXPECT_FALSE(undo.isEnabled(UndoTab::Smoothing, store));
        runEdit(undo, store, UndoTab::Shift, nothing);
        EXPECT_TRUE(undo.isEnabled(UndoTab::MultiplyDivide, store));
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), measured);

        runEdit(undo, store, UndoTab::PointDeletion, shorten);
        runEdit(undo, store, UndoTab::MultiplyDivide,
                [](OpenDataStore &s) { scaleCurrent(s, 3.0); });
        const auto scaledShort = capture(store);
        // This run only adds an X(F) point to a step that had none, so it must count as a change
        // although no DC or impedance value differs. Its undo removes that point and keeps the
        // shortened, tripled data.
        runEdit(undo, store, UndoTab::Analysis, [](OpenDataStore &s) {
            data::SpectrumEntry &xf = s.Spectra.entry(2, 2, 1);
            xf.X = {0.0, 9.0, 0.0};
            xf.F = {0.0, 8.0, 0.0};
            xf.PointCount = 1;
        });
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), scaledShort);
        // The undo just before disabled the buttons, so the state handed back by this empty run
        // must have them disabled too.
        runEdit(undo, store, UndoTab::Generators, nothing);
        for (int tab = 0; tab < UndoTabCount; ++tab)
            EXPECT_FALSE(undo.isEnabled(static_cast<UndoTab>(tab), store)) << tab;

        // A load between runs: the snapshot before it undoes nothing after it, not even after a
        // run that changed nothing handed it back; the next run's undo brings back the new data.
        runEdit(undo, store, UndoTab::MultiplyDivide,
                [](OpenDataStore &s) { scaleCurrent(s, 5.0); });
        // Removing a block and appending another replaces data outside any run, which no BeginRun
        // or EndRun records.
        data::RemoveBlock(store, 1);
        data::DataBlock loaded;
        for (int k = 0; k < 90; ++k)
            loaded.step(1, 1).appendDcPoint(0.5 * k, 0.01 * k, 1e-6 * k);
        ASSERT_TRUE(store.appendBlock(std::move(loaded)));
        const auto afterLoad = capture(store);
        // This run hands the stale snapshot back. It has to stay stale: restoring it would put
        // points of the removed block into the newly loaded data.
        runEdit(undo, store, UndoTab::Smoothing, nothing);
        EXPECT_FALSE(undo.isEnabled(UndoTab::MultiplyDivide, store));
        EXPECT_FALSE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), afterLoad);
        runEdit(undo, store, UndoTab::Shift, [](OpenDataStore &s) { scaleCurrent(s, 0.25); });
        ASSERT_NE(capture(store), afterLoad);
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), afterLoad);
        EXPECT_NE(afterLoad, multiplied);
    }

    TEST(UndoStore, AnEditOfPointsBetweenTheFirstMiddleAndLastIsUndoneBitForBit)
    {
        // Points 2, 3 and 59 of a step of 60: none of the few a run's end looks at first, so only
        // the whole comparison tells that the run changed the step.
        OpenDataStore store = threeBlocks();
        UndoStore undo;
        // Leaves an older snapshot behind. If the next run were wrongly judged unchanged, EndRun
        // would bring this one back, and the undo would go past the doubled currents to the
        // fixture.
        runEdit(undo, store, UndoTab::MultiplyDivide,
                [](OpenDataStore &s) { scaleCurrent(s, 2.0); });
        const auto found = capture(store);
        runEdit(undo, store, UndoTab::Smoothing, [](OpenDataStore &s) {
            StepRecord &st = s.block(1).step(1, 1);
            ASSERT_EQ(st.DcCount, 60);
            // Moves each value by a single representable step towards 2.0, the smallest change a
            // double can take. Time at point 2 is 0.1 and goes up, at point 59 it is 5.8 and goes
            // down; a comparison with any tolerance would miss both.
            for (std::size_t k : {std::size_t{2}, std::size_t{3}, std::size_t{59}})
                for (auto *series : {&st.T, &st.E, &st.I})
                    (*series)[k] = std::nextafter((*series)[k], 2.0);
        });
        ASSERT_NE(capture(store), found);
        EXPECT_TRUE(undo.isEnabled(UndoTab::Smoothing, store));
        ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
        EXPECT_EQ(capture(store), found);
    }

    TEST(UndoStore, LongStepsComeBackBitForBitWhateverMemoryTheirSnapshotTookOver)
    {
        // Steps long enough for the snapshot to keep them in memory of their own, as in a long
        // run: one within a huge page of a whole number, one just over, one that a run shortens
        // and one it lengthens, so that snapshots take over memory of other sizes.
        OpenDataStore store;
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        data::DataBlock blk;
        // At eight bytes a double, 300000 points take about 2.4 MB per series and 400000 about 3.2
        // MB, while the 20 points of step 3 keep a short step in the same snapshot.
        for (const auto &[s, n] : {std::pair{1, 300000}, {2, 400000}, {3, 20}}) {
            StepRecord &st = blk.step(1, s);
            for (int k = 0; k < n; ++k)
                st.appendDcPoint(1e-3 * k, u(random), u(random) * 1e-3);
        }
        ASSERT_TRUE(store.appendBlock(std::move(blk)));
        UndoStore undo;
        const auto scale = [](OpenDataStore &s) {
            for (int step = 1; step <= 3; ++step) {
                StepRecord &st = s.block(1).step(1, step);
                for (int k = 1; k <= st.DcCount; ++k)
                    st.E[static_cast<std::size_t>(k)] *= -3.0;
            }
        };
        const auto resize = [](OpenDataStore &s, int step, std::int32_t n) {
            StepRecord &st = s.block(1).step(1, step);
            st.DcCount = n;
            // Sizes each series to n + 2, one slot beyond what the count needs, and fills the
            // slots it adds with 0.25, so lengthened steps hold defined values.
            for (auto *series : {&st.T, &st.E, &st.I})
                series->resize(static_cast<std::size_t>(n) + 2, 0.25);
        };

        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const auto found = capture(store);
            runEdit(undo, store, UndoTab::MultiplyDivide, scale);
            ASSERT_NE(capture(store), found);
            ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
            EXPECT_EQ(capture(store), found);
            // The next round's snapshot finds memory of steps of other lengths.
            runEdit(undo, store, UndoTab::MultiplyDivide, [&](OpenDataStore &s) {
                // Steps 1 and 2 go from 300000 and 400000 points to 150000 and 450000, then 350000
                // each, then 550000 and 250000. One grows while the other shrinks, and the last
                // resize is not followed by another round.
                resize(s, 1, 150000 + 200000 * round);
                resize(s, 2, 450000 - 100000 * round);
            });
        }
    }

    TEST(UndoStore, AnUndoAfterAnEditOfRunsOpenedFromTheirFilesKeepsEverySeriesWhereItIs)
    {
        // The reader sizes each series as it reads it; a restore that sized them otherwise would
        // move every open run into new memory, those the edit never touched included.
        test::TempFolder folder("undo");
        for (int b = 1; b <= 2; ++b) {
            OpenDataStore written;
            data::DataBlock blk;
            // The steps get 4001 and 8001 points in the first file, 4002 and 8002 in the second,
            // so no two series groups share a length.
            for (int s = 1; s <= 2; ++s)
                for (int k = 1; k <= 4000 * s + b; ++k)
                    blk.step(1, s).appendDcPoint(1e-3 * k, std::sin(0.01 * k + b), 1e-6 * k);
            ASSERT_TRUE(written.appendBlock(std::move(blk)));
            ASSERT_TRUE(data::WriteOpenDataFile(
                    written, folder.path() / ("run " + std::to_string(b) + ".vdf")));
        }
        OpenDataStore store;
        for (int b = 1; b <= 2; ++b)
            ASSERT_TRUE(data::ReadDataFile(
                    store, folder.path() / ("run " + std::to_string(b) + ".vdf")));
        const auto opened = capture(store);
        // Each series' length and memory.
        using Kept = std::pair<std::size_t, const double *>;
        // Records addresses to compare them, not to read through them. An equal length and address
        // means the series stayed in place. The const access matches the way capture reads the
        // store.
        const auto where = [&store] {
            std::vector<Kept> all;
            for (int b = 1; b <= 2; ++b)
                for (int s = 1; s <= 2; ++s) {
                    const StepRecord &st = std::as_const(store).block(b).step(1, s);
                    for (const auto *series : {&st.T, &st.E, &st.I})
                        all.emplace_back(series->size(), series->data());
                }
            return all;
        };

        UndoStore undo;
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            UndoStore before = undo.BeginRun(store, UndoTab::MultiplyDivide);
            const MultiplyDivideRun run{MultiplyDivideChoice::ScalePotential, -2.0, "-2"};
            // The scope is the single step 2 of cycle 1 in block 2, so exactly one step may report
            // a change. The other three serve as the untouched series whose memory must stay put.
            EditedSteps edited = ComputeEditPass(store,
                    scopeWalk(ProcessingScope::ActiveStep, StepAddress{2, 1, 2}),
                    MultiplyDividePass(run));
            ASSERT_EQ(ApplyEditedSteps(store, std::move(edited)).Changed, 1);
            undo.EndRun(store, std::move(before));
            ASSERT_NE(capture(store), opened);
            // Taken after the edit and not before it, since the edit may itself give the changed
            // step new memory. What is tested is that the restore moves nothing.
            const std::vector<Kept> afterEdit = where();
            ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
            EXPECT_EQ(capture(store), opened);
            EXPECT_EQ(where(), afterEdit);
            for (int b = 1; b <= 2; ++b)
                for (int s = 1; s <= 2; ++s) {
                    const StepRecord &st = std::as_const(store).block(b).step(1, s);
                    EXPECT_EQ(st.E.size(), static_cast<std::size_t>(st.DcCount) + 1)
                            << "block " << b << " step " << s;
                }
        }
    }

    // Covers a store that never took a snapshot and one whose snapshot was dropped. In both the
    // restore must report false, and the scaled currents must remain, which shows that the refusal
    // wrote nothing back.
    TEST(UndoStore, WithoutASnapshotNothingIsRestored)
    {
        OpenDataStore store = threeBlocks();
        const auto before = capture(store);
        UndoStore undo;
        EXPECT_FALSE(undo.RestoreUndoSnapshot(store));
        undo.TakeUndoSnapshot(store);
        undo.drop();
        scaleCurrent(store, 2.0);
        EXPECT_FALSE(undo.RestoreUndoSnapshot(store));
        EXPECT_NE(capture(store), before);
        EXPECT_EQ(undo.stepCount(), 0u);
    }

} // namespace
} // namespace ovalis::processing::tools
