#pragma once

#include "core/common/Result.h"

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

/// A channel memory that this program read to its end: the instrument and channel, how far the
/// memory was written, and the read that ended the data, so that a later connection can read it
/// again and tell whether the memory still holds that run.
struct ReadMemory
{
    std::int32_t ChassisTypeCode = 0;
    std::int32_t SerialNumber = 0;
    std::int32_t Channel = 0;
    std::int32_t WritePointer = 0; ///< bytes the memory held
    std::uint8_t Command = 0; ///< the stream request or the download block
    std::int32_t Address = 0;
    std::int32_t Count = 0; ///< the bytes the command asks for
    std::int32_t Compared = 0; ///< the bytes of its answer from Address up to WritePointer
    std::uint64_t Fingerprint = 0; ///< of those bytes

    friend bool operator==(const ReadMemory &, const ReadMemory &) = default;
};

/// The fingerprint of a memory's bytes (64-bit FNV-1a).
std::uint64_t memoryFingerprint(std::span<const std::uint8_t> bytes);

/// "ReadMemory.txt" in the program's "CfgFiles", one line per instrument and channel whose memory
/// this program read to its end. It outlives the program, so that neither a reconnection nor a
/// restart names a run already loaded as data not read. Every change writes a whole new file; a
/// file that is missing holds nothing, and one with any line that does not read counts as
/// nothing read (its message says so). Both threads may use it.
class ReadMemoryRecord
{
public:
    static std::filesystem::path path(const std::string &baseFolder);

    /// The memories remembered; an empty list for a missing file, an error for a damaged one.
    Result<std::vector<ReadMemory>> load(const std::string &baseFolder) const;
    /// Replaces what was remembered of the same instrument and channel by `memory`.
    Status remember(const std::string &baseFolder, const ReadMemory &memory);
    /// Forgets the channel of the instrument; nothing is written when nothing was remembered.
    Status forget(const std::string &baseFolder, std::int32_t chassisTypeCode,
            std::int32_t serialNumber, std::int32_t ch);

    /// True the first time since newConnection() that a damaged record is to be reported.
    bool reportDamage();
    void newConnection();

    static std::string lineOf(const ReadMemory &memory);
    static std::optional<ReadMemory> parseLine(std::string_view line);

private:
    Result<std::vector<ReadMemory>> loadLocked(const std::filesystem::path &file) const;
    static Status write(const std::filesystem::path &file, const std::vector<ReadMemory> &memories);

    mutable std::mutex m_mutex;
    bool m_damageReported = false;
};

/// Remembers channel ch of the instrument connected as read to its end, the memory written up to
/// `writePointer`, from the last read of this connection; the device thread calls it when a run
/// or a load was read whole. A memory whose last read does not reach its end, or an instrument
/// whose serial number this connection did not read, is not remembered.
void rememberMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch,
        std::int32_t writePointer);

/// Forgets channel ch of the instrument connected, whose memory a start erases.
void forgetMemoryRead(SharedState &state, const instrument::DeviceConfig &config, int ch);

/// At a connection, for channel ch found idle with the status just read: when its memory is the
/// one remembered as read to its end on this instrument (the same write pointer, the same last
/// block read again), marks it read (MemoryReadBefore) and returns true. Anything else, a block
/// that cannot be read included, leaves the memory unread.
bool recogniseMemoryReadBefore(const DeviceThreadParts &parts, DeviceCommands &commands, int ch);

} // namespace ovalis::device
