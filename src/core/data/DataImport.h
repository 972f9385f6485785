#pragma once

#include "core/data/OpenDataStore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::data {

/// The foreign text files the import reads, 1..6: sectioned files of the earlier programs,
/// noise files, time-potential, time-current, frequency-amplitude and time-potential-current.
constexpr int ImportKindCount = 6;

/// The most points an import of kinds 2 to 6 keeps from one file.
constexpr std::int32_t ImportPointLimit = 50000;

/// The first three numbers of a data line, which is split at blanks and tabs (leading ones
/// skipped). Nothing when the line has fewer than three tokens or one of them is no number.
std::optional<std::array<double, 3>> ParseThreeColumns(std::string_view line);

/// The first two numbers of a data line, likewise.
std::optional<std::array<double, 2>> ParseTwoColumns(std::string_view line);

/// What one import did, for the import window's memo.
struct ImportReport
{
    /// The lines for the memo, UTF-8: the echoed file lines, then the result lines.
    std::vector<std::string> Memo;
    bool BlockAdded = false;
    bool Refused = false;
    bool CycleLimit = false;
    bool PointLimit = false;
    /// The file ended before the points its sections or header promised.
    bool EndedEarly = false;
    int MalformedLines = 0;
    /// Read whole and without complaint: the window may close.
    bool Complete = false;
};

/// Imports the cp1251 text of a foreign data file of kind 1..6 as a new block named
/// `blockName`, with its tree nodes, as the navigator's reader would show it. Nothing is
/// created when the file is refused before its first data, or when 100 blocks are open. Lines
/// are echoed into the memo when `echo` is set. The selection becomes block 1, cycle 1 and the
/// last step read, kept on data that exist.
ImportReport ImportTextFile(OpenDataStore &store, int kind, std::string_view text,
        const std::string &blockName, bool echo);

} // namespace ovalis::data
