#include "core/device/ReadMemoryRecord.h"

#include "core/common/AtomicFile.h"
#include "core/device/DataRecord.h"
#include "core/device/DeviceCommands.h"
#include "core/device/DeviceThreadParts.h"
#include "core/device/Link.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/PerChannel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

namespace ovalis::device {

namespace {

    bool sameKey(const ReadMemory &m, std::int32_t chassisTypeCode, std::int32_t serialNumber,
            std::int32_t ch)
    {
        return m.ChassisTypeCode == chassisTypeCode && m.SerialNumber == serialNumber
                && m.Channel == ch;
    }

    bool sameKey(const ReadMemory &a, const ReadMemory &b)
    {
        return sameKey(a, b.ChassisTypeCode, b.SerialNumber, b.Channel);
    }

    /// The next space-separated field of `line` as a number in `base`, or std::nullopt.
    template <typename T> std::optional<T> field(std::string_view &line, int base = 10)
    {
        const std::size_t end = std::min(line.find(' '), line.size());
        const std::string_view text = line.substr(0, end);
        line.remove_prefix(std::min(end + 1, line.size()));
        T value{};
        const auto [at, error] =
                std::from_chars(text.data(), text.data() + text.size(), value, base);
        if (text.empty() || error != std::errc{} || at != text.data() + text.size())
            return std::nullopt;
        return value;
    }

} // namespace

std::uint64_t memoryFingerprint(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::filesystem::path ReadMemoryRecord::path(const std::string &baseFolder)
{
    return std::filesystem::path(baseFolder) / "CfgFiles" / "ReadMemory.txt";
}

std::string ReadMemoryRecord::lineOf(const ReadMemory &m)
{
    char fingerprint[17];
    std::snprintf(fingerprint, sizeof fingerprint, "%016llx",
            static_cast<unsigned long long>(m.Fingerprint));
    return std::to_string(m.ChassisTypeCode) + " " + std::to_string(m.SerialNumber) + " "
            + std::to_string(m.Channel) + " " + std::to_string(m.WritePointer) + " "
            + std::to_string(m.Command) + " " + std::to_string(m.Address) + " "
            + std::to_string(m.Count) + " " + std::to_string(m.Compared) + " " + fingerprint;
}

std::optional<ReadMemory> ReadMemoryRecord::parseLine(std::string_view line)
{
    const auto code = field<std::int32_t>(line);
    const auto serial = field<std::int32_t>(line);
    const auto ch = field<std::int32_t>(line);
    const auto writePointer = field<std::int32_t>(line);
    const auto command = field<std::uint8_t>(line);
    const auto address = field<std::int32_t>(line);
    const auto count = field<std::int32_t>(line);
    const auto compared = field<std::int32_t>(line);
    if (line.size() != 16)
        return std::nullopt;
    const auto fingerprint = field<std::uint64_t>(line, 16);
    if (!code || !serial || !ch || !writePointer || !command || !address || !count || !compared
            || !fingerprint)
        return std::nullopt;
    const std::int32_t limit = *command == DeviceCommands::DataBlockCommand
            ? DeviceCommands::DataBlockSize
            : Link::FrameBufferSize;
    const bool sound = *code > 0 && *code <= 255 && *serial >= 0 && instrument::isChannel(*ch)
            && *writePointer > 0 && *writePointer <= DataMemoryBytes
            && (*command == DeviceCommands::DataBlockCommand
                    || *command == DeviceCommands::PendingDataCommand)
            && *count > 0 && *count <= limit && *compared > 0 && *compared <= *count
            && *address >= 0 && *address + *compared == *writePointer;
    if (!sound)
        return std::nullopt;
    return ReadMemory{*code, *serial, *ch, *writePointer, *command, *address, *count, *compared,
            *fingerprint};
}

Result<std::vector<ReadMemory>> ReadMemoryRecord::load(const std::string &baseFolder) const
{
    std::lock_guard lock(m_mutex);
    return loadLocked(path(baseFolder));
}

Result<std::vector<ReadMemory>> ReadMemoryRecord::loadLocked(
        const std::filesystem::path &file) const
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return std::vector<ReadMemory>{};
    const Result<std::string> text = common::readWholeFile(file);
    if (!text)
        return Error{text.message()};
    std::vector<ReadMemory> memories;
    std::string_view rest = *text;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::optional<ReadMemory> memory = parseLine(line);
        const bool repeated = memory
                && std::any_of(memories.begin(), memories.end(),
                        [&](const ReadMemory &m) { return sameKey(m, *memory); });
        if (!memory || repeated)
            return Error{"Ошибка в файле " + file.string() + ", строка " + std::to_string(number)
                    + ": данные в памяти каналов прибора считаются не загруженными в компьютер"};
        memories.push_back(*memory);
    }
    return memories;
}

Status ReadMemoryRecord::write(
        const std::filesystem::path &file, const std::vector<ReadMemory> &memories)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::string text;
    for (const ReadMemory &m : memories)
        text += lineOf(m) + "\n";
    return common::writeFileAtomically(file, text);
}

Status ReadMemoryRecord::remember(const std::string &baseFolder, const ReadMemory &memory)
{
    std::lock_guard lock(m_mutex);
    const std::filesystem::path file = path(baseFolder);
    // A damaged record is replaced by one that holds what is known now.
    Result<std::vector<ReadMemory>> loaded = loadLocked(file);
    std::vector<ReadMemory> memories =
            loaded ? std::move(loaded).value() : std::vector<ReadMemory>{};
    std::erase_if(memories, [&](const ReadMemory &m) { return sameKey(m, memory); });
    memories.push_back(memory);
    return write(file, memories);
}

Status ReadMemoryRecord::forget(const std::string &baseFolder, std::int32_t chassisTypeCode,
        std::int32_t serialNumber, std::int32_t ch)
{
    std::lock_guard lock(m_mutex);
    const std::filesystem::path file = path(baseFolder);
    Result<std::vector<ReadMemory>> loaded = loadLocked(file);
    if (!loaded)
        return Status::success();
    std::vector<ReadMemory> memories = std::move(loaded).value();
    if (std::erase_if(memories, [&](const ReadMemory &m) {
            return sameKey(m, chassisTypeCode, serialNumber, ch);
        }) == 0)
        return Status::success();
    return write(file, memories);
}

bool ReadMemoryRecord::reportDamage()
{
    std::lock_guard lock(m_mutex);
    return !std::exchange(m_damageReported, true);
}

void ReadMemoryRecord::newConnection()
{
    std::lock_guard lock(m_mutex);
    m_damageReported = false;
}

void rememberMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch,
        std::int32_t writePointer)
{
    if (!config.SerialNumber)
        return;
    const MemoryRead last = state.lastMemoryRead(ch);
    const auto size = static_cast<std::int32_t>(last.Bytes.size());
    // Only a read that holds the data's last byte stands for the whole memory.
    if (last.Command == 0 || last.Address >= writePointer || last.Address + size < writePointer
            || state.DataReadPointer[ch].load() < writePointer)
        return;
    const std::int32_t compared = writePointer - last.Address;
    const ReadMemory memory{config.ChassisTypeCode, *config.SerialNumber, ch, writePointer,
            last.Command, last.Address, last.Count, compared,
            memoryFingerprint(std::span<const std::uint8_t>(
                    last.Bytes.data(), static_cast<std::size_t>(compared)))};
    const Status written = state.ReadMemories.remember(state.baseFolder(), memory);
    if (!written)
        state.Log.PostLog(written.message(), 0);
}

void forgetMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch)
{
    state.MemoryReadBefore[ch] = 0;
    if (!config.SerialNumber)
        return;
    const Status written = state.ReadMemories.forget(
            state.baseFolder(), config.ChassisTypeCode, *config.SerialNumber, ch);
    if (!written)
        state.Log.PostLog(written.message(), 0);
}

bool recogniseMemoryReadBefore(const DeviceThreadParts &parts, DeviceCommands &commands, int ch)
{
    SharedState &state = parts.state;
    const instrument::DeviceConfig &config = parts.config;
    // Without a serial number read at this connection no instrument is known to be the same.
    if (!config.SerialNumber)
        return false;
    const Result<std::vector<ReadMemory>> memories = state.ReadMemories.load(state.baseFolder());
    if (!memories) {
        if (state.ReadMemories.reportDamage())
            state.Log.PostLog(memories.message(), 1);
        return false;
    }
    const auto found = std::find_if(memories->begin(), memories->end(), [&](const ReadMemory &m) {
        return sameKey(m, config.ChassisTypeCode, *config.SerialNumber, ch);
    });
    const std::int32_t writePointer = state.channelStatus(ch).WritePointer;
    if (found == memories->end() || found->WritePointer != writePointer)
        return false;
    Link &link = parts.link;
    std::lock_guard lock(link.CommandMutex);
    if (config.ChannelCount > 1 && commands.SelectChannel(ch) != 0)
        return false;
    if (commands.ReadMemoryAgain(found->Command, found->Count, found->Address) != 0
            || state.LinkUp.load() != 1)
        return false;
    const std::uint64_t fingerprint = memoryFingerprint(std::span<const std::uint8_t>(
            link.FrameBuffer.data(), static_cast<std::size_t>(found->Compared)));
    if (fingerprint != found->Fingerprint)
        return false;
    state.MemoryReadBefore[ch] = writePointer;
    return true;
}

} // namespace ovalis::device
