/*
 * Keeps a text file that says which instrument memories were loaded to their end and saved, and
 * checks a memory found later against it. A memory travels in stages: holdMemoryRead builds marks
 * from the connection's first and last reads, hold keeps them in memory, markSaved flags them, and
 * rememberSaved writes them to the file. At a later connection recogniseMemoryReadBefore reads the
 * marked blocks again and compares fingerprints, while memoryRememberedAsSaved compares against
 * bytes this connection already has. One mutex guards the held memories, the counters and the
 * file, so the public methods lock and the ones named Locked expect the lock to be held.
 */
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
#include <functional>
#include <system_error>
#include <unordered_set>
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

    /// One key per instrument and channel, so that a repeated line is found in one look.
    std::uint64_t keyOf(const ReadMemory &m)
    {
        // The channel sits in the low 8 bits, the serial number in the 32 above them and the type
        // code from bit 40 up. Type 2, serial 5, channel 3 gives 2199023255552 + 1280 + 3. Casting
        // through 32-bit unsigned keeps a negative number from spreading its sign over the other
        // fields.
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.ChassisTypeCode)) << 40)
                ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.SerialNumber)) << 8)
                ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.Channel));
    }

    /// The next space-separated field of `line`, taken off it.
    std::string_view token(std::string_view &line)
    {
        // Without a space, find gives npos, and the minimum turns that into the line's length, so
        // the last field is the whole rest. The same clamp two lines below keeps the skipped space
        // from reaching past the end. Two spaces in a row yield an empty field, which field()
        // refuses.
        const std::size_t end = std::min(line.find(' '), line.size());
        const std::string_view text = line.substr(0, end);
        line.remove_prefix(std::min(end + 1, line.size()));
        return text;
    }

    /// The next field of `line` as a number in `base`, or std::nullopt.
    template <typename T> std::optional<T> field(std::string_view &line, int base = 10)
    {
        const std::string_view text = token(line);
        T value{};
        const auto [at, error] =
                std::from_chars(text.data(), text.data() + text.size(), value, base);
        // The whole text must be the number: "12x" stops before the end, "300" is out of range for
        // an 8-bit T, and an empty text has no digits. Each case gives std::nullopt instead of a
        // partial value.
        if (text.empty() || error != std::errc{} || at != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    /// The instrument, channel and write pointer that open every line.
    std::optional<ReadMemory> parseKey(std::string_view &line)
    {
        const auto code = field<std::int32_t>(line);
        const auto serial = field<std::int32_t>(line);
        const auto ch = field<std::int32_t>(line);
        const auto writePointer = field<std::int32_t>(line);
        // All four fields have been taken off the line by now, whatever their values, so one test
        // can judge them together. The write pointer must lie in 1..DataMemoryBytes, because a
        // memory with nothing written has no blocks to mark; parseBlock relies on it being
        // positive.
        if (!code || !serial || !ch || !writePointer || *code <= 0 || *code > 255 || *serial < 0
                || !instrument::isChannel(*ch) || *writePointer <= 0
                || *writePointer > DataMemoryBytes)
            return std::nullopt;
        ReadMemory memory;
        memory.ChassisTypeCode = *code;
        memory.SerialNumber = *serial;
        memory.Channel = *ch;
        memory.WritePointer = *writePointer;
        return memory;
    }

    enum class BlockAt : std::uint8_t { Start, End };

    /// A block's five fields, sound for a memory of `writePointer` bytes: the first block starts
    /// the memory, the last one ends its compared bytes at the memory's end. No sum is formed of
    /// two numbers read, so that no line can overflow one.
    std::optional<MemoryBlockMark> parseBlock(
            std::string_view &line, std::int32_t writePointer, BlockAt at)
    {
        const auto command = field<std::uint8_t>(line);
        const auto address = field<std::int32_t>(line);
        const auto count = field<std::int32_t>(line);
        const auto compared = field<std::int32_t>(line);
        // The fingerprint is taken as text first, because its length counts too: it must be
        // exactly 16 digits, as blockText pads it. field() then works on a copy of the view, which
        // leaves fingerprintText whole for the length check.
        const std::string_view fingerprintText = token(line);
        std::string_view fingerprintField = fingerprintText;
        const auto fingerprint = field<std::uint64_t>(fingerprintField, 16);
        if (!command || !address || !count || !compared || !fingerprint
                || fingerprintText.size() != 16)
            return std::nullopt;
        if (*command != DeviceCommands::DataBlockCommand
                && *command != DeviceCommands::PendingDataCommand)
            return std::nullopt;
        // The two commands have different answer sizes, so the allowed count depends on which of
        // them made the read.
        const std::int32_t limit = *command == DeviceCommands::DataBlockCommand
                ? DeviceCommands::DataBlockSize
                : Link::FrameBufferSize;
        // The order of the tests matters: Compared is known to be at most writePointer before it
        // is subtracted from it, so the difference is never negative. With a write pointer of
        // 1000, an End block that compares 200 bytes must have address 800, and a Start block must
        // have address 0.
        const bool sound = *count > 0 && *count <= limit && *compared > 0 && *compared <= *count
                && *compared <= writePointer
                && *address == (at == BlockAt::Start ? 0 : writePointer - *compared);
        if (!sound)
            return std::nullopt;
        return MemoryBlockMark{*command, *address, *count, *compared, *fingerprint};
    }

    std::string blockText(const MemoryBlockMark &b)
    {
        // Sixteen hex digits and the closing zero. Padding with zeros keeps small fingerprints at
        // the length parseBlock insists on.
        char fingerprint[17];
        std::snprintf(fingerprint, sizeof fingerprint, "%016llx",
                static_cast<unsigned long long>(b.Fingerprint));
        return std::to_string(b.Command) + " " + std::to_string(b.Address) + " "
                + std::to_string(b.Count) + " " + std::to_string(b.Compared) + " " + fingerprint;
    }

    /// The fingerprint of the first `compared` bytes the last command read into the frame buffer.
    std::uint64_t frameFingerprint(const Link &link, std::int32_t compared)
    {
        return memoryFingerprint(std::span<const std::uint8_t>(
                link.FrameBuffer.data(), static_cast<std::size_t>(compared)));
    }

    /// The mark of `read`, whose first `compared` bytes lie within the data.
    MemoryBlockMark markOf(const MemoryRead &read, std::int32_t compared)
    {
        return MemoryBlockMark{read.Command, read.Address, read.Count, compared,
                memoryFingerprint(std::span<const std::uint8_t>(
                        read.Bytes.data(), static_cast<std::size_t>(compared)))};
    }

    /// Whether `read` holds the bytes that `mark` fingerprints as they were; std::nullopt when
    /// it does not hold them all.
    std::optional<bool> sameBytes(const MemoryRead &read, const MemoryBlockMark &mark)
    {
        // Worked out in 64 bits, so neither the difference nor the sum below can overflow. A mark
        // of 200 bytes at 800 against a read of 256 bytes from 768 gives from = 32, and 32 + 200
        // fits in 256, so bytes 32 to 231 are compared. A read with command 0 stands for no read
        // at all.
        const std::int64_t from = std::int64_t{mark.Address} - read.Address;
        if (read.Command == 0 || from < 0
                || from + mark.Compared > static_cast<std::int64_t>(read.Bytes.size()))
            return std::nullopt;
        return memoryFingerprint(std::span<const std::uint8_t>(
                       read.Bytes.data() + from, static_cast<std::size_t>(mark.Compared)))
                == mark.Fingerprint;
    }

} // namespace

std::uint64_t memoryFingerprint(std::span<const std::uint8_t> bytes)
{
    // The FNV-1a offset basis, which is also the result for no bytes. Each byte is mixed in before
    // the multiplication, and the product wraps modulo 2^64. The values are stored in the file, so
    // changing either constant or the order would make every remembered memory look different.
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

// Writes fourteen fields: four for the key and five for each block, First before Last. parseLine
// reads them by position, so both must change together.
std::string ReadMemoryRecord::lineOf(const ReadMemory &m)
{
    return std::to_string(m.ChassisTypeCode) + " " + std::to_string(m.SerialNumber) + " "
            + std::to_string(m.Channel) + " " + std::to_string(m.WritePointer) + " "
            + blockText(m.First) + " " + blockText(m.Last);
}

std::optional<ReadMemory> ReadMemoryRecord::parseLine(std::string_view line)
{
    std::optional<ReadMemory> memory = parseKey(line);
    if (!memory)
        return std::nullopt;
    // parseBlock takes its fields off `line`, so the first block must be parsed before the last.
    const auto first = parseBlock(line, memory->WritePointer, BlockAt::Start);
    const auto last = parseBlock(line, memory->WritePointer, BlockAt::End);
    // Anything left on the line after the fourteenth field makes it unsound.
    if (!first || !last || !line.empty())
        return std::nullopt;
    memory->First = *first;
    memory->Last = *last;
    return memory;
}

// Recognises nine fields: the key and one block that ends at the write pointer. The emptiness test
// comes last because parseBlock has to consume its fields first; a line with two blocks therefore
// fails here.
bool ReadMemoryRecord::earlierFormLine(std::string_view line)
{
    const std::optional<ReadMemory> memory = parseKey(line);
    return memory && parseBlock(line, memory->WritePointer, BlockAt::End) && line.empty();
}

Result<std::vector<ReadMemory>> ReadMemoryRecord::load(const std::string &baseFolder) const
{
    std::lock_guard lock(m_mutex);
    return loadLocked(path(baseFolder));
}

Result<std::vector<ReadMemory>> ReadMemoryRecord::loadLocked(
        const std::filesystem::path &file) const
{
    // The overload with an error code reports a failure through it instead of throwing.
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return std::vector<ReadMemory>{};
    const Result<std::string> text = common::readWholeFile(file);
    if (!text)
        return Error{text.message()};
    std::vector<ReadMemory> memories;

    // Every look at a key is counted, so that the cost of telling repeated lines apart is seen
    // apart from what the machine does besides.
    struct CountedEqual
    {
        // A pointer, because the set keeps its own copy of the comparer and the count has to reach
        // the record's counter.
        std::uint64_t *looks;

        bool operator()(std::uint64_t a, std::uint64_t b) const
        {
            ++*looks;
            return a == b;
        }
    };

    std::unordered_set<std::uint64_t, std::hash<std::uint64_t>, CountedEqual> keys(
            0, std::hash<std::uint64_t>{}, CountedEqual{&m_keyLooks});
    std::string_view rest = *text;
    // `number` counts from 1 for the message. The newline that ends the last line is taken off
    // with it, so it opens no further line, but an empty line in the middle does not parse and
    // spoils the file.
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // A file saved with Windows line ends reads the same.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The earlier form is tried once the current one has failed, so that its message can name
        // the reason instead of a line number.
        const std::optional<ReadMemory> memory = parseLine(line);
        if (!memory && earlierFormLine(line))
            return Error{"Файл " + file.string()
                    + " записан прежней версией программы: данные в памяти каналов прибора "
                      "считаются не загруженными в компьютер"};
        // Counts the lookup itself; CountedEqual adds the comparisons made during it.
        if (memory)
            ++m_keyLooks;
        // A second line for the same instrument and channel counts as damage, since nothing tells
        // which of the two holds. The short circuit keeps keyOf from being reached without a
        // memory.
        if (!memory || !keys.insert(keyOf(*memory)).second)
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
    // A failure here is not returned: the status the caller gets is that of the write below.
    std::filesystem::create_directories(file.parent_path(), error);
    std::string text;
    for (const ReadMemory &m : memories)
        text += lineOf(m) + "\n";
    return common::writeFileAtomically(file, text);
}

Status ReadMemoryRecord::remember(const std::string &baseFolder, const ReadMemory &memory)
{
    std::lock_guard lock(m_mutex);
    return rememberLocked(path(baseFolder), memory);
}

Status ReadMemoryRecord::rememberLocked(const std::filesystem::path &file, const ReadMemory &memory)
{
    // A damaged record is replaced by one that holds what is known now.
    Result<std::vector<ReadMemory>> loaded = loadLocked(file);
    std::vector<ReadMemory> memories =
            loaded ? std::move(loaded).value() : std::vector<ReadMemory>{};
    // The old entry goes before the new one is added, which keeps one line per key, as loadLocked
    // demands.
    std::erase_if(memories, [&](const ReadMemory &m) { return sameKey(m, memory); });
    memories.push_back(memory);
    return write(file, memories);
}

Status ReadMemoryRecord::forget(const std::string &baseFolder, std::int32_t chassisTypeCode,
        std::int32_t serialNumber, std::int32_t ch)
{
    std::lock_guard lock(m_mutex);
    // Done before the file is looked at, so the held memory goes even when the early returns below
    // leave the file alone.
    m_held[ch] = Held{};
    const std::filesystem::path file = path(baseFolder);
    Result<std::vector<ReadMemory>> loaded = loadLocked(file);
    // A file that does not load vouches for no memory, so there is nothing to forget, and it is
    // left as it is.
    if (!loaded)
        return Status::success();
    std::vector<ReadMemory> memories = std::move(loaded).value();
    if (std::erase_if(memories, [&](const ReadMemory &m) {
            return sameKey(m, chassisTypeCode, serialNumber, ch);
        }) == 0)
        return Status::success();
    return write(file, memories);
}

std::uint64_t ReadMemoryRecord::keyLooks() const
{
    std::lock_guard lock(m_mutex);
    return m_keyLooks;
}

void ReadMemoryRecord::hold(const ReadMemory &memory)
{
    std::lock_guard lock(m_mutex);
    // Starts unsaved even when the memory it replaces was marked saved: that mark belonged to
    // another run.
    m_held[memory.Channel] = Held{memory, false};
}

void ReadMemoryRecord::drop(int ch)
{
    std::lock_guard lock(m_mutex);
    m_held[ch] = Held{};
}

void ReadMemoryRecord::markSaved(int ch)
{
    std::lock_guard lock(m_mutex);
    // With nothing held the call has no effect, so it cannot mark a memory that is held later.
    if (m_held[ch].Memory)
        m_held[ch].Saved = true;
}

Status ReadMemoryRecord::rememberSaved(const std::string &baseFolder, int ch)
{
    // Under the one lock with forget(), so that a start's forgetting never comes between the
    // check and the write and leaves the erased memory remembered.
    std::lock_guard lock(m_mutex);
    // Taken out first and put back when it is not ready. Once ready it is gone from m_held even if
    // the write fails, so a failed write is not tried again by the next call.
    Held held = std::exchange(m_held[ch], Held{});
    if (!held.Memory || !held.Saved) {
        m_held[ch] = std::move(held);
        return Status::success();
    }
    return rememberLocked(path(baseFolder), *held.Memory);
}

bool ReadMemoryRecord::reportDamage()
{
    std::lock_guard lock(m_mutex);
    // Sets the flag and answers from its old value in one step under the lock, so two threads
    // cannot both get true.
    return !std::exchange(m_damageReported, true);
}

void ReadMemoryRecord::newConnection()
{
    std::lock_guard lock(m_mutex);
    m_damageReported = false;
    for (Held &held : m_held)
        held = Held{};
}

void holdMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch,
        std::int32_t writePointer)
{
    if (!config.SerialNumber || writePointer <= 0)
        return;
    const MemoryRead first = state.firstMemoryRead(ch);
    const MemoryRead last = state.lastMemoryRead(ch);
    const auto lastSize = static_cast<std::int32_t>(last.Bytes.size());
    // Only a read that holds the data's last byte, and one from their start, stand for the
    // whole memory.
    if (first.Command == 0 || first.Address != 0 || first.Bytes.empty() || last.Command == 0
            || last.Address >= writePointer || lastSize < writePointer - last.Address
            || state.DataReadPointer[ch].load() < writePointer)
        return;
    ReadMemory memory;
    memory.ChassisTypeCode = config.ChassisTypeCode;
    memory.SerialNumber = *config.SerialNumber;
    memory.Channel = ch;
    memory.WritePointer = writePointer;
    // An answer may run past the data: a first read of 512 bytes over a memory of 300 is
    // fingerprinted for 300, since what lies beyond is not part of the run.
    memory.First =
            markOf(first, std::min(static_cast<std::int32_t>(first.Bytes.size()), writePointer));
    memory.Last = markOf(last, writePointer - last.Address);
    state.ReadMemories.hold(memory);
}

std::string memoryReadNotRememberedText(int ch, const std::string &failure)
{
    return failure + ": данные канала " + std::to_string(ch)
            + ", загруженные в компьютер, при следующем подключении будут названы не "
              "загруженными";
}

bool memoryRememberedAsSaved(const SharedState &state, const instrument::DeviceConfig &config,
        int ch, std::int32_t writePointer)
{
    if (!config.SerialNumber || writePointer <= 0)
        return false;
    const Result<std::vector<ReadMemory>> memories = state.ReadMemories.load(state.baseFolder());
    if (!memories)
        return false;
    const auto found = std::find_if(memories->begin(), memories->end(), [&](const ReadMemory &m) {
        return sameKey(m, config.ChassisTypeCode, *config.SerialNumber, ch)
                && m.WritePointer == writePointer;
    });
    if (found == memories->end())
        return false;
    const MemoryRead first = state.firstMemoryRead(ch);
    const MemoryRead last = state.lastMemoryRead(ch);
    // The three tests differ on std::nullopt. The first block must be present and equal, so "not
    // held" fails there. For the last block "not held" passes and a difference fails. It is also
    // looked for in the first read, which in a short memory may reach the end.
    return sameBytes(first, found->First) == true && sameBytes(last, found->Last) != false
            && sameBytes(first, found->Last) != false;
}

void forgetMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch)
{
    // This and the drop below need no serial number, so they come before the early return: the
    // channel stops counting as read even for an unidentified instrument.
    state.MemoryReadBefore[ch] = 0;
    state.ReadMemories.drop(ch);
    if (!config.SerialNumber)
        return;
    const Status written = state.ReadMemories.forget(
            state.baseFolder(), config.ChassisTypeCode, *config.SerialNumber, ch);
    if (!written)
        state.Log.PostLog(written.message(), 1);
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
    // Compared before anything is sent: another length already means another run, and the link is
    // left alone.
    if (found == memories->end() || found->WritePointer != writePointer)
        return false;
    Link &link = parts.link;
    // Held over the channel selection, the reads and the fingerprints, because the next command's
    // answer would replace the bytes in the frame buffer that are being compared.
    std::lock_guard lock(link.CommandMutex);
    if (config.ChannelCount > 1 && commands.SelectChannel(ch) != 0)
        return false;
    auto readAgain = [&](const MemoryBlockMark &block) {
        return commands.ReadMemoryAgain(block.Command, block.Count, block.Address) == 0
                && state.LinkUp.load() == 1
                && frameFingerprint(link, block.Compared) == block.Fingerprint;
    };
    const MemoryBlockMark &first = found->First;
    const MemoryBlockMark &last = found->Last;
    // A memory that one read holds whole is read once.
    const bool oneRead = first.Command == last.Command && first.Address == last.Address
            && first.Count == last.Count;
    // The last block goes first; when it differs, the second read is spared.
    if (!readAgain(last))
        return false;
    // With one read for both blocks, the frame buffer still holds its answer, so the first block
    // is checked there without another command.
    if (oneRead ? frameFingerprint(link, first.Compared) != first.Fingerprint : !readAgain(first))
        return false;
    state.MemoryReadBefore[ch] = writePointer;
    return true;
}

} // namespace ovalis::device
