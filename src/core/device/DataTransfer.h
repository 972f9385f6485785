#pragma once

#include "core/device/DataRecord.h"
#include "core/device/DeviceThreadParts.h"

#include <cstdint>
#include <optional>
#include <span>

namespace ovalis::device {

class DeviceCommands;
class LinkRetries;
class RecordDecoder;

/// Moves a channel's data records from the instrument's data memory into the record decoder, on
/// the device thread: streamed in small requests while the channel works, downloaded in
/// 900-byte blocks when its run has ended or the user asks for the data. The read pointer of
/// the channel moves only over bytes that arrived whole, so a failed transfer is asked again
/// and nothing is decoded twice.
class DataTransfer
{
public:
    /// Successful reconnections in a row after which a block that still fails ends a download.
    static constexpr int MaxReconnectionsPerBlock = 3;
    /// Pending bytes that a stream request leaves for later.
    static constexpr std::int32_t StreamThreshold = 11;

    DataTransfer(const DeviceThreadParts &parts, DeviceCommands &commands, LinkRetries &retries,
            RecordDecoder &decoder, ThreadPauses &pauses)
        : m_parts(parts),
          m_commands(commands),
          m_retries(retries),
          m_decoder(decoder),
          m_pauses(pauses)
    { }

    DataTransfer(const DataTransfer &) = delete;
    DataTransfer &operator=(const DataTransfer &) = delete;

    /// The most a stream request asks for on the connected instrument.
    std::int32_t streamLimit() const;

    /// One stream request for what channel `ch` has written since the last read, as its last
    /// full status reports it; nothing while 11 bytes or fewer are pending. False when a request
    /// was made and its bytes did not arrive.
    bool StreamPendingData(int ch);

    /// Downloads channel `ch` from its read pointer (from 0 on an eight-channel chassis whose
    /// boards are of type 1) up to the end of its data: the end marker, a limit of the store, or
    /// `dataEnd`, the instrument's write pointer where the caller knows it, so that the download
    /// of a channel that is still busy ends where its data end, or a block that still fails after
    /// three reconnections in a row. Ends by queueing the channel as finished, with how its
    /// download ended (read whole, cut short, or a memory with no data). 0 when the link is
    /// still up at the end, 1 when the download was cut short by a lost link, by the thread's
    /// stop, or by a block before the known end that never arrived: the rest of the data is
    /// still in the instrument then and is loaded again from where the download stopped. A run
    /// read whole is held as read before the channel is queued; without `dataEnd`, a status read
    /// after the download says where it ends.
    std::int32_t DownloadChannelData(int ch, std::optional<std::int32_t> dataEnd = std::nullopt);

private:
    /// The data commands serve the selected channel: on a multichannel chassis channel ch is
    /// selected first unless the chassis acknowledged its selection last. False when the chassis
    /// does not acknowledge: no data may be asked then, as they could be another channel's.
    bool selectChannel(int ch);
    /// Moves the read pointer over `bytes`, read from `address` by `command`, keeps them as the
    /// channel's last memory read and hands them to the decoder.
    void takeIn(int ch, std::uint8_t command, std::int32_t address, std::int32_t asked,
            std::span<const std::uint8_t> bytes);
    bool linkUp() const;
    /// Channel ch's write pointer as its status reads now; std::nullopt when no status arrives.
    std::optional<std::int32_t> readDataEnd(int ch);

    DeviceThreadParts m_parts;
    DeviceCommands &m_commands;
    LinkRetries &m_retries;
    RecordDecoder &m_decoder;
    ThreadPauses &m_pauses;
};

} // namespace ovalis::device
