#pragma once

#include "core/common/Result.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ovalis::service {

/// The two forms of the instrument's constants block: one 500-byte block for the instrument,
/// or one 240-byte block per channel on instrument family 1.
enum class BlockForm { Instrument500, Channel240 };

constexpr int blockSize(BlockForm form)
{
    return form == BlockForm::Instrument500 ? 500 : 240;
}

/// The 240-byte form on instrument family 1, the 500-byte form on every other.
BlockForm blockFormFor(const instrument::DeviceConfig &config);

/// What the calibration window shows and writes: the cells of its grids and edits, in their
/// order. The 240-byte form uses grid rows 1..16 only, and neither the shift words, the
/// analyser table nor the iR and analyser markers.
struct CalibrationValues
{
    static constexpr int GridRows = 18;
    static constexpr int ShiftWords = 4;
    static constexpr int AnalyserCells = instrument::DeviceConstants::AnalyserCalibrationSize;

    std::int64_t SerialNumber = 0;
    std::array<std::int64_t, GridRows> Adc{}; ///< the ADC grid, row n at element n - 1
    std::array<std::int64_t, GridRows> Dac{}; ///< the DAC grid, row n at element n - 1
    /// EShOffset, IShOffset, EShGain, IShGain, without the word offset.
    std::array<std::int64_t, ShiftWords> Shift{};
    /// External values of group g, row r at 9(g-1) + (r-1); internal ones 36 further.
    std::array<double, AnalyserCells> AnalyserCalibration{};
    bool Scheduler = false;
    bool IrCompensation = false;
    bool Analyser = false;

    friend bool operator==(const CalibrationValues &, const CalibrationValues &) = default;
};

/// The grid rows of one form: how many potential ranges it has and where each member sits.
struct GridLayout
{
    int PotentialRanges = 4;

    int rowCount() const { return 2 * PotentialRanges + 1 + 9; }

    int offsetRow(int potentialRange) const { return potentialRange; }

    int gainRow(int potentialRange) const { return PotentialRanges + potentialRange; }

    int currentOffsetRow() const { return 2 * PotentialRanges + 1; }

    int currentGainRow(int currentRange) const { return 2 * PotentialRanges + 1 + currentRange; }
};

GridLayout gridLayout(BlockForm form);

/// The element of CalibrationValues::AnalyserCalibration shown in the analyser grid's column
/// (1..8) and row (1..9): odd columns hold the internal values of group (column + 1) / 2, even
/// columns the external ones.
int analyserCellIndex(int column, int row);

/// Builds the whole block from `values`. The bytes the window does not set come from
/// `lastRead`, the instrument's own copy of the block from the last successful read (of the
/// same size). A value the word cannot carry is refused, naming the cell.
Result<std::vector<std::uint8_t>> packConstantsBlock(
        BlockForm form, const CalibrationValues &values, std::span<const std::uint8_t> lastRead);

/// The window's values of a block as the instrument sent it. Cells the form does not carry
/// keep what `previous` holds.
CalibrationValues unpackConstantsBlock(BlockForm form, std::span<const std::uint8_t> block,
        const CalibrationValues &previous = {});

/// The values the window shows for channel `ch` once the constants have been read: what the
/// form carries comes from `constants` and `config`, everything else from `previous`.
CalibrationValues valuesFromConstants(BlockForm form, const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, int ch, const CalibrationValues &previous);

} // namespace ovalis::service
