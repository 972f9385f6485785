/*
 * Fills channels of the live data store and checks what its two clearing calls reset and what they
 * leave, how it treats numbers out of range, and how it behaves with a writer and a reader at
 * once. Code that changes a channel works through the handle from channel(), which holds the lock
 * for as long as it lives. Readers take copies through step(), pointRing() and lastPoint(), so
 * they see whole blocks of writes. ClearChannelData also resets fields of SharedState that belong
 * to the download.
 */
#include "core/device/LiveDataStore.h"

#include "core/device/SharedState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ovalis::device;

namespace {

/// Fills every kind of value of a channel, as a decoded run with impedance would leave it.
void fillChannel(LiveDataStore &store, int ch)
{
    // The handle keeps the channel locked until the function returns, so the whole fill is one
    // step to other threads.
    auto channel = store.channel(ch);
    channel->CurrentCycle = 100;
    channel->CurrentStep = 10;
    channel->ExperimentInfo.fill('x');
    channel->Decode.RecordCycle = 100;
    channel->Decode.PointIndex = 3;
    channel->Decode.PotentialRangeIndex = 3;
    channel->Decode.CurrentRangeIndex = 7;
    channel->Decode.GalvanostaticStep = 1;
    channel->Decode.SampleInterval = 0.5;
    channel->Decode.PointTime = 2.0;
    channel->Decode.DownloadStop = 1;
    channel->Decode.ChargeHigh = 12345;
    channel->Decode.StepTechnique = 8;
    channel->Decode.FrequencyHigh = 77;
    channel->PointRing.append(1.0, 2.0);
    // Cycles 1 and 100 and steps 1 and 10 are the outermost numbers the store accepts, so a
    // clearing loop that stops one short or starts one late leaves data behind.
    for (int cycle : {1, 50, 100})
        for (int stepNumber : {1, 10}) {
            channel->setCycleUsed(cycle);
            StepData *step = channel->step(cycle, stepNumber);
            ASSERT_NE(step, nullptr);
            // The count has to be set before the point: setDcPoint refuses a number above
            // DcPointCount. Points 1 and 2 are left as they were made, since only the third is
            // written.
            step->setDcPointCount(3);
            step->setDcPoint(3, {1.5F, 2.5F, 3.5F});
            step->setAcPointCount(2);
            step->setAcPoint(2, {10.0F, -5.0F, 1000.0F});
            step->PhysicalCycleNumber = 4;
            step->StepEndText = "Шаг завершен по пределу тока";
            step->StepComment = "comment";
            step->OcpBefore = step->OcpAfter = 0.1;
            step->SettlingPotential = step->SettlingCurrent = 0.2;
            step->ScanRate = 0.05;
            step->ControlKindGrid = 2;
            step->WorkTime = 60.0;
            step->InstrumentCharge = 1e-3;
            step->Summary = {"Предел тока", 3, 0.1, 0.1, 0.2, 0.2, 0.05, 2, 1e-3, 4, 3.5, 8, 60.0,
                    0.3, 0.4, 0.12};
        }
}

} // namespace

TEST(LiveDataStore, ClearChannelDataEmptiesTheChannelAndKeepsWhatItMust)
{
    SharedState shared;
    LiveDataStore store;
    fillChannel(store, 2);
    fillChannel(store, 3);
    store.setLastPointTime(5.0);
    store.setLastImpedance(1.0, 2.0, 3.0);
    store.setLastWorkTime(4.0);
    // The message is appended and taken, so both the count and the shown count are 1 before the
    // clearing and both can be seen to drop.
    store.FraMessages.append("F № 1 Ошибка данных");
    (void)store.FraMessages.takeUnshown();
    shared.Signals.setLastStepEndText(2, "Последний ...");
    shared.Signals.setLastStepEndText(3, "Последний ...");
    shared.AutosaveDone[2] = 1;
    shared.DataRateLevel = 5;
    shared.DataReadPointer[2] = 900;
    shared.DataReadPointer[3] = 900;

    store.ClearChannelData(2, shared);

    // The 3.0 is the third value given to setLastImpedance, and it outlives the clearing; the
    // time, the work time and the other two impedance values go to zero.
    EXPECT_EQ(store.lastPoint(), (LastPoint{0.0, 0.0, 0.0, 3.0, 0.0}));
    EXPECT_EQ(shared.Signals.lastStepEndText(2), "");
    EXPECT_EQ(shared.AutosaveDone[2], 0);
    EXPECT_EQ(shared.DataRateLevel, 0);
    // Dropping the rate level from 5 to 0 also raises the change flag, so that a reader of the
    // signals learns of it.
    EXPECT_EQ(shared.Signals.DataRateChanged, 1);
    EXPECT_EQ(shared.DataReadPointer[2], 0);
    // The message list belongs to the store and not to a channel, so clearing channel 2 empties it
    // for the others too.
    EXPECT_EQ(store.FraMessages.count(), 0);
    EXPECT_EQ(store.FraMessages.FraShownCount(), 0);

    auto channel = store.channel(2);
    EXPECT_EQ(channel->CurrentCycle, 0);
    EXPECT_EQ(channel->CurrentStep, 0);
    // Only the first 25 characters of the experiment info are zeroed; those from index 25 up to 54
    // keep their old content.
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(channel->ExperimentInfo[static_cast<std::size_t>(i)], i < 25 ? '\0' : 'x') << i;
    const DecodeState &decode = channel->Decode;
    EXPECT_EQ(decode.RecordCycle, 0);
    EXPECT_EQ(decode.PointIndex, 0);
    // The two range indices go back to 1, not 0, unlike the counters around them.
    EXPECT_EQ(decode.PotentialRangeIndex, 1);
    EXPECT_EQ(decode.CurrentRangeIndex, 1);
    EXPECT_EQ(decode.GalvanostaticStep, 0);
    EXPECT_EQ(decode.SampleInterval, 0.0);
    EXPECT_EQ(decode.PointTime, 0.0);
    EXPECT_EQ(decode.DownloadStop, 0);
    EXPECT_EQ(decode.ChargeHigh, 0);
    EXPECT_EQ(decode.StepTechnique, 8) << "the step's technique is not reset";
    EXPECT_EQ(decode.FrequencyHigh, 77U) << "the analyser fields are not reset";
    EXPECT_EQ(channel->PointRing.Count, 1) << "the ring is the device thread's to reset";
    for (int cycle : {1, 50, 100}) {
        EXPECT_FALSE(channel->CycleUsed(cycle));
        for (int stepNumber : {1, 10}) {
            SCOPED_TRACE(std::to_string(cycle) + "/" + std::to_string(stepNumber));
            const StepData *step = channel->findStep(cycle, stepNumber);
            ASSERT_NE(step, nullptr);
            EXPECT_EQ(step->DcPointCount, 0);
            EXPECT_TRUE(step->Series.E.empty() && step->Series.I.empty() && step->Series.t.empty());
            EXPECT_EQ(step->AcPointCount, 0);
            // AcPointCount, not the size of the series, says how many impedance points exist. The
            // two old entries remain in the vectors, and acPoint has to check the count to hide
            // them.
            EXPECT_EQ(step->Series.Re.size(), 2U) << "impedance series keep their memory";
            EXPECT_FALSE(step->acPoint(1).has_value()) << "but read as empty";
            EXPECT_EQ(step->PhysicalCycleNumber, 0);
            EXPECT_EQ(step->StepEndText, "");
            EXPECT_EQ(step->StepComment, "");
            // The filled values are all positive, so one left behind would make the sum differ
            // from zero and could not be cancelled by another.
            EXPECT_EQ(step->OcpBefore + step->OcpAfter + step->SettlingPotential
                            + step->SettlingCurrent + step->ScanRate + step->WorkTime
                            + step->InstrumentCharge,
                    0.0);
            EXPECT_EQ(step->ControlKindGrid, 0);
            StepSummary expected;
            expected.WorkTime = 60.0;
            EXPECT_EQ(step->Summary, expected) << "only the summary's work time survives";
        }
    }

    // The other channel is untouched.
    EXPECT_EQ(shared.DataReadPointer[3], 900);
    EXPECT_NE(shared.Signals.lastStepEndText(3), "");
    // The handle of channel 2 is still alive here, so reading channel 3 must not need the lock of
    // channel 2.
    EXPECT_EQ(store.currentCycle(3), 100);
    EXPECT_EQ(store.step(3, 50, 10).dcPoint(3), (DcPoint{1.5F, 2.5F, 3.5F}));
}

TEST(LiveDataStore, ClearRunDataKeepsSummariesAndInstrumentValues)
{
    LiveDataStore store;
    fillChannel(store, 1);
    // This call is the narrower one: cycle marks, points, texts and measured potentials go, while
    // the control kind, work time, charge, summary and current cycle stay.
    store.clearRunData(1);
    StepData step = store.step(1, 100, 10);
    EXPECT_EQ(step.DcPointCount + step.AcPointCount + step.PhysicalCycleNumber, 0);
    // The impedance series are really emptied here, whereas ClearChannelData leaves their entries
    // in place and resets the count alone.
    EXPECT_TRUE(step.Series.Re.empty() && step.Series.E.empty());
    EXPECT_EQ(step.StepEndText + step.StepComment, "");
    EXPECT_EQ(step.OcpBefore + step.OcpAfter + step.SettlingPotential + step.SettlingCurrent
                    + step.ScanRate,
            0.0);
    EXPECT_FALSE(store.cycleUsed(1, 100));
    EXPECT_EQ(step.ControlKindGrid, 2);
    EXPECT_EQ(step.WorkTime, 60.0);
    EXPECT_EQ(step.InstrumentCharge, 1e-3);
    EXPECT_EQ(step.Summary.EndReason, "Предел тока");
    EXPECT_EQ(store.currentCycle(1), 100);
}

TEST(LiveDataStore, NumbersOutsideTheStoreNeverWrite)
{
    LiveDataStore store;
    {
        auto channel = store.channel(4);
        // Valid cycles run from 1 to 100 and steps from 1 to 10. The pairs sit just outside each
        // limit, with -1 added to catch an index that would wrap.
        for (auto [cycle, stepNumber] : {std::pair{0, 1}, {101, 1}, {-1, 1}, {1, 0}, {1, 11}}) {
            SCOPED_TRACE(std::to_string(cycle) + "/" + std::to_string(stepNumber));
            EXPECT_EQ(channel->step(cycle, stepNumber), nullptr);
            EXPECT_EQ(channel->findStep(cycle, stepNumber), nullptr);
        }
        for (int cycle : {0, 101, -1}) {
            channel->setCycleUsed(cycle);
            EXPECT_FALSE(channel->CycleUsed(cycle)) << cycle;
        }
        EXPECT_EQ(channel->findStep(1, 1), nullptr) << "nothing was allocated for step 0 or 11";
        // Reading a cycle never written allocates nothing; writing allocates that cycle only.
        EXPECT_EQ(channel->findStep(7, 1), nullptr);
        StepData *step = channel->step(7, 2);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(channel->findStep(8, 1), nullptr);
        // Asking for step 2 of cycle 7 creates the cycle with all its steps, so step 10 is found
        // although nobody asked to write it.
        EXPECT_NE(channel->findStep(7, 10), nullptr);

        step->setDcPointCount(2);
        EXPECT_FALSE(step->setDcPoint(0, {1, 1, 1}));
        EXPECT_FALSE(step->setDcPoint(3, {1, 1, 1}));
        EXPECT_FALSE(step->setDcCurrent(3, 1));
        // Two DC points give no room for impedance points: each kind is checked against its own
        // count, and AcPointCount is still 0.
        EXPECT_FALSE(step->setAcPoint(1, {1, 1, 1}));
        EXPECT_TRUE(step->setDcCurrent(2, 7));
        EXPECT_FALSE(step->dcPoint(0).has_value());
        // Growing the count adds zeroed points, so after setting the current alone the other two
        // values read 0.
        EXPECT_EQ(step->dcPoint(2), (DcPoint{0, 7, 0}));
        // A negative count is taken as 0; passed on as a vector size it would turn into a huge
        // number.
        step->setDcPointCount(-5);
        EXPECT_EQ(step->DcPointCount, 0);
    }
    // The copying reader answers a bad cycle with an empty step, while a bad channel number
    // throws. This call also locks channel 4, so the handle above has to be gone by now, which is
    // why it has its own block.
    EXPECT_EQ(store.step(4, 101, 1).DcPointCount, 0);
    EXPECT_THROW(store.channel(0), std::out_of_range);
    EXPECT_THROW((void)store.step(9, 1, 1), std::out_of_range);
}

TEST(PointRing, KeepsTheNewestPairsInOrder)
{
    struct Case
    {
        int appended;
        int count;
        double first;
        double last;
    };

    // Pair n is (n, -n).
    const Case cases[] = {{1, 1, 1, 1}, {499, 499, 1, 499}, {500, 450, 51, 500},
            {501, 451, 51, 501}, {549, 499, 51, 549}, {550, 450, 101, 550}, {950, 450, 501, 950}};
    // The append that makes 500 pairs drops the oldest 50 at once: after 500 appends 450 are left,
    // from 51 to 500. The count then climbs to 499 again at 549, and append 550 leaves 101 to 550.
    // By 950 this has happened ten times, so the first is 501.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.appended);
        PointRing ring;
        for (int n = 1; n <= c.appended; ++n)
            ring.append(n, -n);
        ASSERT_EQ(ring.Count, c.count);
        EXPECT_EQ(ring.Potential[0], c.first);
        EXPECT_EQ(ring.Potential[static_cast<std::size_t>(c.count - 1)], c.last);
        EXPECT_EQ(ring.Current[static_cast<std::size_t>(c.count - 1)], -c.last);
        for (int k = 1; k < c.count; ++k)
            ASSERT_EQ(ring.Potential[static_cast<std::size_t>(k)],
                    ring.Potential[static_cast<std::size_t>(k - 1)] + 1);
    }
}

TEST(LiveDataStore, ReaderNeverSeesAPointBeforeItIsWritten)
{
    // The three values follow from the number alone, so a blank, shifted or half-written point
    // fails the comparison. Numbers up to 60000 and their halves are exact in a float.
    auto pointNumber = [](int n) {
        auto x = static_cast<float>(n);
        return DcPoint{x, -x, x * 0.5F};
    };
    constexpr int Points = 60'000;
    LiveDataStore store;
    SharedState shared;
    // Declared before the writer thread, as the store is: locals are destroyed in reverse order,
    // so if an assertion leaves the test early the thread is joined while what it uses still
    // exists.
    std::atomic<bool> done{false};
    // The writer files points as the decoder does, a block of records per lock, while the
    // reader copies the step as the live window does.
    std::jthread writer([&] {
        // The inner loop advances n, 90 points to a handle, and the handle is released at the end
        // of each pass, which is where the reader can get in.
        for (int n = 1; n <= Points;) {
            auto channel = store.channel(5);
            channel->setCycleUsed(1);
            channel->CurrentCycle = 1;
            StepData *step = channel->step(1, 1);
            for (int record = 0; record < 90 && n <= Points; ++record, ++n) {
                // Between this line and the next the step has a counted point with no values yet.
                // Only the lock keeps a reader from copying it in that state.
                step->setDcPointCount(n);
                step->setDcPoint(n, pointNumber(n));
                step->Summary.PointCount = n;
                channel->PointRing.append(n, -n);
            }
            store.setLastPointTime(n * 0.5);
        }
        // Set after the last handle is released, so a reader that sees it true can copy the full
        // step.
        done = true;
    });
    int lastSeen = 0;
    // Both conditions are needed: the writer may finish right after a copy was taken, and one more
    // pass is then due to see the last points.
    while (!done || lastSeen < Points) {
        StepData copy = store.step(5, 1, 1);
        ASSERT_EQ(copy.Series.E.size(), static_cast<std::size_t>(copy.DcPointCount));
        ASSERT_EQ(copy.Summary.PointCount, copy.DcPointCount);
        ASSERT_GE(copy.DcPointCount, lastSeen);
        // Checking each point of each copy would be slow, so every 997th is compared (1, 998, 1995
        // and so on), and the newest one separately below.
        for (int k = 1; k <= copy.DcPointCount; k += 997)
            ASSERT_EQ(copy.dcPoint(k), pointNumber(k));
        if (copy.DcPointCount > 0) {
            ASSERT_EQ(copy.dcPoint(copy.DcPointCount), pointNumber(copy.DcPointCount));
        }
        PointRing ring = store.pointRing(5);
        ASSERT_LT(ring.Count, PointRing::Size);
        (void)store.lastPoint();
        lastSeen = copy.DcPointCount;
    }
    EXPECT_EQ(lastSeen, Points);
    store.ClearChannelData(5, shared);
    EXPECT_EQ(store.step(5, 1, 1).DcPointCount, 0);
}
