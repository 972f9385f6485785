#pragma once

#include "core/common/Result.h"
#include "core/instrument/PerChannel.h"

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ovalis::control {

/// What the connections so far learnt of one instrument's channels, 1-based.
struct KnownChannels
{
    /// Found by a connection: only these can be missed.
    std::array<bool, instrument::MaxChannels + 1> Seen{};
    /// Ticked when a connection took them as absent: the user's tick, or the start-up's of a
    /// channel not yet found, given back when a connection finds the channel.
    std::array<bool, instrument::MaxChannels + 1> TickKept{};

    friend bool operator==(const KnownChannels &, const KnownChannels &) = default;
};

/// An instrument as its record knows it: its type and serial number.
struct InstrumentKey
{
    std::int32_t ChassisTypeCode = 0;
    std::int32_t SerialNumber = 0;

    friend auto operator<=>(const InstrumentKey &, const InstrumentKey &) = default;
};

/// What the record file held: the instruments read, and the first line that did not read.
struct FoundChannelsLoad
{
    std::map<InstrumentKey, KnownChannels> Instruments;
    /// A message naming the file and the line; the lines that read are kept.
    std::optional<std::string> Damage;
    /// A message naming the file, which is there but could not be read: nothing is known of it,
    /// and a write would replace the other instruments' lines with nothing.
    std::optional<std::string> Unreadable;
};

/// "FoundChannels.txt" in the program's "CfgFiles", beside the record of memories read: one line
/// per instrument, by its type and serial number, with the channels its connections found and
/// the ticks kept for those that went away. It outlives the program, so that a channel that goes
/// away is named, and its tick given back, after a restart as before it.
class FoundChannelsRecord
{
public:
    static std::filesystem::path path(const std::string &baseFolder);
    /// A missing file holds nothing; a line that does not read is left out and named, a blank
    /// one skipped.
    static FoundChannelsLoad load(const std::string &baseFolder);
    /// Replaces the whole file; the error names it.
    static Status write(const std::string &baseFolder,
            const std::map<InstrumentKey, KnownChannels> &instruments);

    static std::string lineOf(const InstrumentKey &key, const KnownChannels &known);
    static std::optional<std::pair<InstrumentKey, KnownChannels>> parseLine(std::string_view line);
};

} // namespace ovalis::control
