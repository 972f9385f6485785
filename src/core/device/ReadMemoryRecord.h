#pragma once

#include "core/common/Result.h"
#include "core/instrument/PerChannel.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
}

namespace ovalis::device {

class DeviceCommands;
class SharedState;
struct DeviceThreadParts;

/// One read of a channel's data memory, enough to read it again: the command, where it read,
/// and a fingerprint of the bytes of its answer that lie within the data.
struct MemoryBlockMark
{
    std::uint8_t Command = 0; ///< the stream request or the download block
    std::int32_t Address = 0;
    std::int32_t Count = 0; ///< the bytes the command asks for
    std::int32_t Compared = 0; ///< the bytes of its answer from Address that lie within the data
    std::uint64_t Fingerprint = 0; ///< of those bytes

    friend bool operator==(const MemoryBlockMark &, const MemoryBlockMark &) = default;
};

/// A channel memory that this program read to its end and saved: the instrument and channel, how
/// far the memory was written, and its first and last blocks, so that a later connection can read
/// them again and tell whether the memory still holds that run. The first block holds the run's
/// own header (its name, start date and time), so another run of the same length is told apart
/// even when it ends alike.
struct ReadMemory
{
    std::int32_t ChassisTypeCode = 0;
    std::int32_t SerialNumber = 0;
    std::int32_t Channel = 0;
    std::int32_t WritePointer = 0; ///< bytes the memory held
    MemoryBlockMark First; ///< the read from the memory's start
    MemoryBlockMark Last; ///< the read that holds the data's last byte

    friend bool operator==(const ReadMemory &, const ReadMemory &) = default;
};

/// The fingerprint of a memory's bytes (64-bit FNV-1a).
std::uint64_t memoryFingerprint(std::span<const std::uint8_t> bytes);

/// "ReadMemory.txt" in the program's "CfgFiles", one line per instrument and channel whose memory
/// this program read to its end and saved. It outlives the program, so that neither a
/// reconnection nor a restart names a run already loaded as data not read. Every change writes a
/// whole new file; a file that is missing holds nothing, and one with any line that does not read
/// counts as nothing read (its message says so), as does a file of the earlier form, which kept
/// only the last block. Both threads may use it.
///
/// A memory read to its end is first only held: it is remembered once the window has saved its
/// run, and a start, a new download of the channel or a new connection lets it go unremembered.
class ReadMemoryRecord
{
public:
    static std::filesystem::path path(const std::string &baseFolder);

    /// The memories remembered; an empty list for a missing file, an error for a damaged one.
    Result<std::vector<ReadMemory>> load(const std::string &baseFolder) const;
    /// Replaces what was remembered of the same instrument and channel by `memory`.
    Status remember(const std::string &baseFolder, const ReadMemory &memory);
    /// Forgets the channel of the instrument, and what was held of the channel; nothing is
    /// written when nothing was remembered.
    Status forget(const std::string &baseFolder, std::int32_t chassisTypeCode,
            std::int32_t serialNumber, std::int32_t ch);

    /// Holds `memory`, read to its end, until its run is saved; it replaces what was held of the
    /// channel.
    void hold(const ReadMemory &memory);
    /// Lets go what was held of channel ch: its memory is no longer the one read.
    void drop(int ch);
    /// The run of channel ch was saved whole: what is held of it may be remembered.
    void markSaved(int ch);
    /// Remembers what is held of channel ch once its run was saved, and lets it go; nothing is
    /// done while nothing saved is held. An error names the file that could not be written.
    Status rememberSaved(const std::string &baseFolder, int ch);

    /// True the first time since newConnection() that a damaged record is to be reported.
    bool reportDamage();
    /// A new connection: damage is reported again, and nothing held stands for its memories.
    void newConnection();

    static std::string lineOf(const ReadMemory &memory);
    static std::optional<ReadMemory> parseLine(std::string_view line);
    /// Whether `line` is a sound line of the earlier form, which kept only the last block.
    static bool earlierFormLine(std::string_view line);

    /// The keys of instrument and channel that this record's loads have looked up or compared
    /// while telling repeated lines apart: a few per line read, however long the file.
    std::uint64_t keyLooks() const;

private:
    /// A memory read to its end whose run the window has yet to save.
    struct Held
    {
        std::optional<ReadMemory> Memory;
        bool Saved = false;
    };

    Result<std::vector<ReadMemory>> loadLocked(const std::filesystem::path &file) const;
    Status rememberLocked(const std::filesystem::path &file, const ReadMemory &memory);
    static Status write(const std::filesystem::path &file, const std::vector<ReadMemory> &memories);

    mutable std::mutex m_mutex;
    mutable std::uint64_t m_keyLooks = 0;
    bool m_damageReported = false;
    instrument::PerChannel<Held> m_held;
};

/// Holds channel ch of the instrument connected as read to its end, the memory written up to
/// `writePointer`, from the first and last reads of this connection; the device thread calls it
/// when a run or a load was read whole, before the window is told, and the window remembers it
/// once the run is saved. A memory whose first read does not start it or whose last read does not
/// reach its end, or an instrument whose serial number this connection did not read, is not held.
void holdMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch,
        std::int32_t writePointer);

/// Whether channel ch's memory, `writePointer` bytes long, holds the run remembered as read to
/// its end and saved on the instrument connected: the same instrument, channel and length, the
/// same first block (the run's header) in this connection's read from the memory's start, and
/// the same last block where this connection's last read holds it. A damaged record, or a first
/// block not read in this connection, tells nothing.
bool memoryRememberedAsSaved(const SharedState &state, const instrument::DeviceConfig &config,
        int ch, std::int32_t writePointer);

/// The memo's line when the record of channel ch's memory, read and saved, could not be written.
std::string memoryReadNotRememberedText(int ch, const std::string &failure);

/// Forgets channel ch of the instrument connected, whose memory a start erases.
void forgetMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch);

/// At a connection, for channel ch found idle with the status just read: when its memory is the
/// one remembered as read to its end on this instrument (the same write pointer, the same first
/// and last blocks read again), marks it read (MemoryReadBefore) and returns true. Anything else, a
/// block that cannot be read included, leaves the memory unread.
bool recogniseMemoryReadBefore(const DeviceThreadParts &parts, DeviceCommands &commands, int ch);

} // namespace ovalis::device
