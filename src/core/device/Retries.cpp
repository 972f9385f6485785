#include "core/device/Retries.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string_view>
#include <thread>

namespace ovalis::device {

namespace {

    using Lock = std::lock_guard<std::recursive_mutex>;

    constexpr int ReconnectAttempts = 10;
    /// The longest a reply is waited for (a frame of more than 50 bytes).
    constexpr int LongestReplyWaitMs = 300;
    constexpr std::int32_t EightChannelChassis = 8;
    constexpr std::uint8_t SineSamplesCommand = 50;
    constexpr std::uint8_t IdleState = 1;
    constexpr std::uint8_t PausedState = 7;

    constexpr LinkRetries::RetryTexts UserInterfaceTexts{"Обновление конфигурации канала, ошибок ",
            "Обновление конфигурации канала, повторная попытка ", 4};

    constexpr LinkRetries::RetryTexts SelectChannelTexts{"Задание активного канала, ошибок: ",
            "Задание активного канала, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts PauseTexts{
            "Обработка паузы, ошибок: ", "Обработка паузы, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts NextStepTexts{"Обработка перехода к следующему, ошибок ",
            "Обработка перехода к следующему, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts ChannelConfigTexts{"Обновление конфигурации канала, ошибок ",
            "Обновление конфигурации канала, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts EraseTexts{
            "Стирание памяти, ошибок ", "Стирание памяти, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts ClearProgramTexts{"Обнуление рабочей программы, ошибок ",
            "Обнуление рабочей программы, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts ProtectionTexts{"Загрузка пользовательской защиты, ошибок ",
            "Загрузка пользовательской защиты, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts CommentTexts{
            "Отправка комментария, ошибок ", "Отправка комментария, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts StartTexts{
            "Запуск работы, ошибок ", "Запуск работы, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts ForceStopTexts{"Принудительная остановка работы, ошибок: ",
            "Принудительная остановка работы, повторная попытка ", 4};
    constexpr LinkRetries::RetryTexts ShortStatusTexts{"Получение краткой информации, ошибок: ",
            "Получение краткой информации, повторная попытка ", 3};

} // namespace

const LinkRetries::RetryTexts LinkRetries::WorkProgramTexts{
        "Отправка рабочей программы, ошибок ", "Отправка рабочей программы, повторная попытка ", 4};

void LinkRetries::log(Side side, std::string text, std::uint8_t showInMemo)
{
    if (side == Side::UserInterface)
        m_state.Log.AddLogLine(std::move(text), showInMemo);
    else
        m_state.Log.PostLog(std::move(text), showInMemo);
}

bool LinkRetries::linkHeld() const
{
    return m_state.LinkUp.load() == 1 && !m_stop.stop_requested();
}

void LinkRetries::pauseWhileUp(int ms) const
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    while (linkHeld()) {
        auto left = duration_cast<milliseconds>(end - steady_clock::now());
        if (left.count() <= 0)
            break;
        std::this_thread::sleep_for(std::min(left, milliseconds(10)));
    }
}

void LinkRetries::refreshChannels()
{
    const std::int32_t selected = m_link.SelectedChannel.load();
    for (int sweep = 0; sweep < 2; ++sweep) {
        if (sweep > 0)
            pauseWhileUp(50);
        for (std::int32_t ch = 1; ch <= m_config.ChannelCount; ++ch) {
            (void)m_commands.SelectChannel(ch);
            Link::Pause(1);
            if (m_state.LinkUp.load() == 1)
                m_link.SendByte(SineSamplesCommand);
            Link::Pause(6);
            if (m_state.LinkUp.load() == 1)
                m_link.SendByte(Link::KeyByte);
            Link::Pause(1);
            pauseWhileUp(80);
        }
    }
    // The operation about to be repeated acts on the selected channel, which the refresh changed;
    // the refresh's replies go first, so that the selection reads its own acknowledgement.
    if (selected > 0) {
        m_link.purgeInput();
        (void)m_commands.SelectChannel(selected);
    }
    // Nobody reads the refresh's replies; left queued, they would be taken for the reply of the
    // operation that the reconnection is about to repeat.
    m_link.purgeInput();
}

std::int32_t LinkRetries::reconnect(Side side)
{
    Lock lock(m_link.CommandMutex);
    const bool ui = side == Side::UserInterface;
    m_state.Reconnecting = 1;
    m_state.Signals.ControlsOff = 1;
    Link::Pause(10);
    int attempt = 0;
    bool reconnected = false;
    std::string answeredByOther;
    // The channel the operation to be repeated acts on; the checks of who answers select others.
    const std::int32_t selected = m_link.SelectedChannel.load();
    while (attempt < ReconnectAttempts && !reconnected && answeredByOther.empty() && linkHeld()) {
        if (ui)
            m_link.pumpMessages();
        ++attempt;
        try {
            m_link.ClosePort();
            m_link.OpenPort(m_link.ComNumber);
            DeviceCommands::Identification id = m_commands.identify();
            if (id.errors == 0 && id.chassisTypeCode > 0) {
                Answer answer = whoAnswers(id.chassisTypeCode, selected);
                if (answer.verdict == Answer::Verdict::Other)
                    answer = askAgain(answer, selected);
                if (answer.verdict == Answer::Verdict::Other)
                    answeredByOther = answer.text;
                reconnected = answer.verdict == Answer::Verdict::Connected;
            }
            if (!reconnected && answeredByOther.empty())
                pauseWhileUp(500);
            if (id.errors == 1) {
                log(side, "Обнуление внешнего буфера", 0);
                for (int i = 0; i < (ui ? 14 : 13); ++i) {
                    if (m_state.LinkUp.load() == 1)
                        m_link.SendByte(0);
                    Link::Pause(6);
                }
                log(side, "Обнуление буфера", 0);
            }
            if (id.chassisTypeCode == EightChannelChassis && reconnected) {
                log(side, "Обновление каналов", 1);
                refreshChannels();
            }
        } catch (const std::exception &) {
            reconnected = false;
        }
        log(side,
                (ui ? "!!! Восстановление связи с прибором, попытка "
                    : "! Восстановление связи с прибором, попытка ")
                        + std::to_string(attempt),
                1);
    }
    if (!answeredByOther.empty()) {
        // Whatever answers now, the run under way cannot go on with it: the link is lost for good,
        // and the data read so far are all the run has.
        log(side,
                "Связь с прибором потеряна: по адресу порта отвечает другой прибор ("
                        + answeredByOther + ")",
                1);
        log(side, ui ? "Связь с прибором потеряна" : " ! Связь с прибором потеряна", 1);
        m_state.Reconnecting = 1;
        m_state.Signals.LinkLost = 1;
        m_state.ConnectionReady = 0;
        m_state.LinkUp = 0;
    } else if (reconnected) {
        log(side, ui ? "Связь с прибором восстановлена" : " ! Связь с прибором восстановлена", 1);
        m_state.Reconnecting = 0;
        ++m_reconnections;
    } else if (!linkHeld()) {
        // The user disconnected (or the program is ending): nothing was lost.
        m_state.Reconnecting = 0;
    } else {
        log(side, ui ? "Связь с прибором потеряна" : " ! Связь с прибором потеряна", 1);
        m_state.Reconnecting = 1;
        m_state.Signals.LinkLost = 1;
        m_state.ConnectionReady = 0;
    }
    return reconnected ? 1 : 0;
}

LinkRetries::Answer LinkRetries::askAgain(const Answer &first, std::int32_t selected)
{
    // A reply the instrument still owes for an earlier request (a late acknowledgement is a
    // well-formed frame too) may have stood for the answer: its stragglers are given as long as
    // any reply is waited for, thrown away, and the question is asked once more.
    pauseWhileUp(LongestReplyWaitMs);
    m_link.purgeInput();
    const DeviceCommands::Identification id = m_commands.identify();
    if (id.errors != 0 || id.chassisTypeCode <= 0 || !linkHeld())
        return {};
    Answer second = whoAnswers(id.chassisTypeCode, selected);
    if (second.verdict == Answer::Verdict::Other && second.what == first.what)
        return second;
    return {};
}

LinkRetries::Answer LinkRetries::whoAnswers(std::int32_t chassisTypeCode, std::int32_t selected)
{
    const std::int32_t connected = m_config.ChassisTypeCode;
    if (connected == 0)
        return {Answer::Verdict::Connected, {}, {}};
    const std::string was = "подключен SN " + m_config.SerialText;
    if (chassisTypeCode != connected)
        return {Answer::Verdict::Other, "тип шасси " + std::to_string(chassisTypeCode) + ", " + was,
                "type " + std::to_string(chassisTypeCode)};
    const std::int32_t board = m_state.ChannelBoardType[1].load();
    std::string answered = "тип шасси " + std::to_string(chassisTypeCode);
    // Only a serial number this connection read is compared: channel 1 holds it on family 1,
    // where an empty slot has none, and a constants reply lost at the connection leaves none.
    if (m_config.SerialNumber && (m_config.InstrumentFamily != 1 || board > 0)) {
        const std::optional<std::int32_t> serial = m_commands.readSerialNumber();
        if (!serial)
            return {};
        answered = "SN " + instrument::serialText(chassisTypeCode, board, *serial);
        if (*serial != *m_config.SerialNumber)
            return {Answer::Verdict::Other, answered + ", " + was,
                    "serial " + std::to_string(*serial)};
    }
    // The same instrument, but perhaps restarted since, or another of the same serial number
    // in its place: a run goes on only from a memory that still holds what was read of it.
    for (std::int32_t ch = 1; ch <= std::min(m_config.ChannelCount, instrument::MaxChannels);
            ++ch) {
        // A run is read while its slot shows it, while its data are downloaded (the slot may
        // show the stop by then), and while a command to the working channel is under way (the
        // pause or next step whose reply was lost holds its slot untaken).
        const ChannelRequest request = m_state.Requests.get(ch);
        const bool commandToWork = request.Taken == 0 && m_state.ChannelWorkState[ch].load() >= 2;
        if (m_state.ChannelBoardType[ch].load() == 0
                || (request.Action != Action::StartWork && request.Action != Action::LoadData
                        && m_state.Downloading[ch].load() == 0 && !commandToWork))
            continue;
        // A download without a known end reads whole blocks past the data; the last status
        // reported says how far the data reached.
        const std::int32_t readPointer = m_state.DataReadPointer[ch].load();
        const std::int32_t read = std::min(readPointer, m_state.channelStatus(ch).WritePointer);
        if (read <= 0)
            continue;
        const std::optional<ChannelStatus> status = m_commands.fetchChannelStatus(ch);
        if (!status)
            return {};
        const std::string memory = "memory " + std::to_string(ch);
        if (status->WritePointer < read)
            return {Answer::Verdict::Other,
                    answered + ", в памяти канала " + std::to_string(ch) + " записано "
                            + std::to_string(status->WritePointer) + " байт из "
                            + std::to_string(read) + " прочитанных",
                    memory};
        const std::optional<bool> same = holdsLastRead(ch, readPointer, status->WritePointer);
        if (!same)
            return {};
        if (!*same)
            return {Answer::Verdict::Other,
                    answered + ", в памяти канала " + std::to_string(ch) + " по адресу "
                            + std::to_string(m_state.lastMemoryRead(ch).Address)
                            + " записаны другие данные",
                    memory};
    }
    // The operation to be repeated acts on the channel selected before.
    if (m_config.ChannelCount > 1 && selected > 0 && m_link.SelectedChannel.load() != selected
            && m_commands.SelectChannel(selected) != 0)
        return {};
    return {Answer::Verdict::Connected, {}, {}};
}

std::optional<bool> LinkRetries::holdsLastRead(
        std::int32_t ch, std::int32_t readPointer, std::int32_t writePointer)
{
    const MemoryRead last = m_state.lastMemoryRead(ch);
    const auto size = static_cast<std::int32_t>(last.Bytes.size());
    // Only the read that ended at the read pointer is of the run being read; bytes past the
    // write pointer (a download block reaching past the data) may still be written.
    const std::int32_t compared = std::min(size, writePointer - last.Address);
    if (last.Command == 0 || last.Address + size != readPointer || compared <= 0)
        return true;
    if (m_config.ChannelCount > 1 && m_commands.SelectChannel(ch) != 0)
        return std::nullopt;
    const std::int32_t e = m_commands.ReadMemoryAgain(last.Command, last.Count, last.Address);
    if (e != 0 || !linkHeld())
        return std::nullopt;
    return std::equal(
            last.Bytes.begin(), last.Bytes.begin() + compared, m_link.FrameBuffer.begin());
}

std::int32_t LinkRetries::Reconnect()
{
    return reconnect(Side::UserInterface);
}

std::int32_t LinkRetries::ReconnectFromThread()
{
    return reconnect(Side::DeviceThread);
}

void LinkRetries::giveUp(Side side)
{
    // A link the user took down on purpose is not reported lost.
    if (!linkHeld())
        return;
    m_state.LinkUp = 0;
    log(side, "Связь с прибором потеряна! Проверьте соединение и переподключитесь", 1);
    m_state.Signals.LinkLost = 1;
}

std::int32_t LinkRetries::withRetry(
        Side side, const RetryTexts &texts, const std::function<std::int32_t()> &operation)
{
    Lock lock(m_link.CommandMutex);
    std::int32_t e = operation();
    log(side, std::string(texts.errorLine) + std::to_string(e), 0);
    if (e <= 0)
        return e;
    bool reconnected = false;
    // A link lost for good (another instrument answers) is not tried again.
    for (int retry = 0; retry < texts.retryLimit && !reconnected && e > 0 && linkHeld(); ++retry) {
        log(side, std::string(texts.retryLine) + std::to_string(retry), 0);
        reconnected = reconnect(side) == 1;
        // One repeat: when it fails too, the failure is only logged.
        if (reconnected)
            e = operation();
    }
    if (!reconnected)
        giveUp(side);
    return e;
}

std::int32_t LinkRetries::fromUserInterface(const std::function<std::int32_t()> &operation)
{
    std::int32_t e = withRetry(Side::UserInterface, UserInterfaceTexts, operation);
    Link::Pause(1);
    return e;
}

std::int32_t LinkRetries::SelectChannelWithRetry(std::int32_t ch)
{
    return fromUserInterface([&] { return m_commands.SelectChannel(ch); });
}

std::int32_t LinkRetries::ReadChannelStatusWithRetry(std::int32_t ch)
{
    return fromUserInterface([&] { return m_commands.ReadChannelStatus(ch); });
}

std::int32_t LinkRetries::ReadReadingsWithRetry()
{
    return fromUserInterface([&] { return m_commands.ReadReadings(); });
}

std::int32_t LinkRetries::SendChannelConfigWithRetry(const ChannelConfigFrame &frame)
{
    return fromUserInterface([&] { return m_commands.SendChannelConfig(frame); });
}

std::int32_t LinkRetries::retryFromThread(
        const RetryTexts &texts, const std::function<std::int32_t()> &operation)
{
    std::int32_t e = withRetry(Side::DeviceThread, texts, operation);
    Link::Pause(1);
    return e;
}

std::int32_t LinkRetries::retrySelectChannel(std::int32_t ch)
{
    return retryFromThread(SelectChannelTexts, [&] { return m_commands.SelectChannel(ch); });
}

std::int32_t LinkRetries::retryOnce(const RetryTexts &texts, std::string_view name, std::int32_t ch,
        const std::function<Effect(const ChannelStatus &)> &tookEffect,
        const std::function<std::int32_t()> &operation)
{
    Lock lock(m_link.CommandMutex);
    std::int32_t e = operation();
    log(Side::DeviceThread, std::string(texts.errorLine) + std::to_string(e), 0);
    // A command whose reply failed may have been carried out: only a status read after a
    // reconnection tells. One that cannot be read, or a repeat whose reply fails again, leaves
    // the outcome unknown, and the next reconnection looks again.
    for (int retry = 0; retry < texts.retryLimit && e > 0 && linkHeld(); ++retry) {
        log(Side::DeviceThread, std::string(texts.retryLine) + std::to_string(retry), 0);
        if (reconnect(Side::DeviceThread) != 1)
            continue;
        const std::optional<ChannelStatus> now = m_commands.fetchChannelStatus(ch);
        if (!now) {
            log(Side::DeviceThread, std::string(name) + ": состояние канала не прочитано", 1);
        } else if (const Effect effect = tookEffect(*now); effect == Effect::RunEnded) {
            log(Side::DeviceThread,
                    std::string(name) + ": работа в канале " + std::to_string(ch)
                            + " уже закончилась, не повторяю",
                    1);
            e = 0;
        } else if (effect == Effect::Taken) {
            log(Side::DeviceThread,
                    std::string(name) + ": прибор уже выполнил команду, не повторяю", 1);
            e = 0;
        } else {
            e = operation();
        }
    }
    // An outcome that stays unknown loses the link as a read that keeps failing does.
    if (e > 0)
        giveUp(Side::DeviceThread);
    return e;
}

std::int32_t LinkRetries::retryPauseWork(std::int32_t ch)
{
    // Pause and resume toggle the work state; any other state than before means the toggle, or
    // a run that has ended and has nothing left to pause.
    const std::uint8_t before = m_state.ChannelWorkState[ch].load();
    std::int32_t e = retryOnce(
            PauseTexts, "Обработка паузы", ch,
            [before](const ChannelStatus &now) {
                if (now.WorkState == IdleState && before != IdleState)
                    return Effect::RunEnded;
                return now.WorkState != before ? Effect::Taken : Effect::None;
            },
            [&] { return m_commands.PauseWork(); });
    Link::Pause(1);
    return e;
}

std::int32_t LinkRetries::retryNextStep(std::int32_t ch)
{
    // The thread's last status of a working channel is at most a pass old. A step or cycle that
    // has moved on since, or another state (the run's end among them), shows the step's end; a
    // paused channel records nothing by itself, so there a grown memory shows it too.
    const std::uint8_t stateBefore = m_state.ChannelWorkState[ch].load();
    const ChannelStatus before = m_state.channelStatus(ch);
    std::int32_t e = retryOnce(
            NextStepTexts, "Обработка перехода к следующему", ch,
            [stateBefore, before](const ChannelStatus &now) {
                if (now.WorkState == IdleState && stateBefore != IdleState)
                    return Effect::RunEnded;
                const bool moved = now.WorkState != stateBefore
                        || now.StepNumber != before.StepNumber
                        || now.PhysicalCycle != before.PhysicalCycle
                        || (stateBefore == PausedState && now.WritePointer != before.WritePointer);
                return moved ? Effect::Taken : Effect::None;
            },
            [&] { return m_commands.NextStep(); });
    Link::Pause(1);
    return e;
}

std::int32_t LinkRetries::retrySendChannelConfig(const ChannelConfigFrame &frame)
{
    return retryFromThread(ChannelConfigTexts, [&] { return m_commands.SendChannelConfig(frame); });
}

std::int32_t LinkRetries::retryEraseDeviceMemory()
{
    return retryFromThread(EraseTexts, [&] { return m_commands.EraseDeviceMemory(); });
}

std::int32_t LinkRetries::retryClearWorkProgram()
{
    return retryFromThread(ClearProgramTexts, [&] { return m_commands.ClearWorkProgram(); });
}

Status LinkRetries::retrySendUserProtection()
{
    auto frame = m_commands.loadUserProtection();
    if (!frame) {
        log(Side::DeviceThread, frame.message(), 1);
        return Error{frame.message()};
    }
    retryFromThread(ProtectionTexts, [&] { return m_commands.SendUserProtection(*frame); });
    return Status::success();
}

std::int32_t LinkRetries::retrySendComment()
{
    std::string text = m_state.experimentComment();
    return retryFromThread(CommentTexts, [&] { return m_commands.SendComment(text); });
}

std::int32_t LinkRetries::retryStartWork(
        std::int32_t ch, std::int32_t cycles, std::int32_t skip, std::uint8_t schedulerMode)
{
    Lock lock(m_link.CommandMutex);
    // The channel was idle with its memory just erased: a run under way, or data that a run
    // short enough to be over already wrote, show the start.
    std::int32_t e = retryOnce(
            StartTexts, "Запуск работы", ch,
            [](const ChannelStatus &now) {
                const bool started = now.WorkState > IdleState || now.WritePointer > 0;
                return started ? Effect::Taken : Effect::None;
            },
            [&] { return m_commands.StartWork(cycles, skip, schedulerMode); });
    pauseWhileUp(950);
    m_link.purgeInput();
    return e;
}

std::int32_t LinkRetries::retryForceStop()
{
    return withRetry(Side::DeviceThread, ForceStopTexts, [&] { return m_commands.ForceStop(); });
}

std::int32_t LinkRetries::retryReadShortStatus(std::int32_t ch)
{
    return withRetry(
            Side::DeviceThread, ShortStatusTexts, [&] { return m_commands.ReadShortStatus(ch); });
}

} // namespace ovalis::device
