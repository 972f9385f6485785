#pragma once

#include "core/common/Result.h"
#include "core/device/Link.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/instrument/ProtectiveLimits.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ovalis::device {

/// The parameters of the channel configuration command.
struct ChannelConfigFrame
{
    static constexpr int Size = 30;

    std::int32_t CurrentRange = 1; ///< from 1
    std::int32_t PotentialRange = 1; ///< from 1
    std::int32_t ControlKind = 0; ///< 0 potential controlled, 1 current controlled
    /// A DAC code while PhysicalValueFlag is 0, else micro-units: V x 1e6 or A x 1e12.
    double Value = 0.0;
    std::uint8_t ExternalCell = 0; ///< 1 connects the external cell terminals
    std::uint8_t CellOn = 0;
    std::uint8_t PhysicalValueFlag = 0;
    std::uint8_t Equivalent = 0; ///< entry of ReferenceResistors, 0 = none
    std::uint8_t IrCompensationOn = 0; ///< 1 switches the iR compensation on
    std::uint8_t IrValue1 = 0; ///< the two iR compensation values
    std::uint8_t IrValue2 = 0;

    /// What the device thread sends to connect (or release) a channel's external cell with the
    /// cell itself switched off.
    static ChannelConfigFrame cellSwitching(std::int32_t currentRangeCount, bool connect);
    /// The 30 bytes; a value that cannot be rounded into a code is refused.
    Result<std::array<std::uint8_t, Size>> encode() const;
};

/// The instrument's numbered commands. Every operation holds Link::CommandMutex for its whole
/// exchange, returns its error count (0 = success, 1 = a bad or missing reply) and does nothing,
/// returning 0, while LinkUp is 0. None retries; LinkRetries does.
class DeviceCommands
{
public:
    static constexpr int FullStatusSize = 43;
    static constexpr int CommentSize = 52;
    static constexpr int ProtectionFrameSize = 24;
    static constexpr int DeviceConstantsSize = 500;
    static constexpr int ChannelConstantsSize = 240;
    static constexpr std::uint8_t PendingDataCommand = 40;
    static constexpr std::uint8_t DataBlockCommand = 5;
    static constexpr std::int32_t DataBlockSize = 900;

    using CommentBytes = std::array<std::uint8_t, CommentSize>;
    using ProtectionFrame = std::array<std::uint8_t, ProtectionFrameSize>;

    DeviceCommands(Link &link, SharedState &state, instrument::DeviceConfig &config,
            instrument::DeviceConstants &constants)
        : m_link(link),
          m_state(state),
          m_config(config),
          m_constants(constants)
    { }

    DeviceCommands(const DeviceCommands &) = delete;
    DeviceCommands &operator=(const DeviceCommands &) = delete;

    /// Identifies the instrument and stores its type code (0 when it did not answer) in
    /// instrument::DeviceConfig: for the connection, before the device thread runs.
    [[nodiscard]] std::int32_t IdentifyDevice();

    struct Identification
    {
        std::int32_t errors = 0;
        std::int32_t chassisTypeCode = 0; ///< 0 when the reply was bad
    };

    /// The identification exchange alone, leaving instrument::DeviceConfig to the thread that owns
    /// it.
    [[nodiscard]] Identification identify();

    [[nodiscard]] std::int32_t ReadShortStatus(std::int32_t ch);
    /// The connection's search for a channel: selects it (flushing the instrument's input when
    /// the selection was not acknowledged) and reads its short status.
    [[nodiscard]] std::int32_t ProbeChannel(std::int32_t ch);
    [[nodiscard]] std::int32_t EraseDeviceMemory();
    [[nodiscard]] std::int32_t SendChannelConfig(const ChannelConfigFrame &frame);
    /// Readings of the selected channel into LiveReadings; a bad reply keeps the last ones.
    [[nodiscard]] std::int32_t ReadReadings();
    /// The two raw converter words into LiveReadings; a bad reply keeps the last ones.
    [[nodiscard]] std::int32_t ReadRawReadings();
    /// The 500-byte constants block into instrument::DeviceConstants (channel 1); a bad reply keeps
    /// them.
    [[nodiscard]] std::int32_t ReadDeviceConstants();
    /// The 240-byte constants of channel `ch` (eight-channel chassis); a bad reply keeps them.
    [[nodiscard]] std::int32_t ReadChannelConstants(std::int32_t ch);
    [[nodiscard]] std::int32_t ClearWorkProgram();
    /// Sends the limits of "Def.txt". A file that cannot be read or limits that have no code
    /// are logged and nothing is sent; the result is then 1.
    [[nodiscard]] std::int32_t SendUserProtection();
    [[nodiscard]] std::int32_t SendUserProtection(const ProtectionFrame &frame);
    /// The protection frame from "Def.txt" under BaseFolder, or why there is none.
    Result<ProtectionFrame> loadUserProtection() const;
    /// `schedulerMode` 1 starts the loaded scheduler plan (cycles and skip travel with its rows).
    [[nodiscard]] std::int32_t StartWork(
            std::int32_t cycles, std::int32_t skip, std::uint8_t schedulerMode);
    [[nodiscard]] std::int32_t ForceStop();
    [[nodiscard]] std::int32_t ReadChannelStatus(std::int32_t ch);
    /// The full status of channel ch as the instrument answers it now, stored nowhere;
    /// std::nullopt when the reply was bad or the link is down.
    [[nodiscard]] std::optional<ChannelStatus> fetchChannelStatus(std::int32_t ch);
    /// The serial number of the constants block (channel 1's on family 1), read without storing
    /// any constant, so that an instrument that is not the one connected changes nothing;
    /// std::nullopt when the read failed or the link is down.
    [[nodiscard]] std::optional<std::int32_t> readSerialNumber();
    /// The stream request: `count` bytes of the selected channel's data memory from `address`
    /// into FrameBuffer.
    [[nodiscard]] std::int32_t ReadPendingData(std::int32_t count, std::int32_t address);
    /// One download block: DataBlockSize bytes of the selected channel's data memory from
    /// `address` into FrameBuffer.
    [[nodiscard]] std::int32_t ReadDataBlock(std::int32_t address);
    /// Reads into FrameBuffer again what `command` (PendingDataCommand or DataBlockCommand) read
    /// from `address`, asking `count` bytes as it did, so that the answers can be compared.
    [[nodiscard]] std::int32_t ReadMemoryAgain(
            std::uint8_t command, std::int32_t count, std::int32_t address);
    /// Sends nothing and succeeds on a one-channel instrument.
    [[nodiscard]] std::int32_t SelectChannel(std::int32_t ch);
    [[nodiscard]] std::int32_t PauseWork();
    [[nodiscard]] std::int32_t NextStep();
    /// The experiment name (UTF-8) stamped with the local date and time.
    [[nodiscard]] std::int32_t SendComment(std::string_view text);
    [[nodiscard]] std::int32_t ReverseSweep();
    /// `kind` 0 sets a potential in V, 1 a current in A.
    [[nodiscard]] std::int32_t SetValueOnTheFly(std::int32_t kind, double value);
    [[nodiscard]] std::int32_t StopAtCycleEnd();

    /// The 52 characters of the comment frame for `text` (UTF-8) at local time `now`: the name
    /// padded with '&', characters 25..34 the date as dd.mm.yyyy, 35..42 the time as hh-mm-ss,
    /// and every character the instrument does not print replaced by '&'.
    static CommentBytes commentFrame(std::string_view text, const std::tm &now);
    static Result<ProtectionFrame> protectionFrame(const instrument::ProtectiveLimits &limits);
    /// Decodes a 43-byte full status.
    static ChannelStatus decodeChannelStatus(
            std::span<const std::uint8_t> reply, std::uint8_t noiseMeter);

private:
    bool linkUp() const { return m_state.LinkUp.load() == 1; }

    /// A byte to the instrument, unless the link went down meanwhile.
    void send(std::uint8_t byte);
    /// `bytes` through FrameBuffer, then their checksum.
    void sendFrame(std::span<const std::uint8_t> bytes);
    /// The pause of a paced write: only instrument family 1 needs it.
    void pace(int ms) const;
    /// Command byte, pause, key: the opening of every command without a frame of its own.
    void sendKeyed(std::uint8_t command, int pauseMs);
    [[nodiscard]] std::int32_t simpleKeyed(std::uint8_t command);
    [[nodiscard]] std::int32_t confirmed(std::uint8_t command, int endPauseMs);
    /// The readings command; `rawWordsOnly` keeps the potential and current as they were.
    [[nodiscard]] std::int32_t readings(bool rawWordsOnly);
    /// Sends the full-status request of channel ch and reads its reply into FrameBuffer.
    [[nodiscard]] std::int32_t requestChannelStatus(std::int32_t ch);
    /// The seven bytes of a stream request and their checksum, paced on family 1.
    void sendStreamRequest(std::int32_t count, std::int32_t address);
    using ShortStatus = std::array<std::uint8_t, 3>;
    /// Board type, work state and overheat as the frame buffer holds them.
    ShortStatus frameAsShortStatus() const;
    /// False, and logged, when the bytes are the acknowledgement's or carry a work state the
    /// instrument never reports.
    bool isChannelStatus(std::int32_t ch, const ShortStatus &status);
    /// The board this connection has seen in channel ch (or, on a chassis, in channel 1 while ch
    /// has named none); 0 before any.
    std::uint8_t knownBoard(std::int32_t ch) const;
    /// The status does not name the known board with an overheat the instrument reports, and is
    /// working or has a known board to disagree with.
    bool needsSecondLook(std::int32_t ch, const ShortStatus &status) const;
    /// Board type, work state and overheat of channel ch from a short status whose checksum held;
    /// a status that disagrees with the board seen is confirmed by `askAgain`, which repeats the
    /// request. 1, and nothing stored, when the reply is no status or is not confirmed.
    [[nodiscard]] std::int32_t storeShortStatus(
            std::int32_t ch, const std::function<std::int32_t()> &askAgain);
    [[nodiscard]] std::int32_t changeRunningTechnique(
            std::uint8_t subCommand, std::span<const std::uint8_t, 8> code);
    /// Writes a instrument::DeviceConfig option only when it changes, so that a repeated read of
    /// the same instrument's constants never races with the other thread's reads of the record.
    static void setOption(std::uint8_t &field, std::uint8_t value);
    void logError(const std::string &message);

    Link &m_link;
    SharedState &m_state;
    instrument::DeviceConfig &m_config;
    instrument::DeviceConstants &m_constants;
};

} // namespace ovalis::device
