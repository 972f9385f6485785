/*
 * Feeds hand-built instrument records to the decoder and checks what it files in the store, the
 * signals, the log and the scheduler blocks. A test builds bytes with RecordStream, passes them to
 * the decoder for one channel and reads the result back from the DecoderRig. Decoding keeps its
 * state per channel between calls, so a test can split its input and look at the store in between.
 * Order matters in the streams: recorded cycle, step, control kind, ranges and point interval come
 * before the points that depend on them. The last tests add a reading thread and random bytes.
 */
#include "core/device/RecordDecoder.h"

#include "core/device/DecoderRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace ovalis::device;
using namespace ovalis::instrument;
using ovalis::test::DecoderRig;
using ovalis::test::RecordStream;

namespace {

/// Raw potential code of the rig's range 1 for a potential in millivolts.
constexpr std::uint16_t mV(int millivolts)
{
    // A code of 30000 stands for 0 V and one code for 0.1 mV, so mV(-20) is 28000 and reads back
    // as -0.02 V. The cast wraps silently outside 16 bits, which limits the argument to -300 to
    // 355 mV.
    return static_cast<std::uint16_t>(30000 + 100 * millivolts);
}

/// Raw current code of the rig's range 2 for a current in nanoamperes.
constexpr std::uint16_t nA(int nanoamperes)
{
    // One code is 1 nA around the same zero of 30000: nA(-1000) is 29000 and reads back as -1e-6
    // A. Arguments from -30000 to 35535 fit in the 16 bits.
    return static_cast<std::uint16_t>(30000 + nanoamperes);
}

// Zero point of the 64-bit values that arrive in two halves. It is subtracted from the joined word
// before scaling, so Offset64 itself means 0 and Offset64 - 1 means one unit below 0.
constexpr std::uint64_t Offset64 = 4'000'000'000'000'000'000ULL;

/// A scheduler block name as the instrument sends it: 24 characters, blank-filled.
std::string blockName(std::string text)
{
    // resize also cuts: a text longer than 24 characters loses its end, so the result fills
    // exactly six records of four characters.
    text.resize(24, ' ');
    return text;
}

/// Recorded cycle 1, step 1 of physical cycle 7, a potentiostatic stationary step on potential
/// range 1 and current range 2, one point every 100 ms.
RecordStream stationaryStart(std::uint8_t controlKind = 1)
{
    // The control kind in the third byte of record 5 decides whether ordinary points keep their
    // current: with 0 they store none. Tests append to this stream, and a later record 5, 4 or 7
    // in it replaces the setting made here.
    return RecordStream().cycle(1).step(1, 7).add(5, 1, controlKind).add(4, 1, 2).word(7, 100);
}

/// Everything a step holds, for comparing one state of the store with another.
auto picture(const StepData &s)
{
    // The tuple holds the values that the comparison covers; a field of StepData that is not
    // listed here can change without channelPicture noticing it.
    return std::tuple(s.DcPointCount, s.AcPointCount, s.Series.E, s.Series.I, s.Series.t,
            s.Series.Re, s.Series.Im, s.Series.F, s.PhysicalCycleNumber, s.StepEndText, s.OcpBefore,
            s.OcpAfter, s.SettlingPotential, s.SettlingCurrent, s.ScanRate, s.ControlKindGrid,
            s.WorkTime, s.InstrumentCharge, s.Summary);
}

// Gives each test its own rig, reached through a few shortcuts. The rig sits behind a pointer so
// that a test running through a table of cases can replace it and start each case with an empty
// store, log and set of signals.
class RecordDecoderTest : public ::testing::Test
{
protected:
    // May be called repeatedly for one channel: the decoder carries on with the cycle, step,
    // ranges and time that earlier calls left.
    void decode(int ch, const RecordStream &records)
    {
        rig->decoder.DecodeDataRecords(ch, records.bytes());
    }

    // Returns a copy, so a StepData taken before a further decode keeps its old values and can be
    // compared with the new ones.
    StepData step(int ch, int cycle, int number) const
    {
        return rig->store.step(ch, cycle, number);
    }

    /// Every step of the channel that holds memory, as pictures.
    std::vector<decltype(picture(StepData{}))> channelPicture(int ch) const
    {
        // Steps are visited in a fixed order, cycle by cycle, so two results compare position by
        // position and a value filed under the wrong step shows up as a difference.
        std::vector<decltype(picture(StepData{}))> all;
        for (int cycle = 1; cycle <= MaxRecordedCycles; ++cycle)
            for (int number = 1; number <= MaxSteps; ++number)
                all.push_back(picture(step(ch, cycle, number)));
        return all;
    }

    // Draining empties the log, so each call returns only the lines written since the previous
    // one. Tests call it once and keep the result, or call it to discard the lines of their
    // set-up.
    std::vector<LogLine> log() { return rig->shared.Log.drain(); }

    std::unique_ptr<DecoderRig> rig = std::make_unique<DecoderRig>();
};

} // namespace

TEST_F(RecordDecoderTest, StationaryStepFilesPointsTimesChargeAndStepValues)
{
    // The records follow the course of a step: the potential before it (2), the points (6), the
    // work time in milliseconds (57), the reason for its end (13) and the potential after it (3).
    // The 300 of record 57 becomes 0.3 s.
    decode(3,
            stationaryStart()
                    .words(2, mV(0), 0)
                    .words(6, mV(100), nA(1000))
                    .words(6, mV(100), nA(2000))
                    .words(6, mV(100), nA(3000))
                    .word(57, 300)
                    .add(13)
                    .words(3, mV(50), 0));

    StepData s = step(3, 1, 1);
    ASSERT_EQ(s.DcPointCount, 3);
    // The first point is one interval after the step start; the charge is the trapezoid sum
    // 0.1 s x 1.5 µA + 0.1 s x 2.5 µA, to single-precision times.
    const float times[] = {0.1F, 0.2F, 0.3F};
    // Raw codes of range 2 count nanoamperes, so 1000, 2000 and 3000 codes above zero become these
    // amperes.
    const double currents[] = {1e-6, 2e-6, 3e-6};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        DcPoint p = *s.dcPoint(k);
        EXPECT_FLOAT_EQ(p.E, 0.1F);
        EXPECT_FLOAT_EQ(p.I, static_cast<float>(currents[k - 1]));
        EXPECT_FLOAT_EQ(p.t, times[k - 1]);
    }
    // The charge is summed from single-precision times, so it is compared within a tolerance and
    // not for equality.
    EXPECT_NEAR(s.Summary.Charge, 0.4e-6, 1e-13);
    EXPECT_EQ(s.Summary.PointCount, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(s.Summary.LastTime), 0.3F);
    EXPECT_EQ(s.PhysicalCycleNumber, 7);
    EXPECT_EQ(s.Summary.PhysicalCycle, 7);
    EXPECT_EQ(s.ControlKindGrid, 1);
    EXPECT_EQ(s.Summary.Technique, 1);
    EXPECT_DOUBLE_EQ(s.OcpBefore, 1e-4 / 2) << "a measured 0 V is stored as half a resolution";
    EXPECT_DOUBLE_EQ(s.Summary.OcpAfter, 0.05);
    EXPECT_DOUBLE_EQ(s.WorkTime, 0.3);
    EXPECT_DOUBLE_EQ(s.Summary.WorkTime, 0.3);
    EXPECT_EQ(s.StepEndText, "Шаг завершен по времени работы");
    EXPECT_EQ(s.Summary.EndReason, "По времени");
    EXPECT_EQ(rig->shared.Signals.lastStepEndText(3), "Последний Шаг завершен по времени работы");

    EXPECT_EQ(rig->store.currentCycle(3), 1);
    EXPECT_EQ(rig->store.currentStep(3), 1);
    EXPECT_TRUE(rig->store.cycleUsed(3, 1));
    // The ring feeds the live view separately from the step's series; its Current is indexed from
    // 0, while dcPoint counts from 1.
    PointRing ring = rig->store.pointRing(3);
    ASSERT_EQ(ring.Count, 3);
    EXPECT_FLOAT_EQ(static_cast<float>(ring.Current[2]), 3e-6F);
    LastPoint last = rig->store.lastPoint();
    EXPECT_FLOAT_EQ(static_cast<float>(last.Time), 0.3F);
    EXPECT_DOUBLE_EQ(last.WorkTime, 0.3);
    EXPECT_EQ(rig->shared.NewDataDecoded.load(), 1);
    EXPECT_EQ(rig->shared.Signals.RedrawRequested.load(), 1);
    EXPECT_TRUE(log().empty());
}

// Runs the same two points through five record kinds. Trapezoids give 0.1 s x (1 + 2) / 2 µA =
// 0.15 µC, with nothing for the first point. Rectangles give 0.1 s x 1 µA + 0.1 s x 2 µA = 0.3 µC,
// so there the first point counts as well.
TEST_F(RecordDecoderTest, PointKindsTakeTheirCurrentTimeAndCharge)
{
    struct Case
    {
        const char *name;
        std::uint8_t controlKind;
        std::uint8_t tag;
        float secondCurrent;
        double charge;
        int ringCount;
    };

    // Two points of 1 µA and 2 µA, 100 ms apart, except where the kind says otherwise.
    const Case cases[] = {
            {"potentiostat", 1, 6, 2e-6F, 0.15e-6, 2},
            {"voltmeter stores no current", 0, 6, 0.0F, 0.0, 2},
            {"counted by rectangles, not shown", 1, 36, 2e-6F, 0.3e-6, 0},
            {"stepped points carry current also on a voltmeter", 0, 66, 2e-6F, 0.15e-6, 2},
            {"timed points add no charge", 1, 90, 2e-6F, 0.0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<DecoderRig>();
        // Every time base is set in every case, so that the table can vary the tag alone: record 7
        // serves the ordinary points, 65 the stepped ones of tag 66, and 89 gives the time in
        // milliseconds for tag 90.
        decode(1,
                stationaryStart(c.controlKind)
                        .word(65, 100)
                        .word(89, 0)
                        .words(c.tag, mV(10), nA(1000))
                        .word(89, 100)
                        .words(c.tag, mV(20), nA(2000)));
        StepData s = step(1, 1, 1);
        ASSERT_EQ(s.DcPointCount, 2);
        DcPoint second = *s.dcPoint(2);
        EXPECT_FLOAT_EQ(second.E, 0.02F);
        EXPECT_FLOAT_EQ(second.I, c.secondCurrent);
        // Only the distance between the points is compared, because the kinds start differently: a
        // timed point takes its time from record 89, here 0 ms for the first, while an ordinary
        // first point lies one interval after the start.
        EXPECT_NEAR(second.t - s.dcPoint(1)->t, 0.1F, 1e-6F);
        EXPECT_NEAR(s.Summary.Charge, c.charge, 1e-13);
        EXPECT_EQ(rig->store.pointRing(1).Count, c.ringCount);
    }
}

TEST_F(RecordDecoderTest, TimeBaseRecordsSetEachPointsTime)
{
    decode(1,
            RecordStream()
                    .cycle(1)
                    .step(1)
                    .add(5, 1, 1)
                    .add(4, 1, 2)
                    .words(37, 2200, 0) // 2200 x 2 / 44 MHz = 0.1 ms
                    .words(6, mV(1), nA(1))
                    .add(4, 1, 2) // before the second point: no pause
                    .words(6, mV(1), nA(1))
                    .add(4, 1, 2) // after it: 10 ms
                    .words(6, mV(1), nA(1))
                    .word(20, 50) // a 50 ms pause in place of one interval
                    .words(6, mV(1), nA(1))
                    .word(65, 20)
                    .words(66, mV(1), nA(1))
                    .word(89, 5000)
                    .words(90, mV(1), nA(1))
                    .word(7, 1000)
                    .words(6, mV(1), nA(1)));
    // Worked out in seconds: 0.0103 is 0.0002 + 0.0001 + 0.01 for the range change; 0.0603 is
    // 0.0103 + 0.05, the pause replacing the interval; 0.0804 is 0.0603 + 0.02 + 0.0001. Record 89
    // then sets 5.0 outright, and record 7 starts the time again at one interval of 1000 ms.
    const float expected[] = {1e-4F, 2e-4F, 0.0103F, 0.0603F, 0.0804F, 5.0F, 1.0F};
    StepData s = step(1, 1, 1);
    ASSERT_EQ(s.DcPointCount, 7);
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(s.dcPoint(k)->t, expected[k - 1], 1e-6F);
    }

    // A new step restarts at one interval; records 7 and 23 restart the live time readout.
    decode(1, RecordStream().step(2).words(6, mV(1), nA(1)));
    EXPECT_FLOAT_EQ(step(1, 1, 2).dcPoint(1)->t, 1.0F);
    for (const RecordStream &restart : {RecordStream().word(7, 1000), RecordStream().add(23)}) {
        // The first byte of a record is its tag, so the trace reads 7 or 23.
        SCOPED_TRACE(static_cast<int>(restart.bytes()[0]));
        decode(1, RecordStream().words(6, mV(1), nA(1)));
        // Shows that the readout has left 0 first; without it the check after the restart would
        // pass even if the record did nothing.
        ASSERT_GT(rig->store.lastPoint().Time, 0.0);
        decode(1, restart);
        EXPECT_EQ(rig->store.lastPoint().Time, 0.0);
    }
}

TEST_F(RecordDecoderTest, PotentialOnlyPointsTakeTheirCurrentLater)
{
    // Records 113 and 111 each add a point with a potential and no current; 114 and 112 then fill
    // in the current of the newest point. The pairs must stay in this order, since a current
    // record has no point of its own to create.
    decode(1,
            stationaryStart()
                    .word(113, mV(200))
                    .word(114, nA(5000))
                    .word(111, mV(300))
                    .word(112, nA(-1000)));
    StepData s = step(1, 1, 1);
    ASSERT_EQ(s.DcPointCount, 2);
    EXPECT_EQ(*s.dcPoint(1), (DcPoint{0.2F, 5e-6F, 0.1F}));
    DcPoint second = *s.dcPoint(2);
    EXPECT_FLOAT_EQ(second.E, 0.3F);
    EXPECT_FLOAT_EQ(second.I, -1e-6F);
    EXPECT_NEAR(second.t, 0.1001F, 1e-7F) << "a 113 advances the time by 0.1 ms, not the interval";
    // The second point enters the charge with a current of 0 beside the first point's 5 µA:
    // 0.1 ms x 2.5 µA; its own current, which comes later, does not correct it.
    EXPECT_NEAR(s.Summary.Charge, 2.5e-10, 1e-14);
    PointRing ring = rig->store.pointRing(1);
    ASSERT_EQ(ring.Count, 2);
    EXPECT_FLOAT_EQ(static_cast<float>(ring.Current[0]), 5e-6F);
}

// A reading of exactly 0 is replaced by a small non-zero value, and the part differs by quantity:
// half a resolution for the potentials before and after the step (0.5e-4 V), a whole one for the
// settling potential (1e-4 V), a tenth for the settling current (1e-10 A). Other readings pass
// unchanged, as the second case shows.
TEST_F(RecordDecoderTest, MeasuredZerosAreStoredAsPartsOfTheResolution)
{
    struct Case
    {
        const char *name;
        std::uint16_t potential;
        std::uint16_t current;
        double ocp;
        double settlingPotential;
        double settlingCurrent;
    };

    // Potential range 1 resolves 1e-4 V, current range 2 1e-9 A.
    const Case cases[] = {
            {"zero", mV(0), nA(0), 0.5e-4, 1e-4, 1e-10},
            {"measured", mV(-20), nA(-30), -0.02, -0.02, -30e-9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<DecoderRig>();
        decode(1,
                stationaryStart()
                        .words(2, c.potential, 0)
                        .words(3, c.potential, 0)
                        .words(15, c.potential, c.current));
        StepData s = step(1, 1, 1);
        EXPECT_DOUBLE_EQ(s.OcpBefore, c.ocp);
        EXPECT_DOUBLE_EQ(s.OcpAfter, c.ocp);
        EXPECT_DOUBLE_EQ(s.Summary.OcpBefore, c.ocp);
        EXPECT_DOUBLE_EQ(s.SettlingPotential, c.settlingPotential);
        EXPECT_DOUBLE_EQ(s.Summary.SettlingCurrent, c.settlingCurrent);
    }
}

TEST_F(RecordDecoderTest, ImpedancePointIsTheMeanOfItsCorrectedReadings)
{
    // Channel 1's gains give a scale of 100 x 0.1 x 10^2 = 1000 Ω on ranges 1 and 2; with
    // variant 2 and no calibration the correction is exactly Z = V x 1000 / I0.
    constexpr std::uint64_t Millihertz = 1'000'000'000ULL; // 1e-12 Hz units in 1 mHz
    // This is 1e15 units, more than 32 bits hold, so the upper half travels in record 62 and the
    // lower half in record 63.
    constexpr std::uint64_t Frequency = 1'000'000 * Millihertz; // 1 kHz

    struct Components
    {
        int vRe, vIm, iRe, iIm;
    };

    auto components = [](RecordStream &records, const Components &c, bool alternative) {
        std::uint8_t first = alternative ? 72 : 58;
        // Each component is sent with 1,000,000,000 added, which lets negative readings travel in
        // an unsigned word: 1,000,000,003 means 3.
        records.word(first, static_cast<std::uint32_t>(1'000'000'000 + c.vRe))
                .word(first + 1, static_cast<std::uint32_t>(1'000'000'000 + c.vIm))
                .word(first + 2, static_cast<std::uint32_t>(1'000'000'000 + c.iRe))
                .word(first + 3, static_cast<std::uint32_t>(1'000'000'000 + c.iIm));
    };
    for (bool alternative : {false, true}) {
        SCOPED_TRACE(alternative ? "tags 72-75" : "tags 58-61");
        rig = std::make_unique<DecoderRig>();
        rig->analyser.AnalyserVariant = 2;
        RecordStream records = stationaryStart().add(5, 8, 1);
        records.word(62, static_cast<std::uint32_t>(Frequency >> 32)).word(76, 12345);
        // Voltage 3 + 4j times 1000 Ω, divided by a current of 1000, leaves 3 + 4j.
        components(records, {3, 4, 1000, 0}, alternative); // Z = 3 + 4j
        // The low half of the frequency is what files the impedance point, so it has to follow the
        // four components and record 62.
        records.word(63, static_cast<std::uint32_t>(Frequency));
        decode(1, records);
        AcPoint first = *step(1, 1, 1).acPoint(1);
        EXPECT_EQ(first, (AcPoint{3.0F, 4.0F, 1000.0F}));

        RecordStream again;
        // 10j x 1000 / 2000j is 5. Record 77 then averages this into the existing point instead of
        // adding one: (3 + 5) / 2 = 4 and (4 + 0) / 2 = 2. No frequency is sent again, so the
        // point must keep its 1000 Hz.
        components(again, {0, 10, 0, 2000}, alternative); // Z = 5 + 0j
        again.add(77);
        decode(1, again);
        StepData s = step(1, 1, 1);
        ASSERT_EQ(s.AcPointCount, 1);
        EXPECT_EQ(*s.acPoint(1), (AcPoint{4.0F, 2.0F, 1000.0F}));
        LastPoint last = rig->store.lastPoint();
        EXPECT_EQ(last.Re, 4.0);
        EXPECT_EQ(last.Im, 2.0);
        EXPECT_EQ(last.Frequency, 1000.0);
    }
}

TEST_F(RecordDecoderTest, AnalyserRecordsBecomeMessages)
{
    // In the expected texts the third data byte is the number after the № sign. The first selects
    // the message, and in record 71 the fourth gives the current range that the message names.
    decode(1, RecordStream().add(67, 1, 0, 5).add(67, 12, 0, 6).add(71, 4, 0, 7, 2));
    FraMessages &messages = rig->store.FraMessages;
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.message(1), "F № 5 Перегрузка по DC току");
    EXPECT_EQ(messages.message(2), "") << "an unknown code still takes its place in the list";
    EXPECT_EQ(messages.message(3), "F № 7 >>> Уменьшил диап. тока № 2: 1 мА");
    EXPECT_EQ(rig->shared.Signals.FraMessagesArrived.load(), 1);
}

TEST_F(RecordDecoderTest, RunHeaderArrivesWithItsLastRecord)
{
    const std::string header = blockName("Coating test 17") + "2025-03-0414:05:07ABCDEFGHIJ";
    // 24 characters of name, 10 of date, 8 of time and 10 more make 52, or 13 records of four. The
    // first twelve carry 48 characters, which is why the signal must still be 0 after them and the
    // last record starts at offset 48.
    ASSERT_EQ(header.size(), 52U);
    decode(2,
            RecordStream().text({40, 41, 42, 43, 44, 45, 50, 51, 52, 53, 54, 55}, header.c_str()));
    EXPECT_EQ(rig->shared.Signals.NameArrived[2].load(), 0);
    decode(2, RecordStream().text({56}, header.c_str() + 48));
    EXPECT_EQ(rig->shared.Signals.NameArrived[2].load(), 1);
    ExperimentInfo info = rig->store.experimentInfo(2);
    EXPECT_EQ(std::string(info.begin(), info.begin() + 52), header);
}

TEST_F(RecordDecoderTest, SchedulerBlocksAreHandedOverAsTheirOwnCopies)
{
    // Set beforehand so that the check below can see record 100 clear it for the new block.
    rig->shared.AutosaveDone[2] = 1;
    decode(2,
            RecordStream()
                    .add(100, 1)
                    .cycle(1)
                    .step(1)
                    .add(5, 1, 1)
                    .add(4, 1, 2)
                    .word(7, 100)
                    .words(6, mV(10), nA(10))
                    .words(6, mV(20), nA(20)));
    EXPECT_EQ(rig->blocks.PlanRowRunning[2].load(), 1);
    EXPECT_EQ(rig->shared.Signals.PlanRowSelect.load(), 1);
    EXPECT_EQ(rig->shared.AutosaveDone[2].load(), 0);
    // The main window clears the running row meanwhile; the block keeps the row of its 100.
    rig->blocks.PlanRowRunning[2] = 0;
    // The six name records finish the block: with the last of them the name is put together from
    // the row number and the text without its blanks, and the data are handed over.
    decode(2, RecordStream().text({101, 102, 103, 104, 105, 106}, blockName("Blk 1").c_str()));

    std::vector<LogLine> lines = log();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].Text, "Начинаю новый блок данных планировщика N 1");
    EXPECT_EQ(lines[0].ShowInMemo, 1);
    EXPECT_EQ(lines[1].Text, "Закончен блок данных планировщика");
    EXPECT_EQ(lines[1].ShowInMemo, 0);
    EXPECT_EQ(lines[2].Text, "F name of pl:_N1_Blk1");
    EXPECT_EQ(rig->shared.Signals.SummaryChannel.load(), 2);

    // The next block empties the live store at once; the finished block keeps its points.
    rig->store.FraMessages.append("F № 1");
    decode(2, RecordStream().add(100, 2));
    EXPECT_EQ(step(2, 1, 1).DcPointCount, 0);
    EXPECT_EQ(rig->store.currentCycle(2), 0);
    EXPECT_EQ(rig->store.FraMessages.count(), 0);
    // Taken only after the next block has begun and emptied the live store. The points can still
    // be there only if the handed-over data are separate from it.
    std::optional<FinishedSchedulerBlock> block = rig->blocks.take();
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->Channel, 2);
    EXPECT_EQ(block->BlockRow, 1);
    EXPECT_EQ(block->SchedulerBlockName, "_N1_Blk1");
    EXPECT_EQ(block->SchedulerBlockSaving, 1) << "the first block creates the run's folder";
    ASSERT_NE(block->Data, nullptr);
    EXPECT_EQ(block->Data->CurrentCycle, 1);
    EXPECT_TRUE(block->Data->CycleUsed(1));
    const StepData *saved = block->Data->findStep(1, 1);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->DcPointCount, 2);
    EXPECT_EQ(*saved->dcPoint(2), (DcPoint{0.02F, 20e-9F, 0.2F}));

    // A block without points has nothing to save; a later one with points is not the first.
    decode(2, RecordStream().text({101, 102, 103, 104, 105, 106}, blockName("Empty").c_str()));
    EXPECT_FALSE(rig->blocks.take().has_value());
    // A block with a single impedance point and no others is still handed over. The bytes above
    // 0x7F arrive in a single-byte Cyrillic encoding and must come out as the UTF-8 letters of the
    // expected name, with leading and inner blanks dropped.
    decode(2,
            RecordStream()
                    .add(100, 3)
                    .cycle(1)
                    .step(1)
                    .add(5, 8, 1)
                    .word(62, 0)
                    .word(63, 1000)
                    .text({101, 102, 103, 104, 105, 106},
                            blockName("  \xC1\xEB\xEE\xEA  3").c_str()));
    block = rig->blocks.take();
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->SchedulerBlockName, "_N3_Блок3");
    EXPECT_EQ(block->SchedulerBlockSaving, 0);
    EXPECT_EQ(block->Data->findStep(1, 1)->AcPointCount, 1);
}

TEST_F(RecordDecoderTest, StoreLimitsStopTheDownloadAndSayWhy)
{
    struct Case
    {
        const char *name;
        RecordStream records;
        const char *line;
    };

    // A tenth of the data memory has been read.
    const std::string opening = "Канал: 1, загрузка %: 10. Загрузка прекращена по превышению ";
    // The point case has to stay last: the check after the loop reads the rig that the final case
    // leaves behind. There each of the two decodes adds one point, hence the limit plus 2.
    const Case cases[] = {
            {"recorded cycle 101", RecordStream().cycle(101),
                    "максимального количества программных циклов!"},
            {"physical cycle 1 000 001", RecordStream().step(2, 1'000'001),
                    "максимального количества физических циклов!"},
            {"point 820 001", RecordStream().words(6, mV(1), nA(1)),
                    "максимального количества точек данных!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<DecoderRig>();
        // The percentage in the message comes from the read pointer relative to the size of the
        // data memory, so a tenth of it gives the 10 in the expected line.
        rig->shared.DataReadPointer[1] = DataMemoryBytes / 10;
        decode(1, stationaryStart());
        // Moves the point index straight to the limit, which saves streaming 820,000 points; the
        // next point is then number 820,001.
        rig->store.channel(1)->Decode.PointIndex = RecordDecoder::MaxStepPoints;
        decode(1, c.records);
        decode(1, c.records);
        EXPECT_EQ(rig->store.channel(1)->Decode.DownloadStop, 1);
        std::vector<LogLine> lines = log();
        ASSERT_EQ(lines.size(), 1U) << "the limit is reported once";
        EXPECT_EQ(lines[0].Text, opening + c.line);
        EXPECT_EQ(lines[0].ShowInMemo, 1);
        // Recorded cycle 101 must not become the current position, as the store has no place for
        // it. In the other two cases the cycle was never changed.
        EXPECT_EQ(rig->store.currentCycle(1), 1);
    }
    // Past the limits the data stay: the physical cycle number and the points are stored.
    EXPECT_EQ(step(1, 1, 1).DcPointCount, RecordDecoder::MaxStepPoints + 2);
}

TEST(RoundPercent, KeepsTwoDecimalsThenFewer)
{
    // The cases fit a rule of at most two decimals and at most five significant digits: 12.3456
    // keeps two decimals, 1234.56 one and 12345.6 none.
    const std::pair<double, double> cases[] = {
            {12.3456, 12.35}, {0.0, 0.0}, {99.995, 100.0}, {1234.56, 1234.6}, {12345.6, 12346.0}};
    for (auto [x, expected] : cases) {
        SCOPED_TRACE(x);
        EXPECT_DOUBLE_EQ(RoundPercent(x), expected);
    }
}

// Each case is a record that cannot be applied: its number is out of range, or something it relies
// on has not arrived. It must leave the steps as they were, be logged once for its tag, and not
// hinder the records after it.
TEST_F(RecordDecoderTest, RecordsWithoutAPlaceChangeNothingAndAreReportedOnce)
{
    struct Case
    {
        const char *name;
        RecordStream setup;
        RecordStream fault;
        std::vector<int> tags;
    };

    // The components read as a voltage of 1 and a current of 1000, so in the cases that use them
    // only the missing point or the missing high half of the frequency can be the reason for
    // refusal.
    const RecordStream components = RecordStream().word(58, 1'000'000'001).word(60, 1'000'001'000);
    // Series n of a pulse step is filed n steps further on. From step 9, series 1 would go to step
    // 10 and series 2 to step 11, which the store does not have.
    const RecordStream pulseStep =
            RecordStream().cycle(1).step(9).add(5, 6, 1).add(4, 1, 2).word(7, 100).add(
                    109, 0, 0, 2);
    // Takes the stream by value, so pulseStep and the other set-ups can be reused without
    // gathering points from earlier cases.
    auto points = [](RecordStream records, int count) {
        for (int k = 0; k < count; ++k)
            records.words(6, mV(k), nA(k));
        return records;
    };
    // The tags are listed in the order of their first refusal. One bad record can bring down its
    // followers: after recorded cycle 0 is refused, the step and the point have no place either,
    // which gives 32, 1, 6. For the window before the first point, two points less a skip of 5
    // would end the average at point -3. A second low half is refused because the first one used
    // up the high half.
    const Case cases[] = {
            {"points before any cycle", {}, points({}, 2), {6}},
            {"recorded cycle 0", {}, points(RecordStream().cycle(0).step(1), 1), {32, 1, 6}},
            {"step 11", RecordStream().cycle(1), points(RecordStream().step(11), 1), {1, 6}},
            {"step 0", RecordStream().cycle(1), points(RecordStream().step(0), 1), {1, 6}},
            {"step values before any step", {},
                    RecordStream().words(2, mV(5), 0).word(57, 10).add(13).add(5, 1, 1),
                    {2, 57, 13, 5}},
            {"potential range 3 of a model with 2", stationaryStart(), RecordStream().add(4, 3, 2),
                    {4}},
            {"current range 4 of a model with 3", stationaryStart(), RecordStream().add(4, 1, 4),
                    {4}},
            {"current range 0", stationaryStart(), RecordStream().add(4, 1, 0), {4}},
            {"pulse series filed as step 11", points(pulseStep, 3), RecordStream().add(108, 2),
                    {108}},
            {"pulse series 0", points(pulseStep, 3), RecordStream().add(108, 0), {108}},
            {"pulse average before its set-up", points(stationaryStart(), 3),
                    RecordStream().add(108, 1), {108}},
            {"pulse average of a step without points", stationaryStart().add(109, 0, 0, 2),
                    RecordStream().add(108, 1), {108}},
            {"pulse window before the first point", points(stationaryStart().add(109, 0, 5, 3), 2),
                    RecordStream().add(108, 1), {108}},
            {"current without its potential-only point", points(stationaryStart(), 1),
                    RecordStream().word(114, nA(5)).word(112, nA(5)), {114, 112}},
            {"repeat reading before any impedance point", stationaryStart(),
                    RecordStream(components).add(77), {77}},
            {"frequency without its high part", stationaryStart(),
                    RecordStream(components).word(63, 1000), {63}},
            {"sweep rate low part alone", stationaryStart(), RecordStream().word(34, 5), {34}},
            {"second sweep rate low part", stationaryStart().pair(33, 34, Offset64 + 5),
                    RecordStream().word(34, 7), {34}},
            {"charge low part alone", stationaryStart(), RecordStream().word(82, 5), {82}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<DecoderRig>();
        decode(1, c.setup);
        // Discards what the set-up may have logged, so that the count below covers the faults
        // alone.
        log();
        const auto before = channelPicture(1);
        const DecodeState state = rig->store.channel(1)->Decode;

        // The same faults twice, then a header record: decoding goes on after them.
        decode(1, RecordStream(c.fault).text({40}, "Run "));
        decode(1, c.fault);

        // Compared through a plain bool, so a failure prints one line and not the contents of
        // every step.
        EXPECT_TRUE(channelPicture(1) == before) << "the store changed";
        DecodeState after = rig->store.channel(1)->Decode;
        EXPECT_EQ(after.PotentialRangeIndex, state.PotentialRangeIndex);
        EXPECT_EQ(after.CurrentRangeIndex, state.CurrentRangeIndex);
        EXPECT_EQ(after.PulseWindow, state.PulseWindow);
        EXPECT_EQ(after.PulsePointCount, state.PulsePointCount);
        EXPECT_EQ(std::string(rig->store.experimentInfo(1).data(), 4), "Run ");

        std::vector<LogLine> lines = log();
        // The faults were decoded twice, yet one line per tag is expected: a repeat on the same
        // channel stays silent.
        ASSERT_EQ(lines.size(), c.tags.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].Text.find("Канал: 1, запись данных с меткой "
                              + std::to_string(c.tags[i]) + " не применена: "),
                    std::string::npos)
                    << lines[i].Text;
            EXPECT_EQ(lines[i].ShowInMemo, 1);
        }
    }
}

TEST_F(RecordDecoderTest, RecordsCutByABlockEndAreCompletedByTheChannelsNextBlock)
{
    const RecordStream run = stationaryStart()
                                     .words(6, mV(10), nA(1))
                                     .words(6, mV(20), nA(2))
                                     .words(6, mV(30), nA(3));
    const std::vector<std::uint8_t> &bytes = run.bytes();
    // Channel 8 gets the stream in one piece and serves as the reference for the channels that get
    // it in fragments.
    decode(8, run);
    const auto whole = channelPicture(8);

    // Records are five bytes long. Blocks of 1 or 3 bytes hold no whole record, {4, 1} cuts each
    // one before its last byte, and 6 moves the cut by one byte a time (6, 12, 18, 24), so it
    // falls at every place within a record.
    const std::vector<std::size_t> chunkings[] = {{1}, {3}, {4, 1}, {6}, {7, 2}, {12, 13}};
    for (const auto &chunks : chunkings) {
        SCOPED_TRACE(::testing::PrintToString(chunks));
        rig = std::make_unique<DecoderRig>();
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size(); ++i) {
            std::size_t size = std::min(chunks[i % chunks.size()], bytes.size() - at);
            // Two channels cut at the same places keep their pieces apart.
            for (int ch : {1, 2})
                rig->decoder.DecodeDataRecords(ch, std::span(bytes).subspan(at, size));
            at += size;
        }
        EXPECT_TRUE(channelPicture(1) == whole);
        EXPECT_TRUE(channelPicture(2) == whole);
    }

    // A fresh download begins with whole records again.
    rig->decoder.DecodeDataRecords(1, std::span(bytes).first(3));
    // Clearing must also drop the three bytes kept from the cut record. Otherwise they would join
    // the first two bytes of the new run, and every later record would be read three bytes out of
    // place.
    rig->store.ClearChannelData(1, rig->shared);
    decode(1, run);
    EXPECT_TRUE(channelPicture(1) == whole);
}

TEST_F(RecordDecoderTest, NothingAfterTheEndMarkerOfABlockIsApplied)
{
    // Record 255 ends the block: the 20 mV point after it must not be stored, although it is
    // complete.
    RecordStream block = stationaryStart().words(6, mV(10), nA(1)).add(255).words(6, mV(20), 0);
    std::vector<std::uint8_t> bytes = block.bytes();
    bytes.insert(bytes.end(), {6, 0x75}); // the start of a record that never completes
    rig->decoder.DecodeDataRecords(1, bytes);
    EXPECT_EQ(step(1, 1, 1).DcPointCount, 1);
    EXPECT_EQ(rig->store.channel(1)->Decode.DownloadStop, 1);

    // The two loose bytes must have been dropped along with the rest of that block. Had they been
    // kept, this point would be read as the tail of a false record and 0.03 V would not appear.
    decode(1, RecordStream().words(6, mV(30), nA(3)));
    StepData s = step(1, 1, 1);
    ASSERT_EQ(s.DcPointCount, 2);
    EXPECT_FLOAT_EQ(s.dcPoint(2)->E, 0.03F);
}

TEST_F(RecordDecoderTest, HighPartsOfValuePairsStayWithTheirChannel)
{
    // Potentiostatic sweep rates travel in µV/s: 1.5 V/s on channel 1, -2^40 µV/s on 2.
    constexpr std::uint64_t First = Offset64 + 1'500'000;
    // 2^40 is 256 times 2^32, which puts this value's upper half well away from that of the first.
    constexpr std::uint64_t Second = Offset64 - (1ULL << 40);
    static_assert(First >> 32 != Second >> 32);
    // The halves are interleaved on purpose: both upper halves arrive before either lower half, so
    // a single stored half shared by the channels would give channel 1 the upper half of channel
    // 2.
    decode(1, stationaryStart().word(33, First >> 32));
    decode(2, stationaryStart().word(33, Second >> 32));
    decode(1, RecordStream().word(34, static_cast<std::uint32_t>(First)));
    decode(2, RecordStream().word(34, static_cast<std::uint32_t>(Second)));
    EXPECT_DOUBLE_EQ(step(1, 1, 1).ScanRate, 1.5);
    EXPECT_DOUBLE_EQ(step(2, 1, 1).Summary.ScanRate, -1099511.627776);
}

TEST_F(RecordDecoderTest, SixtyFourBitPairsCombineWithoutOverflow)
{
    struct Case
    {
        const char *name;
        std::uint8_t highTag;
        std::uint8_t lowTag;
        std::uint8_t controlKind;
        std::uint64_t word;
        double value;
    };

    // Charges scale by 1e-12, sweep rates by 1e-6 under control kind 1 and by 1e-12 under kind 2.
    // With every bit set the expected value is that of a signed -1: less the offset it is about
    // -4e18, which still fits in 64 signed bits and gives -4e6 C or -4e12 V/s.
    const Case cases[] = {
            {"charge 0", 81, 82, 1, Offset64, 0.0},
            {"charge one unit below 0", 81, 82, 1, Offset64 - 1, -1e-12},
            {"charge 5 C", 81, 82, 1, Offset64 + 5'000'000'000'000ULL, 5.0},
            {"every bit set", 81, 82, 1, ~0ULL, -4e6},
            {"galvanostatic sweep rate in pA/s", 33, 34, 2, Offset64 + 2'500'000, 2.5e-6},
            {"sweep rate with every bit set", 33, 34, 1, ~0ULL, -4e12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig = std::make_unique<DecoderRig>();
        decode(1, stationaryStart(c.controlKind).pair(c.highTag, c.lowTag, c.word));
        StepData s = step(1, 1, 1);
        EXPECT_DOUBLE_EQ(c.lowTag == 82 ? s.InstrumentCharge : s.ScanRate, c.value);
    }
}

TEST_F(RecordDecoderTest, SweepRatesWithDecadeCodes)
{
    // The decade code is not a plain exponent. The mantissa of 1500 is multiplied by 1e-8 for code
    // 3 and by 1e-6 for code 0 of record 35, and by 1 for both codes of record 38.
    const std::tuple<std::uint8_t, std::uint8_t, double> cases[] = {
            {35, 3, 1.5e-5}, {35, 0, 0.0015}, {38, 1, 1500.0}, {38, 21, 1500.0}};
    for (auto [tag, decade, rate] : cases) {
        SCOPED_TRACE(std::to_string(tag) + " decade " + std::to_string(decade));
        decode(1, stationaryStart().add(tag, 0, 0x05, 0xDC, decade)); // mantissa 1500
        EXPECT_DOUBLE_EQ(step(1, 1, 1).ScanRate, rate);
    }
}

TEST_F(RecordDecoderTest, PulseAveragesAndTheirDifferenceAreFiledAsFollowingSteps)
{
    // Points k = 1..6: 10k mV, k µA, 0.1k s. Skip 1 and average 2: series 1 takes points 2 and
    // 3 after four points, series 2 points 4 and 5 after six.
    RecordStream records = stationaryStart().add(5, 6, 1).add(109, 0, 1, 2);
    // Appends to the captured stream, so the averaging records can be placed between points. Their
    // position matters: record 108 counts back from the newest point at that moment.
    auto point = [&records](int k) { records.words(6, mV(10 * k), nA(1000 * k)); };
    for (int k = 1; k <= 4; ++k)
        point(k);
    records.add(108, 1);
    point(5);
    point(6);
    records.add(108, 2);
    decode(1, records);

    struct Expected
    {
        int step;
        float E, I, t;
        int summaryCount;
    };

    // Points 2 and 3 average to 25 mV, 2.5 µA and 0.25 s, points 4 and 5 to 45 mV, 4.5 µA and 0.45
    // s. The second series also files the difference in the step after its own: current 2.5 - 4.5
    // = -2 µA, at the mean potential and time. That step's summary keeps a count of 0.
    const Expected expected[] = {
            {2, 0.025F, 2.5e-6F, 0.25F, 1},
            {3, 0.045F, 4.5e-6F, 0.45F, 1},
            {4, 0.035F, -2e-6F, 0.35F, 0},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.step);
        StepData s = step(1, 1, e.step);
        ASSERT_EQ(s.DcPointCount, 1);
        DcPoint p = *s.dcPoint(1);
        EXPECT_NEAR(p.E, e.E, 1e-7F);
        EXPECT_NEAR(p.I, e.I, 1e-12F);
        EXPECT_NEAR(p.t, e.t, 1e-6F);
        EXPECT_EQ(s.Summary.PointCount, e.summaryCount);
    }
    EXPECT_EQ(step(1, 1, 2).PhysicalCycleNumber, 7) << "the set-up passes the physical cycle on";
}

TEST_F(RecordDecoderTest, PulseSetUpKeepsTheWindowBetweenOneAndAHundred)
{
    // A window of 0 is raised to 1, as a mean needs at least one point, and 250 is lowered to 100.
    // The skip count beside it is stored as sent.
    const std::pair<std::uint8_t, int> cases[] = {{0, 1}, {7, 7}, {250, 100}};
    for (auto [window, expected] : cases) {
        SCOPED_TRACE(window);
        decode(1, stationaryStart().add(109, 0, 3, window));
        EXPECT_EQ(rig->store.channel(1)->Decode.PulseWindow, expected);
        EXPECT_EQ(rig->store.channel(1)->Decode.PulseSkip, 3);
    }
}

TEST_F(RecordDecoderTest, MainsInterferenceIsCheckedEveryHundredPoints)
{
    // 5 ms points of a 1 µA, 50 Hz current: four samples a period, exact in raw codes.
    RecordStream records = stationaryStart().word(7, 5);
    const int wave[] = {0, -1000, 0, 1000};
    for (int n = 1; n <= 200; ++n)
        records.words(6, mV(1), nA(wave[n % 4]));
    decode(4, records);
    // 1 µA of the 1 mA range, from 25 periods and one point.
    EXPECT_NEAR(rig->shared.MainsPickup[4].load(), 1e-3, 5e-5);
    EXPECT_EQ(rig->shared.Signals.MainsPickupChannel.load(), 4);

    // These bring the count from 200 to 300 and so cause another check. Points without a current
    // show no interference, and both the value and the channel signal must return to 0.
    RecordStream potentialOnly;
    for (int n = 1; n <= 100; ++n)
        potentialOnly.word(113, mV(1));
    decode(4, potentialOnly);
    EXPECT_EQ(rig->shared.MainsPickup[4].load(), 0.0);
    EXPECT_EQ(rig->shared.Signals.MainsPickupChannel.load(), 0);
}

TEST_F(RecordDecoderTest, AnEmptyBlockStillRaisesItsSignals)
{
    // With no records at all the counters still rise. Channel 8 is used above and 9 is refused
    // with an exception.
    rig->decoder.DecodeDataRecords(5, {});
    EXPECT_EQ(rig->shared.NewDataDecoded.load(), 1);
    EXPECT_EQ(rig->shared.Signals.RedrawRequested.load(), 1);
    EXPECT_THROW(rig->decoder.DecodeDataRecords(9, {}), std::out_of_range);
}

TEST_F(RecordDecoderTest, WindowsReadWhileTheDeviceThreadDecodes)
{
    // Scheduler blocks of a sweep with impedance points, streamed in blocks of 90 records.
    RecordStream run;
    // A scheduler block is 7 + 300 x 3 + 7 = 914 records. As that is no multiple of the 90 records
    // in a call, blocks end at changing places within the calls.
    for (std::uint8_t row = 1; row <= 20; ++row) {
        run.add(100, row).cycle(1).step(1).add(5, 8, 1).add(4, 1, 2).word(7, 1).word(62, 0);
        for (int k = 0; k < 300; ++k)
            run.words(6, mV(k), nA(k)).word(58, 1'000'000'001).word(63, 1000);
        run.add(14).text({101, 102, 103, 104, 105, 106}, blockName("Sweep").c_str());
    }
    const std::vector<std::uint8_t> &bytes = run.bytes();
    std::atomic<bool> done = false;
    std::jthread device([&] {
        for (std::size_t at = 0; at < bytes.size(); at += 450)
            rig->decoder.DecodeDataRecords(
                    3, std::span(bytes).subspan(at, std::min<std::size_t>(450, bytes.size() - at)));
        // Set after the last decode has returned, so a reader that sees it true knows that no
        // further block will be queued.
        done = true;
    });
    int blocks = 0;
    // The flag is tested before the queue on purpose: once it is true the waiting count can only
    // fall, so the loop cannot leave with a finished block still in the queue.
    while (!done || rig->blocks.waitingCount() > 0) {
        StepData s = rig->store.step(3, 1, 1);
        // The copy may be taken at any moment of the decoding. Its count and its series must
        // agree, which fails if a reader can see a point half stored.
        EXPECT_EQ(s.Series.t.size(), static_cast<std::size_t>(s.DcPointCount));
        (void)rig->store.lastPoint();
        (void)rig->store.pointRing(3);
        (void)rig->shared.Signals.lastStepEndText(3);
        (void)rig->store.FraMessages.takeUnshown();
        (void)rig->shared.Log.drain();
        while (auto block = rig->blocks.take()) {
            // A block in the queue must already be complete, even while the device thread is
            // filling the live store for the next one.
            EXPECT_EQ(block->Data->findStep(1, 1)->DcPointCount, 300);
            ++blocks;
        }
    }
    device.join();
    EXPECT_EQ(blocks, 20);
}

TEST_F(RecordDecoderTest, ArbitraryBytesNeverBreakTheStore)
{
    // Every count matches its series, and the position never leaves the store.
    auto consistent = [](const ChannelData &data) {
        for (int cycle = 1; cycle <= MaxRecordedCycles; ++cycle)
            for (int number = 1; number <= MaxSteps; ++number)
                if (const StepData *s = data.findStep(cycle, number)) {
                    // A negative count turns into a huge unsigned number here and so fails the
                    // comparison with the size of the series.
                    auto dc = static_cast<std::size_t>(s->DcPointCount);
                    auto ac = static_cast<std::size_t>(s->AcPointCount);
                    if (s->Series.E.size() != dc || s->Series.I.size() != dc
                            || s->Series.t.size() != dc || s->Series.Re.size() != ac
                            || s->Series.F.size() != ac)
                        return false;
                }
        // 0 is allowed for both: it is the position before any cycle or step has begun, as after
        // record 100.
        return data.CurrentCycle >= 0 && data.CurrentCycle <= MaxRecordedCycles
                && data.CurrentStep >= 0 && data.CurrentStep <= MaxSteps;
    };
    // Records built to reach the deep paths: cycle, step, range and series numbers mostly near
    // the edges of the store, every other byte random, cut into blocks of any length.
    const std::uint8_t tags[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 20, 23, 32, 33, 34, 35, 36, 37, 38, 40,
            56, 57, 58, 59, 60, 61, 62, 63, 65, 66, 67, 71, 77, 81, 82, 89, 90, 100, 101, 106, 107,
            108, 109, 111, 112, 113, 114, 255, 0, 99, 200};
    // The fixed seed and a plain remainder, in place of a library distribution, give the same
    // bytes on every run and platform, so a failing round can be repeated.
    std::mt19937 random(20240611);
    // The result is cut to 8 bits, so n must not exceed 256.
    auto below = [&random](std::size_t n) { return static_cast<std::uint8_t>(random() % n); };
    // Each channel has its own stream, because the decoder holds back an unfinished record per
    // channel and the rest of it must reach that same channel.
    PerChannel<std::vector<std::uint8_t>> streams;
    for (int round = 0; round < 4000; ++round) {
        int ch = below(8) + 1;
        std::vector<std::uint8_t> &stream = streams[ch];
        for (int k = below(40); k > 0; --k) {
            // Elements of a braced list are evaluated from left to right, which keeps the sequence
            // of random draws fixed.
            std::uint8_t record[5] = {
                    tags[below(std::size(tags))], below(255), below(255), below(255), below(255)};
            if (record[0] == 32 || record[0] == 1 || record[0] == 4 || record[0] == 108) {
                // Values run a little past what the store takes: 0 to 12 goes beyond step 10, 0 to
                // 102 beyond recorded cycle 100, and 0 to 4 beyond current range 3. Fully random
                // bytes would seldom name a valid place, and most records would be refused early.
                record[1] = below(13);
                record[2] = record[0] == 4 ? below(5) : 0;
                record[3] = 0;
                record[4] = below(103);
            }
            stream.insert(stream.end(), std::begin(record), std::end(record));
        }
        // Up to 199 bytes, without regard to record ends. What is not decoded stays in the stream
        // for a later round of the same channel.
        std::size_t size = std::min<std::size_t>(below(200), stream.size());
        rig->decoder.DecodeDataRecords(ch, std::span(stream).first(size));
        stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
        // About one round in a hundred clears the channel, often in the middle of a record. The
        // stream then goes on with the remaining bytes of that record, so the decoder meets data
        // bytes in the place of tags.
        if (below(100) == 0)
            rig->store.ClearChannelData(ch, rig->shared);
        // Emptying the queue in each round checks every handed-over block and keeps copies from
        // piling up over the 4000 rounds.
        while (auto block = rig->blocks.take())
            ASSERT_TRUE(consistent(*block->Data)) << "round " << round;
    }
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_TRUE(consistent(*rig->store.channel(ch)));
    }
}
