/*
 * Carries out single exchanges with the instrument: a command byte, paced key, argument or
 * checksum bytes, then an acknowledgement or a fixed-size reply that is decoded into the shared
 * state, the constants or the configuration. Requests and replies pass through the same frame
 * buffer, so the recursive command mutex is held from the first byte until the reply has been
 * decoded, and the private helpers rely on their caller holding it. Numeric results count errors,
 * but 0 is also returned when the link is down; a caller that needs the data must check the link
 * again after the call. Values are encoded before the command byte goes out, so one that cannot be
 * encoded leaves nothing half sent.
 */
#include "core/device/DeviceCommands.h"

#include "core/common/Cp1251.h"
#include "core/device/Encodings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ovalis::device {

namespace {

    using Lock = std::lock_guard<std::recursive_mutex>;

    // Accompanies the command byte in the keyed commands, and the channel number in the frames
    // that name a channel.
    constexpr std::uint8_t Key = Link::KeyByte;
    // Kept as a double so that the percentage in decodeChannelStatus is not cut by integer
    // division.
    constexpr double DataMemoryBytes = 4'100'000.0;

    // These three are not commands of their own: they go out as the third byte of command 53,
    // after the key.
    constexpr std::uint8_t ReverseSweepCommand = 111;
    constexpr std::uint8_t SetPotentialCommand = 112;
    constexpr std::uint8_t SetCurrentCommand = 113;
    /// The highest work state the instrument reports (settling).
    constexpr std::uint8_t LastWorkState = 8;
    // States 0 and 1 both count as idle in needsSecondLook; anything above is treated as working.
    constexpr std::uint8_t IdleWorkState = 1;
    /// The highest overheat the instrument reports (its protection has tripped).
    constexpr std::uint8_t LastOverheat = 1;

    // localtime_r fills the caller's own structure, so another thread that converts a time cannot
    // overwrite the result.
    std::tm localNow()
    {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    }

    // Blanks, colons, '&' itself and Cyrillic letters all fail this test, and commentFrame sends
    // them as '&'.
    bool printable(char c)
    {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
        return std::string_view("!%()*+,-.<=>_").find(c) != std::string_view::npos;
    }

    /// Exactly `width` characters of `text`, blank-filled, every non-digit replaced by `mark`.
    std::string digitsOnly(std::string text, std::size_t width, char mark)
    {
        // Longer text is cut here; the blanks that fill a shorter one are not digits and become
        // `mark` in the loop as well.
        text.resize(width, ' ');
        for (char &c : text) {
            if (c < '0' || c > '9')
                c = mark;
        }
        return text;
    }

    // `index` counts 32-bit words, not bytes: word 9 starts at byte 36.
    std::int32_t word(std::span<const std::uint8_t> block, int index)
    {
        return decodeI32(block, static_cast<std::size_t>(index) * 4);
    }

    /// A shift-DAC or analyser word as stored: word - 1 000 000 000.
    std::int32_t offsetWord(std::span<const std::uint8_t> block, int index)
    {
        // The subtraction is done in 64 bits because a word below -1 147 483 648 would leave the
        // 32-bit range, and signed overflow is undefined.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(word(block, index)) - Offset32);
    }

    /// Words first, first + 1, ... into table entries 1..count.
    template <typename Table>
    void readWords(Table &table, std::span<const std::uint8_t> block, int first, int count)
    {
        // The tables are 1-based and entry 0 is left alone: first 10 with count 9 puts words
        // 10..18 into entries 1..9.
        for (int n = 1; n <= count; ++n)
            table[n] = word(block, first + n - 1);
    }

} // namespace

// Builds the frame that connects or disconnects the external cell. `connect` changes ExternalCell
// alone, and current range 2 is chosen only where the instrument has at least two ranges. Fields
// not set here keep their defaults.
ChannelConfigFrame ChannelConfigFrame::cellSwitching(std::int32_t currentRangeCount, bool connect)
{
    ChannelConfigFrame frame;
    frame.CurrentRange = currentRangeCount < 2 ? 1 : 2;
    frame.PotentialRange = 1;
    frame.ControlKind = 0;
    frame.Value = 32800;
    frame.ExternalCell = connect ? 1 : 0;
    return frame;
}

// The value travels twice: its low 16 bits at byte 0 and its full 64-bit offset code at byte 6.
// Either conversion can fail, and both are checked before any byte is laid out. Byte 17 is not
// assigned and stays zero.
Result<std::array<std::uint8_t, ChannelConfigFrame::Size>> ChannelConfigFrame::encode() const
{
    auto rounded = roundToInt64(Value);
    if (!rounded)
        return Error{rounded.message()};
    auto code = offset64Code(Value);
    if (!code)
        return Error{code.message()};
    std::array<std::uint8_t, Size> bytes{};
    // The cast to unsigned comes before the mask, so a negative value keeps the low bits of its
    // two's complement: -1 gives 0xFFFF.
    encodeU16(bytes, 0, static_cast<std::uint16_t>(static_cast<std::uint64_t>(*rounded) & 0xFFFFu));
    bytes[2] = static_cast<std::uint8_t>(CurrentRange);
    bytes[3] = static_cast<std::uint8_t>(ControlKind);
    bytes[4] = ExternalCell;
    bytes[5] = CellOn;
    encodeU64(bytes, 6, *code);
    bytes[14] = PhysicalValueFlag;
    bytes[15] = static_cast<std::uint8_t>(PotentialRange);
    bytes[16] = Equivalent;
    bytes[18] = IrCompensationOn;
    bytes[19] = IrValue1;
    bytes[20] = IrValue2;
    return bytes;
}

// The link is tested for each byte, so a command sequence stops sending as soon as the link drops,
// even in the middle.
void DeviceCommands::send(std::uint8_t byte)
{
    if (linkUp())
        m_link.SendByte(byte);
}

// Overwrites the start of the buffer that replies are read into, so an earlier reply must be
// decoded or copied out before this call.
void DeviceCommands::sendFrame(std::span<const std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), m_link.FrameBuffer.begin());
    m_link.SendFrame(static_cast<std::int32_t>(bytes.size()));
}

// Only instruments of family 1 get these pauses; for the others the bytes follow each other
// without delay.
void DeviceCommands::pace(int ms) const
{
    if (m_config.InstrumentFamily == 1)
        Link::Pause(ms);
}

void DeviceCommands::sendKeyed(std::uint8_t command, int pauseMs)
{
    send(command);
    Link::Pause(pauseMs);
    send(Key);
}

// Returns 0 without sending when the link is down, so a 0 from PauseWork, NextStep or ForceStop
// does not by itself prove that the instrument acknowledged.
std::int32_t DeviceCommands::simpleKeyed(std::uint8_t command)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    sendKeyed(command, 6);
    Link::Pause(1);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

// Differs from simpleKeyed in that the command byte is followed, after a longer pause, by the
// link's confirmation sequence instead of the single key byte.
std::int32_t DeviceCommands::confirmed(std::uint8_t command, int endPauseMs)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    send(command);
    Link::Pause(12);
    m_link.SendConfirm();
    std::int32_t e = m_link.ReadAck();
    Link::Pause(endPauseMs);
    return e;
}

void DeviceCommands::setOption(std::uint8_t &field, std::uint8_t value)
{
    if (field != value)
        field = value;
}

void DeviceCommands::logError(const std::string &message)
{
    m_state.Log.AddLogLine(message, 1);
}

// Returns a copy in the order board type, work state, overheat. storeShortStatus needs the copy
// because its second request overwrites the buffer while the first answer is still to be compared.
DeviceCommands::ShortStatus DeviceCommands::frameAsShortStatus() const
{
    return {m_link.FrameBuffer[0], m_link.FrameBuffer[1], m_link.FrameBuffer[2]};
}

// Work state 8 passes and 9 is refused. The overheat byte is not judged here: a value above 1
// merely makes needsSecondLook ask for a repeat.
bool DeviceCommands::isChannelStatus(std::int32_t ch, const ShortStatus &status)
{
    // The checksum is all a short status carries, and the acknowledgement 01 02 03 06 passes it:
    // a late one would read as a working channel of board type 1.
    const bool acknowledgement = status[0] == 1 && status[1] == 2 && status[2] == 3;
    if (!acknowledgement && status[1] <= LastWorkState)
        return true;
    m_state.Log.AddLogLine("Ответ на запрос состояния канала " + std::to_string(ch)
                    + " не является состоянием канала: " + std::to_string(status[0]) + " "
                    + std::to_string(status[1]) + " " + std::to_string(status[2]),
            0);
    return false;
}

std::uint8_t DeviceCommands::knownBoard(std::int32_t ch) const
{
    // The board of channel 1 stands for the chassis's until a channel's own status names its own.
    const std::uint8_t known = m_link.BoardSeen[ch].load();
    // For channel 1 the fallback reads the same entry again, so the result stays 0, which means
    // that no board is known yet.
    if (known == 0 && m_config.ChannelCount > 1)
        return m_link.BoardSeen[1].load();
    return known;
}

// With board 2 known, {2,1,0} and {2,5,1} are taken at once, while {3,1,0} and {2,5,2} are looked
// at again. With no board known, {2,1,0} is taken at once but the working status {2,5,0} is not.
bool DeviceCommands::needsSecondLook(std::int32_t ch, const ShortStatus &status) const
{
    const std::uint8_t known = knownBoard(ch);
    const bool agrees = known != 0 && status[0] == known && status[2] <= LastOverheat;
    // An idle status is harmless in itself, but the board it names becomes the one that later
    // working statuses are measured by: it is trusted at once only while nothing is known.
    if (status[1] <= IdleWorkState)
        return known != 0 && !agrees;
    return !agrees;
}

// Expects the reply still in the frame buffer and the command mutex held; `askAgain` must repeat
// the same request for the same channel. A return of 1 means that neither the state nor BoardSeen
// was changed.
std::int32_t DeviceCommands::storeShortStatus(
        std::int32_t ch, const std::function<std::int32_t()> &askAgain)
{
    ShortStatus status = frameAsShortStatus();
    if (!isChannelStatus(ch, status))
        return 1;
    // Many a stray frame passes the checksum too, and a working state would have the connection
    // take an idle channel up as a run and download it. A status is taken at once only when it
    // names the board this connection has seen; else the channel is looked at once more, and a
    // status that the second look does not bear out counts as no reply, asked again.
    if (needsSecondLook(ch, status)) {
        // The pause lets the rest of a stray reply arrive, to be dropped before the request.
        Link::Pause(6);
        // Without this, leftover bytes could be read as the answer to the second request and
        // appear to confirm the stray first one.
        m_link.purgeInput();
        const std::int32_t e = askAgain();
        const ShortStatus second = frameAsShortStatus();
        if (e != 0 || !isChannelStatus(ch, second))
            return 1;
        // Two equal answers are accepted even if they name an unexpected board, which is how a
        // changed board becomes known. If they differ, the second must stand on its own: with
        // board 2 known, {7,4,0} followed by {2,1,0} stores the latter, while {7,4,0} followed by
        // {6,4,0} is refused.
        if (second != status) {
            m_state.Log.AddLogLine("Состояние канала " + std::to_string(ch)
                            + " не подтверждено повторным запросом: " + std::to_string(status[0])
                            + " " + std::to_string(status[1]) + " " + std::to_string(status[2]),
                    0);
            if (needsSecondLook(ch, second))
                return 1;
        }
        status = second;
    }
    m_state.ChannelBoardType[ch] = status[0];
    m_state.ChannelWorkState[ch] = status[1];
    m_state.ChannelOverheat[ch] = status[2];
    // From here on this board is what later statuses of the channel are measured by, and for
    // channel 1 also those of channels with no board seen yet.
    m_link.BoardSeen[ch].store(status[0]);
    return 0;
}

// Touches neither the configuration nor the state, so a caller can ask what is connected without
// adopting the answer; IdentifyDevice is the one that stores it.
DeviceCommands::Identification DeviceCommands::identify()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return {};
    sendKeyed(1, 6);
    Link::Pause(1);
    Identification id;
    id.errors = m_link.ReadFrame(3);
    if (id.errors != 0) {
        send(0);
        Link::Pause(6);
    } else {
        id.chassisTypeCode = m_link.FrameBuffer[0];
    }
    Link::Pause(1);
    return id;
}

std::int32_t DeviceCommands::IdentifyDevice()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    Identification id = identify();
    // Assigned even after a failed reply, with the value a fresh Identification carries, so the
    // code of an earlier chassis does not outlive the failure.
    m_config.ChassisTypeCode = id.chassisTypeCode;
    return id.errors;
}

std::int32_t DeviceCommands::ReadShortStatus(std::int32_t ch)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    // Kept as a lambda so that storeShortStatus can repeat exactly this request for its second
    // look.
    const auto ask = [this, ch] {
        if (m_config.ChannelCount < 2) {
            sendKeyed(2, 6);
        } else {
            send(32);
            Link::Pause(6);
            // The request itself names the channel, so the selected channel is not changed. The
            // order is key then channel, the reverse of the frame in SelectChannel.
            sendFrame(std::array{Key, static_cast<std::uint8_t>(ch)});
        }
        return m_link.ReadFrame(3);
    };
    std::int32_t e = ask();
    if (e == 0)
        e = storeShortStatus(ch, ask);
    return e;
}

// Selects the channel and asks for its status with the single-channel command. When the first
// selection returns 1, fifteen zero bytes are sent, the channel is selected again and the status
// is asked twice, with only the second answer counted.
std::int32_t DeviceCommands::ProbeChannel(std::int32_t ch)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    std::int32_t selected = SelectChannel(ch);
    if (selected == 1) {
        for (int i = 0; i < 15; ++i) {
            send(0);
            Link::Pause(6);
        }
    }
    (void)SelectChannel(ch);
    Link::Pause(12);
    const auto ask = [this] {
        // On a multichannel chassis the selection has just left its own frame in this buffer;
        // clearing it keeps those bytes from standing where the status is expected.
        std::fill_n(m_link.FrameBuffer.begin(), 4, std::uint8_t{0});
        sendKeyed(2, 6);
        return m_link.ReadFrame(3);
    };
    std::int32_t e = ask();
    if (selected == 1)
        e = ask();
    if (e == 0)
        e = storeShortStatus(ch, ask);
    Link::Pause(12);
    return e;
}

std::int32_t DeviceCommands::EraseDeviceMemory()
{
    return confirmed(3, 10);
}

std::int32_t DeviceCommands::SendChannelConfig(const ChannelConfigFrame &frame)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    // Encoded before command 6 is sent: after a failure here the instrument has received nothing
    // and is not waiting for a frame.
    auto bytes = frame.encode();
    if (!bytes) {
        logError("Конфигурация канала не отправлена: " + bytes.message());
        return 1;
    }
    send(6);
    Link::Pause(12);
    m_link.SendConfirm();
    sendFrame(*bytes);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

// Reads one 20-byte reply in either of two layouts: raw mode takes 32-bit words at bytes 0 and 4,
// the other takes 16-bit words at 0 and 2 and the converted potential and current at 4 and 8.
std::int32_t DeviceCommands::readings(bool rawWordsOnly)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    sendKeyed(7, 6);
    std::int32_t e = m_link.ReadFrame(20);
    if (e == 0) {
        std::span<const std::uint8_t> reply(m_link.FrameBuffer);
        // Starts from the stored readings because raw mode fills just the two raw words; Potential
        // and Current would otherwise be lost when the whole structure is written back.
        LiveReadings readings = m_state.liveReadings();
        if (rawWordsOnly) {
            readings.RawPotentialWord = decodeU32(reply, 0);
            readings.RawCurrentWord = decodeU32(reply, 4);
        } else {
            readings.RawPotentialWord = decodeU16(reply, 0);
            readings.RawCurrentWord = decodeU16(reply, 2);
            readings.Potential = MicroUnitsToFloat(decodeOffset32(reply, 4));
            readings.Current = FineUnitsToFloat(decodeOffset64(reply, 8), m_config.NoiseMeter);
        }
        m_state.setLiveReadings(readings);
    }
    Link::Pause(1);
    return e;
}

std::int32_t DeviceCommands::ReadReadings()
{
    return readings(false);
}

std::int32_t DeviceCommands::ReadRawReadings()
{
    return readings(true);
}

// Reads the constants of the whole device in one block and files the channel part under channel 1.
// On an error the previous constants and options stay in force and the error count is returned.
std::int32_t DeviceCommands::ReadDeviceConstants()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    Link::Pause(6);
    sendKeyed(8, 6);
    std::int32_t e = m_link.ReadFrame(DeviceConstantsSize);
    if (e != 0) {
        logError("Калибровочные константы прибора не прочитаны, остаются прежние");
        Link::Pause(1);
        return e;
    }
    std::span<const std::uint8_t> block(m_link.FrameBuffer.data(), DeviceConstantsSize);
    // Decoding goes into a copy that replaces m_constants in one assignment at the end, so fields
    // that this block does not carry keep their values.
    instrument::DeviceConstants next = m_constants;
    instrument::ChannelConstants &c = next.Channel[1];
    next.SerialNumberWord = word(block, 0);
    next.SerialNumberRead = true;
    readWords(c.PotentialAdcOffset, block, 1, 4);
    readWords(c.PotentialAdcGain, block, 5, 4);
    c.CurrentAdcOffset = word(block, 9);
    readWords(c.CurrentAdcGain, block, 10, 9);
    readWords(c.PotentialDacOffset, block, 19, 4);
    readWords(c.PotentialDacGain, block, 23, 4);
    c.CurrentDacOffset = word(block, 27);
    readWords(c.CurrentDacGain, block, 28, 9);
    next.EShOffset = offsetWord(block, 37);
    next.IShOffset = offsetWord(block, 38);
    next.EShGain = offsetWord(block, 39);
    next.IShGain = offsetWord(block, 40);
    for (int g = 0; g < 4; ++g) {
        for (int r = 0; r < 9; ++r) {
            // Words 41..112 hold pairs, the first of each going to the upper half of the table and
            // the second to the lower. For g = 1, r = 2: first is 63 and at is 11, so word 63 goes
            // to element 47 and word 64 to element 11.
            int first = 41 + 18 * g + 2 * r;
            auto at = static_cast<std::size_t>(9 * g + r);
            next.AnalyserCalibration[36 + at] = offsetWord(block, first);
            next.AnalyserCalibration[at] = offsetWord(block, first + 1);
        }
    }
    m_constants = next;
    // An option counts as present only when its byte is exactly 123; any other value switches it
    // off.
    setOption(m_config.SchedulerOption, block[497] == 123 ? 1 : 0);
    setOption(m_config.IrCompensationAvailable, block[498] == 123 ? 1 : 0);
    setOption(m_config.ImpedanceModulePresent, block[499] == 123 ? 1 : 0);
    Link::Pause(1);
    return 0;
}

// A channel whose board type is 0 is skipped with result 0 and nothing is sent, so its board type
// must have been stored by a short status beforehand.
std::int32_t DeviceCommands::ReadChannelConstants(std::int32_t ch)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp() || m_state.ChannelBoardType[ch] == 0)
        return 0;
    std::int32_t selected = SelectChannel(ch);
    sendKeyed(8, 6);
    std::int32_t e = m_link.ReadFrame(ChannelConstantsSize);
    // Constants read after a selection that was not acknowledged may belong to another channel.
    if (selected != 0 || e != 0) {
        logError("Калибровочные константы канала " + std::to_string(ch)
                + " не прочитаны, остаются прежние");
        Link::Pause(1);
        return 1;
    }
    std::span<const std::uint8_t> block(m_link.FrameBuffer.data(), ChannelConstantsSize);
    instrument::ChannelConstants c = m_constants.Channel[ch];
    // This block has three potential ranges where the device block has four, so the later words
    // sit at other indexes: the current offset is word 7 here and word 9 there. Entry 4 of the
    // potential tables keeps its earlier value.
    readWords(c.PotentialAdcOffset, block, 1, 3);
    readWords(c.PotentialAdcGain, block, 4, 3);
    c.CurrentAdcOffset = word(block, 7);
    readWords(c.CurrentAdcGain, block, 8, 9);
    readWords(c.PotentialDacOffset, block, 17, 3);
    readWords(c.PotentialDacGain, block, 20, 3);
    c.CurrentDacOffset = word(block, 23);
    readWords(c.CurrentDacGain, block, 24, 9);
    m_constants.Channel[ch] = c;
    // The serial number and the scheduler option are taken from the block of channel 1 alone;
    // reading another channel leaves them as they were.
    if (ch == 1) {
        m_constants.SerialNumberWord = word(block, 0);
        m_constants.SerialNumberRead = true;
        setOption(m_config.SchedulerOption, block[239] == 123 ? 1 : 0);
    }
    Link::Pause(1);
    return 0;
}

// Reads the same constants block as the methods above but returns just word 0 and stores nothing,
// so the serial number can be compared before the constants are adopted.
std::optional<std::int32_t> DeviceCommands::readSerialNumber()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return std::nullopt;
    const bool perChannel = m_config.InstrumentFamily == 1;
    if (perChannel) {
        if (SelectChannel(1) != 0)
            return std::nullopt;
    } else {
        Link::Pause(6);
    }
    sendKeyed(8, 6);
    const int size = perChannel ? ChannelConstantsSize : DeviceConstantsSize;
    const std::int32_t e = m_link.ReadFrame(size);
    Link::Pause(1);
    // The link is tested again because SelectChannel reports 0 on a link that is down, and the
    // buffer would then hold no serial number.
    if (e != 0 || !linkUp())
        return std::nullopt;
    return word(std::span<const std::uint8_t>(
                        m_link.FrameBuffer.data(), static_cast<std::size_t>(size)),
            0);
}

std::int32_t DeviceCommands::ClearWorkProgram()
{
    return confirmed(10, 10);
}

// Lays out potential max and min as 4-byte codes at bytes 0 and 4, then current max and min as
// 8-byte codes at 8 and 16. Volts are scaled by 1e6 and amperes by 1e12 before coding: 2.5 V
// becomes 2 500 000. The first limit that cannot be coded fails the whole frame.
Result<DeviceCommands::ProtectionFrame> DeviceCommands::protectionFrame(
        const instrument::ProtectiveLimits &limits)
{
    ProtectionFrame frame{};
    std::size_t at = 0;
    for (double volts : {limits.PotentialLimitMax, limits.PotentialLimitMin}) {
        auto code = offset32Code(volts * 1e6);
        if (!code)
            return Error{code.message()};
        encodeU32(frame, at, *code);
        at += 4;
    }
    for (double amperes : {limits.CurrentLimitMax, limits.CurrentLimitMin}) {
        auto code = offset64Code(amperes * 1e12);
        if (!code)
            return Error{code.message()};
        encodeU64(frame, at, *code);
        at += 8;
    }
    return frame;
}

Result<DeviceCommands::ProtectionFrame> DeviceCommands::loadUserProtection() const
{
    auto file = instrument::protectiveLimitsPath(m_state.baseFolder());
    auto limits = instrument::readProtectiveLimits(file);
    if (!limits)
        return Error{limits.message()};
    auto frame = protectionFrame(*limits);
    // The file name is added because the coding error alone would not tell the user where the
    // unusable limit was written.
    if (!frame)
        return Error{"Ошибка в файле " + file.string() + ": " + frame.message()};
    return frame;
}

std::int32_t DeviceCommands::SendUserProtection()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    // The limits are read and coded before command 15 goes out; an unreadable file is logged and
    // returns 1 with nothing sent.
    auto frame = loadUserProtection();
    if (!frame) {
        logError(frame.message());
        return 1;
    }
    return SendUserProtection(*frame);
}

std::int32_t DeviceCommands::SendUserProtection(const ProtectionFrame &frame)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    send(15);
    Link::Pause(12);
    sendFrame(frame);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

std::int32_t DeviceCommands::StartWork(
        std::int32_t cycles, std::int32_t skip, std::uint8_t schedulerMode)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    // Scheduler mode uses a keyed command without arguments, so `cycles` and `skip` have no effect
    // there; otherwise they follow command 16 as two 32-bit numbers.
    if (schedulerMode == 1) {
        sendKeyed(61, 11);
        Link::Pause(11);
    } else {
        send(16);
        Link::Pause(11);
        std::array<std::uint8_t, 8> frame{};
        encodeI32(frame, 0, cycles);
        encodeI32(frame, 4, skip);
        sendFrame(frame);
    }
    std::int32_t e = m_link.ReadAck();
    Link::Pause(20);
    return e;
}

std::int32_t DeviceCommands::ForceStop()
{
    return simpleKeyed(17);
}

// Uses nothing but its arguments, so fetchChannelStatus and ReadChannelStatus get the same result
// from the same bytes. The reply must hold the full status, as bytes are read at fixed offsets up
// to the cycle at 36.
ChannelStatus DeviceCommands::decodeChannelStatus(
        std::span<const std::uint8_t> reply, std::uint8_t noiseMeter)
{
    ChannelStatus s;
    s.WorkState = reply[0];
    const std::uint8_t ranges = reply[6];
    const std::uint8_t bits = reply[7];
    s.RunningModeKind = reply[1];
    s.PhysicalCycle = static_cast<std::int32_t>(decodeU24(reply, 3));
    s.StepNumber = reply[2];
    // One byte carries both ranges: 0x23 gives current range 3 and potential range 2.
    s.CurrentRangeNumber = ranges & 0x0F;
    s.PotentialRangeNumber = ranges >> 4;
    s.StatusBit0 = bits & 1;
    s.StatusBit1 = (bits >> 1) & 1;
    s.StatusBit2 = (bits >> 2) & 1;
    // The upper five bits form one number: for 0x0E, bit 0 is 0, bits 1 and 2 are 1, and this
    // value is 1.
    s.StatusAutoRange = static_cast<std::uint8_t>(bits >> 3);
    s.Potential = MicroUnitsToFloat(decodeOffset32(reply, 8));
    s.Current = FineUnitsToFloat(decodeOffset64(reply, 12), noiseMeter);
    s.Time = decodeI32(reply, 20) / 1000.0;
    s.ChargeDecade = reply[28];
    // The decade moves the unit by a factor of 1000: decade 0 scales by 1e-12, and decade 2 by
    // 1e-6, as 3 * 2 - 12 is -6.
    s.Charge = static_cast<double>(decodeOffset32(reply, 24))
            * std::pow(10.0, 3 * s.ChargeDecade - 12);
    s.WritePointer = static_cast<std::int32_t>(decodeU32(reply, 31));
    s.MemoryUsedPercent = s.WritePointer / DataMemoryBytes * 100.0;
    // A reported cycle of 0 is raised to 1, so readers of ProgramCycle never see a value below 1.
    s.ProgramCycle = std::max(1, static_cast<std::int32_t>(decodeU24(reply, 36)));
    // With this bit clear the charge is reported as zero, and so is the current unless the
    // instrument is a noise meter, whose current is kept.
    if (s.StatusBit1 == 0) {
        if (noiseMeter != 1)
            s.Current = 0.0;
        s.Charge = 0.0;
    }
    return s;
}

// Leaves the raw reply in the frame buffer, so the caller must hold the mutex and decode before
// another exchange.
std::int32_t DeviceCommands::requestChannelStatus(std::int32_t ch)
{
    if (m_config.ChannelCount < 2) {
        sendKeyed(18, 6);
    } else {
        Link::Pause(6);
        send(33);
        Link::Pause(6);
        sendFrame(std::array{Key, static_cast<std::uint8_t>(ch)});
    }
    return m_link.ReadFrame(FullStatusSize);
}

// Returns the status without storing it; unlike ReadChannelStatus, it changes neither the
// channel's state nor ActiveCellOn, and a link that is down gives nullopt rather than 0.
std::optional<ChannelStatus> DeviceCommands::fetchChannelStatus(std::int32_t ch)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp() || requestChannelStatus(ch) != 0)
        return std::nullopt;
    return decodeChannelStatus(
            std::span<const std::uint8_t>(m_link.FrameBuffer.data(), FullStatusSize),
            m_config.NoiseMeter);
}

// Any error count is reduced to 1 and the stored status then stays the old one. As 0 also covers a
// link that is down, DataTransfer::readDataEnd tests the link before it uses the write pointer.
std::int32_t DeviceCommands::ReadChannelStatus(std::int32_t ch)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    if (requestChannelStatus(ch) != 0)
        return 1;
    std::span<const std::uint8_t> reply(m_link.FrameBuffer.data(), FullStatusSize);
    ChannelStatus status = decodeChannelStatus(reply, m_config.NoiseMeter);
    m_state.setChannelStatus(ch, status);
    m_state.ChannelWorkState[ch] = reply[0];
    // Guarded by the active channel, or polling the other channels would overwrite the active
    // cell's flag with theirs.
    if (ch == m_state.ActiveChannel.load())
        m_state.ActiveCellOn = (status.StatusBit1 == 1 && status.StatusBit2 == 1) ? 1 : 0;
    return 0;
}

void DeviceCommands::sendStreamRequest(std::int32_t count, std::int32_t address)
{
    auto byteOf = [](std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    // Count goes as two bytes and address as three, high byte first: count 450 gives 1, 194, and
    // address 70000 gives 1, 17, 112.
    const std::array<std::uint8_t, 7> request{PendingDataCommand, Key, byteOf(count / 256),
            byteOf(count % 256), byteOf(address / 65536), byteOf((address % 65536) / 256),
            byteOf(address % 256)};
    unsigned sum = 0;
    for (std::uint8_t b : request)
        sum += b;
    // The paced family takes each byte of the request with its own pause.
    constexpr std::array<int, 8> pacing{6, 5, 6, 5, 6, 5, 6, 5};
    const bool paced = m_config.InstrumentFamily == 1;
    // Runs one turn past the request: the eighth turn sends the checksum, the low byte of the sum
    // of the seven request bytes, which is why `pacing` has eight entries.
    for (std::size_t i = 0; i <= request.size(); ++i) {
        send(i < request.size() ? request[i] : byteOf(static_cast<std::int32_t>(sum)));
        if (paced)
            Link::Pause(pacing[i]);
    }
}

std::int32_t DeviceCommands::ReadPendingData(std::int32_t count, std::int32_t address)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    Link::Pause(m_config.InstrumentFamily == 1 ? 6 : 1);
    sendStreamRequest(count, address);
    // If the link drops while the request is sent, 0 comes back although no data arrived;
    // StreamPendingData therefore tests the link before it hands the bytes to the decoder.
    return linkUp() ? m_link.ReadFrame(count) : 0;
}

std::int32_t DeviceCommands::ReadDataBlock(std::int32_t address)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    send(DataBlockCommand);
    send(Key);
    // The address is written straight into the frame buffer, high byte first: 900 becomes 0, 3,
    // 132. The reply then replaces it, so the caller must copy the block out while it still holds
    // the mutex.
    m_link.FrameBuffer[0] = static_cast<std::uint8_t>((address / 65536) & 0xFF);
    m_link.FrameBuffer[1] = static_cast<std::uint8_t>(((address % 65536) / 256) & 0xFF);
    m_link.FrameBuffer[2] = static_cast<std::uint8_t>((address % 256) & 0xFF);
    m_link.SendFrame(3);
    return linkUp() ? m_link.ReadFrame(DataBlockSize) : 0;
}

std::int32_t DeviceCommands::ReadMemoryAgain(
        std::uint8_t command, std::int32_t count, std::int32_t address)
{
    // `count` is ignored for a block command, whose reply has a fixed size; any other command
    // value is repeated as a stream request.
    return command == DataBlockCommand ? ReadDataBlock(address) : ReadPendingData(count, address);
}

// On a single-channel instrument nothing is sent and the result is 0, so callers need not
// distinguish the two kinds.
std::int32_t DeviceCommands::SelectChannel(std::int32_t ch)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    std::int32_t e = 0;
    if (m_config.ChannelCount > 1) {
        m_link.SelectedChannel = ch;
        // Cleared before the command goes out: if the acknowledgement fails, the channel stays
        // unconfirmed and DataTransfer::selectChannel selects it again instead of relying on it.
        m_link.SelectionConfirmed = false;
        send(20);
        Link::Pause(6);
        sendFrame(std::array{static_cast<std::uint8_t>(ch), Key});
        e = m_link.ReadAck();
        // The link is part of the condition so that a selection during which the link dropped is
        // not remembered as confirmed.
        m_link.SelectionConfirmed = e == 0 && linkUp();
    }
    Link::Pause(1);
    return e;
}

std::int32_t DeviceCommands::PauseWork()
{
    return simpleKeyed(22);
}

std::int32_t DeviceCommands::NextStep()
{
    return simpleKeyed(23);
}

// Builds the comment with the date at characters 24..33 and the time at 34..41, replacing whatever
// text stood there; the text after position 41 is kept up to CommentSize.
DeviceCommands::CommentBytes DeviceCommands::commentFrame(std::string_view text, const std::tm &now)
{
    // One byte per character, so that the positions below count characters, not UTF-8 bytes.
    std::string chars = common::utf8ToCp1251(text);
    // A longer comment is cut and a shorter one filled, so the positions written below exist
    // whatever the length of the text.
    chars.resize(CommentSize, '&');
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", now.tm_mday, now.tm_mon + 1,
            now.tm_year + 1900);
    chars.replace(24, 10, digitsOnly(buffer, 10, '.'));
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    std::string time = digitsOnly(buffer, 10, '-');
    // Gives the hour two digits: "9:05:07" has become "9-05-07---" and turns into "09-05-07--", of
    // which the first eight characters are used. With 14:05:07 the second character is a digit and
    // nothing is shifted.
    if (time[1] == '-')
        time = "0" + time.substr(0, 9);
    chars.replace(34, 8, time, 0, 8);
    CommentBytes frame{};
    // Runs after the date and time are in place; their digits, dots and hyphens pass the filter
    // unchanged.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(printable(chars[i]) ? chars[i] : '&');
    return frame;
}

std::int32_t DeviceCommands::SendComment(std::string_view text)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    CommentBytes frame = commentFrame(text, localNow());
    send(42);
    Link::Pause(12);
    sendFrame(frame);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(11);
    return e;
}

// Sends command 53 with the key, a sub-command and eight value bytes, then the low byte of the sum
// of all of them. A byte added to the sequence must also enter `sum`, or the checksum no longer
// covers what was sent.
std::int32_t DeviceCommands::changeRunningTechnique(
        std::uint8_t subCommand, std::span<const std::uint8_t, 8> code)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    Link::Pause(m_config.InstrumentFamily == 1 ? 7 : 1);
    send(53);
    pace(7);
    send(Key);
    pace(6);
    send(subCommand);
    pace(6);
    unsigned sum = 53u + Key + subCommand;
    for (std::uint8_t b : code) {
        send(b);
        pace(6);
        sum += b;
    }
    send(static_cast<std::uint8_t>(sum & 0xFFu));
    pace(6);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

std::int32_t DeviceCommands::ReverseSweep()
{
    // The reversal needs no value, but the frame has a fixed length, so the eight value bytes are
    // sent as zeros.
    constexpr std::array<std::uint8_t, 8> zeros{};
    return changeRunningTechnique(ReverseSweepCommand, zeros);
}

std::int32_t DeviceCommands::SetValueOnTheFly(std::int32_t kind, double value)
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    // Kind 0 takes volts and any other kind amperes, with the same scales as the protection
    // limits: 0.5 V is coded from 500 000. The same test of `kind` picks the sub-command below, so
    // the two must stay in step.
    auto code = offset64Code(kind == 0 ? value * 1e6 : value * 1e12);
    if (!code) {
        logError("Значение не задано: " + code.message());
        return 1;
    }
    std::array<std::uint8_t, 8> bytes{};
    encodeU64(bytes, 0, *code);
    return changeRunningTechnique(kind == 0 ? SetPotentialCommand : SetCurrentCommand, bytes);
}

// A keyed command like those of simpleKeyed, but with pauses that depend on the instrument family:
// family 1 waits before and after each byte, while the others get the command and key back to
// back.
std::int32_t DeviceCommands::StopAtCycleEnd()
{
    Lock lock(m_link.CommandMutex);
    if (!linkUp())
        return 0;
    Link::Pause(m_config.InstrumentFamily == 1 ? 7 : 1);
    send(62);
    pace(7);
    send(Key);
    pace(6);
    std::int32_t e = m_link.ReadAck();
    Link::Pause(1);
    return e;
}

} // namespace ovalis::device
