#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ovalis::device {
class SharedState;
struct DownloadEnd;
} // namespace ovalis::device

namespace ovalis::control {

/// What the memo and the message window say of channel ch, found idle with `unreadBytes` of its
/// memory not read: which channel, how much, and that "⇩" loads it.
std::string unreadMemoryText(int ch, std::int32_t unreadBytes);

/// What the memo and the message window say when a load of channel ch found no data.
std::string emptyMemoryText(int ch);

/// The first line of the summary of a download cut short: which channel (none with a single
/// channel), and how much of its data was read, the share written with the decimal mark
/// `separator`. The share is never rounded up to the whole.
std::string downloadCutShortText(
        int ch, int channelCount, const device::DownloadEnd &end, char separator);

/// The first line of the summary of channel ch's run whose link was lost for good while it ran:
/// how much of its data was read; the run and the rest stay in the instrument.
std::string linkLostRunText(int ch, int channelCount, std::int32_t bytesRead);

/// What the memo and the message window say of channel ch, whose load was asked and not begun
/// when "Отключить" ended the connection: its data stay in the instrument.
std::string loadNotBegunText(int ch, int channelCount);

/// The memo's line after the save of channel ch's run failed: the run is only in the
/// instrument, a start erases it, and "⇩" saves it again.
std::string readNotSavedText(int ch, int channelCount);

/// The question a start that erases channel ch's memory asks first, from the channel's last
/// status; std::nullopt when the memory holds nothing the program has not read and saved. A
/// memory whose status is not known yet is taken to hold unread data.
std::optional<std::string> erasureQuestion(const device::SharedState &state, int ch);

} // namespace ovalis::control
