/*
 * Simulates an instrument of one or eight channels behind a byte-level command interface. Handlers
 * read a request, record it and work on a channel's state under m_mutex, then reply once the mutex
 * is released. Commands 16 and 61 turn the stored work programs into a run; a clock thread
 * advances it, appends its records to the channel's data memory and copies its live values into
 * the state that status replies encode. Tests read, preset or disturb the same state through the
 * public methods. Methods ending in Locked, and slot, record and memoryBytes, rely on the caller
 * to hold the mutex.
 */
#include "Instrument.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ovalis::sim {

namespace {

    constexpr std::uint8_t Key = 123;
    // Added to signed values so that they travel as unsigned words: -5 becomes 999 999 995 in four
    // bytes. Offset64 does the same for eight-byte fields.
    constexpr std::int64_t Offset32 = 1'000'000'000;
    constexpr std::int64_t Offset64 = 4'000'000'000'000'000'000;

    // Writes big-endian from the last byte back. A value too large for the width loses its high
    // bytes, and the vector must already reach at + width.
    void put(std::vector<std::uint8_t> &out, std::size_t at, int width, std::uint64_t value)
    {
        for (int i = width - 1; i >= 0; --i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFFu);
            value >>= 8;
        }
    }

    std::uint64_t get(std::span<const std::uint8_t> bytes, std::size_t at, int width)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
        return value;
    }

    /// A block with a word for every entry, none of them zero, and the option markers set.
    std::vector<std::uint8_t> defaultConstants(std::size_t size, int ch)
    {
        std::vector<std::uint8_t> block(size, 0);
        // The value names its own place: word 3 of channel 2 is 1 000 002 003, so a mixed-up
        // channel or index shows in a comparison.
        for (std::size_t i = 0; i + 4 <= size; i += 4)
            put(block, i, 4, static_cast<std::uint64_t>(Offset32) + 1000u * unsigned(ch) + i / 4);
        // The markers overwrite the tail of the last word, so they must be set after the words:
        // the last three bytes in the one-channel block, the last byte of channel 1 on the
        // chassis.
        if (size == Instrument::OneChannelConstantsSize)
            std::fill(block.begin() + 497, block.end(), Key);
        else if (ch == 1)
            block[239] = Key;
        return block;
    }

    /// A charge as the status carries it: picocoulombs as a mantissa of at most 2e8 in magnitude
    /// and a count of thousands, as the program words the charges it sends.
    void encodeCharge(double coulombs, std::int64_t &mantissa, std::uint8_t &decade)
    {
        // A charge that is infinite or not a number is sent as 0, because it could not be rounded
        // to an integer.
        double q = std::isfinite(coulombs) ? coulombs * 1e12 : 0.0;
        std::uint8_t k = 0;
        // 0.5 C is 5e11 pC; two divisions by 1000 bring it to 500 000 with k = 2. The loop stops
        // at k = 8 even if the value is still large, and the clamp below then bounds the mantissa.
        while (std::abs(q) > 2e8 && k < 8) {
            q /= 1000.0;
            ++k;
        }
        mantissa = static_cast<std::int64_t>(std::nearbyint(std::clamp(q, -1e9, 1e9)));
        decade = k;
    }

    std::vector<std::uint8_t> sineSamples()
    {
        std::vector<std::uint8_t> samples(402, 0);
        // A fixed pattern of values below 64, starting 11, 48, 21. As 37 is odd, 64 neighbouring
        // bytes all differ, which makes a shifted sample visible.
        for (std::size_t i = 0; i < 400; ++i)
            samples[i] = static_cast<std::uint8_t>((i * 37 + 11) % 64);
        samples[400] = 1;
        samples[401] = 2;
        return samples;
    }

} // namespace

InstrumentSetup InstrumentSetup::oneChannel(std::uint8_t chassisTypeCode, std::uint8_t board)
{
    return InstrumentSetup{chassisTypeCode, {board}, std::nullopt};
}

InstrumentSetup InstrumentSetup::eightChannel(std::array<std::uint8_t, 8> boards)
{
    return InstrumentSetup{
            8, std::vector<std::uint8_t>(boards.begin(), boards.end()), std::nullopt};
}

// Builds the channels first, then the handlers, and starts the clock thread last, because both
// work on m_channels. A count of boards other than 1 or 8 throws, since the constants layout and
// the set of commands depend on it.
Instrument::Instrument(InstrumentSetup setup) : m_setup(std::move(setup))
{
    if (m_setup.BoardTypes.size() != 1 && m_setup.BoardTypes.size() != 8)
        throw std::invalid_argument("an instrument has one channel or eight");
    const std::size_t constantsSize =
            m_setup.BoardTypes.size() == 1 ? OneChannelConstantsSize : ChannelConstantsSize;
    for (std::size_t i = 0; i < m_setup.BoardTypes.size(); ++i) {
        Slot s;
        s.state.BoardType = m_setup.BoardTypes[i];
        // Board type 0 stands for a channel without a board: its work state is 0 and not the idle
        // state 1, but it still gets a slot, constants and memory.
        s.state.WorkState = s.state.BoardType == 0 ? 0 : 1;
        s.state.Constants = defaultConstants(constantsSize, static_cast<int>(i) + 1);
        // Word 0 holds the serial number without the offset; with none given, the default word
        // stays.
        if (m_setup.SerialNumber)
            put(s.state.Constants, 0, 4, static_cast<std::uint32_t>(*m_setup.SerialNumber));
        s.memory.assign(DataMemorySize, 0);
        m_channels.push_back(std::move(s));
    }
    registerHandlers();
    m_runClock = std::jthread([this](std::stop_token stop) { runClock(std::move(stop)); });
}

// Channel numbers start at 1. A number outside the range throws instead of reaching into a
// neighbouring slot.
Instrument::Slot &Instrument::slot(int ch)
{
    if (ch < 1 || ch > channelCount())
        throw std::out_of_range("channel " + std::to_string(ch));
    return m_channels[static_cast<std::size_t>(ch - 1)];
}

const Instrument::Slot &Instrument::slot(int ch) const
{
    // Reuses the range check of the other overload; the slot is handed back as const, so callers
    // cannot change it through this one.
    return const_cast<Instrument *>(this)->slot(ch);
}

SimChannel Instrument::channel(int ch) const
{
    std::lock_guard lock(m_mutex);
    return slot(ch).state;
}

// The callback runs with the mutex held, so it should work on the state it is given and not call
// the instrument's locking methods.
void Instrument::update(int ch, const std::function<void(SimChannel &)> &change)
{
    std::lock_guard lock(m_mutex);
    change(slot(ch).state);
}

std::int64_t Instrument::constantsWord(int ch, int index) const
{
    std::lock_guard lock(m_mutex);
    // The index counts four-byte words, and the value still includes its offset: a stored 0 reads
    // as 1 000 000 000.
    return static_cast<std::int64_t>(
            get(slot(ch).state.Constants, static_cast<std::size_t>(index) * 4, 4));
}

int Instrument::selectedChannel() const
{
    std::lock_guard lock(m_mutex);
    return m_selected;
}

void Instrument::appendData(int ch, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    appendLocked(slot(ch), bytes);
}

void Instrument::replaceData(int ch, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    Slot &s = slot(ch);
    // The whole memory is zeroed, not just the part about to be written, so no old bytes remain
    // behind shorter new data.
    std::fill(s.memory.begin(), s.memory.end(), std::uint8_t{0});
    s.state.WritePointer = 0;
    appendLocked(s, bytes);
}

// Writes at the write pointer and moves it on. What does not fit is dropped, so the pointer stops
// at DataMemorySize; it must not be beyond that on entry, or the subtraction would wrap.
void Instrument::appendLocked(Slot &s, std::span<const std::uint8_t> bytes)
{
    std::size_t room = DataMemorySize - s.state.WritePointer;
    std::size_t n = std::min(room, bytes.size());
    std::copy_n(bytes.begin(), n, s.memory.begin() + s.state.WritePointer);
    s.state.WritePointer += static_cast<std::uint32_t>(n);
}

std::vector<std::uint8_t> Instrument::memoryBytes(
        int ch, std::uint32_t address, std::uint32_t count) const
{
    const Slot &s = slot(ch);
    std::vector<std::uint8_t> bytes(count, 0);
    // The reply has the requested length in any case: addresses past the end of the memory read as
    // 0. The write pointer is not consulted, so bytes not yet written read as 0 too.
    for (std::uint32_t i = 0; i < count && address + i < DataMemorySize; ++i)
        bytes[i] = s.memory[address + i];
    return bytes;
}

// Rewrites the constants of the channels with the Calibration values, so that readings can be
// converted with known numbers. It replaces whatever a test or command 9 stored before.
void Instrument::calibrate()
{
    std::lock_guard lock(m_mutex);
    const bool eight = channelCount() == 8;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        std::vector<std::uint8_t> &block = m_channels[i].state.Constants;
        auto word = [&block](std::size_t index, std::int64_t value) {
            put(block, 4 * index, 4, static_cast<std::uint64_t>(value));
        };
        // Words not named below are 1e9: the shift and analyser words then stand for 0.
        for (std::size_t w = 0; w < block.size() / 4; ++w)
            word(w, Offset32);
        // Potential converter: offsets, gains; current converter: one offset, nine gains; then
        // the same for the set-value converters. The one-channel block has four potential
        // ranges, the chassis three.
        const std::size_t potentialRanges = eight ? 3 : 4;
        // Starts at 1 because word 0 is the serial number. The fills are consecutive, so their
        // order is the layout: with four potential ranges they cover words 1 to 36, with three
        // words 1 to 32.
        std::size_t at = 1;
        auto fill = [&](std::size_t count, std::int64_t value) {
            for (std::size_t n = 0; n < count; ++n)
                word(at++, value);
        };
        fill(potentialRanges, Calibration::PotentialOffset);
        fill(potentialRanges, Calibration::PotentialGain);
        fill(1, Calibration::CurrentOffset);
        fill(9, Calibration::CurrentGain);
        fill(potentialRanges, 32768);
        fill(potentialRanges, Calibration::PotentialDacGain);
        fill(1, 32768);
        fill(9, Calibration::CurrentDacGain);
        if (m_setup.SerialNumber)
            put(block, 0, 4, static_cast<std::uint32_t>(*m_setup.SerialNumber));
        // The loop above overwrote the option markers too, so they are put back last.
        if (!eight)
            std::fill(block.begin() + 497, block.end(), Key);
        else if (i == 0)
            block[239] = Key;
    }
}

// Models a power cycle: runs, data memory, work programs and live step values go, and channel 1 is
// selected again. The constants, the cell model, the recorded commands and the disturbances set by
// tests stay.
void Instrument::restart()
{
    std::lock_guard lock(m_mutex);
    for (int ch = 1; ch <= channelCount(); ++ch) {
        Slot &s = slot(ch);
        s.run.reset();
        std::fill(s.memory.begin(), s.memory.end(), std::uint8_t{0});
        s.state.WritePointer = 0;
        s.state.WorkState = s.state.BoardType == 0 ? 0 : 1;
        s.state.ModeKind = 0;
        s.state.StepNumber = 0;
        s.state.CellOn = 0;
        m_workPrograms.clear(ch);
    }
    m_selected = 1;
}

// The cell is handed to a run when it starts, and its resistance also feeds the service model when
// command 6 arrives.
void Instrument::setCell(int ch, const Cell &cell)
{
    std::lock_guard lock(m_mutex);
    slot(ch).cell = cell;
}

void Instrument::setRunSpeed(double factor)
{
    std::lock_guard lock(m_mutex);
    // Multiplies the elapsed time in the clock thread: with 100, ten real milliseconds advance a
    // run by one second.
    m_runSpeed = factor;
}

// The points of the latest run remain readable after it finishes, until a new start, an erase or a
// restart drops them. Without a run the list is empty.
std::vector<WrittenPoint> Instrument::writtenPoints(int ch) const
{
    std::lock_guard lock(m_mutex);
    const Slot &s = slot(ch);
    return s.run ? s.run->points() : std::vector<WrittenPoint>{};
}

std::vector<WrittenImpedance> Instrument::writtenImpedance(int ch) const
{
    std::lock_guard lock(m_mutex);
    const Slot &s = slot(ch);
    return s.run ? s.run->impedance() : std::vector<WrittenImpedance>{};
}

std::vector<WrittenStepEnd> Instrument::stepEnds(int ch) const
{
    std::lock_guard lock(m_mutex);
    const Slot &s = slot(ch);
    return s.run ? s.run->stepEnds() : std::vector<WrittenStepEnd>{};
}

bool Instrument::runActive(int ch) const
{
    std::lock_guard lock(m_mutex);
    const Slot &s = slot(ch);
    // A paused run still counts as active, since the work state is not looked at.
    return s.run && !s.run->finished();
}

// The next `count` valid selections by command 20 go unanswered and leave the selected channel as
// it was.
void Instrument::missSelections(int count)
{
    std::lock_guard lock(m_mutex);
    m_missedSelections = count;
}

// With no channel given, the count is used up by full statuses of whichever channel is asked,
// through command 18 or 33.
void Instrument::spoilStatuses(int count, std::optional<int> ch)
{
    std::lock_guard lock(m_mutex);
    m_spoiledStatuses = count;
    m_spoiledChannel = ch;
}

// The predicate is called while the mutex is held, so it must not call back into the instrument's
// locking methods.
void Instrument::spoilStatusesWhile(std::function<bool()> when, int ch)
{
    std::lock_guard lock(m_mutex);
    m_spoilWhile = std::move(when);
    m_spoilWhileChannel = ch;
}

void Instrument::loseShortStatuses(int count, int ch)
{
    std::lock_guard lock(m_mutex);
    // The array is indexed by the channel number itself, so element 0 is unused; a channel outside
    // it is ignored.
    if (ch >= 1 && ch < static_cast<int>(m_lostShortStatuses.size()))
        m_lostShortStatuses[static_cast<std::size_t>(ch)] = count;
}

void Instrument::acknowledgeShortStatuses(int count, int ch)
{
    // Sent as a frame, these three bytes get the checksum 6: the acknowledgement whole.
    strayShortStatuses(count, ch, {1, 2, 3});
}

void Instrument::strayShortStatuses(int count, int ch, std::array<std::uint8_t, 3> stray)
{
    std::lock_guard lock(m_mutex);
    if (ch >= 1 && ch < static_cast<int>(m_strayShortStatuses.size()))
        m_strayShortStatuses[static_cast<std::size_t>(ch)] = {count, stray};
}

// Picks one of three outcomes: a stray frame while its count lasts, then no reply while losses
// remain, then the true status. A reply uses up one count, so with both set the strays come first
// and the losses after them.
std::optional<std::vector<std::uint8_t>> Instrument::shortStatusReplyLocked(int ch)
{
    if (ch >= 1 && ch < static_cast<int>(m_strayShortStatuses.size())
            && m_strayShortStatuses[static_cast<std::size_t>(ch)].count > 0) {
        StrayStatuses &stray = m_strayShortStatuses[static_cast<std::size_t>(ch)];
        --stray.count;
        return std::vector<std::uint8_t>(stray.frame.begin(), stray.frame.end());
    }
    if (ch >= 1 && ch < static_cast<int>(m_lostShortStatuses.size())
            && m_lostShortStatuses[static_cast<std::size_t>(ch)] > 0) {
        --m_lostShortStatuses[static_cast<std::size_t>(ch)];
        return std::nullopt;
    }
    const SimChannel &c = slot(ch).state;
    return std::vector<std::uint8_t>{c.BoardType, c.WorkState, c.Overheat};
}

void Instrument::withholdConstants(int count)
{
    std::lock_guard lock(m_mutex);
    // Counted down by command 8, which still records the withheld request.
    m_withheldConstants = count;
}

// Stays in force for repeated requests of that address until it is replaced or cleared with
// std::nullopt.
void Instrument::withholdBlock(std::optional<std::uint32_t> address)
{
    std::lock_guard lock(m_mutex);
    m_withheldBlock = address;
}

// The hook is called by command 5 before the memory is read, so data it appends can still be part
// of that block.
void Instrument::beforeBlock(std::function<void(std::uint32_t address)> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeBlock = std::move(hook);
}

std::vector<std::uint8_t> Instrument::statusReplyLocked(int ch)
{
    std::vector<std::uint8_t> status = fullStatusLocked(ch);
    // The count has priority, and the predicate is not asked while the count applies. A spoiled
    // status keeps its length of 43 bytes, so it arrives as a well-formed frame of zeros.
    if (m_spoiledStatuses > 0 && (!m_spoiledChannel || *m_spoiledChannel == ch)) {
        --m_spoiledStatuses;
        std::fill(status.begin(), status.end(), 0);
    } else if (m_spoilWhile && m_spoilWhileChannel == ch && m_spoilWhile()) {
        std::fill(status.begin(), status.end(), 0);
    }
    return status;
}

void Instrument::overheat(int ch)
{
    std::lock_guard lock(m_mutex);
    Slot &s = slot(ch);
    // The flag is set on an idle channel as well and appears in the short status. With an active
    // run, the run's closing records are written before the channel goes idle with the cell off.
    s.state.Overheat = 1;
    if (s.run && !s.run->finished()) {
        std::vector<std::uint8_t> out;
        s.run->overheat(out);
        appendLocked(s, out);
        s.state.WorkState = 1;
        s.state.CellOn = 0;
    }
}

// Turns stored work programs into rows of steps and replaces the channel's run. The plain start
// makes one row from the programs without a scheduler header, the scheduler start one row per row
// number that has steps. Cycles and Skip must already be in the state for the plain start.
void Instrument::startRunLocked(int ch, bool scheduler)
{
    Slot &s = slot(ch);
    const bool paced = channelCount() == 8;
    std::vector<RunRow> rows;
    if (!scheduler) {
        RunRow row;
        // A cycle count of 0 or less is taken as 1.
        row.Cycles = std::max(1, s.state.Cycles);
        row.Skip = s.state.Skip;
        // Missing step numbers are skipped, so programs at steps 1 and 3 become two consecutive
        // steps.
        for (int step = 1; step <= 10; ++step)
            if (auto program = m_workPrograms.program(ch, step))
                row.Steps.push_back(StepProgram::fromImage(program->Image, paced));
        if (!row.Steps.empty())
            rows.push_back(std::move(row));
    } else {
        for (int r = 1; r <= 255; ++r) {
            RunRow row;
            row.Row = static_cast<std::uint8_t>(r);
            for (int step = 1; step <= 10; ++step) {
                auto program = m_workPrograms.schedulerProgram(ch, r, step);
                if (!program)
                    continue;
                // The steps of a row carry the same header, so taking it again from a later step
                // changes nothing; if they differed, the last step would win.
                if (program->Scheduler) {
                    row.Cycles = std::max<std::int32_t>(
                            1, static_cast<std::int32_t>(program->Scheduler->Cycles));
                    row.Skip = static_cast<std::int32_t>(program->Scheduler->Skip);
                    row.Name = program->Scheduler->Name;
                }
                row.Steps.push_back(StepProgram::fromImage(program->Image, paced));
            }
            if (!row.Steps.empty())
                rows.push_back(std::move(row));
        }
    }
    // With no programs there is no run. The caller has already set the work state to 2, which
    // stays, and the clock passes over the channel.
    if (rows.empty()) {
        s.run.reset();
        return;
    }
    // The analyser sends with the constants the instrument reports now (channel 1's).
    s.run.emplace(std::move(rows), s.cell, paced, s.state.Comment,
            AnalyserEncoding(m_setup.ChassisTypeCode, slot(1).state.Constants));
    s.state.CellOn = 1;
    // Clears the charge left by the previous run, so a status asked before the first clock tick
    // does not show it.
    s.state.ChargeMantissa = 0;
    s.state.ChargeDecade = 0;
}

// Copies the run's live values into the integer units of the status: 0.25 V becomes 250 000
// microvolts, 1 mA becomes 1 000 000 000 picoamperes and 1.5 s becomes 1500 ms. The slot must hold
// a run.
void Instrument::showRunLocked(Slot &s)
{
    const JobRun &run = *s.run;
    SimChannel &c = s.state;
    c.ModeKind = run.modeKind();
    c.StepNumber = run.stepNumber();
    c.PhysicalCycle = run.physicalCycle();
    c.ProgramCycle = run.recordedCycle();
    // The status has one bit for the control kind, so the run's 2 becomes 1 and other kinds 0.
    c.ControlKind = run.controlKind() == 2 ? 1 : 0;
    c.PotentialMicrovolts = std::llround(run.potential() * 1e6);
    c.CurrentFine = std::llround(run.current() * 1e12);
    c.TimeMs = static_cast<std::int32_t>(std::llround(run.stepTime() * 1000.0));
    encodeCharge(run.charge(), c.ChargeMantissa, c.ChargeDecade);
    // Ends the job for the status: back to idle with the cell off. The finished run is kept, so
    // its points can still be read.
    if (run.finished()) {
        c.WorkState = 1;
        c.CellOn = 0;
    }
}

// The body of the clock thread. It measures the real time between ticks instead of assuming 1 ms,
// because a sleep can take longer, and passes that time to the active runs.
void Instrument::runClock(std::stop_token stop)
{
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::vector<std::uint8_t> out;
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = Clock::now();
        const double elapsedMs = std::chrono::duration<double, std::milli>(now - last).count();
        // Updated on ticks that find nothing to do as well, so a paused run does not catch up on
        // the pause when it resumes.
        last = now;
        std::lock_guard lock(m_mutex);
        for (Slot &s : m_channels) {
            // A run advances in work state 2 alone; command 22 pauses it by switching the state to
            // 7.
            if (!s.run || s.run->finished() || s.state.WorkState != 2)
                continue;
            out.clear();
            s.run->advance(elapsedMs * m_runSpeed, out);
            // The records and the state change under the same lock, so a status reply cannot show
            // a write pointer whose bytes are not in memory yet.
            appendLocked(s, out);
            showRunLocked(s);
        }
    }
}

std::vector<std::uint8_t> Instrument::memory(int ch) const
{
    std::lock_guard lock(m_mutex);
    return slot(ch).memory;
}

std::vector<Instrument::Served> Instrument::served() const
{
    std::lock_guard lock(m_mutex);
    return m_served;
}

void Instrument::clearServed()
{
    std::lock_guard lock(m_mutex);
    m_served.clear();
}

void Instrument::record(std::uint8_t command, int ch)
{
    m_served.push_back(Served{command, ch});
}

void Instrument::setServiceModel(std::optional<ServiceModel> model)
{
    std::lock_guard lock(m_mutex);
    m_serviceModel = std::move(model);
}

// Recording and changing happen under one lock, so both refer to the same selected channel even if
// a selection arrives at that moment.
void Instrument::withSelected(std::uint8_t command, const std::function<void(SimChannel &)> &change)
{
    std::lock_guard lock(m_mutex);
    record(command, m_selected);
    change(slot(m_selected).state);
}

std::vector<std::uint8_t> Instrument::fullStatus(int ch) const
{
    std::lock_guard lock(m_mutex);
    return fullStatusLocked(ch);
}

// Lays out the 43 bytes of the full status, big-endian. Positions not written here, which are 29,
// 30, 35 and 39 to 42, stay 0.
std::vector<std::uint8_t> Instrument::fullStatusLocked(int ch) const
{
    const SimChannel &c = slot(ch).state;
    std::vector<std::uint8_t> r(43, 0);
    r[0] = c.WorkState;
    r[1] = c.ModeKind;
    r[2] = c.StepNumber;
    put(r, 3, 3, c.PhysicalCycle);
    // Two ranges share a byte, the potential range in the high half: ranges 2 and 5 give 0x25.
    r[6] = static_cast<std::uint8_t>((c.PotentialRange << 4) | (c.CurrentRange & 0x0F));
    // One flag per bit from the lowest: control kind, cell on, external cell, then automatic
    // ranging. Cell on with an external cell and the rest 0 gives 6.
    r[7] = static_cast<std::uint8_t>((c.ControlKind & 1) | (c.CellOn & 1) << 1
            | (c.ExternalCell & 1) << 2 | c.AutoRange << 3);
    put(r, 8, 4, static_cast<std::uint64_t>(c.PotentialMicrovolts + Offset32));
    // The sum is made in unsigned arithmetic, where a negative current wraps and the offset brings
    // it back: -5 becomes 3 999 999 999 999 999 995.
    put(r, 12, 8, static_cast<std::uint64_t>(c.CurrentFine) + static_cast<std::uint64_t>(Offset64));
    put(r, 20, 4, static_cast<std::uint32_t>(c.TimeMs));
    put(r, 24, 4, static_cast<std::uint64_t>(c.ChargeMantissa + Offset32));
    r[28] = c.ChargeDecade;
    put(r, 31, 4, c.WritePointer);
    put(r, 36, 3, c.ProgramCycle);
    return r;
}

std::vector<std::uint8_t> Instrument::readings(int ch) const
{
    std::lock_guard lock(m_mutex);
    return readingsLocked(ch);
}

std::vector<std::uint8_t> Instrument::readingsLocked(int ch) const
{
    const SimChannel &c = slot(ch).state;
    std::vector<std::uint8_t> r(20, 0);
    std::uint16_t rawPotential = c.RawPotential;
    std::uint16_t rawCurrent = c.RawCurrent;
    // With a converter model the raw codes follow from the set value instead of the preset
    // numbers.
    if (c.Converters) {
        const ConverterModel &m = *c.Converters;
        // The reading moves against the set code on the eight-channel chassis and with it on the
        // one-channel instrument.
        const int direction = channelCount() == 8 ? -1 : 1;
        // Ranges 1 to 4 map to elements 0 to 3; the clamp turns a range of 0 into the first
        // element instead of an index below the array.
        auto range = static_cast<std::size_t>(std::clamp<int>(c.PotentialRange, 1, 4) - 1);
        // The set code is the first two bytes of the last command 6; before that command it is
        // taken as 32768.
        std::int64_t x =
                c.ChannelConfig ? static_cast<std::int64_t>(get(*c.ChannelConfig, 0, 2)) : 32768;
        std::int64_t potential = m.AdcPotentialOffset[range];
        std::int64_t current = m.AdcCurrentOffset;
        // The controlled quantity alone leaves its zero code, and just while the cell is on. With
        // a converter offset of 32768 and x = 33000 the code moves by 232, up or down according to
        // the direction.
        if (c.CellOn && c.ControlKind == 0)
            potential += direction * (x - m.DacPotentialOffset[range]);
        if (c.CellOn && c.ControlKind == 1)
            current += direction * (x - m.DacCurrentOffset);
        rawPotential = static_cast<std::uint16_t>(potential);
        rawCurrent = static_cast<std::uint16_t>(current);
    }
    put(r, 0, 2, rawPotential);
    put(r, 2, 2, rawCurrent);
    put(r, 4, 4, static_cast<std::uint64_t>(c.PotentialMicrovolts + Offset32));
    put(r, 8, 8, static_cast<std::uint64_t>(c.CurrentFine) + static_cast<std::uint64_t>(Offset64));
    return r;
}

// Reads the key first and the channel second, the reverse of command 20. A wrong key or a channel
// the instrument does not have gives no value, and the caller then stays silent.
std::optional<int> Instrument::readChannelFrame(Exchange &ex) const
{
    auto frame = ex.readFrame(2);
    if (!frame || (*frame)[0] != Key || (*frame)[1] < 1 || (*frame)[1] > channelCount())
        return std::nullopt;
    return (*frame)[1];
}

// Connects the command numbers to the state. The local helpers cover the common request forms;
// their handlers copy the command and the callback, because the helpers are gone when a command
// arrives. An unreadable request changes nothing and gets no reply.
void Instrument::registerHandlers()
{
    Simulator &sim = m_sim;
    const bool eight = channelCount() == 8;

    sim.onCommand(1, [this](Exchange &ex) {
        if (!ex.readKey())
            return;
        {
            std::lock_guard lock(m_mutex);
            record(1, m_selected);
        }
        ex.sendFrame({m_setup.ChassisTypeCode, 0, 0});
    });
    sim.onCommand(2, [this](Exchange &ex) {
        if (!ex.readKey())
            return;
        std::optional<std::vector<std::uint8_t>> reply;
        {
            std::lock_guard lock(m_mutex);
            record(2, m_selected);
            reply = shortStatusReplyLocked(m_selected);
        }
        // An empty reply is a lost one: the request was recorded, but nothing is sent.
        if (reply)
            ex.sendFrame(*reply);
    });
    auto confirmed = [this](std::uint8_t command, std::function<void(Slot &)> change) {
        m_sim.onCommand(command, [this, command, change](Exchange &ex) {
            if (!ex.readConfirm())
                return;
            {
                std::lock_guard lock(m_mutex);
                record(command, m_selected);
                change(slot(m_selected));
            }
            ex.sendAck();
        });
    };
    // Erasing drops the run as well, since otherwise the clock would go on writing records into
    // the cleared memory.
    confirmed(3, [](Slot &s) {
        std::fill(s.memory.begin(), s.memory.end(), std::uint8_t{0});
        s.state.WritePointer = 0;
        ++s.state.MemoryErasures;
        s.run.reset();
    });
    confirmed(10, [this](Slot &s) {
        ++s.state.ProgramClearings;
        m_workPrograms.clear(m_selected);
    });
    // The store serves its own commands and asks through this callback which channel they are for;
    // the callback takes the mutex itself and records the command on the way.
    m_workPrograms.serveOn(m_sim, [this](std::uint8_t command) {
        std::lock_guard lock(m_mutex);
        record(command, m_selected);
        return m_selected;
    });

    // A frame of `size` bytes after the command byte (and the confirmation where it has one).
    auto framed =
            [this](std::uint8_t command, bool confirm, std::size_t size,
                    std::function<void(SimChannel &, const std::vector<std::uint8_t> &)> change) {
                m_sim.onCommand(command, [this, command, confirm, size, change](Exchange &ex) {
                    if (confirm && !ex.readConfirm())
                        return;
                    auto frame = ex.readFrame(static_cast<int>(size));
                    if (!frame)
                        return;
                    // The state changes before the acknowledgement goes out, so a test that has
                    // seen the acknowledgement reads the new values.
                    withSelected(command, [&](SimChannel &c) { change(c, *frame); });
                    ex.sendAck();
                });
            };
    framed(6, true, 30, [this](SimChannel &c, const std::vector<std::uint8_t> &f) {
        // Keeps the frame whole, as readingsLocked takes the set code from its first two bytes,
        // and copies the settings that the status shows.
        c.ChannelConfig.emplace();
        std::copy(f.begin(), f.end(), c.ChannelConfig->begin());
        c.CurrentRange = f[2];
        c.ControlKind = f[3];
        c.ExternalCell = f[4];
        c.CellOn = f[5];
        c.PotentialRange = f[15];
        if (!m_serviceModel)
            return;
        // The service model sees the new configuration and the cell's resistance. When it gives no
        // reading, the earlier potential and current stay.
        if (auto reading = m_serviceModel->measure(
                    *c.ChannelConfig, slot(m_selected).cell.Resistance)) {
            c.PotentialMicrovolts = reading->Microvolts;
            c.CurrentFine = reading->Picoamperes;
        }
    });
    framed(15, false, 24, [](SimChannel &c, const std::vector<std::uint8_t> &f) {
        c.Protection.emplace();
        std::copy(f.begin(), f.end(), c.Protection->begin());
    });
    m_sim.onCommand(16, [this](Exchange &ex) {
        auto frame = ex.readFrame(8);
        if (!frame)
            return;
        {
            std::lock_guard lock(m_mutex);
            record(16, m_selected);
            SimChannel &c = slot(m_selected).state;
            // Cycles and Skip must be stored before the run is started, because startRunLocked
            // reads them from the state.
            c.Cycles = static_cast<std::int32_t>(get(*frame, 0, 4));
            c.Skip = static_cast<std::int32_t>(get(*frame, 4, 4));
            c.WorkState = 2;
            startRunLocked(m_selected, false);
        }
        ex.sendAck();
    });
    framed(42, false, 52, [](SimChannel &c, const std::vector<std::uint8_t> &f) {
        // The comment is handed to a run at its start, so it has to arrive before command 16 or
        // 61.
        c.Comment.emplace();
        std::copy(f.begin(), f.end(), c.Comment->begin());
    });
    // The expected length follows the instrument's layout: command 9 takes the same size of block
    // as command 8 returns.
    const std::size_t constantsSize = eight ? ChannelConstantsSize : OneChannelConstantsSize;
    framed(9, true, constantsSize,
            [](SimChannel &c, const std::vector<std::uint8_t> &f) { c.Constants = f; });

    // Key-only commands that change the selected channel and are acknowledged.
    auto keyed = [this](std::uint8_t command, std::function<void(Slot &)> change) {
        m_sim.onCommand(command, [this, command, change](Exchange &ex) {
            if (!ex.readKey())
                return;
            {
                std::lock_guard lock(m_mutex);
                record(command, m_selected);
                change(slot(m_selected));
            }
            ex.sendAck();
        });
    };
    keyed(17, [this](Slot &s) {
        // The run writes its closing records before the channel goes idle. Without an active run
        // the command just sets the idle state.
        if (s.run && !s.run->finished()) {
            std::vector<std::uint8_t> out;
            s.run->stop(out);
            appendLocked(s, out);
            s.state.CellOn = 0;
        }
        s.state.WorkState = 1;
    });
    // Toggles between running, 2, and paused, 7; in other states it is acknowledged without
    // effect.
    keyed(22, [](Slot &s) {
        if (s.state.WorkState == 2)
            s.state.WorkState = 7;
        else if (s.state.WorkState == 7)
            s.state.WorkState = 2;
    });
    keyed(23, [this](Slot &s) {
        if (s.run && !s.run->finished()) {
            std::vector<std::uint8_t> out;
            s.run->next(out);
            appendLocked(s, out);
        } else {
            // Without an active run there is no step to leave, so the step number itself is raised
            // for a test to see.
            ++s.state.StepNumber;
        }
    });
    keyed(61, [this](Slot &s) {
        ++s.state.SchedulerStarts;
        s.state.WorkState = 2;
        startRunLocked(m_selected, true);
    });
    // Leaves the work state alone: the run goes on to the end of its cycle, and the clock thread
    // then shows the channel as idle.
    keyed(62, [](Slot &s) {
        ++s.state.StopsAtCycleEnd;
        if (s.run)
            s.run->finishWithCycle();
    });

    // Key-only commands answered with a frame.
    auto query = [this](std::uint8_t command,
                         std::function<std::vector<std::uint8_t>(const Slot &, int)> reply) {
        m_sim.onCommand(command, [this, command, reply](Exchange &ex) {
            if (!ex.readKey())
                return;
            std::vector<std::uint8_t> bytes;
            {
                std::lock_guard lock(m_mutex);
                record(command, m_selected);
                bytes = reply(slot(m_selected), m_selected);
            }
            ex.sendFrame(bytes);
        });
    };
    query(7, [this](const Slot &, int ch) { return readingsLocked(ch); });
    // Not built with the query helper, because a withheld request has to end without a frame.
    m_sim.onCommand(8, [this](Exchange &ex) {
        if (!ex.readKey())
            return;
        std::vector<std::uint8_t> bytes;
        {
            std::lock_guard lock(m_mutex);
            record(8, m_selected);
            if (m_withheldConstants > 0) {
                --m_withheldConstants;
                return;
            }
            bytes = slot(m_selected).state.Constants;
        }
        ex.sendFrame(bytes);
    });
    query(18, [this](const Slot &, int ch) { return statusReplyLocked(ch); });
    query(50, [](const Slot &, int) { return sineSamples(); });

    m_sim.onCommand(53, [this](Exchange &ex) {
        if (!ex.readKey())
            return;
        // Starts with the command and the key already read, so the checksum can run over the whole
        // request: bytes 0 to 10 are summed and byte 11 holds the low eight bits.
        std::vector<std::uint8_t> bytes{53, Key};
        for (int i = 0; i < 10; ++i) {
            auto b = ex.readByte();
            if (!b)
                return;
            bytes.push_back(*b);
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < 11; ++i)
            sum += bytes[i];
        if (static_cast<std::uint8_t>(sum & 0xFFu) != bytes[11])
            return;
        const std::uint8_t sub = bytes[2];
        // Subtracts in unsigned arithmetic and then converts, so codes below the offset come out
        // negative.
        auto code =
                static_cast<std::int64_t>(get(bytes, 3, 8) - static_cast<std::uint64_t>(Offset64));
        // An unknown sub-command is dropped before it is recorded and gets no acknowledgement.
        if (sub != 111 && sub != 112 && sub != 113)
            return;
        {
            std::lock_guard lock(m_mutex);
            record(53, m_selected);
            Slot &s = slot(m_selected);
            if (sub == 111) {
                ++s.state.Reversals;
                if (s.run)
                    s.run->reverse();
            } else if (sub == 112) {
                // The code is in microvolts and is kept even without a run; a run gets it in
                // volts, 250 000 as 0.25. The current branch below does the same from picoamperes.
                s.state.SetPotentialCode = code;
                if (s.run)
                    s.run->setValue(static_cast<double>(code) / 1e6);
            } else {
                s.state.SetCurrentCode = code;
                if (s.run)
                    s.run->setValue(static_cast<double>(code) / 1e12);
            }
        }
        ex.sendAck();
    });

    // The data memory: the pending bytes a stream request names, and download blocks.
    m_sim.onCommand(40, [this](Exchange &ex) {
        std::vector<std::uint8_t> request{40};
        for (int i = 0; i < 7; ++i) {
            auto b = ex.readByte();
            if (!b)
                return;
            request.push_back(*b);
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < 7; ++i)
            sum += request[i];
        // The key is checked here with the checksum, after the eight bytes are complete: command,
        // key, two bytes of count, three of address and the checksum.
        if (request[1] != Key || static_cast<std::uint8_t>(sum & 0xFFu) != request[7])
            return;
        const auto count = static_cast<std::uint32_t>(get(request, 2, 2));
        const auto address = static_cast<std::uint32_t>(get(request, 4, 3));
        std::vector<std::uint8_t> bytes;
        {
            std::lock_guard lock(m_mutex);
            record(40, m_selected);
            bytes = memoryBytes(m_selected, address, count);
        }
        ex.sendFrame(bytes);
    });
    m_sim.onCommand(5, [this](Exchange &ex) {
        if (!ex.readKey())
            return;
        auto frame = ex.readFrame(3);
        if (!frame)
            return;
        const auto address = static_cast<std::uint32_t>(get(*frame, 0, 3));
        std::function<void(std::uint32_t)> hook;
        {
            std::lock_guard lock(m_mutex);
            // Copied under the lock, so a test may replace the hook while this copy is running.
            hook = m_beforeBlock;
        }
        // Outside the lock: the hook may wait for the program, which asks the instrument too.
        if (hook)
            hook(address);
        std::vector<std::uint8_t> bytes;
        {
            std::lock_guard lock(m_mutex);
            record(5, m_selected);
            // The request is already recorded, so a test can count how often the withheld block
            // was asked for. An empty m_withheldBlock compares unequal to an address.
            if (m_withheldBlock == address)
                return;
            bytes = memoryBytes(m_selected, address, 900);
        }
        ex.sendFrame(bytes);
    });

    // The commands below name a channel or select one, so the one-channel instrument does not
    // register them here.
    if (!eight)
        return;
    m_sim.onCommand(20, [this](Exchange &ex) {
        auto frame = ex.readFrame(2);
        if (!frame || (*frame)[1] != Key || (*frame)[0] < 1 || (*frame)[0] > 8)
            return;
        {
            std::lock_guard lock(m_mutex);
            // A missed selection is neither recorded nor acknowledged, and the old channel stays
            // selected.
            if (m_missedSelections > 0) {
                --m_missedSelections;
                return;
            }
            // Selected before recording, so the entry carries the new channel and not the one
            // left.
            m_selected = (*frame)[0];
            record(20, m_selected);
        }
        ex.sendAck();
    });
    // A reply of std::nullopt is lost.
    auto ofChannel = [this](std::uint8_t command,
                             std::function<std::optional<std::vector<std::uint8_t>>(int)> reply) {
        m_sim.onCommand(command, [this, command, reply](Exchange &ex) {
            // The request names its channel, so the answer does not depend on the selection and
            // does not change it.
            auto ch = readChannelFrame(ex);
            if (!ch)
                return;
            std::optional<std::vector<std::uint8_t>> bytes;
            {
                std::lock_guard lock(m_mutex);
                record(command, *ch);
                bytes = reply(*ch);
            }
            if (bytes)
                ex.sendFrame(*bytes);
        });
    };
    ofChannel(32, [this](int ch) { return shortStatusReplyLocked(ch); });
    ofChannel(33, [this](int ch) { return statusReplyLocked(ch); });
}

} // namespace ovalis::sim
