#pragma once

#include "core/common/Result.h"
#include "core/service/CalibrationCells.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ovalis::service {

/// The calibration window's backup of its cells: 114 lines of one decimal integer each, the
/// ADC and DAC grids (18 rows each), the serial number, the analyser marker (1 or 0), the four
/// shift values and the analyser grid column by column. The same file serves both block forms.
class CalibrationBackupFile
{
public:
    static constexpr int LineCount = 114;

    /// The file's text for the window's cells. A cell that is no decimal integer is refused,
    /// naming it; an empty analyser cell is written as 1, and an empty grid row the 240-byte
    /// form does not use as 0.
    static Result<std::string> format(BlockForm form, const CalibrationTexts &texts);
    /// The cells a file's text gives, starting from `current` (the markers the file does not
    /// hold stay). Every line is checked before anything is taken; the message names `name`
    /// and the line.
    static Result<CalibrationTexts> parse(
            std::string_view text, const std::string &name, const CalibrationTexts &current);

    /// Writes the file whole under a temporary name and renames it into place.
    static Status save(
            const std::filesystem::path &path, BlockForm form, const CalibrationTexts &texts);
    static Result<CalibrationTexts> load(
            const std::filesystem::path &path, const CalibrationTexts &current);
};

} // namespace ovalis::service
