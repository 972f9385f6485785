/*
 * Runs the calibration procedures against a simulated instrument whose converters have known
 * offsets, and compares the constants stored in it with the expected words. A session must read a
 * channel before it may write it, and the procedures work through that session on the caller's
 * values. The operator is replaced by a list of reference readings, and the prompt and wait hooks
 * let a test break the link at a chosen moment.
 */
#include "AnalyserModel.h"
#include "InstrumentRig.h"
#include "core/service/AnalyserBench.h"
#include "core/service/CalibrationProcedures.h"
#include "core/service/CalibrationSession.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovalis;
using namespace ovalis::service;
using sim::InstrumentSetup;
using test::InstrumentRig;

namespace {

/// The program's side of the calibration window on a simulated instrument: the link, the
/// session and the procedures, with a scripted operator.
struct CalibrationRig
{
    explicit CalibrationRig(InstrumentSetup setup = {}) : rig(std::move(setup))
    {
        // The eight-channel chassis has 3 potential ranges and the one-channel instrument 4. This
        // shifts the rows of the constants, so it has to agree with the simulated instrument.
        rig.config.PotentialRangeCount = rig.instrument.channelCount() == 8 ? 3 : 4;
        for (int ch = 1; ch <= rig.instrument.channelCount(); ++ch)
            rig.state.ChannelBoardType[ch] = rig.instrument.channel(ch).BoardType;
        // Gives each channel converters with default values; the zero calibration test takes its
        // expected offsets from a default ConverterModel.
        for (int ch = 1; ch <= rig.instrument.channelCount(); ++ch)
            rig.instrument.update(ch, [](sim::SimChannel &c) { c.Converters.emplace(); });
    }

    // The hooks capture this rig by pointer, so it must outlive the procedures that use them.
    ProcedureHooks hooks()
    {
        ProcedureHooks h;
        h.showValues = [this](const CalibrationValues &) { ++shows; };
        h.askReference = [this](const std::string &prompt) -> Result<double> {
            prompts.push_back(prompt);
            // Runs before the answer is given, so a fault injected here hits the readings that
            // follow this prompt.
            if (onPrompt)
                onPrompt();
            // An empty list plays an operator who cancels. Each reading is used once, in order, so
            // a test also fails if a procedure asks more often than planned.
            if (references.empty())
                return Error{"отменено оператором"};
            double v = references.front();
            references.erase(references.begin());
            return v;
        };
        h.memoLine = [this](const std::string &line) { memo.push_back(line); };
        // Does not wait at all, which keeps the tests fast, but still marks the moment for onWait.
        h.wait = [this](int) {
            if (onWait)
                onWait();
        };
        return h;
    }

    // Counts the served frames with command 9, the constants writes, so a test can tell that
    // nothing was written even when the stored bytes look the same.
    long writes() const
    {
        auto commands = rig.instrument.served();
        return std::count_if(commands.begin(), commands.end(),
                [](const sim::Instrument::Served &s) { return s.command == 9; });
    }

    InstrumentRig rig;
    // Holds the link, commands, config and constants of the rig, and so is declared after it.
    CalibrationSession session{rig.link, rig.commands, rig.config, rig.constants};
    std::vector<std::string> prompts;
    std::vector<double> references;
    std::vector<std::string> memo;
    std::function<void()> onPrompt;
    std::function<void()> onWait;
    int shows = 0;
};

} // namespace

TEST(Calibration, ReadEditWriteReadShowsTheCellAndKeepsTheReservedBytes)
{
    CalibrationRig c;
    auto before = c.rig.instrument.channel(1).Constants;
    CalibrationValues values;
    ASSERT_EQ(c.session.write(1, values).ok(), false); // nothing read yet: refused
    EXPECT_EQ(c.writes(), 0);

    ASSERT_EQ(c.session.read(1, values), 0);
    // Word 0 holds the serial number, so Adc[i] is word i + 1 and Adc[4] below is word 5.
    EXPECT_EQ(values.Adc[0], c.rig.instrument.constantsWord(1, 1));
    values.Adc[4] = 123456; // U Gain 1
    values.AnalyserCalibration[3] = -250.0;
    auto written = c.session.write(1, values);
    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(*written, 0);
    auto after = c.rig.instrument.channel(1).Constants;
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 5), 123456);
    // Analyser values lie two words apart from word 41 and are stored with 1e9 added, so -250
    // reads 999999750.
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 41 + 2 * 3 + 1), 1'000'000'000 - 250);
    // The 45 bytes from 452 to 496 are not part of the edited values and must come back as they
    // were read.
    EXPECT_TRUE(std::equal(after.begin() + 452, after.begin() + 497, before.begin() + 452));

    CalibrationValues again;
    ASSERT_EQ(c.session.read(1, again), 0);
    EXPECT_EQ(again.Adc[4], 123456);
    EXPECT_EQ(again.AnalyserCalibration[3], -250.0);
    EXPECT_EQ(again, values);

    // A value the word cannot carry sends nothing at all.
    c.rig.instrument.clearServed();
    // One value that does not fit stops the whole write, including the other values, which would
    // fit.
    values.Dac[0] = -5;
    EXPECT_FALSE(c.session.write(1, values).ok());
    EXPECT_TRUE(c.rig.instrument.served().empty());
}

TEST(Calibration, ChannelBlockOfTheEightChannelChassis)
{
    CalibrationRig c(InstrumentSetup::eightChannel());
    CalibrationValues values;
    // Channel 1 is read first because it supplies the serial number that a later read of channel 3
    // leaves in place.
    ASSERT_EQ(c.session.read(1, values), 0);
    const std::int64_t serial = values.SerialNumber;
    ASSERT_EQ(c.session.read(3, values), 0);
    EXPECT_EQ(values.Adc[0], c.rig.instrument.constantsWord(3, 1));
    EXPECT_EQ(values.SerialNumber, serial); // channel 1's serial number stays
    values.Dac[6] = 33333; // I Offset
    ASSERT_EQ(c.session.selectChannel(3), 0);
    ASSERT_EQ(*c.session.write(3, values), 0);
    // With 3 potential ranges the converter block has 16 rows, so Dac[6], its seventh row, is word
    // 16 + 7 = 23. On the one-channel instrument the block has 18 rows.
    EXPECT_EQ(c.rig.instrument.constantsWord(3, 23), 33333);
    EXPECT_EQ(c.rig.instrument.constantsWord(3, 0), serial);
    // Channel 2 was never read: writing it is refused.
    EXPECT_FALSE(c.session.write(2, values).ok());
}

TEST(Calibration, ZeroCalibrationWritesTheConvertersOffsets)
{
    for (bool eight : {false, true}) {
        SCOPED_TRACE(eight ? "eight-channel chassis" : "one-channel instrument");
        CalibrationRig c(eight ? InstrumentSetup::eightChannel() : InstrumentSetup{});
        const int ch = eight ? 2 : 1;
        CalibrationValues values;
        // Fills the session's copy of the constants, without which the procedure's writes would be
        // refused.
        ASSERT_EQ(c.session.read(ch, values), 0);
        CalibrationProcedures procedures(c.session, c.rig.state, c.hooks());
        Status s = procedures.zeroCalibration(ch, values);
        ASSERT_TRUE(s.ok()) << s.message() << "; " << c.rig.seen();

        const sim::ConverterModel m;
        const GridLayout layout = gridLayout(c.session.form());
        // The ADC rows come first and the DAC rows repeat the same order behind them, so a DAC
        // word is its ADC row plus the number of rows.
        const int dacFirst = layout.rowCount();
        for (int r = 1; r <= layout.PotentialRanges; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(c.rig.instrument.constantsWord(ch, layout.offsetRow(r)),
                    m.AdcPotentialOffset[static_cast<std::size_t>(r - 1)]);
            EXPECT_EQ(c.rig.instrument.constantsWord(ch, dacFirst + layout.offsetRow(r)),
                    m.DacPotentialOffset[static_cast<std::size_t>(r - 1)]);
        }
        EXPECT_EQ(
                c.rig.instrument.constantsWord(ch, layout.currentOffsetRow()), m.AdcCurrentOffset);
        EXPECT_EQ(c.rig.instrument.constantsWord(ch, dacFirst + layout.currentOffsetRow()),
                m.DacCurrentOffset);
        // The caller's values are updated too, not only the instrument; Dac counts from 0 and rows
        // from 1.
        EXPECT_EQ(values.Dac[static_cast<std::size_t>(layout.currentOffsetRow() - 1)],
                m.DacCurrentOffset);
        // One line per potential range goes to the memo on the one-channel instrument.
        EXPECT_EQ(c.memo.size(), eight ? 0u : 4u);
    }
}

TEST(Calibration, GainCalibrationsAgainstTheOperatorsReadings)
{
    CalibrationRig c;
    CalibrationValues values;
    ASSERT_EQ(c.session.read(1, values), 0);
    CalibrationProcedures procedures(c.session, c.rig.state, c.hooks());
    // The gain calibrations below count from the offsets found here.
    Status s = procedures.zeroCalibration(1, values);
    ASSERT_TRUE(s.ok()) << s.message() << "; " << c.rig.seen();

    // The set code lies 16000 above the DAC offset, so the count moves 16000.
    c.references = {1.6, 1.6, 0.8, 0.8};
    s = procedures.potentialCalibration(1, values);
    ASSERT_TRUE(s.ok()) << s.message() << "; " << c.rig.seen();
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 5), 1'000'000); // 1e4 x 1.6 x 1e6 / 16000
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 18 + 5), 1'000'000);
    // A reading of 0.8 instead of 1.6 over the same 16000 codes halves the gain.
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 8), 500'000);
    // Four prompts use up the four prepared readings.
    EXPECT_EQ(c.prompts, (std::vector<std::string>(4, "Введите потенциал")));

    // Current range 3: 20000 codes above the offset; 2 mA: 1e8 pA / 20000 x 10 = 50000.
    c.references = {2e-3};
    // Calibrates from range 3 to range 3, so a single reading is enough.
    s = procedures.currentCalibration(1, 3, 3, values);
    ASSERT_TRUE(s.ok()) << s.message() << "; " << c.rig.seen();
    // Current gains follow row 9, the current offset: range 3 is row 12 of the ADC block and word
    // 30 in the DAC block.
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 9 + 3), 1'000'000);
    EXPECT_EQ(c.rig.instrument.constantsWord(1, 18 + 9 + 3), 1'000'000);
}

TEST(Calibration, AFailureHalfWayWritesNothing)
{
    CalibrationRig c;
    CalibrationValues values;
    ASSERT_EQ(c.session.read(1, values), 0);
    auto before = c.rig.instrument.channel(1).Constants;
    CalibrationProcedures procedures(c.session, c.rig.state, c.hooks());

    // The readings after the second prompt are lost: nothing of the first range is written.
    c.references = {1.6, 1.6};
    int prompts = 0;
    // Cuts off the reply after the second prompt, when a first reading has already been taken and
    // a partial result exists.
    c.onPrompt = [&] {
        if (++prompts == 2)
            c.rig.sim().injectFault(sim::Fault::Silence);
    };
    Status s = procedures.potentialCalibration(1, values);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("показания"), std::string::npos) << s.message();
    EXPECT_EQ(c.writes(), 0);
    // Comparing the whole block also catches a change made by other means than command 9.
    EXPECT_EQ(c.rig.instrument.channel(1).Constants, before);

    // A prompt the operator cancels stops the procedure as well.
    c.onPrompt = nullptr;
    c.references.clear();
    // No references are left, so the first prompt is cancelled, although ranges 1 to 9 were asked
    // for.
    s = procedures.currentCalibration(1, 1, 9, values);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(c.writes(), 0);

    // The zero calibration stops at the first unacknowledged configuration: no write after it.
    ASSERT_EQ(c.session.read(1, values), 0);
    int waits = 0;
    // Starts at -1, which a write count cannot equal, so the final comparison also fails if the
    // third wait is never reached.
    long writesAtFault = -1;
    c.onWait = [&] {
        if (++waits == 3) {
            writesAtFault = c.writes();
            c.rig.sim().injectFault(sim::Fault::Silence);
        }
    };
    s = procedures.zeroCalibration(1, values);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(c.writes(), writesAtFault);
}

TEST(Calibration, AnalyserBenchReadsTheRawArraysAndTheTestValue)
{
    CalibrationRig c;
    sim::AnalyserModel analyser;
    analyser.install(c.rig.sim());
    AnalyserBench bench(c.rig.link);
    SineArrayBlock block;
    bool read = false;
    // Block 3 starts at sample 251, and its index 249 is sample 500, so a block holds 250 samples
    // of each array.
    ASSERT_EQ(bench.readSineArrayBlock(3, block, read), 0);
    EXPECT_TRUE(read);
    EXPECT_EQ(block.first(0), sim::AnalyserModel::arraySample(251, false));
    EXPECT_EQ(block.second(249), sim::AnalyserModel::arraySample(500, true));
    std::int32_t value = 0;
    ASSERT_EQ(bench.readTestValue(value, read), 0);
    EXPECT_EQ(value, sim::AnalyserModel::TestValue);

    // With the link down the error count is still 0; only the read flag tells that value was not
    // refreshed.
    c.rig.state.LinkUp = 0;
    EXPECT_EQ(bench.readTestValue(value, read), 0);
    EXPECT_FALSE(read);
}
