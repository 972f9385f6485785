#pragma once

#include "core/common/Result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ovalis::device {
class LiveDataStore;
struct StepData;
} // namespace ovalis::device

namespace ovalis::data {

/// Writes what channel 1..8 of the live store holds as a text table: per step with DC points of
/// each used cycle its numbers, its points with 12 decimals and its impedance points with 6.
/// cp1251 text with CR LF, replaced whole or not at all.
Status WriteChannelTextFile(
        const device::LiveDataStore &live, int channel, const std::filesystem::path &file);

/// The lines of a saved step's impedance file: F, Re and -Im of each point, each with 6 decimals
/// in at least 10 characters and followed by 5 blanks.
std::string ChannelZText(const device::StepData &step);

/// Writes one impedance file per step with impedance points of each used cycle of the channel,
/// named `bareName` + "_Cy-" + c + "_St-" + s + ".z" in `folder`. Returns the files written; the
/// first failure stops and names the file.
Result<std::vector<std::filesystem::path>> WriteChannelZFiles(const device::LiveDataStore &live,
        int channel, const std::filesystem::path &folder, const std::string &bareName);

/// Which companions a save of a channel writes beside its data file.
struct ChannelCompanions
{
    bool Text = false; ///< the text table
    bool Impedance = false; ///< the impedance files, one a step
};

/// The name the companions of a data file saved as `dataFile` start with: the whole name, any
/// dot in it kept, less its ".vdf".
std::filesystem::path ChannelCompanionStem(const std::filesystem::path &dataFile);

/// The files WriteChannelCompanions writes beside `dataFile`, in the order it writes them, so
/// that a save can ask about those there before it writes anything.
std::vector<std::filesystem::path> ChannelCompanionFileNames(const device::LiveDataStore &live,
        int channel, const std::filesystem::path &dataFile, ChannelCompanions which);

/// Writes the chosen companions of channel 1..8 beside its data file `dataFile`: the text table
/// as the stem + ".txt", then the impedance files named from the stem. The first failure stops
/// the writing and names the file; the files written before it stay.
Status WriteChannelCompanions(const device::LiveDataStore &live, int channel,
        const std::filesystem::path &dataFile, ChannelCompanions which);

} // namespace ovalis::data
