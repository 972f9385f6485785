#include "core/device/DataTransfer.h"

#include "core/device/DeviceCommands.h"
#include "core/device/LiveDataStore.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/RecordDecoder.h"
#include "core/device/Retries.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <string>

namespace ovalis::device {

namespace {

    using Lock = std::lock_guard<std::recursive_mutex>;
    using Block = std::array<std::uint8_t, Link::FrameBufferSize>;

    std::string channelText(int ch)
    {
        return std::to_string(ch);
    }

    /// Whether nothing of a run reached channel ch: neither its header nor a cycle, as when the
    /// memory begins with its end marker.
    bool holdsNothing(LiveDataStore &store, int ch)
    {
        LiveDataStore::Channel data = store.channel(ch);
        return data->CurrentCycle == 0
                && std::ranges::all_of(data->ExperimentInfo, [](char c) { return c == 0; });
    }

} // namespace

bool DataTransfer::linkUp() const
{
    return m_parts.state.LinkUp.load() == 1;
}

bool DataTransfer::selectChannel(int ch)
{
    const Link &link = m_parts.link;
    if (m_parts.config.ChannelCount <= 1
            || (link.SelectedChannel.load() == ch && link.SelectionConfirmed.load()))
        return true;
    return m_commands.SelectChannel(ch) == 0;
}

std::int32_t DataTransfer::streamLimit() const
{
    if (m_parts.config.InstrumentFamily == 1)
        return m_parts.config.NoiseMeter == 1 ? 200 : 220;
    return 450;
}

void DataTransfer::takeIn(int ch, std::uint8_t command, std::int32_t address, std::int32_t asked,
        std::span<const std::uint8_t> bytes)
{
    SharedState &state = m_parts.state;
    const auto count = static_cast<std::int32_t>(bytes.size());
    state.DataReadPointer[ch] = address + count;
    state.setLastMemoryRead(ch, MemoryRead{command, address, asked, {bytes.begin(), bytes.end()}});
    m_decoder.DecodeDataRecords(ch, bytes);
}

bool DataTransfer::StreamPendingData(int ch)
{
    SharedState &state = m_parts.state;
    Link &link = m_parts.link;
    const std::int32_t address = state.DataReadPointer[ch].load();
    const std::int32_t pending = state.channelStatus(ch).WritePointer - address;
    if (pending <= StreamThreshold || !linkUp())
        return true;
    state.NewDataDecoded = 0;
    const std::int32_t count = std::min(pending, streamLimit());
    std::int32_t e = 0;
    Block bytes{};
    {
        Lock lock(link.CommandMutex);
        if (!selectChannel(ch)) {
            e = 1;
        } else {
            e = m_commands.ReadPendingData(count, address);
            std::copy_n(link.FrameBuffer.begin(), count, bytes.begin());
        }
    }
    state.Log.PostLog("Отгрузка данных, канал: " + channelText(ch)
                    + ", объем: " + std::to_string(count) + ", ошибок: " + std::to_string(e),
            0);
    if (!linkUp())
        return false;
    if (e == 0) {
        // Whole bytes go to the decoder, which completes a record cut at the end of one request
        // with the next, so no byte is dropped or decoded twice.
        takeIn(ch, DeviceCommands::PendingDataCommand, address, count,
                std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(count)));
        return true;
    }
    // The same bytes are asked again by the next stream request.
    (void)m_retries.ReconnectFromThread();
    (void)m_commands.SelectChannel(ch);
    return false;
}

std::optional<std::int32_t> DataTransfer::readDataEnd(int ch)
{
    for (int attempt = 0; attempt < 3 && linkUp() && !m_pauses.stopRequested(); ++attempt) {
        if (m_commands.ReadChannelStatus(ch) == 0 && linkUp())
            return m_parts.state.channelStatus(ch).WritePointer;
    }
    return std::nullopt;
}

std::int32_t DataTransfer::DownloadChannelData(int ch, std::optional<std::int32_t> dataEnd)
{
    SharedState &state = m_parts.state;
    const instrument::DeviceConfig &config = m_parts.config;
    LiveDataStore &store = m_parts.store;
    Link &link = m_parts.link;

    state.Signals.ControlsOff = 1;
    // Whatever was held as read of this memory no longer stands for what the window will save.
    state.ReadMemories.drop(ch);
    const std::uint8_t decodedBefore = state.NewDataDecoded.exchange(0);
    if (config.InstrumentFamily == 1)
        (void)m_commands.ReadChannelConstants(ch);
    else
        (void)m_commands.ReadDeviceConstants();

    std::int32_t address = state.DataReadPointer[ch].load();
    if (config.ChannelCount > 1 && state.ChannelBoardType[1].load() == 1) {
        store.ClearChannelData(ch, state);
        address = 0;
    }
    if (state.DataReadPointer[ch].load() == 0)
        store.ClearChannelData(ch, state);
    state.DataRateLevel = 6;
    state.Signals.DataRateChanged = 1;

    const std::int32_t end = std::clamp(dataEnd.value_or(DataMemoryBytes), 0, DataMemoryBytes);
    auto downloadStop = [&] { return store.channel(ch)->Decode.DownloadStop != 0; };
    // Reconnections that succeeded in a row while the same block kept failing.
    int reconnectionsInARow = 0;
    bool unreadable = false;
    while (!downloadStop() && linkUp() && !m_pauses.stopRequested() && address < end) {
        std::int32_t e = 0;
        Block bytes{};
        {
            Lock lock(link.CommandMutex);
            if (!selectChannel(ch)) {
                e = 1;
            } else {
                e = m_commands.ReadDataBlock(address);
                std::copy_n(link.FrameBuffer.begin(), DeviceCommands::DataBlockSize, bytes.begin());
            }
        }
        state.Log.PostLog("Загрузка пакета данных, ошибок: " + std::to_string(e), 0);
        if (e > 0 && reconnectionsInARow == MaxReconnectionsPerBlock) {
            // The link is sound but this block never arrives. Past the data of a memory without
            // an end marker the instrument answers zeros, which no frame may be: with no end
            // known, what was read is the finished run. Before an end the instrument reported,
            // data are missing: the download fails and they stay in the instrument.
            state.Log.PostLog("Канал: " + channelText(ch)
                            + ", загрузка остановлена: блок по адресу " + std::to_string(address)
                            + " не читается",
                    1);
            unreadable = !dataEnd.has_value();
            break;
        }
        if (e > 0) {
            bool reconnected = false;
            for (int retry = 0; retry < 4 && !reconnected && linkUp(); ++retry) {
                state.Log.PostLog(
                        "Задание активного канала, повторная попытка " + std::to_string(retry), 0);
                reconnected = m_retries.ReconnectFromThread() == 1;
            }
            if (reconnected) {
                ++reconnectionsInARow;
                // The reconnection leaves another channel selected on a multichannel chassis;
                // the block is asked again by the next turn.
                (void)m_commands.SelectChannel(ch);
            } else if (linkUp()) {
                // Still up: the reconnection gave up, not the user.
                state.LinkUp = 0;
                state.Log.PostLog("Связь с прибором потеряна! Проверьте соединение и "
                                  "переподключите прибор",
                        1);
            }
        }
        state.Log.PostLog("Канал: " + channelText(ch) + ", загрузка %: "
                        + state.numberText(RoundPercent(address * 100.0 / DataMemoryBytes))
                        + ", ошибок: " + std::to_string(e),
                0);
        if (linkUp() && e == 0) {
            // A block that reaches past the data end carries only the bytes before it.
            const std::int32_t n = std::min(DeviceCommands::DataBlockSize, end - address);
            reconnectionsInARow = 0;
            takeIn(ch, DeviceCommands::DataBlockCommand, address, DeviceCommands::DataBlockSize,
                    std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(n)));
            address += n;
        }
    }
    const bool complete = linkUp() && (downloadStop() || address >= end || unreadable);
    // Held before the window is told, so that its save finds it; remembered only once saved. A
    // download begun without a status reads on to the end marker; a status read now says where
    // the run ends, or the run saved whole would be named as not loaded at the next connection.
    if (complete && address > 0) {
        if (const std::optional<std::int32_t> written = dataEnd ? dataEnd : readDataEnd(ch))
            holdMemoryRead(state, config, ch, *written);
    }
    (void)m_pauses.pause(10);

    DownloadEnd ending{
            DownloadEnd::Kind::Whole, address, dataEnd ? std::optional(end) : std::nullopt};
    if (!complete)
        ending.Ending = DownloadEnd::Kind::CutShort;
    else if (address == 0 || (downloadStop() && holdsNothing(store, ch)))
        ending.Ending = DownloadEnd::Kind::Empty;
    state.Signals.setDownloadEnd(ch, ending);

    state.NewDataDecoded = decodedBefore;
    state.Signals.RedrawRequested = 1;
    state.Signals.EndBeep = 1;
    state.Signals.SummaryChannel = static_cast<std::uint8_t>(ch);
    state.Signals.postFinishedChannel(ch);
    state.DataRateLevel = 0;
    state.Signals.DataRateChanged = 1;
    return complete ? 0 : 1;
}

} // namespace ovalis::device
