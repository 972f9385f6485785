#pragma once

#include "JobRun.h"
#include "ServiceModel.h"
#include "Simulator.h"
#include "WorkProgramStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace ovalis::sim {

/// The converters' own zero points. When a channel has them, its readings derive the raw words
/// from the configuration last sent: the open circuit reads the ADC offsets, and a set code x
/// moves the count by (x - DAC offset), downwards on the eight-channel chassis and upwards on
/// the one-channel instrument, so that the program's zero corrections meet the DAC offsets.
struct ConverterModel
{
    std::array<std::int32_t, 4> AdcPotentialOffset{32100, 32200, 32300, 32400};
    std::array<std::int32_t, 4> DacPotentialOffset{32900, 32800, 32700, 32600};
    std::int32_t AdcCurrentOffset = 32500;
    std::int32_t DacCurrentOffset = 33000;
};

/// What the instrument knows of one channel. Values are in the units of the wire.
struct SimChannel
{
    std::uint8_t BoardType = 0; ///< 0 = empty slot
    std::uint8_t WorkState = 1;
    std::uint8_t Overheat = 0;
    std::uint8_t ModeKind = 0;
    std::uint8_t StepNumber = 0;
    std::uint32_t PhysicalCycle = 0;
    std::uint32_t ProgramCycle = 0;
    std::uint8_t CurrentRange = 1;
    std::uint8_t PotentialRange = 1;
    std::uint8_t ControlKind = 0; ///< status bit 0
    std::uint8_t CellOn = 0; ///< status bit 1
    std::uint8_t ExternalCell = 0; ///< status bit 2
    std::uint8_t AutoRange = 0; ///< status bits 3..7
    std::int64_t PotentialMicrovolts = 0;
    std::int64_t CurrentFine = 0; ///< picoamperes (microamperes on a noise meter)
    std::int32_t TimeMs = 0;
    std::int64_t ChargeMantissa = 0; ///< charge = mantissa x 10^(3 x decade - 12) C
    std::uint8_t ChargeDecade = 0;
    std::uint16_t RawPotential = 0; ///< the converters' words of the readings reply
    std::uint16_t RawCurrent = 0;
    std::vector<std::uint8_t> Constants; ///< the channel's constants block
    std::optional<ConverterModel> Converters; ///< raw words follow the configuration when set

    // What the host sent last.
    std::optional<std::array<std::uint8_t, 30>> ChannelConfig;
    std::optional<std::array<std::uint8_t, 24>> Protection;
    std::optional<std::array<std::uint8_t, 52>> Comment;
    std::int32_t Cycles = 0;
    std::int32_t Skip = 0;
    int MemoryErasures = 0;
    int ProgramClearings = 0;
    int SchedulerStarts = 0;
    int Reversals = 0;
    int StopsAtCycleEnd = 0;
    std::optional<std::int64_t> SetPotentialCode; ///< the 64-bit code of the last set value
    std::optional<std::int64_t> SetCurrentCode;
    std::uint32_t WritePointer = 0; ///< bytes written into the data memory
};

/// Which instrument the simulator plays.
struct InstrumentSetup
{
    std::uint8_t ChassisTypeCode = 25;
    /// One board type per channel: one entry, or eight for the eight-channel chassis.
    std::vector<std::uint8_t> BoardTypes{2};
    /// Word 0 of every channel's constants, which the program reads as the serial number; unset,
    /// the word is what the block holds by default (or 1e9 once calibrated).
    std::optional<std::int32_t> SerialNumber;

    /// A one-channel instrument of family 2 with the 500-byte constants block.
    static InstrumentSetup oneChannel(std::uint8_t chassisTypeCode = 25, std::uint8_t board = 2);
    /// The eight-channel chassis (family 1, 240 bytes of constants per channel); a board type of
    /// 0 leaves the slot empty.
    static InstrumentSetup eightChannel(
            std::array<std::uint8_t, 8> boards = {16, 16, 16, 16, 16, 16, 16, 16});
};

/// The instrument behind the simulator's terminal: it answers every command of the program's
/// command set from its channels' state and records what it was told. After a start it runs the
/// loaded job on the channel's cell, writing data records into the channel's memory as time goes
/// on. The simulator is its last member, so it stops serving before the state its handlers and
/// the run clock use goes away.
class Instrument
{
public:
    static constexpr std::size_t DataMemorySize = 4'100'000;
    static constexpr std::size_t OneChannelConstantsSize = 500;
    static constexpr std::size_t ChannelConstantsSize = 240;

    /// One command as it was served, with the channel selected at the time.
    struct Served
    {
        std::uint8_t command = 0;
        int channel = 0;

        friend bool operator==(const Served &, const Served &) = default;
    };

    explicit Instrument(InstrumentSetup setup = {});
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    Simulator &simulator() { return m_sim; }

    /// The work programs loaded into the channels.
    WorkProgramStore &workPrograms() { return m_workPrograms; }

    int channelCount() const { return static_cast<int>(m_channels.size()); }

    /// A copy of channel ch (1-based).
    SimChannel channel(int ch) const;
    void update(int ch, const std::function<void(SimChannel &)> &change);
    int selectedChannel() const;
    /// Writes `bytes` into the channel's data memory at its write pointer, as a run does.
    void appendData(int ch, std::span<const std::uint8_t> bytes);
    /// Erases the channel's data memory and writes `bytes` into it, as a run started from
    /// another computer leaves it.
    void replaceData(int ch, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> memory(int ch) const;
    std::vector<Served> served() const;
    void clearServed();

    /// Word `index` of channel ch's constants block, as the block holds it (unsigned).
    std::int64_t constantsWord(int ch, int index) const;
    /// The 43-byte full status the instrument would answer for channel ch.
    std::vector<std::uint8_t> fullStatus(int ch) const;
    /// The 20-byte readings reply of channel ch.
    std::vector<std::uint8_t> readings(int ch) const;

    /// The instrument starts again, as after its power came back: runs end where they are
    /// without an end marker, every present channel is idle with an empty data memory and no
    /// work program; the constants (and the serial number) stay.
    void restart();
    /// Replaces every channel's constants by the calibration of `Calibration`, so that the data
    /// records of runs decode to the values the runs wrote; the option markers stay set.
    void calibrate();
    /// The cell on channel ch's terminals for the runs that start from now on.
    void setCell(int ch, const Cell &cell);
    /// Milliseconds of instrument time per real millisecond for every run (1 by default).
    void setRunSpeed(double factor);
    /// The points the last run of channel ch has written so far.
    std::vector<WrittenPoint> writtenPoints(int ch) const;
    std::vector<WrittenImpedance> writtenImpedance(int ch) const;
    /// How each step of the last run of channel ch ended so far.
    std::vector<WrittenStepEnd> stepEnds(int ch) const;
    /// True while channel ch has a run that has not written its end marker.
    bool runActive(int ch) const;
    /// The channel's protection trips: its run ends by overheating and it reports overheat.
    void overheat(int ch);
    /// The chassis misses the next `count` channel selections: it keeps the channel it had and
    /// sends no acknowledgement.
    void missSelections(int count);
    /// The next `count` full statuses (commands 18 and 33) are answered with zeros, which the
    /// program counts as no answer; with `ch`, only those of channel ch.
    void spoilStatuses(int count, std::optional<int> ch = std::nullopt);
    /// Every full status of channel ch is answered with zeros while `when` holds, as a status
    /// lost whenever it is asked in that span; an empty `when` ends it.
    void spoilStatusesWhile(std::function<bool()> when, int ch);
    /// The next `count` short statuses of channel ch (command 2 while it is selected, 32 naming
    /// it) go unanswered, as replies lost on the line; each channel keeps its own count.
    void loseShortStatuses(int count, int ch);
    /// The next `count` short statuses of channel ch are answered with the acknowledgement
    /// 01 02 03 06 in their place, as a late acknowledgement that the program reads as the reply;
    /// each channel keeps its own count.
    void acknowledgeShortStatuses(int count, int ch);
    /// The next `count` short statuses of channel ch are answered with the three bytes `stray`
    /// and their checksum in place of the channel's own, as a stray frame (the rest of another
    /// reply, a line fault whose sum still holds) that the program reads as the reply; each
    /// channel keeps its own count and frame.
    void strayShortStatuses(int count, int ch, std::array<std::uint8_t, 3> stray);
    /// The next `count` constants reads (command 8) go unanswered, as replies lost on the line;
    /// 0 answers them again.
    void withholdConstants(int count);
    /// The download block that starts at `address` is never answered, however often it is
    /// asked; std::nullopt answers every block again.
    void withholdBlock(std::optional<std::uint32_t> address);
    /// `hook` runs on the serving thread with the address of every download block asked for,
    /// before the block is answered: what a test does in it happens while the program waits for
    /// that block. An empty hook ends it.
    void beforeBlock(std::function<void(std::uint32_t address)> hook);
    /// From now on a channel configuration in physical units sets the readings as `model`
    /// measures them (see ServiceModel); without one the readings stay as a test set them.
    void setServiceModel(std::optional<ServiceModel> model);

private:
    struct Slot
    {
        SimChannel state;
        std::vector<std::uint8_t> memory;
        Cell cell;
        std::optional<JobRun> run;
    };

    void registerHandlers();
    /// Runs `change` on the selected channel under the lock and records the command.
    void withSelected(std::uint8_t command, const std::function<void(SimChannel &)> &change);
    void record(std::uint8_t command, int ch);
    Slot &slot(int ch);
    const Slot &slot(int ch) const;
    std::vector<std::uint8_t> fullStatusLocked(int ch) const;
    /// The full status as the status commands answer it, spoiled while `spoilStatuses` asks.
    std::vector<std::uint8_t> statusReplyLocked(int ch);
    /// The short status of channel ch; std::nullopt when `loseShortStatuses` loses it, the
    /// acknowledgement's bytes while `acknowledgeShortStatuses` asks, the stray frame while
    /// `strayShortStatuses` does.
    std::optional<std::vector<std::uint8_t>> shortStatusReplyLocked(int ch);
    std::vector<std::uint8_t> readingsLocked(int ch) const;
    /// Reads the [key, channel] frame of the multichannel status commands.
    std::optional<int> readChannelFrame(Exchange &ex) const;
    void appendLocked(Slot &s, std::span<const std::uint8_t> bytes);
    /// Starts a run of the loaded programs on channel ch: the steps of command 11 or, for a
    /// scheduler start, the plan rows of command 60.
    void startRunLocked(int ch, bool scheduler);
    /// The status fields a working channel reports, from its run.
    void showRunLocked(Slot &s);
    /// Advances every working channel's run with the instrument's clock.
    void runClock(std::stop_token stop);
    /// `bytes` of channel ch's data memory from `address`, zeros past its end.
    std::vector<std::uint8_t> memoryBytes(int ch, std::uint32_t address, std::uint32_t count) const;

    InstrumentSetup m_setup;
    mutable std::mutex m_mutex;
    std::vector<Slot> m_channels;
    int m_selected = 1;
    std::vector<Served> m_served;
    double m_runSpeed = 1.0;
    int m_missedSelections = 0;
    int m_spoiledStatuses = 0;
    std::optional<int> m_spoiledChannel;
    std::function<bool()> m_spoilWhile;
    int m_spoilWhileChannel = 0;
    std::array<int, 9> m_lostShortStatuses{}; ///< per channel 1..8

    struct StrayStatuses
    {
        int count = 0;
        std::array<std::uint8_t, 3> frame{};
    };

    std::array<StrayStatuses, 9> m_strayShortStatuses{}; ///< per channel 1..8
    int m_withheldConstants = 0;
    std::optional<std::uint32_t> m_withheldBlock;
    std::function<void(std::uint32_t)> m_beforeBlock;
    std::optional<ServiceModel> m_serviceModel;
    WorkProgramStore m_workPrograms;
    std::jthread m_runClock;
    Simulator m_sim;
};

} // namespace ovalis::sim
