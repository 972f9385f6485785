/*
 * Drives DeviceCommands, and the LinkRetries wrappers that call it, against a simulated
 * instrument. Tests build an InstrumentRig, put the simulated channel into a known state with
 * rig.instrument.update, may spoil replies through rig.sim(), then run a command and compare the
 * bytes received, the values stored in rig.state, rig.constants and rig.config, and the log. A
 * plain command reports 0 for success, or for a link that is down, and 1 for a failure; a wrapper
 * also logs its error count, reconnects and repeats. takeReceived and takeLog empty what they
 * return, so a test calls them just before the step whose output it wants to see alone.
 */
#include "InstrumentRig.h"
#include "ReconnectionLines.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace ovalis;
using namespace std::chrono;
using device::ChannelConfigFrame;
using device::DeviceCommands;
using sim::InstrumentSetup;
using sim::SimChannel;
using test::framed;
using test::InstrumentRig;
using test::operator+;
using Bytes = std::vector<std::uint8_t>;

namespace {

/// A program folder whose "CfgFiles\Def.txt" holds `lines` (none: no file at all).
class ProgramFolder
{
public:
    // std::nullopt and an empty string differ: the first leaves CfgFiles without a Def.txt, the
    // second would create an empty one. The folder itself is made in both cases, so the "missing"
    // case is about the file and not its directory.
    explicit ProgramFolder(std::optional<std::string> lines)
    {
        std::filesystem::create_directories(m_folder / "CfgFiles");
        // Binary mode keeps the "\r\n" in the test strings as written; in text mode Windows would
        // turn it into "\r\r\n". The temporary stream is flushed and closed at the end of the
        // statement, so the file is complete before a command reads it.
        if (lines)
            std::ofstream(m_folder / "CfgFiles" / "Def.txt", std::ios::binary) << *lines;
    }

    std::string path() const { return m_folder.path().string(); }

private:
    test::TempFolder m_folder{"base"};
};

// Four numbers, one to a line, as SendUserProtection expects them: 2, -2, 0.1 and -0.1. The
// leading space before the positive ones is part of the input that has to be accepted.
const char *const DefLines = " 2.00000000000000E+0000\r\n-2.00000000000000E+0000\r\n"
                             " 1.00000000000000E-0001\r\n-1.00000000000000E-0001\r\n";

/// A constants block whose word i is `first + i`, with the option markers in the last bytes.
Bytes constantsBlock(std::size_t size, std::int32_t first, std::uint8_t marker)
{
    // Starts at zero, so bytes past the last whole word stay 0 when size is no multiple of four.
    Bytes block(size, 0);
    // The bound i + 4 <= size admits whole words only. With size 500 the last word starts at byte
    // 496 and is word 124.
    for (std::size_t i = 0; i + 4 <= size; ++i) {
        if (i % 4 != 0)
            continue;
        // The sum is made in signed arithmetic and then cast, so that the shifts below work on an
        // unsigned value. The first word of a block starting at 1'000'000'100 is that number
        // itself, and word 8 is 1'000'000'108, which lets a test read the word index off a decoded
        // value.
        auto word = static_cast<std::uint32_t>(first + static_cast<std::int32_t>(i / 4));
        // Highest byte first: b = 0 shifts by 24 and b = 3 by 0, so 1'000'000'100 (0x3B9ACA64) is
        // laid down as 3B 9A CA 64.
        for (int b = 0; b < 4; ++b)
            block[i + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(word >> (24 - 8 * b));
    }
    // Needs a block of at least three bytes. It overwrites the low three bytes of the last word
    // (bytes 497 to 499 of 500), so a test must not expect that word to keep its counted value.
    std::fill(block.end() - 3, block.end(), marker);
    return block;
}

} // namespace

// The rows of a table run in order on one rig, so a row starts from whatever instrument state the
// earlier rows left. What is compared is the complete byte sequence, command byte included.
TEST(DeviceCommands, EachCommandSendsItsBytes)
{
    struct Case
    {
        const char *name;
        // Takes the commands object as an argument because the tables are built before any rig
        // exists.
        std::function<std::int32_t(DeviceCommands &)> operation;
        Bytes expected;
    };

    // The single byte that follows the command in most rows; with a channel number or a value it
    // travels inside the longer data instead.
    const Bytes key{123};
    // Takes the place of the key in commands 3, 6 and 10, which erase the memory, send a channel
    // configuration and clear the work program.
    const Bytes confirmation{19, 199, 218};
    const Bytes cellSwitch = framed({0x80, 0x20, 2, 0, 1, 0, 0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x90,
            0x80, 0x20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Bytes protection = framed({0x3B, 0xB9, 0x4E, 0x80, 0x3B, 0x7C, 0x45, 0x80, 0x37, 0x82,
            0xDA, 0xE5, 0xE6, 0x06, 0xE8, 0x00, 0x37, 0x82, 0xDA, 0xB7, 0x55, 0x19, 0x18, 0x00});
    // Outlives both rigs below, since SendUserProtection reads Def.txt through the base folder
    // while the table runs.
    ProgramFolder folder(DefLines);

    // Some rows depend on their arguments. StartWork(3, 1, 0) sends command 16 with both numbers
    // in the frame, while a last argument of 1 sends command 61 with the key alone and the numbers
    // do not travel. The final byte of command 53 is the low byte of the sum of all bytes before
    // it, the command included: for the reverse sweep 53 + 123 + 111 = 287, and 287 - 256 = 31.
    const std::vector<Case> oneChannel = {
            {"identify", [](auto &c) { return c.IdentifyDevice(); }, Bytes{1} + key},
            {"short status", [](auto &c) { return c.ReadShortStatus(1); }, Bytes{2} + key},
            {"probe without a selection", [](auto &c) { return c.ProbeChannel(1); },
                    Bytes{2} + key},
            {"erase memory", [](auto &c) { return c.EraseDeviceMemory(); },
                    Bytes{3} + confirmation},
            {"channel configuration connecting the external cell",
                    [](auto &c) {
                        return c.SendChannelConfig(ChannelConfigFrame::cellSwitching(9, true));
                    },
                    Bytes{6} + confirmation + cellSwitch},
            {"readings", [](auto &c) { return c.ReadReadings(); }, Bytes{7} + key},
            {"raw readings", [](auto &c) { return c.ReadRawReadings(); }, Bytes{7} + key},
            {"constants block", [](auto &c) { return c.ReadDeviceConstants(); }, Bytes{8} + key},
            {"clear work program", [](auto &c) { return c.ClearWorkProgram(); },
                    Bytes{10} + confirmation},
            {"user protection from Def.txt", [](auto &c) { return c.SendUserProtection(); },
                    Bytes{15} + protection},
            {"start work", [](auto &c) { return c.StartWork(3, 1, 0); },
                    Bytes{16} + framed({0, 0, 0, 3, 0, 0, 0, 1})},
            {"start the scheduler", [](auto &c) { return c.StartWork(5, 5, 1); }, Bytes{61} + key},
            {"forced stop", [](auto &c) { return c.ForceStop(); }, Bytes{17} + key},
            {"full status", [](auto &c) { return c.ReadChannelStatus(1); }, Bytes{18} + key},
            {"selection on one channel sends nothing", [](auto &c) { return c.SelectChannel(1); },
                    Bytes{}},
            {"pause", [](auto &c) { return c.PauseWork(); }, Bytes{22} + key},
            {"next step", [](auto &c) { return c.NextStep(); }, Bytes{23} + key},
            {"reverse sweep", [](auto &c) { return c.ReverseSweep(); },
                    Bytes{53, 123, 111, 0, 0, 0, 0, 0, 0, 0, 0, 31}},
            {"set half a volt", [](auto &c) { return c.SetValueOnTheFly(0, 0.5); },
                    Bytes{53, 123, 112, 0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x97, 0xA1, 0x20,
                            static_cast<std::uint8_t>((53 + 123 + 112 + 0x37 + 0x82 + 0xDA + 0xCE
                                                              + 0x9D + 0x97 + 0xA1 + 0x20)
                                    & 0xFF)}},
            {"set a microampere", [](auto &c) { return c.SetValueOnTheFly(1, 1e-6); },
                    Bytes{53, 123, 113, 0x37, 0x82, 0xDA, 0xCE, 0x9D, 0x9F, 0x42, 0x40,
                            static_cast<std::uint8_t>((53 + 123 + 113 + 0x37 + 0x82 + 0xDA + 0xCE
                                                              + 0x9D + 0x9F + 0x42 + 0x40)
                                    & 0xFF)}},
            {"stop at the end of the cycle", [](auto &c) { return c.StopAtCycleEnd(); },
                    Bytes{62} + key},
    };
    // On this chassis a status request carries the channel number next to the key under its own
    // command, 32 or 33, instead of 2 or 18. Probing and reading constants work on the selected
    // channel instead, so they send a selection (20) first; a probe sends it twice and then asks
    // for the short status with command 2.
    const std::vector<Case> eightChannels = {
            {"short status of a channel", [](auto &c) { return c.ReadShortStatus(3); },
                    Bytes{32} + framed({123, 3})},
            {"full status of a channel", [](auto &c) { return c.ReadChannelStatus(5); },
                    Bytes{33} + framed({123, 5})},
            {"select a channel", [](auto &c) { return c.SelectChannel(4); },
                    Bytes{20} + framed({4, 123})},
            {"probe selects twice", [](auto &c) { return c.ProbeChannel(2); },
                    Bytes{20} + framed({2, 123}) + Bytes{20} + framed({2, 123}) + Bytes{2, 123}},
            {"channel constants", [](auto &c) { return c.ReadChannelConstants(2); },
                    Bytes{20} + framed({2, 123}) + Bytes{8, 123}},
            {"reverse sweep, paced", [](auto &c) { return c.ReverseSweep(); },
                    Bytes{53, 123, 111, 0, 0, 0, 0, 0, 0, 0, 0, 31}},
    };

    for (bool eight : {false, true}) {
        InstrumentRig rig(eight ? InstrumentSetup::eightChannel() : InstrumentSetup::oneChannel());
        rig.state.setBaseFolder(folder.path());
        // ReadChannelConstants asks nothing of a channel whose board type is 0, so without this
        // the "channel constants" row would see no bytes.
        for (int ch = 1; ch <= rig.instrument.channelCount(); ++ch)
            rig.state.ChannelBoardType[ch] = 16;
        for (const Case &c : eight ? eightChannels : oneChannel) {
            SCOPED_TRACE(c.name);
            // Drops the bytes of the previous row, so that the comparison below covers this one
            // operation.
            rig.takeReceived();
            EXPECT_EQ(c.operation(rig.commands), 0);
            // A command without a reply may still be on its way to the instrument.
            EXPECT_TRUE(test::waitUntil(
                    [&] { return rig.sim().received().size() >= c.expected.size(); }));
            // The wait above ends as soon as enough bytes are there; this comparison then also
            // catches wrong or surplus ones. For the row that expects nothing the wait ends at
            // once.
            EXPECT_EQ(rig.takeReceived(), c.expected);
        }
        // Taken once after the whole table: a command that succeeds leaves no log line at this
        // level. The lines with an error count come from the retry wrappers.
        EXPECT_EQ(rig.takeLog(), std::vector<std::string>{});
    }
}

// Looks at the other end of the link: not the bytes, but what the simulated channel holds after
// taking them in.
TEST(DeviceCommands, TheInstrumentReceivesWhatWasSent)
{
    InstrumentRig rig(InstrumentSetup::eightChannel());
    ProgramFolder folder(DefLines);
    rig.state.setBaseFolder(folder.path());
    // Has to come first, because the four commands after it name no channel and land on the
    // selected one.
    ASSERT_EQ(rig.commands.SelectChannel(6), 0);
    ASSERT_EQ(rig.commands.StartWork(7, 2, 0), 0);
    ASSERT_EQ(rig.commands.SendUserProtection(), 0);
    ASSERT_EQ(rig.commands.SetValueOnTheFly(0, -0.25), 0);
    // The values differ where possible, so that swapped fields would show: 3, 2 and 1 must come
    // back as current range, potential range and control kind, and the closing 4 as frame[16].
    ChannelConfigFrame config{3, 2, 1, 1.5e6, 1, 1, 1, 4};
    ASSERT_EQ(rig.commands.SendChannelConfig(config), 0);

    SimChannel six = rig.instrument.channel(6);
    EXPECT_EQ(six.Cycles, 7);
    EXPECT_EQ(six.Skip, 2);
    // A channel at work reports 2, an idle one 1, so this shows that StartWork took effect.
    EXPECT_EQ(six.WorkState, 2);
    // The potential travels in millionths: -0.25 becomes -250'000.
    EXPECT_EQ(six.SetPotentialCode, -250000);
    ASSERT_TRUE(six.Protection.has_value());
    EXPECT_EQ((*six.Protection)[3], 0x80);
    EXPECT_EQ(six.CurrentRange, 3);
    EXPECT_EQ(six.PotentialRange, 2);
    EXPECT_EQ(six.ControlKind, 1);
    EXPECT_EQ(six.CellOn, 1);
    ASSERT_TRUE(six.ChannelConfig.has_value());
    const auto &frame = *six.ChannelConfig;
    // The first two bytes hold the low 16 bits of the value, high byte first. 1'500'000 is
    // 0x16E360, so they must be 0xE3 and 0x60; the upper part 0x16 does not appear in them.
    EXPECT_EQ(frame[0] << 8 | frame[1], 1'500'000 & 0xFFFF);
    EXPECT_EQ(frame[14], 1);
    EXPECT_EQ(frame[16], 4);
    // A neighbour that was not selected keeps its zero, so the commands did not go to channel 1 or
    // to the whole chassis.
    EXPECT_EQ(rig.instrument.channel(1).Cycles, 0);
}

TEST(DeviceCommands, PacedWritesWaitBetweenTheirBytes)
{
    InstrumentRig rig(InstrumentSetup::eightChannel());
    // Clears what building the rig may have sent, so that the time stamps below belong to this one
    // command.
    rig.takeReceived();
    ASSERT_EQ(rig.commands.ReverseSweep(), 0);
    // One time stamp per received byte: the command byte, ten data bytes and the checksum. The
    // size is asserted first because front() and back() need a filled container, and because the
    // sum of the pauses depends on there being twelve bytes.
    auto at = rig.sim().receivedAt();
    ASSERT_EQ(at.size(), 12u);
    // 7 ms after the command byte and 6 ms after each of the next ten bytes: 67 ms between the
    // first byte and the checksum. Single gaps jitter with the instrument's own reading.
    EXPECT_GE(duration_cast<milliseconds>(at.back() - at.front()).count(), 60);
}

// One set of instrument values is read under four combinations of cell, external cell, noise meter
// and program cycle; the table holds just the results that depend on them.
TEST(DeviceCommands, FullStatusIsDecoded)
{
    struct Case
    {
        const char *name;
        bool noiseMeter;
        std::uint8_t cellOn;
        std::uint8_t externalCell;
        std::uint32_t programCycle;
        // The instrument sends -2'500'000 in every row. Normally that reads as -2.5e-6, in steps
        // of 1e-12; with the noise meter set it reads as -2.5, in steps of 1e-6.
        double current;
        double charge;
        std::int32_t programCycleRead;
        std::uint8_t activeCellOn;
    };

    const Case cases[] = {
            {"cell on, external cell", false, 1, 1, 7, -2.5e-6, 1.5, 7, 1},
            {"cell off: no current, no charge", false, 0, 1, 7, 0.0, 0.0, 7, 0},
            {"noise meter with the cell off keeps its current", true, 0, 0, 7, -2.5, 0.0, 7, 0},
            {"recorded cycle 0 reads as 1", false, 1, 0, 0, -2.5e-6, 1.5, 1, 0},
    };
    InstrumentRig rig(InstrumentSetup::eightChannel());
    // Channel 4, the one read below, is made the active one so that ActiveCellOn can be checked
    // against its status.
    rig.state.ActiveChannel = 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for every row, as the rig is shared and a noise meter left on would change how
        // the next row's current is decoded.
        rig.config.NoiseMeter = c.noiseMeter ? 1 : 0;
        rig.instrument.update(4, [&](SimChannel &ch) {
            ch.WorkState = 2;
            ch.ModeKind = 3;
            ch.StepNumber = 4;
            // Larger than 65'535, so a decoder that took just two bytes for the cycle would fail
            // here.
            ch.PhysicalCycle = 70000;
            ch.ProgramCycle = c.programCycle;
            ch.CurrentRange = 5;
            ch.PotentialRange = 2;
            ch.ControlKind = 1;
            ch.CellOn = c.cellOn;
            ch.ExternalCell = c.externalCell;
            ch.AutoRange = 1;
            ch.PotentialMicrovolts = 1'234'567;
            ch.CurrentFine = -2'500'000;
            ch.TimeMs = -12'345;
            ch.ChargeMantissa = 1500;
            ch.ChargeDecade = 3;
            ch.WritePointer = 2'050'000;
        });
        ASSERT_EQ(rig.commands.ReadChannelStatus(4), 0);
        device::ChannelStatus s = rig.state.channelStatus(4);
        // The work state is kept per channel in an atomic of its own, outside the ChannelStatus
        // snapshot taken above.
        EXPECT_EQ(rig.state.ChannelWorkState[4].load(), 2);
        EXPECT_EQ(s.RunningModeKind, 3);
        EXPECT_EQ(s.StepNumber, 4);
        EXPECT_EQ(s.PhysicalCycle, 70000);
        // A recorded cycle of 0 is raised to 1, while 7 passes unchanged.
        EXPECT_EQ(s.ProgramCycle, c.programCycleRead);
        EXPECT_EQ(s.CurrentRangeNumber, 5);
        EXPECT_EQ(s.PotentialRangeNumber, 2);
        // The three status bits carry, in this order, ControlKind, CellOn and ExternalCell.
        EXPECT_EQ(s.StatusBit0, 1);
        EXPECT_EQ(s.StatusBit1, c.cellOn);
        EXPECT_EQ(s.StatusBit2, c.externalCell);
        EXPECT_EQ(s.StatusAutoRange, 1);
        EXPECT_DOUBLE_EQ(s.Potential, 1.234567);
        // With the cell off the decoder reports 0 although the instrument still sends a value; a
        // noise meter is the exception and keeps its current.
        EXPECT_DOUBLE_EQ(s.Current, c.current);
        // The time is signed and comes in milliseconds: -12'345 gives -12.345 seconds.
        EXPECT_DOUBLE_EQ(s.Time, -12.345);
        // With the cell off the charge is forced to 0, but the decade checked next keeps its 3.
        // The tolerance allows for rounding when the mantissa is scaled.
        EXPECT_NEAR(s.Charge, c.charge, 1e-12);
        EXPECT_EQ(s.ChargeDecade, 3);
        EXPECT_EQ(s.WritePointer, 2'050'000);
        // Derived from the write pointer, which is also stored as received: 2'050'000 stands for
        // half of the memory.
        EXPECT_DOUBLE_EQ(s.MemoryUsedPercent, 50.0);
        // Needs both the cell and the external cell: 1 and 1 give 1, while 0 and 1, 1 and 0, and 0
        // and 0 all give 0.
        EXPECT_EQ(rig.state.ActiveCellOn.load(), c.activeCellOn);
    }
}

// Good values are read and stored first, then the instrument's values are changed and the replies
// spoilt. Anything that slipped through from a bad reply would therefore differ from what is
// stored.
TEST(DeviceCommands, BadRepliesLeaveWhatWasStored)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.instrument.update(1, [](SimChannel &c) {
        c.WorkState = 2;
        c.PotentialMicrovolts = 500'000;
        c.BoardType = 3;
    });
    ASSERT_EQ(rig.commands.ReadChannelStatus(1), 0);
    ASSERT_EQ(rig.commands.ReadShortStatus(1), 0);
    ASSERT_EQ(rig.commands.ReadReadings(), 0);
    ASSERT_EQ(rig.commands.ReadDeviceConstants(), 0);
    // A copy and not a reference, because rig.constants is the object that a wrongly accepted
    // block would change.
    const instrument::DeviceConstants constantsBefore = rig.constants;
    rig.instrument.update(1, [](SimChannel &c) {
        c.WorkState = 7;
        c.PotentialMicrovolts = 900'000;
        c.BoardType = 4;
        // Keeps the size of the block and changes just its content, so the length alone gives no
        // reason to refuse it.
        c.Constants.assign(c.Constants.size(), 9);
    });

    struct Case
    {
        const char *name;
        sim::Fault fault;
        std::function<std::int32_t()> operation;
    };

    const Case cases[] = {
            {"full status, wrong checksum", sim::Fault::WrongChecksum,
                    [&] { return rig.commands.ReadChannelStatus(1); }},
            {"short status, silence", sim::Fault::Silence,
                    [&] { return rig.commands.ReadShortStatus(1); }},
            {"readings, short", sim::Fault::LostBytes, [&] { return rig.commands.ReadReadings(); }},
            {"constants, all zero", sim::Fault::AllZero,
                    [&] { return rig.commands.ReadDeviceConstants(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.sim().injectFault(c.fault, 3);
        // The plain command counts one error and leaves reconnecting to the wrappers.
        EXPECT_EQ(c.operation(), 1);
    }
    EXPECT_EQ(rig.state.ChannelWorkState[1].load(), 2);
    EXPECT_DOUBLE_EQ(rig.state.channelStatus(1).Potential, 0.5);
    EXPECT_EQ(rig.state.ChannelBoardType[1].load(), 3);
    // 500'000 from the first reading; 0.9 here would mean that the short reply had been decoded.
    EXPECT_DOUBLE_EQ(rig.state.liveReadings().Potential, 0.5);
    EXPECT_EQ(rig.constants.Channel[1], constantsBefore.Channel[1]);
    // Of the four failures just the constants block writes a log line, saying that the former
    // constants stay in use. The status and readings commands report by return value alone.
    EXPECT_EQ(rig.takeLog(),
            std::vector<std::string>{
                    "Калибровочные константы прибора не прочитаны, остаются прежние|1"});
}

TEST(DeviceCommands, ShortStatusAndProbeStoreTheChannelState)
{
    // Slot 3 is given board type 0 and stands for an empty place in the chassis.
    InstrumentRig rig(InstrumentSetup::eightChannel({28, 28, 0, 28, 28, 28, 28, 28}));
    rig.instrument.update(2, [](SimChannel &c) {
        c.WorkState = 5;
        c.Overheat = 1;
    });
    // The probe stores three things from one short status: the board type, the work state and the
    // overheat mark.
    EXPECT_EQ(rig.commands.ProbeChannel(2), 0);
    EXPECT_EQ(rig.state.ChannelBoardType[2].load(), 28);
    EXPECT_EQ(rig.state.ChannelWorkState[2].load(), 5);
    EXPECT_EQ(rig.state.ChannelOverheat[2].load(), 1);
    // An empty slot answers zeros, which count as no answer: the channel stays absent.
    EXPECT_EQ(rig.commands.ProbeChannel(3), 1);
    EXPECT_EQ(rig.state.ChannelBoardType[3].load(), 0);
    // No probe came before for channel 4: a short status alone also fills in the board type. Work
    // state 1 is that of an idle channel.
    EXPECT_EQ(rig.commands.ReadShortStatus(4), 0);
    EXPECT_EQ(rig.state.ChannelBoardType[4].load(), 28);
    EXPECT_EQ(rig.state.ChannelWorkState[4].load(), 1);
}

TEST(DeviceCommands, AReplyThatIsNoStatusIsAskedAgainAndLeavesTheChannelAsItWas)
{
    // The acknowledgement passes a short status's checksum, and so does a work state the
    // instrument never reports; channel 2 is idle, channel 4 works.
    enum class Look { Probe, ShortStatus, DeviceThreadsLook };

    struct Case
    {
        const char *name;
        bool acknowledgement; ///< else work state 9, which stays
        Look look;
    };

    // The device thread's look is not paired with work state 9. That state stays, so the repeat
    // after the reconnection would get it again, while the check below expects this look to end
    // with 0.
    const std::vector<Case> cases{
            {"a probe answered by the acknowledgement", true, Look::Probe},
            {"a status look answered by the acknowledgement", true, Look::ShortStatus},
            {"the device thread's look answered by the acknowledgement", true,
                    Look::DeviceThreadsLook},
            {"a probe answered with work state 9", false, Look::Probe},
            {"a status look answered with work state 9", false, Look::ShortStatus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One idle and one working channel, so a fixed default written over the stored state would
        // be wrong for at least one of them.
        for (const int ch : {2, 4}) {
            SCOPED_TRACE("channel " + std::to_string(ch));
            InstrumentRig rig(InstrumentSetup::eightChannel({28, 28, 28, 28, 28, 28, 28, 28}));
            rig.instrument.update(4, [](SimChannel &s) { s.WorkState = 2; });
            const std::uint8_t trueState = ch == 4 ? 2 : 1;
            // Filled in beforehand, since the point is that a refused reply leaves these values
            // alone. An empty board type could not show whether something was overwritten.
            rig.state.ChannelBoardType[ch] = 28;
            rig.state.ChannelWorkState[ch] = trueState;
            if (c.acknowledgement)
                rig.instrument.acknowledgeShortStatuses(1, ch);
            else
                rig.instrument.update(ch, [](SimChannel &s) { s.WorkState = 9; });
            // Runs the same kind of look a second time further down. The final return is for the
            // compiler, which does not treat a switch over an enum as covering every path.
            const auto look = [&] {
                switch (c.look) {
                case Look::Probe:
                    return rig.commands.ProbeChannel(ch);
                case Look::ShortStatus:
                    return rig.commands.ReadShortStatus(ch);
                case Look::DeviceThreadsLook:
                    return rig.retries.retryReadShortStatus(ch);
                }
                return -1;
            };
            // Called after the failed look and again after the good one. Both must give the same
            // values, first because nothing was stored and then because the true status was.
            const auto expectTrueState = [&] {
                EXPECT_EQ(rig.state.ChannelBoardType[ch].load(), 28) << rig.seen();
                EXPECT_EQ(rig.state.ChannelWorkState[ch].load(), trueState) << rig.seen();
                EXPECT_EQ(rig.state.ChannelOverheat[ch].load(), 0) << rig.seen();
            };
            // The device thread asks again after a reconnection, as for a lost reply.
            EXPECT_EQ(look(), c.look == Look::DeviceThreadsLook ? 0 : 1) << rig.seen();
            expectTrueState();
            // One acknowledgement was ordered, so the next look gets a real status and succeeds.
            // With work state 9 a second look would fail in the same way, so it is left out.
            if (c.acknowledgement) {
                EXPECT_EQ(look(), 0) << rig.seen();
                expectTrueState();
            }
        }
    }
}

// Both commands send the same request, as the byte table shows, but take the reply apart
// differently.
TEST(DeviceCommands, ReadingsAreDecoded)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.instrument.update(1, [](SimChannel &c) {
        c.RawPotential = 0x1234;
        c.RawCurrent = 0xFEDC;
        c.PotentialMicrovolts = -750'000;
        c.CurrentFine = 3'000'000;
    });
    ASSERT_EQ(rig.commands.ReadReadings(), 0);
    device::LiveReadings r = rig.state.liveReadings();
    EXPECT_EQ(r.RawPotentialWord, 0x1234);
    EXPECT_EQ(r.RawCurrentWord, 0xFEDC);
    EXPECT_DOUBLE_EQ(r.Potential, -0.75);
    // The fine current counts in steps of 1e-12: 3'000'000 gives 3e-6.
    EXPECT_DOUBLE_EQ(r.Current, 3e-6);

    ASSERT_EQ(rig.commands.ReadRawReadings(), 0);
    r = rig.state.liveReadings();
    // Here the two 16-bit words form one 32-bit number, the potential's in the upper half: 0x1234
    // and 0xFEDC give 0x1234FEDC.
    EXPECT_EQ(r.RawPotentialWord, 0x1234FEDC);
    // The raw form keeps the word as transmitted, which is the microvolts plus an offset of
    // 1'000'000'000. For -750'000 that is 999'250'000, so negative values travel as positive
    // words.
    EXPECT_EQ(r.RawCurrentWord, 1'000'000'000 - 750'000);
    EXPECT_DOUBLE_EQ(r.Potential, -0.75);
}

// As word i of the block is w0 + i, an expected value names the word its field comes from. The
// option bytes at the end are tested with the marker and then without it.
TEST(DeviceCommands, ConstantsBlockIsDecoded)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.instrument.update(
            1, [](SimChannel &c) { c.Constants = constantsBlock(500, 1'000'000'100, 123); });
    ASSERT_EQ(rig.commands.ReadDeviceConstants(), 0);
    const instrument::DeviceConstants &k = rig.constants;
    const instrument::ChannelConstants &c = k.Channel[1];
    const std::int32_t w0 = 1'000'000'100;
    EXPECT_EQ(k.SerialNumberWord, w0);
    // The range arrays count from 1. This block has four potential ranges, so the offsets take
    // words 1 to 4 and the gains words 5 to 8.
    EXPECT_EQ(c.PotentialAdcOffset[1], w0 + 1);
    EXPECT_EQ(c.PotentialAdcGain[4], w0 + 8);
    EXPECT_EQ(c.CurrentAdcOffset, w0 + 9);
    EXPECT_EQ(c.CurrentAdcGain[1], w0 + 10);
    EXPECT_EQ(c.CurrentAdcGain[9], w0 + 18);
    EXPECT_EQ(c.PotentialDacOffset[1], w0 + 19);
    EXPECT_EQ(c.PotentialDacGain[4], w0 + 26);
    EXPECT_EQ(c.CurrentDacOffset, w0 + 27);
    EXPECT_EQ(c.CurrentDacGain[9], w0 + 36);
    // The fields above keep the word as sent; from here the offset of 1'000'000'000 is taken off.
    // Word 37 is 1'000'000'137 and is stored as 137.
    EXPECT_EQ(k.EShOffset, 100 + 37);
    EXPECT_EQ(k.IShGain, 100 + 40);
    // Group 1 row 1 is words 41 and 42; group 4 row 9 is words 111 and 112.
    EXPECT_DOUBLE_EQ(k.AnalyserCalibration[36], 141);
    // The words of a pair go to different halves of the array: the first to the half that starts
    // at 36, the second to the half that starts at 0. With four groups of nine rows the last pair,
    // 41 + 2 * 35 = 111 and 112, ends up at 71 and 35.
    EXPECT_DOUBLE_EQ(k.AnalyserCalibration[0], 142);
    EXPECT_DOUBLE_EQ(k.AnalyserCalibration[71], 211);
    EXPECT_DOUBLE_EQ(k.AnalyserCalibration[35], 212);
    EXPECT_EQ(rig.config.SchedulerOption, 1);
    EXPECT_EQ(rig.config.IrCompensationAvailable, 1);
    EXPECT_EQ(rig.config.ImpedanceModulePresent, 1);

    // Marker 0 must set the options back to 0, so a read has to write them either way and not
    // merely switch them on.
    rig.instrument.update(1, [](SimChannel &ch) { ch.Constants = constantsBlock(500, 5, 0); });
    ASSERT_EQ(rig.commands.ReadDeviceConstants(), 0);
    EXPECT_EQ(rig.config.SchedulerOption, 0);
    EXPECT_EQ(rig.config.ImpedanceModulePresent, 0);
}

TEST(DeviceCommands, ChannelConstantsOfTheEightChannelChassis)
{
    InstrumentRig rig(InstrumentSetup::eightChannel({16, 16, 0, 16, 16, 16, 16, 16}));
    // Channel 1 goes first on purpose: if the later read of channel 2 also stored a serial number,
    // the check for 1000 below would fail.
    for (int ch : {1, 2}) {
        rig.instrument.update(ch, [ch](SimChannel &c) {
            // The words of channel 1 start at 1000 and those of channel 2 at 2000, so a value also
            // tells which channel's block it came from.
            c.Constants = constantsBlock(240, 1000 * ch, 0);
            // Just the last byte gets the marker, and that is enough to turn SchedulerOption on.
            c.Constants[239] = 123;
        });
        rig.state.ChannelBoardType[ch] = 16;
        ASSERT_EQ(rig.commands.ReadChannelConstants(ch), 0);
    }
    const instrument::ChannelConstants &two = rig.constants.Channel[2];
    EXPECT_EQ(two.PotentialAdcOffset[1], 2001);
    EXPECT_EQ(two.PotentialAdcOffset[3], 2003);
    EXPECT_EQ(two.PotentialAdcOffset[4], 0); // the chassis has three potential ranges
    // With three potential ranges instead of four everything behind them moves up: the gains are
    // words 4 to 6, the current offset is word 7, and the last current gain of the first half is
    // word 16.
    EXPECT_EQ(two.PotentialAdcGain[3], 2006);
    EXPECT_EQ(two.CurrentAdcOffset, 2007);
    EXPECT_EQ(two.CurrentAdcGain[9], 2016);
    EXPECT_EQ(two.PotentialDacOffset[1], 2017);
    EXPECT_EQ(two.PotentialDacGain[3], 2022);
    EXPECT_EQ(two.CurrentDacOffset, 2023);
    EXPECT_EQ(two.CurrentDacGain[9], 2032);
    EXPECT_EQ(rig.constants.SerialNumberWord, 1000); // from channel 1 only
    EXPECT_EQ(rig.constants.Channel[1].CurrentAdcOffset, 1007);
    EXPECT_EQ(rig.config.SchedulerOption, 1);

    rig.takeReceived();
    EXPECT_EQ(rig.commands.ReadChannelConstants(3), 0); // no board: nothing asked
    EXPECT_EQ(rig.takeReceived(), Bytes{});
}

TEST(DeviceCommands, IdentificationStoresTheTypeCode)
{
    InstrumentRig rig(InstrumentSetup::oneChannel(18));
    ASSERT_EQ(rig.commands.IdentifyDevice(), 0);
    EXPECT_EQ(rig.config.ChassisTypeCode, 18);

    rig.takeReceived();
    // Unlike a failed status or constants read, a failed identification does not keep the old
    // value: the type code goes from 18 to 0.
    rig.sim().injectFault(sim::Fault::Silence);
    EXPECT_EQ(rig.commands.IdentifyDevice(), 1);
    EXPECT_EQ(rig.config.ChassisTypeCode, 0);
    // There is no reply to show that the bytes have arrived, so the test waits for them. The third
    // byte, a zero, goes out after the unanswered question.
    EXPECT_TRUE(test::waitUntil([&] { return rig.sim().received().size() >= 3; }));
    EXPECT_EQ(rig.takeReceived(), (Bytes{1, 123, 0}));
}

TEST(DeviceCommands, NothingGoesOutWhileTheLinkIsDown)
{
    InstrumentRig rig(InstrumentSetup::eightChannel());
    rig.state.LinkUp = 0;
    // A board type other than 0, so that ReadChannelConstants(1) is stopped by the link and not by
    // the check for an absent channel.
    rig.state.ChannelBoardType[1] = 16;
    // Any value but 0 will do: a failed identification would clear it, one that is skipped leaves
    // it.
    rig.config.ChassisTypeCode = 8;
    rig.takeReceived();
    // Counted on the sending side as well, because an empty list at the instrument could also mean
    // that the bytes are still on their way.
    const std::uint64_t sent = rig.link.SentByteCount.load();
    DeviceCommands &c = rig.commands;
    const std::function<std::int32_t()> operations[] = {[&] { return c.IdentifyDevice(); },
            [&] { return c.ReadShortStatus(1); }, [&] { return c.ProbeChannel(1); },
            [&] { return c.EraseDeviceMemory(); },
            [&] { return c.SendChannelConfig(ChannelConfigFrame{}); },
            [&] { return c.ReadReadings(); }, [&] { return c.ReadRawReadings(); },
            [&] { return c.ReadDeviceConstants(); }, [&] { return c.ReadChannelConstants(1); },
            [&] { return c.ClearWorkProgram(); }, [&] { return c.SendUserProtection(); },
            [&] { return c.StartWork(1, 0, 0); }, [&] { return c.StartWork(1, 0, 1); },
            [&] { return c.ForceStop(); }, [&] { return c.ReadChannelStatus(1); },
            [&] { return c.SelectChannel(2); }, [&] { return c.PauseWork(); },
            [&] { return c.NextStep(); }, [&] { return c.SendComment("опыт"); },
            [&] { return c.ReverseSweep(); }, [&] { return c.SetValueOnTheFly(0, 1.0); },
            [&] { return c.StopAtCycleEnd(); }};
    int n = 0;
    for (const auto &operation : operations) {
        // The operations have no names, so a failure is traced by its position in the list,
        // counted from 0.
        SCOPED_TRACE(n++);
        // A link that is down counts as nothing to do and not as an error, so callers get 0 and no
        // log line.
        EXPECT_EQ(operation(), 0);
    }
    EXPECT_EQ(rig.link.SentByteCount.load(), sent);
    EXPECT_EQ(rig.takeReceived(), Bytes{});
    EXPECT_EQ(rig.config.ChassisTypeCode, 8);
    EXPECT_EQ(rig.takeLog(), std::vector<std::string>{});
}

// The comment is 52 characters long: 24 for the name, 18 for the clock and 10 of filling.
TEST(DeviceCommands, CommentCarriesTheNameAndTheClock)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    ASSERT_EQ(rig.commands.SendComment("ЖЖЖЖ-1"), 0);
    auto comment = rig.instrument.channel(1).Comment;
    ASSERT_TRUE(comment.has_value());
    std::string text(comment->begin(), comment->end());
    // Each of the four Cyrillic letters becomes one '&', the ASCII "-1" passes unchanged, and '&'
    // also fills the field: 6 + 18 = 24.
    EXPECT_EQ(text.substr(0, 24), "&&&&-1" + std::string(18, '&'));
    // Comparing the whole rest of the text also fixes the total length, so the clock taken out
    // below has its full 18 characters.
    EXPECT_EQ(text.substr(42), std::string(10, '&'));
    const std::string clock = text.substr(24, 18);
    for (std::size_t i = 0; i < clock.size(); ++i) {
        SCOPED_TRACE(i);
        // 'd' is a mark for "some digit", since the time is not known in advance. The resulting
        // pattern is dd.dd.dddddd-dd-dd.
        char expected = (i == 2 || i == 5) ? '.' : (i == 12 || i == 15) ? '-' : 'd';
        if (expected == 'd')
            EXPECT_TRUE(clock[i] >= '0' && clock[i] <= '9');
        else
            EXPECT_EQ(clock[i], expected);
    }
}

// Covers a file that is absent, too short, unreadable in one line, or holding a number that has no
// code. In each case the command must stop before it sends anything.
TEST(DeviceCommands, UserProtectionNeedsAReadableDefFile)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> file;
        // A part of the message and not all of it: the bad number must be reported with its line,
        // here "строка 2", the others with the file name.
        std::string messagePart;
    };

    const Case cases[] = {
            {"missing", std::nullopt, "Def.txt"},
            {"three numbers", std::string("1\r\n-1\r\n0.5\r\n"), "Def.txt"},
            {"not a number", std::string("1\r\nминус\r\n0.5\r\n-0.5\r\n"), "строка 2"},
            {"beyond the code", std::string("1e7\r\n-1\r\n0.5\r\n-0.5\r\n"), "Def.txt"},
    };
    InstrumentRig rig(InstrumentSetup::oneChannel());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no Def.txt from the case before can be found.
        ProgramFolder folder(c.file);
        rig.state.setBaseFolder(folder.path());
        rig.takeReceived();
        EXPECT_EQ(rig.commands.SendUserProtection(), 1);
        // The wrapper hands back a Status, so its caller can show the reason and not just a count.
        Status status = rig.retries.retrySendUserProtection();
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.messagePart), std::string::npos) << status.message();
        auto log = rig.takeLog();
        // One line from the plain command and one from the wrapper, nothing else: the wrapper
        // neither logs its usual error count nor reconnects, since a new link would not mend the
        // file. The size is asserted because the lines are then read by index.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], status.message() + "|1");
        EXPECT_EQ(log[1], status.message() + "|1");
        EXPECT_EQ(rig.takeReceived(), Bytes{});
        EXPECT_FALSE(rig.instrument.channel(1).Protection.has_value());
        // A faulty file says nothing about the connection, so the link stays marked as up.
        EXPECT_EQ(rig.state.LinkUp.load(), 1);
    }
}

// NaN, a finite number that is too large, and infinity all fail during conversion. Infinity gets
// the same "not a number" message as NaN; just the finite one is called too large.
TEST(DeviceCommands, ValuesWithoutACodeAreRefusedBeforeAnythingIsSent)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.takeReceived();
    EXPECT_EQ(rig.commands.SetValueOnTheFly(0, std::nan("")), 1);
    EXPECT_EQ(rig.commands.SetValueOnTheFly(1, 1e10), 1);
    ChannelConfigFrame config;
    config.Value = HUGE_VAL;
    EXPECT_EQ(rig.commands.SendChannelConfig(config), 1);
    EXPECT_EQ(rig.takeReceived(), Bytes{});
    EXPECT_EQ(rig.takeLog(),
            (std::vector<std::string>{"Значение не задано: Значение не является числом|1",
                    "Значение не задано: Значение слишком велико для передачи в прибор|1",
                    "Конфигурация канала не отправлена: Значение не является числом|1"}));
}

TEST(DeviceCommands, AFailureReconnectsAndRepeatsOnce)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.instrument.update(1, [](SimChannel &c) { c.WorkState = 7; });
    // One silent reply: the first try fails, and the repeat after the reconnection is answered.
    rig.sim().injectFault(sim::Fault::Silence);
    // The result is that of the repeat, so an error that was made good does not reach the caller;
    // the log still shows it.
    EXPECT_EQ(rig.retries.retryReadShortStatus(1), 0);
    EXPECT_EQ(rig.state.ChannelWorkState[1].load(), 7);
    EXPECT_EQ(test::withoutFailedAttempts(rig.takeLog()),
            (std::vector<std::string>{"Получение краткой информации, ошибок: 1|0",
                    "Получение краткой информации, повторная попытка 0|0",
                    "! Восстановление связи с прибором, попытка 1|1",
                    " ! Связь с прибором восстановлена|1"}));
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    EXPECT_EQ(rig.state.Reconnecting.load(), 0);
    // ControlsOff is raised by the reconnection, while LinkLost stays 0 because the link came
    // back.
    EXPECT_EQ(rig.state.Signals.ControlsOff.load(), 1);
    EXPECT_EQ(rig.state.Signals.LinkLost.load(), 0);

    // The counterpart without a fault: one line with a count of 0, no reconnection and no repeat.
    EXPECT_EQ(rig.retries.retryPauseWork(1), 0);
    EXPECT_EQ(rig.takeLog(), std::vector<std::string>{"Обработка паузы, ошибок: 0|0"});
}

TEST(DeviceCommands, EachWrapperLogsItsOwnLinesAndRepeatsAfterAReconnection)
{
    struct Case
    {
        const char *name;
        std::function<std::int32_t(device::LinkRetries &)> wrapper;
        std::string errorLine;
        std::string retryLine;
        bool userInterface = false;
        bool eightChannels = false; ///< a selection needs a chassis that can refuse it
        /// For a command that must not take effect twice: the line that says why it was not
        /// repeated, when the status shows it took effect before its reply was spoilt.
        std::string tookEffectLine = {};
    };

    const std::string configError = "Обновление конфигурации канала, ошибок ";
    const std::string configRetry = "Обновление конфигурации канала, повторная попытка ";
    const auto cellSwitch = ChannelConfigFrame::cellSwitching(9, true);
    // retrySendUserProtection returns a Status, which its row maps to 0 or -1 so that it fits the
    // common signature. The "service" rows share one pair of lines, those of the channel
    // configuration, whatever command they run.
    const Case cases[] = {
            // The idle channel ignores a pause, and its status says so: the pause is repeated.
            {"pause", [](auto &r) { return r.retryPauseWork(1); },
                    "Обработка паузы, ошибок: ", "Обработка паузы, повторная попытка "},
            // Without a run the instrument counts the step on: the status shows it.
            {"next step", [](auto &r) { return r.retryNextStep(1); },
                    "Обработка перехода к следующему, ошибок ",
                    "Обработка перехода к следующему, повторная попытка ", false, false,
                    "Обработка перехода к следующему: прибор уже выполнил команду, не повторяю|1"},
            {"channel configuration", [&](auto &r) { return r.retrySendChannelConfig(cellSwitch); },
                    configError, configRetry},
            {"erase memory", [](auto &r) { return r.retryEraseDeviceMemory(); },
                    "Стирание памяти, ошибок ", "Стирание памяти, повторная попытка "},
            {"clear work program", [](auto &r) { return r.retryClearWorkProgram(); },
                    "Обнуление рабочей программы, ошибок ",
                    "Обнуление рабочей программы, повторная попытка "},
            {"user protection", [](auto &r) { return r.retrySendUserProtection().ok() ? 0 : -1; },
                    "Загрузка пользовательской защиты, ошибок ",
                    "Загрузка пользовательской защиты, повторная попытка "},
            {"comment", [](auto &r) { return r.retrySendComment(); },
                    "Отправка комментария, ошибок ", "Отправка комментария, повторная попытка "},
            {"forced stop", [](auto &r) { return r.retryForceStop(); },
                    "Принудительная остановка работы, ошибок: ",
                    "Принудительная остановка работы, повторная попытка "},
            {"short status", [](auto &r) { return r.retryReadShortStatus(1); },
                    "Получение краткой информации, ошибок: ",
                    "Получение краткой информации, повторная попытка "},
            {"service: full status", [](auto &r) { return r.ReadChannelStatusWithRetry(1); },
                    configError, configRetry, true},
            {"service: readings", [](auto &r) { return r.ReadReadingsWithRetry(); }, configError,
                    configRetry, true},
            {"service: channel configuration",
                    [&](auto &r) { return r.SendChannelConfigWithRetry(cellSwitch); }, configError,
                    configRetry, true},
            {"select a channel", [](auto &r) { return r.retrySelectChannel(2); },
                    "Задание активного канала, ошибок: ",
                    "Задание активного канала, повторная попытка ", false, true},
            {"service: select a channel", [](auto &r) { return r.SelectChannelWithRetry(2); },
                    configError, configRetry, true, true},
    };
    ProgramFolder folder(DefLines);
    for (bool eight : {false, true}) {
        InstrumentRig rig(eight ? InstrumentSetup::eightChannel() : InstrumentSetup::oneChannel());
        rig.state.setBaseFolder(folder.path());
        rig.state.ChannelWorkState[1] = 1; // idle, as the thread last read it
        // First a clean run, which may log just its count of 0, then the same wrapper with a
        // spoilt reply. The rig is shared, so each row also relies on the reconnection of the row
        // before having left a working link.
        for (const Case &c : cases) {
            if (c.eightChannels != eight)
                continue;
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.wrapper(rig.retries), 0);
            EXPECT_EQ(rig.takeLog(), std::vector<std::string>{c.errorLine + "0|0"});

            // A spoilt reply fails the operation once; the repeat after the reconnection
            // succeeds.
            rig.sim().injectFault(sim::Fault::AllZero);
            EXPECT_EQ(c.wrapper(rig.retries), 0);
            std::vector<std::string> expected{c.errorLine + "1|0", c.retryLine + "0|0"};
            // On the eight-channel chassis a line about refreshing the channels comes between the
            // repeat line and the reconnection line.
            if (eight)
                expected.push_back("Обновление каналов|1");
            // The wrappers used by the interface announce the reconnection with "!!!" and close
            // without a mark; the others use "!" in both lines.
            expected.push_back(c.userInterface ? "!!! Восстановление связи с прибором, попытка 1|1"
                                               : "! Восстановление связи с прибором, попытка 1|1");
            expected.push_back(c.userInterface ? "Связь с прибором восстановлена|1"
                                               : " ! Связь с прибором восстановлена|1");
            // The status is read after the link is back, so this line comes last and stands in
            // place of a second sending.
            if (!c.tookEffectLine.empty())
                expected.push_back(c.tookEffectLine);
            EXPECT_EQ(test::withoutFailedAttempts(rig.takeLog()), expected);
        }
        EXPECT_EQ(rig.state.LinkUp.load(), 1);
    }
}

// After a spoilt reply the wrapper reads the channel's status to learn whether the command took
// effect. Here that status is spoilt too, which must lead to another reconnection and not to a
// guess.
TEST(DeviceCommands, APauseOrNextStepIsJudgedOnlyOnAStatusThatCouldBeRead)
{
    struct Case
    {
        const char *name;
        std::function<std::int32_t(device::LinkRetries &)> wrapper;
        std::string errorLine;
        std::string retryLine;
        std::string unread;
        std::string judged; ///< the line of a command found carried out; none: sent again
    };

    const Case cases[] = {
            // The idle channel ignores a pause: the second status shows it, and it is sent again.
            {"pause", [](auto &r) { return r.retryPauseWork(1); },
                    "Обработка паузы, ошибок: ", "Обработка паузы, повторная попытка ",
                    "Обработка паузы: состояние канала не прочитано|1", ""},
            {"next step", [](auto &r) { return r.retryNextStep(1); },
                    "Обработка перехода к следующему, ошибок ",
                    "Обработка перехода к следующему, повторная попытка ",
                    "Обработка перехода к следующему: состояние канала не прочитано|1",
                    "Обработка перехода к следующему: прибор уже выполнил команду, не повторяю|1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each command, because a case ends with the link given up.
        InstrumentRig rig(InstrumentSetup::oneChannel());
        rig.state.ChannelWorkState[1] = 1;
        // The reply is spoilt, and so is the status read after the reconnection.
        rig.sim().injectFault(sim::Fault::AllZero);
        rig.instrument.spoilStatuses(1);
        EXPECT_EQ(c.wrapper(rig.retries), 0);
        // Two rounds: repeat 0 fails on the unread status, repeat 1 reads it. From then on the
        // commands differ: the next step is found carried out and adds a line, the pause is sent
        // again without one.
        std::vector<std::string> expected{c.errorLine + "1|0", c.retryLine + "0|0",
                "! Восстановление связи с прибором, попытка 1|1",
                " ! Связь с прибором восстановлена|1", c.unread, c.retryLine + "1|0",
                "! Восстановление связи с прибором, попытка 1|1",
                " ! Связь с прибором восстановлена|1"};
        if (!c.judged.empty())
            expected.push_back(c.judged);
        EXPECT_EQ(rig.takeLog(), expected);
        EXPECT_EQ(rig.state.LinkUp.load(), 1);

        // A status that never comes leaves the outcome unknown, as a read that keeps failing.
        rig.sim().injectFault(sim::Fault::AllZero);
        // Far more than the wrapper will ask for, so every status it reads is spoilt until it
        // gives up.
        rig.instrument.spoilStatuses(1000);
        EXPECT_GT(c.wrapper(rig.retries), 0);
        // Kept in a variable because taking the log empties it, and both the count and the last
        // line are needed.
        const std::vector<std::string> log = rig.takeLog();
        // The status was tried four times before the wrapper gave up and declared the link lost.
        EXPECT_EQ(std::count(log.begin(), log.end(), c.unread), 4);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(
                log.back(), "Связь с прибором потеряна! Проверьте соединение и переподключитесь|1");
        EXPECT_EQ(rig.state.LinkUp.load(), 0);
        EXPECT_EQ(rig.state.Signals.LinkLost.load(), 1);
    }
}

// The simulated instrument acknowledges the start and sends stray bytes later. They must not be
// taken for the reply to the next command.
TEST(DeviceCommands, StartingLetsTheInstrumentSettleAndDropsWhatItSentMeanwhile)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    rig.sim().onCommand(16, [](sim::Exchange &ex) {
        if (!ex.readFrame(8))
            return;
        ex.sendAck();
        std::this_thread::sleep_for(milliseconds(100));
        // Comes 100 ms after the acknowledgement, well inside the 950 ms or more that the start is
        // expected to take, so the bytes are there to be dropped when the wait ends.
        ex.sendRaw(Bytes(8, 0x55));
    });
    auto start = steady_clock::now();
    EXPECT_EQ(rig.retries.retryStartWork(1, 2, 1, 0), 0);
    EXPECT_GE(steady_clock::now() - start, milliseconds(950));
    EXPECT_EQ(rig.takeLog(), std::vector<std::string>{"Запуск работы, ошибок 0|0"});
    // The real check: if the eight stray bytes were still waiting, they would be read as this
    // status and fail it.
    EXPECT_EQ(rig.commands.ReadShortStatus(1), 0);
}

TEST(DeviceCommands, UserInterfaceWrappersReturnTheFinalErrorCount)
{
    InstrumentRig rig(InstrumentSetup::oneChannel());
    ASSERT_EQ(rig.retries.ReadReadingsWithRetry(), 0);
    // Removes the line of the successful read, so the comparison below starts with the failing
    // one.
    rig.takeLog();
    rig.sim().onCommand(7, [](sim::Exchange &) {}); // the readings never come
    // The repeat fails as well, and its count is what comes back. There is one repeat and no more,
    // and the link stays up because the reconnection itself worked.
    EXPECT_EQ(rig.retries.ReadReadingsWithRetry(), 1);
    EXPECT_EQ(test::withoutFailedAttempts(rig.takeLog()),
            (std::vector<std::string>{"Обновление конфигурации канала, ошибок 1|0",
                    "Обновление конфигурации канала, повторная попытка 0|0",
                    "!!! Восстановление связи с прибором, попытка 1|1",
                    "Связь с прибором восстановлена|1"}));
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
}

TEST(DeviceCommands, TwoThreadsNeverInterleaveOnThePort)
{
    InstrumentRig rig(InstrumentSetup::eightChannel());
    rig.instrument.update(3, [](SimChannel &c) { c.WorkState = 2; });
    // Atomic because both threads add to it, and declared outside the block so that it outlives
    // the poller.
    std::atomic<int> failures{0};
    {
        // The jthread joins at the end of the block, so the total is read after both threads have
        // finished.
        std::jthread poller([&] {
            for (int i = 0; i < 15; ++i)
                failures += rig.commands.ReadChannelStatus(3);
        });
        // The two calls may run in either order within the sum, which does not matter here: just
        // their error counts are used.
        for (int i = 0; i < 15; ++i)
            failures += rig.retries.SelectChannelWithRetry(2) + rig.commands.ReadReadings();
    }
    EXPECT_EQ(failures.load(), 0) << rig.seen();
    // The other thread keeps selecting channel 2 in the meantime, so a mixed-up reply could have
    // left another state here than channel 3's own 2.
    EXPECT_EQ(rig.state.ChannelWorkState[3].load(), 2);
}
