#pragma once

#include "core/common/Result.h"
#include "core/settings/DisplayUnits.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace ovalis::settings {

/// The seven integers of "Setup.txt" in file order: potential, current, time and charge unit,
/// end-of-run sound, automatic units, impedance unit.
using SetupLines = std::array<std::int32_t, 7>;

namespace SetupLine {
    constexpr std::size_t PotentialUnit = 0;
    constexpr std::size_t CurrentUnit = 1;
    constexpr std::size_t TimeUnit = 2;
    constexpr std::size_t ChargeUnit = 3;
    constexpr std::size_t EndSound = 4;
    constexpr std::size_t AutoUnits = 5;
    constexpr std::size_t ImpedanceUnit = 6;
} // namespace SetupLine

/// What the settings window offers before any file is read: В, А, Секунда, Кл, no sound,
/// fixed units, Ом. Used whenever "Setup.txt" cannot be read.
inline constexpr SetupLines InitialSetupLines{0, 0, 2, 2, 0, 0, 4};

/// ProgramFolder/CfgFiles/Setup.txt
std::filesystem::path setupFilePath(const std::filesystem::path &programFolder);

/// Reads the seven numbers; a short file reads its missing lines as 0 and lines after the
/// seventh are ignored. A missing file or a line that is no number is an error naming the file
/// and the line, and nothing of the file is taken.
Result<SetupLines> ReadSetupFile(const std::filesystem::path &path);

/// Writes the seven integers, cp1251, CR LF, through a temporary file.
Status WriteSetupFile(const std::filesystem::path &path, const SetupLines &lines);

/// A unit list's choice written into the file: its line takes `value`, with
/// `automaticUnitsOff` the automatic-units line becomes 0, every other line stays as read. A
/// file that cannot be read is left as it is and its error returned.
Status RewriteSetupLine(const std::filesystem::path &path, std::size_t line, std::int32_t value,
        bool automaticUnitsOff);

/// The display settings in memory, as every window reads them.
struct DisplaySettings
{
    DisplayUnits Units;
    std::uint8_t AutoUnits = 0; ///< 1 = the live readouts choose the units themselves
    std::uint8_t LogFileRequested = 0; ///< asks for a copy of every status line in a log file

    /// Takes the file's values: every index as read, even outside its table.
    void apply(const SetupLines &lines);
    /// The file's seven lines for these settings.
    SetupLines lines() const;
};

} // namespace ovalis::settings
