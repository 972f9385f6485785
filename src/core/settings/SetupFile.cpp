/*
 * Moves the display settings between memory and a file of seven integers whose meaning depends
 * only on their position. Reading and writing handle the whole array, and changing a single line
 * is a read, an edit and a full write. DisplaySettings::apply() and lines() translate between that
 * array and the named members, so both must keep to the SetupLine positions.
 */
#include "core/settings/SetupFile.h"

#include "core/common/PositionalFile.h"

#include <system_error>

namespace ovalis::settings {

std::filesystem::path setupFilePath(const std::filesystem::path &programFolder)
{
    return programFolder / "CfgFiles" / "Setup.txt";
}

Result<SetupLines> ReadSetupFile(const std::filesystem::path &path)
{
    auto reader = common::PositionalReader::open(path, common::EndOfFile::ReadsAsZero);
    if (!reader)
        return Error{reader.message()};
    SetupLines lines{};
    for (std::int32_t &line : lines) {
        auto value = reader.value().readInteger();
        if (!value)
            return Error{value.message()};
        line = *value;
    }
    return lines;
}

Status WriteSetupFile(const std::filesystem::path &path, const SetupLines &lines)
{
    // A fresh program folder has no "CfgFiles" yet; the first Apply creates it.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    common::PositionalWriter writer;
    for (std::int32_t value : lines)
        writer.addInteger(value);
    return writer.writeTo(path);
}

Status RewriteSetupLine(const std::filesystem::path &path, std::size_t line, std::int32_t value,
        bool automaticUnitsOff)
{
    const Result<SetupLines> read = ReadSetupFile(path);
    if (!read)
        return Error{read.message()};
    // All seven lines are written back, not just the changed one: a file of three lines is read
    // with four zeros and leaves with seven lines.
    SetupLines lines = *read;
    // A position of 7 or more changes no line, but the write still takes place.
    if (line < lines.size())
        lines[line] = value;
    // Runs after the store above, so the 0 wins even when `line` is the automatic-units line
    // itself.
    if (automaticUnitsOff)
        lines[SetupLine::AutoUnits] = 0;
    return WriteSetupFile(path, lines);
}

void DisplaySettings::apply(const SetupLines &lines)
{
    Units.PotentialUnit = lines[SetupLine::PotentialUnit];
    Units.CurrentUnit = lines[SetupLine::CurrentUnit];
    Units.TimeUnit = lines[SetupLine::TimeUnit];
    Units.ChargeUnit = lines[SetupLine::ChargeUnit];
    Units.EndSound = lines[SetupLine::EndSound];
    AutoUnits = static_cast<std::uint8_t>(lines[SetupLine::AutoUnits]);
    // No line of the file holds this request, so taking the file's values always clears it.
    LogFileRequested = 0;
    Units.ImpedanceUnit = lines[SetupLine::ImpedanceUnit];
}

SetupLines DisplaySettings::lines() const
{
    // The array is filled by position, so this order has to match the SetupLine constants.
    return {Units.PotentialUnit, Units.CurrentUnit, Units.TimeUnit, Units.ChargeUnit,
            Units.EndSound, AutoUnits, Units.ImpedanceUnit};
}

} // namespace ovalis::settings
