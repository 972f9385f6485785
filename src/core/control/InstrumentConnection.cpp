/*
 * Finds instruments on the serial ports, connects to a chosen one and brings the shared state in
 * line with its answers. A scan pings the ports that open, lists what replied and closes them
 * again; a connection reopens the port, identifies the instrument, probes its channels, reads the
 * constants and derives the range limits. TakeUpRunningChannels and StartDeviceThread are separate
 * steps that build on the channel states a connection leaves. LinkUp steers the process:
 * CancelScan and DisconnectInstrument clear it, and the scan's loops stop on it.
 */
#include "core/control/InstrumentConnection.h"

#include "core/catalogue/ModelCatalogue.h"
#include "core/common/NumericHelpers.h"
#include "core/device/IdleMemory.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SerialPort.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace ovalis::control {

namespace {

    // How RecogniseInstrument reads the constants: A reads those of the device and sets family 2,
    // the others set family 1 and read those of channel 1. CSelect first selects channel 1, and B
    // also reports its error counts.
    enum class Pattern { A, B, C, CSelect };

    // One row per instrument name. Codes only refers to its braced list; the lists of the table
    // below live as long as the table, but a row built elsewhere must not outlive its list.
    struct Recognition
    {
        std::initializer_list<int> Codes;
        std::string_view Name;
        Pattern Reading;
        std::int32_t Channels;
        // The serial text is appended directly, which is why the prefixes end in a blank.
        std::string_view Prefix;
    };

    // Chassis code 2 has no row, since RecogniseInstrument refuses it before the lookup. Each code
    // stands in one row only; with a repeated code the earlier row would win.
    const Recognition Recognitions[] = {
            {{22}, "Aspen", Pattern::B, 1, "Одноканальный измеритель ЭХ шумов Aspen, SN "},
            {{23}, "Ginkgo", Pattern::B, 1, "Одноканальный измеритель ЭХ шумов Ginkgo, SN "},
            {{8, 17}, "Linden", Pattern::CSelect, 8,
                    "Многоканальный потенциостат-гальваностат Linden, SN "},
            {{4, 18, 25}, "Maple", Pattern::A, 1,
                    "Одноканальный потенциостат-гальваностат Maple, SN "},
            {{12}, "Rowan", Pattern::A, 1, "Одноканальный потенциостат-гальваностат Rowan, SN "},
            {{9, 19, 27, 30}, "Larch", Pattern::A, 1,
                    "Одноканальный потенциостат-гальваностат Larch, SN "},
            {{26}, "Sumac", Pattern::C, 1, "Двухканальный шумомер Sumac, SN "},
            {{10, 20}, "Birch", Pattern::A, 1,
                    "Одноканальный потенциостат-гальваностат Birch, SN "},
            {{5, 15}, "Willow", Pattern::B, 1,
                    "Одноканальный потенциостат-гальваностат Willow, SN "},
            {{24}, "Spruce", Pattern::B, 1, "Одноканальный потенциостат-гальваностат Spruce, SN "},
            {{6, 14}, "Hazel", Pattern::B, 1, "Одноканальный потенциостат-гальваностат Hazel, SN "},
            {{32}, "Cedar", Pattern::B, 1, "Одноканальный потенциостат-гальваностат Cedar, SN "},
            {{7}, "Sequoia", Pattern::B, 1,
                    "Многоканальный потенциостат-гальваностат Sequoia, SN "},
            {{11}, "Alder", Pattern::B, 1, "Одноканальный потенциостат-гальваностат Alder, SN "},
    };

    // Gives null for a code that is in no row; the result otherwise points into the table and is
    // not owned by the caller.
    const Recognition *recognitionOf(int code)
    {
        for (const Recognition &r : Recognitions)
            for (int c : r.Codes)
                if (c == code)
                    return &r;
        return nullptr;
    }

    constexpr std::string_view FirmwareRefusal =
            "Прошивка Вашего прибора нуждается в обновлении. Работа с этой версией ПО невозможна. "
            "Для обновления обязательно обратитесь пожалуйста в службу тех. поддержки по адресу "
            "support@ovalis.example";

    constexpr std::string_view NoAnswerAtConnection =
            "Прибор не ответил при подключении, подключение не выполнено. Проверьте правильность "
            "подключения и попробуйте снова";

} // namespace

InstrumentConnection::InstrumentConnection(const device::DeviceThreadParts &parts,
        catalogue::ModelCatalogue &models, ConnectionObserver &observer)
    : m_parts(parts),
      m_commands(parts.link, parts.state, parts.config, parts.constants),
      m_retries(parts.link, parts.state, parts.config, m_commands),
      m_models(models),
      m_observer(observer)
{ }

// Only the thread is stopped here; closing the port is left to DisconnectInstrument.
InstrumentConnection::~InstrumentConnection()
{
    if (m_thread)
        m_thread->stop();
}

// Only tests whether the port can be opened: no byte is sent, so the speed given here says nothing
// about the instrument's. The probe is closed before returning, because tryPort opens the same
// port through the link next.
bool InstrumentConnection::portOpens(std::int32_t port) const
{
    std::string path = device::Link::portPath(port);
    if (path.empty())
        return false;
    device::SerialPort probe;
    bool opened = probe.open(path, 115200);
    probe.close();
    return opened;
}

// Both callers hold the CommandMutex and send the identification command right after this, so
// nothing else can put bytes on the line in between.
void InstrumentConnection::clearLine()
{
    // A disconnection while a command was being sent leaves the instrument waiting for the rest
    // of its frame, and it would take the next connection's bytes for that rest: zeros fill it.
    // Whatever the instrument answers to them, or still sends of a reply the disconnection cut,
    // is dropped: its bytes would be read as the identification.
    device::Link &link = m_parts.link;
    for (int k = 0; k < 15; ++k) {
        link.SendByte(0);
        device::Link::Pause(6);
    }
    link.drainInput(20);
}

// Returns the error count of the reply, 0 for a good one. The mutex is held for the whole exchange
// and released on return, before RecogniseInstrument sends its own commands.
std::int32_t InstrumentConnection::PingInstrument()
{
    device::Link &link = m_parts.link;
    std::lock_guard lock(link.CommandMutex);
    clearLine();
    // Cleared so that a type byte left from an earlier reply cannot pass for an answer: tryPort
    // takes a non-zero first byte as part of its test.
    link.FrameBuffer[0] = 0;
    link.SendByte(1);
    device::Link::Pause(6);
    link.SendByte(123);
    device::Link::Pause(6);
    std::int32_t e = link.ReadFrame(3);
    m_observer.statusMessage("Получен ответ: " + std::to_string(e) + " "
                    + std::to_string(link.FrameBuffer[0]) + " "
                    + std::to_string(link.FrameBuffer[1]) + " "
                    + std::to_string(link.FrameBuffer[2]),
            0);
    // A reply with errors leaves no type behind, even if its first byte did arrive.
    m_parts.config.ChassisTypeCode = e != 0 ? 0 : link.FrameBuffer[0];
    device::Link::Pause(10);
    return e;
}

// True means that an instrument answered, so ScanPorts does not try the other multiplier; this
// includes an instrument that is then refused. False means silence or a cancelled scan, with the
// port closed again.
bool InstrumentConnection::tryPort(
        std::int32_t port, std::int32_t multiplier, std::string_view name)
{
    device::SharedState &state = m_parts.state;
    device::Link &link = m_parts.link;
    instrument::DeviceConfig &config = m_parts.config;
    m_observer.statusMessage(std::string("Пытаюсь открыть ") + std::string(name)
                    + " порт номер: " + std::to_string(port),
            0);
    config.BaudMultiplier = multiplier;
    link.OpenPort(port);
    bool answered = false;
    // Starts as a failure, so that a scan cancelled before the first attempt does not count as
    // answered.
    std::int32_t errors = 1;
    // LinkUp is looked at before each attempt, so a cancelled scan ends after the ping under way.
    for (int attempt = 1; attempt <= 3 && !answered && state.LinkUp.load() == 1; ++attempt) {
        // A progress mark that grows with the attempts, ">  >  >" at the third. It is taken off
        // again after the ping, so that the list holds nothing but instruments.
        std::string marker = ">";
        for (int k = 1; k < attempt; ++k)
            marker += "  >";
        m_list.push_back(marker);
        m_observer.scanList(m_list);
        m_observer.statusMessage("Попытка соединения с портом " + std::string(name.substr(0, 2))
                        + ": " + std::to_string(attempt),
                0);
        errors = PingInstrument();
        answered = errors == 0 && link.FrameBuffer[0] != 0;
        m_list.pop_back();
        m_observer.scanList(m_list);
    }
    if (!answered) {
        link.ClosePort();
        link.PortOpen.store(0);
        return false;
    }
    // For a refused instrument RecogniseInstrument has already closed the port and cleared LinkUp,
    // so nothing is left to do here.
    if (RecogniseInstrument(1) == 2)
        return true;
    // The scan does not keep a port open: the next one has to use the same link, and
    // ConnectInstrument opens the chosen one anew.
    link.ClosePort();
    link.PortOpen.store(0);
    if (errors == 0 && config.ChassisTypeCode > 0) {
        // m_found and m_list grow together, so that a place in the shown list is also the index
        // ConnectChosenInstrument expects.
        m_found.push_back({port, 1, multiplier, config.DisplayName});
        m_list.push_back(config.DisplayName);
        m_observer.scanList(m_list);
    }
    return true;
}

int InstrumentConnection::ScanPorts()
{
    device::SharedState &state = m_parts.state;
    m_found.clear();
    m_list.clear();
    m_observer.scanList(m_list);
    // During a scan LinkUp means that it may go on; it has to be 1 before the loop, which
    // CancelScan ends by clearing it.
    state.LinkUp.store(1);
    state.ConnectionReady.store(0);
    state.Reconnecting.store(0);
    m_observer.statusMessage("Начинаю поиск приборов..", 1);
    for (std::int32_t port = 1; port <= MaxPorts && state.LinkUp.load() == 1; ++port) {
        // A number without a path ends the scan, whereas a port that does not open is only
        // skipped.
        if (device::Link::portPath(port).empty())
            break;
        // A port that cannot be opened, or is gone by now, is passed over without a word.
        if (!portOpens(port))
            continue;
        m_observer.statusMessage("Обнаружен порт номер: " + std::to_string(port), 0);
        // The second multiplier is tried only when the first got no answer and the scan was not
        // cancelled meanwhile.
        if (!tryPort(port, 8, "x8") && state.LinkUp.load() == 1)
            (void)tryPort(port, 4, "x4");
        if (m_parts.config.ChassisTypeCode == 2 && state.LinkUp.load() == 0)
            return 0; // refused firmware: its message stays
    }
    if (!m_found.empty() && state.LinkUp.load() == 1) {
        m_observer.statusMessage("Обнаружено приборов: " + std::to_string(m_found.size()), 1);
        return static_cast<int>(m_found.size());
    }
    state.LinkUp.store(0);
    const std::string none = "Не обнаружено ни одного прибора, проверьте правильность "
                             "подключения и попробуйте снова";
    m_observer.statusMessage(none, 1);
    m_observer.messageWindow(none);
    return 0;
}

// Only lowers the flag and does not wait: the scan notices it at its next check.
void InstrumentConnection::CancelScan()
{
    m_parts.state.LinkUp.store(0);
}

// Only the result 1 leads to a second read, whose result then stands: 1 followed by 0 gives 0,
// while 3 is returned as it is without asking again.
std::int32_t InstrumentConnection::retryOnce(
        std::int32_t errors, const std::function<std::int32_t()> &read)
{
    return errors == 1 ? read() : errors;
}

// Returns 2 for the refused chassis code and 0 for everything else, including an unlisted code and
// failed reads, so 0 does not tell that the constants were read. `toMemo` is handed on to the
// messages, which a scan and a connection show differently.
int InstrumentConnection::RecogniseInstrument(int toMemo)
{
    instrument::DeviceConfig &config = m_parts.config;
    int code = config.ChassisTypeCode;
    if (code == 2) {
        // The disconnection also clears LinkUp, by which ScanPorts recognises the refusal and ends
        // without its own message.
        DisconnectInstrument();
        config.DisplayName.clear();
        m_observer.messageWindow(std::string(FirmwareRefusal));
        return 2;
    }
    const Recognition *r = recognitionOf(code);
    if (r == nullptr)
        return 0;
    // The scan recognises one instrument after another: each is described by what it answers.
    forgetConstants();
    m_observer.statusMessage("Обнаружен прибор типа " + std::string(r->Name), toMemo);
    config.ChannelCount = r->Channels;
    if (r->Reading == Pattern::A) {
        // The family set here later decides in readConstantsOfChannels whether the device's
        // constants or each channel's are read.
        config.InstrumentFamily = 2;
        std::int32_t s = m_commands.ReadShortStatus(1);
        device::Link::Pause(5);
        s = retryOnce(s, [this] { return m_commands.ReadShortStatus(1); });
        device::Link::Pause(5);
        // Constants are asked for only after a status read without errors; otherwise they stay as
        // forgetConstants left them.
        if (s == 0)
            (void)m_commands.ReadDeviceConstants();
    } else if (r->Reading == Pattern::B) {
        config.InstrumentFamily = 1;
        std::int32_t s = m_commands.ReadShortStatus(1);
        m_observer.statusMessage("Определение канала, ошибок: " + std::to_string(s), 0);
        device::Link::Pause(6);
        s = retryOnce(s, [this] { return m_commands.ReadShortStatus(1); });
        device::Link::Pause(6);
        if (s == 0)
            s = m_commands.ReadChannelConstants(1);
        m_observer.statusMessage("Чтение калибровок канала, ошибок: " + std::to_string(s), 0);
    } else {
        config.InstrumentFamily = 1;
        if (r->Reading == Pattern::CSelect)
            (void)m_commands.SelectChannel(1);
        std::int32_t s = m_commands.ReadShortStatus(1);
        device::Link::Pause(5);
        s = retryOnce(s, [this] { return m_commands.ReadShortStatus(1); });
        device::Link::Pause(5);
        if (s == 0)
            (void)m_commands.ReadChannelConstants(1);
    }
    // Has to follow the constants, which carry the serial number, and precede the display name,
    // which ends in its text.
    recordSerialNumber();
    device::Link::Pause(10);
    config.DisplayName = std::string(r->Prefix) + config.SerialText;
    m_observer.statusMessage("Распознан прибор: " + config.DisplayName, toMemo);
    return 0;
}

// An index outside the list of the last scan is ignored without a message, for instance when
// nothing is chosen.
void InstrumentConnection::ConnectChosenInstrument(int index)
{
    if (index < 0 || index >= static_cast<int>(m_found.size()))
        return;
    const FoundDevice &device = m_found[static_cast<std::size_t>(index)];
    ConnectInstrument(device.Port, device.BaudMultiplier);
}

// The order of steps matters: the old constants go first, identification gives the type and serial
// number under which SearchChannels looks up its record, and the board types it finds decide which
// constants are read. After a failure LinkUp is 0 and the later steps are left out.
void InstrumentConnection::ConnectInstrument(std::int32_t port, std::int32_t baudMultiplier)
{
    device::SharedState &state = m_parts.state;
    device::Link &link = m_parts.link;
    instrument::DeviceConfig &config = m_parts.config;
    config.BaudMultiplier = baudMultiplier;
    state.LinkUp.store(1);
    // The marks of an earlier lost link would otherwise go on showing the channels as cut off,
    // whatever state they are in now.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        state.LinkCutOff[ch].store(0);
    forgetConstants();
    state.clearMemoryReads();
    link.OpenPort(port);

    std::int32_t e = 0;
    {
        // The lock covers only this exchange: forgetConstants, called by RecogniseInstrument
        // below, takes the same mutex.
        std::lock_guard lock(link.CommandMutex);
        clearLine();
        link.FrameBuffer[0] = 0;
        link.SendByte(1);
        device::Link::Pause(6);
        link.SendByte(123);
        device::Link::Pause(150);
        e = link.ReadFrame(3);
    }
    m_observer.statusMessage("Получено байт " + std::to_string(link.ReceivedCount), 0);
    m_observer.statusMessage("Получен первичный ответ: " + std::to_string(e) + " "
                    + std::to_string(link.FrameBuffer[0]) + " "
                    + std::to_string(link.FrameBuffer[1]) + " "
                    + std::to_string(link.FrameBuffer[2]),
            0);
    // The first byte was cleared before the command, so a non-zero one came with this reply.
    if (e <= 0 && link.FrameBuffer[0] != 0) {
        config.ChassisTypeCode = link.FrameBuffer[0];
        m_observer.statusMessage("Тип шасси >>>>> " + std::to_string(config.ChassisTypeCode), 0);
        if (RecogniseInstrument(0) == 2)
            return;
    } else {
        // The connection is not given up here: IdentifyDevice is still asked, and its result alone
        // sets LinkUp.
        link.ClosePort();
        link.PortOpen.store(0);
        config.ChassisTypeCode = 0;
    }

    std::int32_t e2 = m_commands.IdentifyDevice();
    m_observer.statusMessage("Поиск прибора, ошибок: " + std::to_string(e2), 0);
    state.LinkUp.store(e2 == 0 ? 1 : 0);
    if (state.LinkUp.load() != 1) {
        m_observer.statusMessage(std::string(NoAnswerAtConnection), 1);
        m_observer.messageWindow(std::string(NoAnswerAtConnection));
        return;
    }

    SearchChannels();
    m_observer.statusMessage("detecting device", 0);
    (void)m_models.SelectModelByChassisCode();
    readConstantsOfChannels();
    // The constants have just been read again, so the serial number and its text are taken from
    // them once more.
    recordSerialNumber();
    fillRangeLimits();
}

// Takes the CommandMutex itself, so it is called without holding it. The reset keeps calibrations
// and options of one instrument from being used for the next.
void InstrumentConnection::forgetConstants()
{
    std::lock_guard lock(m_parts.link.CommandMutex);
    m_parts.constants = instrument::DeviceConstants{};
    instrument::DeviceConfig &config = m_parts.config;
    config.SerialNumber.reset();
    // The option markers the constants carry, until this instrument's constants set them.
    config.SchedulerOption = 0;
    config.IrCompensationAvailable = 0;
    config.ImpedanceModulePresent = 0;
}

void InstrumentConnection::recordSerialNumber()
{
    instrument::DeviceConfig &config = m_parts.config;
    const instrument::DeviceConstants &constants = m_parts.constants;
    // No value stands for a number that was not read, which keeps it apart from a serial number of
    // 0. Without a value the found channels are not put on disk.
    config.SerialNumber = constants.SerialNumberRead
            ? std::optional<std::int32_t>(constants.SerialNumberWord)
            : std::nullopt;
    config.SerialText = instrument::serialText(
            config.ChassisTypeCode, m_parts.state.ChannelBoardType[1].load(), config.SerialNumber);
}

void InstrumentConnection::readConstantsOfChannels()
{
    instrument::DeviceConfig &config = m_parts.config;
    // Family 2 has one set of constants for the whole device, so the loop over the channels is
    // left out.
    if (config.InstrumentFamily == 2) {
        std::int32_t e3 = m_commands.ReadDeviceConstants();
        m_observer.statusMessage("reading single cl " + std::to_string(e3), 0);
        if (e3 == 1) {
            m_observer.statusMessage("Заново загружаю калибровки", 0);
            (void)m_commands.ReadDeviceConstants();
        }
        (void)m_commands.ReadDeviceConstants();
        return;
    }
    (void)m_commands.ReadChannelConstants(1);
    // Channel 1 has been read above whether or not a board was found there, since fillRangeLimits
    // works from it. The loop needs the board types SearchChannels stored.
    for (int ch = 1; ch <= std::min(config.ChannelCount, instrument::MaxChannels); ++ch) {
        if (m_parts.state.ChannelBoardType[ch].load() > 0) {
            (void)m_commands.ReadChannelConstants(ch);
            m_observer.statusMessage("reading cl " + std::to_string(ch), 0);
        }
    }
}

// Each limit is the sum of a range's gain and the top range's gain, divided by the current gain,
// times ten to the current range number, rounded and lowered by one percent. Gains 1000 and 2000
// with a current gain of 1500 in range 2 give 2 * 100 = 200 and a limit of 198.
void InstrumentConnection::fillRangeLimits()
{
    const instrument::DeviceConfig &config = m_parts.config;
    const instrument::ChannelConstants &c = m_parts.constants.Channel[1];
    int potentialCount =
            std::min(config.PotentialRangeCount, instrument::ChannelConstants::PotentialRanges);
    int currentCount =
            std::min(config.CurrentRangeCount, instrument::ChannelConstants::CurrentRanges);
    // Ranges count from 1, so the highest index used in the table is 10 on either side, however
    // many ranges the instrument reports.
    potentialCount = std::min(potentialCount, 10);
    currentCount = std::min(currentCount, 10);
    auto fill = [&](const auto &potentialGain, const auto &currentGain) {
        // For chassis type 12 the range before the last serves as the top one. With a single range
        // that leaves 0, and nothing is filled.
        int top = config.ChassisTypeCode == 12 ? potentialCount - 1 : potentialCount;
        if (top < 1)
            return;
        for (int u = 1; u <= potentialCount; ++u) {
            for (int w = 1; w <= currentCount; ++w) {
                // A gain word of 0 (constants not read) leaves the limit as it was.
                if (currentGain[w] == 0)
                    continue;
                // The cast makes the whole expression floating point; gains of an integer type
                // would lose the fraction in the division.
                double value = (static_cast<double>(potentialGain[u]) + potentialGain[top])
                        / currentGain[w] * std::pow(10.0, w);
                RangeLimitTable[static_cast<std::size_t>(u)][static_cast<std::size_t>(w)] =
                        common::RoundSignificant3(value) * 0.99;
            }
        }
    };
    fill(c.PotentialDacGain, c.CurrentDacGain);
    // For chassis type 25 these limits replace the ones just filled, so this call has to come
    // second. Where the current gain is 0 here, the first result stays.
    if (config.ChassisTypeCode == 25)
        fill(c.PotentialAdcGain, c.CurrentAdcGain);
}

// Returns a reference into m_known, which SearchChannels changes in place. The file is read only
// when an instrument is first met; after that the entry in memory counts. Without a serial number
// the entry lives in memory alone, shared by instruments of the same type that gave no number.
KnownChannels &InstrumentConnection::knownChannels()
{
    const instrument::DeviceConfig &config = m_parts.config;
    const auto [at, added] =
            m_known.try_emplace(InstrumentId{config.ChassisTypeCode, config.SerialNumber});
    if (!added || !config.SerialNumber)
        return at->second;
    FoundChannelsLoad loaded = FoundChannelsRecord::load(m_parts.state.baseFolder());
    // The exchange sets the mark and returns its old value, so the message appears once for this
    // object, not at each connection.
    if (loaded.Damage && !std::exchange(m_recordDamageTold, true))
        m_observer.statusMessage(*loaded.Damage, 1);
    const auto recorded =
            loaded.Instruments.find(InstrumentKey{config.ChassisTypeCode, *config.SerialNumber});
    if (recorded != loaded.Instruments.end())
        at->second = recorded->second;
    return at->second;
}

// Returns true when the record on disk holds `known`, whether it was written now or was there
// already. SearchChannels words its promise about kept ticks by this result.
bool InstrumentConnection::recordKnownChannels(const KnownChannels &known)
{
    const instrument::DeviceConfig &config = m_parts.config;
    if (!config.SerialNumber)
        return false;
    const std::string base = m_parts.state.baseFolder();
    // Read again right before writing, because the write replaces the whole file and the lines of
    // other instruments have to go back into it.
    FoundChannelsLoad loaded = FoundChannelsRecord::load(base);
    // Written over, a record that could not be read would lose every other instrument's line.
    if (loaded.Unreadable) {
        if (!std::exchange(m_recordUnreadableTold, true))
            m_observer.statusMessage(*loaded.Unreadable, 1);
        return false;
    }
    // A missing instrument gets an empty entry here. If nothing is known of it either, the two are
    // equal and an undamaged file is left alone.
    KnownChannels &recorded =
            loaded.Instruments[InstrumentKey{config.ChassisTypeCode, *config.SerialNumber}];
    // A damaged record is written anew from the lines that read, so it is named only once.
    if (recorded == known && !loaded.Damage)
        return true;
    recorded = known;
    const Status written = FoundChannelsRecord::write(base, loaded.Instruments);
    if (!written && !std::exchange(m_recordFailureTold, true))
        m_observer.statusMessage(written.message()
                        + ": каналы, найденные при подключении, и отметки \"Включен\" "
                          "отсутствующих каналов будут известны программе только до ее закрытия",
                1);
    return written.ok();
}

// Probes each slot up to the channel count, updates the known channels and saves them. The
// messages on missing channels wait until after the saving, since their wording depends on whether
// it succeeded.
void InstrumentConnection::SearchChannels()
{
    device::SharedState &state = m_parts.state;
    KnownChannels &known = knownChannels();
    // The window keeps polling while the probes wait for their replies, sees the channels not yet
    // found as absent meanwhile and takes their ticks: the ticks before the first probe are the
    // ones that count. The tick of a channel this instrument's connections have found is the
    // user's; that of one not yet found counts only as the start-up left it, since later it is
    // another instrument's.
    std::array<bool, instrument::MaxChannels + 1> ticked{};
    for (int n = 1; n <= instrument::MaxChannels; ++n)
        ticked[static_cast<std::size_t>(n)] =
                (known.Seen[static_cast<std::size_t>(n)] || m_startupTicks)
                && state.ChannelEnabled[n].load() == 1;
    // Used up by the first search: from the next one on, ticks of channels not yet found are not
    // counted.
    m_startupTicks = false;
    std::vector<int> missed;
    for (int n = 1; n <= std::min(m_parts.config.ChannelCount, instrument::MaxChannels); ++n) {
        // A channel with a request under way is not probed, so its state, board type and tick stay
        // as they are.
        if (state.Requests.get(n).Action != 0)
            continue;
        // Cleared before the probe, so that values of an earlier connection cannot make an empty
        // slot look occupied.
        state.ChannelWorkState[n].store(0);
        state.ChannelBoardType[n].store(0);
        std::int32_t e = m_commands.ProbeChannel(n);
        // A reply lost on the line is no empty slot: the channel is asked once more before it is
        // taken as absent.
        e = retryOnce(e, [this, n] { return m_commands.ProbeChannel(n); });
        std::string prefix = "Поиск канала " + std::to_string(n);
        m_observer.statusMessage(prefix + ", ошибок: " + std::to_string(e), 0);
        m_observer.statusMessage(
                prefix + ", тип:    " + std::to_string(state.ChannelBoardType[n].load()), 0);
        m_observer.statusMessage(
                prefix + ", статус: " + std::to_string(state.ChannelWorkState[n].load()), 0);
        m_parts.link.pumpMessages();
        const bool tick = ticked[static_cast<std::size_t>(n)];
        std::string verdict = "найден";
        if (state.ChannelBoardType[n].load() == 0 || e > 0) {
            verdict = "отсутствует";
            takeAsAbsent(n, tick, known);
            // A slot no connection of this program has found is taken as empty without a word.
            if (known.Seen[static_cast<std::size_t>(n)])
                missed.push_back(n);
        } else {
            known.Seen[static_cast<std::size_t>(n)] = true;
            // Takes the kept tick and clears it in one step, so it is given back once and not
            // again after the user removes it.
            const bool kept = std::exchange(known.TickKept[static_cast<std::size_t>(n)], false);
            if (tick || kept)
                state.ChannelEnabled[n].store(1);
            // Told only when the kept tick made the difference; a channel that was ticked anyway
            // shows no change.
            if (kept && !tick)
                m_observer.statusMessage(
                        "Канал " + std::to_string(n) + " найден: отметка \"Включен\" возвращена",
                        1);
        }
        m_observer.statusMessage(prefix + " " + verdict, 0);
    }
    // The lines promise only what the record on disk will keep.
    const bool recorded = recordKnownChannels(known);
    // A channel that was there is named at each connection it stays away, since "Подключить"
    // clears the memo that said so before.
    for (int n : missed) {
        std::string line = "Канал " + std::to_string(n)
                + " не ответил при подключении и считается отсутствующим; если канал "
                  "установлен, подключитесь к прибору снова";
        if (known.TickKept[static_cast<std::size_t>(n)])
            line += recorded ? ": отметка \"Включен\" будет возвращена каналу, когда он будет "
                               "найден"
                             : ": отметка \"Включен\" будет возвращена каналу, если он будет "
                               "найден до закрытия программы";
        m_observer.statusMessage(line, 1);
    }
}

void InstrumentConnection::takeAsAbsent(int n, bool ticked, KnownChannels &known)
{
    device::SharedState &state = m_parts.state;
    // An empty slot and a channel whose replies were lost look alike; the tick stays, given back
    // when a later connection finds the channel.
    state.ChannelEnabled[n].store(0);
    // Set but not cleared here: a tick kept at an earlier connection survives further ones that
    // miss the channel, although its box is off by then.
    if (ticked)
        known.TickKept[static_cast<std::size_t>(n)] = true;
    state.ChannelWorkState[n].store(0);
    state.ChannelBoardType[n].store(0);
    m_observer.channelAbsent(n);
}

// Works from the states SearchChannels stored. Requests and statuses are reset before any running
// channel is given its new request, and polling is switched on last, when the channels are
// settled.
void InstrumentConnection::TakeUpRunningChannels(bool serviceWindowShown)
{
    device::SharedState &state = m_parts.state;
    state.Requests.resetAll({device::Action::Stop, 1});
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        state.clearStatusRing(ch);
        // No status of an earlier connection may stand for this instrument's.
        state.setChannelStatus(ch, {});
        state.MemoryLookDue[ch].store(0);
        // A work state above 1 on a present board means that the instrument is still busy with a
        // run begun earlier.
        if (state.ChannelWorkState[ch].load() > 1 && state.ChannelBoardType[ch].load() > 0) {
            state.ChannelEnabled[ch].store(1);
            // The thread treats the channel as working and downloads its run when it ends.
            state.Requests.set(ch, {device::Action::StartWork, 1});
        }
    }
    // A separate loop, so that the statuses of all channels are cleared before the first one is
    // read anew. Only idle channels are looked at.
    for (int ch = 1; ch <= std::min(m_parts.config.ChannelCount, instrument::MaxChannels); ++ch)
        if (state.ChannelBoardType[ch].load() > 0 && state.ChannelWorkState[ch].load() == 1)
            lookAtIdleMemory(ch);
    if (!serviceWindowShown && state.ServiceLock.load() == 0)
        state.PollingEnabled.store(1);
}

// Either the memory is looked at now, with the resulting line shown if there is one, or the look
// is marked as due and the user is told what may still be stored.
void InstrumentConnection::lookAtIdleMemory(int ch)
{
    device::SharedState &state = m_parts.state;
    // A reply lost at the connection must not hide a run: the read is retried as the program's
    // other status reads are.
    if (m_retries.ReadChannelStatusWithRetry(ch) != 0 || !state.unreadBytes(ch)) {
        // The device thread looks once it reads the status; until then a start asks before it
        // erases.
        state.MemoryLookDue[ch].store(1);
        // The message depends on whether the program lost sight of a run here: then its data will
        // be fetched by itself, otherwise the user is warned that a start erases the memory.
        const char *meaning = device::runLostSightOf(state, m_parts.config, ch)
                ? "работа, запущенная до потери связи с прибором, может оставаться в его памяти; "
                  "ее данные будут загружены и сохранены автоматически, как только состояние "
                  "канала будет прочитано"
                : "в его памяти могут быть данные, не загруженные в компьютер; запуск работы в "
                  "этом канале сотрет их";
        m_observer.statusMessage(
                "Состояние канала " + std::to_string(ch) + " не прочитано: " + meaning, 1);
        return;
    }
    if (std::optional<std::string> line = device::lookAtIdleMemory(m_parts, m_commands, ch))
        m_observer.statusMessage(*line, 1);
}

void InstrumentConnection::StartDeviceThread()
{
    m_observer.statusMessage("Starting device thread", 0);
    // Stopped before the new object is made, because the assignment below destroys the old one
    // only after the new one exists, and two threads must not use the link together.
    if (m_thread)
        m_thread->stop();
    m_thread = std::make_unique<device::TDataThread>(m_parts);
    m_thread->start();
}

// Joins the device thread, so it must not be called from that thread. Without a thread or an open
// port those steps are passed over, which lets the scan call it for a refused instrument.
void InstrumentConnection::DisconnectInstrument()
{
    device::SharedState &state = m_parts.state;
    device::Link &link = m_parts.link;
    // Lowered before anything else, so that loops watching the flag can end while the rest is shut
    // down.
    state.LinkUp.store(0);
    link.ReplyTimeout.store(0);
    state.PollingEnabled.store(0);
    device::Link::Pause(10);
    state.Requests.resetAll({device::Action::Stop, 1});
    // The thread is joined before the port closes: no command is cut in half.
    if (m_thread) {
        m_thread->stop();
        m_thread.reset();
    }
    if (link.PortOpen.load() == 1) {
        link.ClosePort();
        link.PortOpen.store(0);
    }
}

} // namespace ovalis::control
