/*
 * Decides what becomes of data found in the memory of an idle channel. A run this program started
 * on the same instrument is queued with a StartWork request so that its data get loaded, while
 * other unread bytes only raise a signal. The overload with the thread parts first tries to
 * recognise memory read before, then passes on to the one that works on the shared state alone.
 */
#include "core/device/IdleMemory.h"

#include "core/device/DataRecord.h"
#include "core/device/DeviceThreadParts.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"

namespace ovalis::device {

std::string memoryAmountText(std::int32_t bytes)
{
    // Integer division leaves a partial record at the end out of the record count, though its
    // bytes are still in the byte count.
    return "записей: " + std::to_string(bytes / DataRecordSize) + ", " + std::to_string(bytes)
            + " байт";
}

bool runLostSightOf(const SharedState &state, const instrument::DeviceConfig &config, int ch)
{
    const std::optional<StartedRun> run = state.startedRun(ch);
    // Without a serial number read both times no instrument is known to be the same.
    return run && run->ChassisTypeCode == config.ChassisTypeCode && run->SerialNumber.has_value()
            && run->SerialNumber == config.SerialNumber;
}

std::optional<std::string> lookAtIdleMemory(
        SharedState &state, const instrument::DeviceConfig &config, int ch)
{
    const std::optional<std::int32_t> unread = state.unreadBytes(ch);
    // An unknown amount must not pass for zero, which would drop the record of the started run
    // below.
    if (!unread)
        return std::nullopt;
    const std::string channel = std::to_string(ch);
    if (runLostSightOf(state, config, ch)) {
        if (*unread > 0) {
            // Loaded and saved as a run that ends while the program looks on.
            state.ChannelEnabled[ch].store(1);
            state.Requests.set(ch, {Action::StartWork, 1});
            return "Канал " + channel
                    + ": работа, запущенная до потери связи с прибором, закончилась в приборе; ее "
                      "данные загружаются и будут сохранены автоматически ("
                    + memoryAmountText(*unread) + ")";
        }
        // Forgotten here so that the next look does not report the same run again.
        state.setStartedRun(ch, std::nullopt);
        return "Канал " + channel
                + ": данных работы, запущенной до потери связи с прибором, в памяти прибора нет";
    }
    if (*unread > 0)
        state.Signals.UnreadMemoryFound[ch].store(1);
    return std::nullopt;
}

std::optional<std::string> lookAtIdleMemory(
        const DeviceThreadParts &parts, DeviceCommands &commands, int ch)
{
    SharedState &state = parts.state;
    // An unknown amount counts as 0 here and skips the reading. The result can be ignored because
    // the call below takes the unread amount from the state afresh.
    if (!runLostSightOf(state, parts.config, ch) && state.unreadBytes(ch).value_or(0) > 0)
        (void)recogniseMemoryReadBefore(parts, commands, ch);
    return lookAtIdleMemory(state, parts.config, ch);
}

} // namespace ovalis::device
