#pragma once

#include "core/common/Result.h"
#include "core/device/DeviceCommands.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ovalis::device {

/// Reconnection and the retry wrappers around the instrument commands. A failed operation is
/// not repeated at once: the port is reopened and the instrument identified again, and then the
/// operation runs once more. A wrapper that cannot reconnect gives the link up (LinkUp := 0,
/// UiSignals.LinkLost). Every routine holds Link::CommandMutex throughout, so the other thread
/// never meets a port that is being reopened. Long pauses end early when LinkUp drops.
class LinkRetries
{
public:
    /// The log texts and the number of reconnections of one wrapper.
    struct RetryTexts
    {
        std::string_view errorLine;
        std::string_view retryLine;
        int retryLimit = 4;
    };

    /// The texts of the work-program upload's wrapper.
    static const RetryTexts WorkProgramTexts;

    LinkRetries(Link &link, SharedState &state, const instrument::DeviceConfig &config,
            DeviceCommands &commands)
        : m_link(link),
          m_state(state),
          m_config(config),
          m_commands(commands)
    { }

    /// The device thread's stop request: once it is made, a reconnection or a long pause under
    /// way ends as it does when LinkUp drops, so that stopping the thread never waits out ten
    /// attempts.
    void setStopToken(std::stop_token token) { m_stop = std::move(token); }

    /// Up to ten attempts to reopen the port and identify the instrument, on the user-interface
    /// thread; 1 when reconnected. The instrument's type code it reads is not stored: the
    /// capability record belongs to the connection. Only the instrument connected restores the
    /// link (its type code, and its serial number when the connection read one), and only while
    /// every channel whose data are being read still holds what was read of it (its last block,
    /// read again); when another instrument answers, and answers so again when asked once more,
    /// the link is lost for good at once (LinkUp := 0) and the log says what answered.
    std::int32_t Reconnect();
    /// The same on the device thread.
    std::int32_t ReconnectFromThread();

    /// Reconnections that restored the link since this object was made.
    std::uint32_t reconnections() const { return m_reconnections.load(); }

    // The user-interface thread's wrappers (service window). Each returns the final error count.
    std::int32_t SelectChannelWithRetry(std::int32_t ch);
    std::int32_t ReadChannelStatusWithRetry(std::int32_t ch);
    std::int32_t ReadReadingsWithRetry();
    std::int32_t SendChannelConfigWithRetry(const ChannelConfigFrame &frame);

    // The device thread's wrappers. Each returns the final error count, which callers may ignore:
    // the outcome is in the log and, when the link was given up, in LinkUp.
    std::int32_t retrySelectChannel(std::int32_t ch);
    // Pause, next step and start must not take effect twice: after a reconnection each is sent
    // again only when the status of channel ch, the one selected for it, shows that it did not
    // take effect (its reply may have been lost after the instrument acted on it). A result
    // above 0 leaves it unknown whether the instrument carried the command out: the link was
    // given up, or taken down meanwhile.
    std::int32_t retryPauseWork(std::int32_t ch);
    std::int32_t retryNextStep(std::int32_t ch);
    std::int32_t retrySendChannelConfig(const ChannelConfigFrame &frame);
    std::int32_t retryEraseDeviceMemory();
    std::int32_t retryClearWorkProgram();
    /// Refuses, logged and without touching the link, when "Def.txt" cannot be read or its
    /// limits have no code; the caller decides whether the run may start without them.
    Status retrySendUserProtection();
    /// Sends the experiment name of SharedState.
    std::int32_t retrySendComment();
    /// Starts the loaded job on channel ch, idle with its memory erased. Ends with 950 ms for
    /// the instrument to start and a purge of whatever it sent meanwhile.
    std::int32_t retryStartWork(
            std::int32_t ch, std::int32_t cycles, std::int32_t skip, std::uint8_t schedulerMode);
    std::int32_t retryForceStop();
    std::int32_t retryReadShortStatus(std::int32_t ch);
    /// The device thread's wrapper for any other operation (the work-program upload); the tail
    /// is a 1 ms pause.
    std::int32_t retryFromThread(
            const RetryTexts &texts, const std::function<std::int32_t()> &operation);

private:
    enum class Side { UserInterface, DeviceThread };
    /// What a status read after a reconnection shows of a command whose reply was lost.
    enum class Effect {
        None, ///< not carried out: it is sent again
        Taken, ///< carried out
        RunEnded, ///< the run ended by itself meanwhile: there is nothing left to act on
    };

    /// Whether the instrument that identified itself with `chassisTypeCode` is the one
    /// connected, and one whose channel memories continue what was read of them.
    struct Answer
    {
        enum class Verdict { Connected, Other, Unknown };
        Verdict verdict = Verdict::Unknown; ///< Unknown: a reply failed, the attempt counts failed
        std::string text; ///< for Other: what answered, for the log
        std::string what; ///< for Other: which finding it rests on, to compare two answers
    };

    std::int32_t reconnect(Side side);
    /// `selected`: the channel selected when the reconnection began, selected again at the end.
    Answer whoAnswers(std::int32_t chassisTypeCode, std::int32_t selected);
    /// Another instrument is the verdict only when it holds: asked again, with whatever was
    /// still on its way thrown away first, the instrument gives the same finding. Otherwise the
    /// attempt counts failed (Unknown), as one without an answer does.
    Answer askAgain(const Answer &first, std::int32_t selected);
    /// Whether channel ch's memory still holds the bytes last read of it, read again with the
    /// same command, up to `writePointer`; std::nullopt when they could not be read.
    std::optional<bool> holdsLastRead(
            std::int32_t ch, std::int32_t readPointer, std::int32_t writePointer);
    std::int32_t withRetry(
            Side side, const RetryTexts &texts, const std::function<std::int32_t()> &operation);
    /// The device thread's wrapper for a command that must not take effect twice: `tookEffect`
    /// judges channel ch's status read after each reconnection, and only a status that shows no
    /// effect has the command sent again. A status that cannot be read, or a repeat that fails
    /// again, leaves the outcome unknown and is looked at after the next reconnection; when the
    /// retries run out unknown, the link is given up and the result is above 0.
    std::int32_t retryOnce(const RetryTexts &texts, std::string_view name, std::int32_t ch,
            const std::function<Effect(const ChannelStatus &)> &tookEffect,
            const std::function<std::int32_t()> &operation);
    /// Ends the link (LinkUp := 0, UiSignals.LinkLost) unless the user already took it down.
    void giveUp(Side side);
    std::int32_t fromUserInterface(const std::function<std::int32_t()> &operation);
    void log(Side side, std::string text, std::uint8_t showInMemo);
    /// Refreshes every channel of the eight-channel chassis after a reconnection.
    void refreshChannels();
    /// A pause that ends early when LinkUp drops or the thread is asked to stop.
    void pauseWhileUp(int ms) const;
    /// LinkUp is 1 and nobody asked the thread to stop.
    bool linkHeld() const;

    Link &m_link;
    SharedState &m_state;
    const instrument::DeviceConfig &m_config;
    DeviceCommands &m_commands;
    std::stop_token m_stop;
    std::atomic<std::uint32_t> m_reconnections{0};
};

} // namespace ovalis::device
