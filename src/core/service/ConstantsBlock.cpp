/*
 * Converts between the calibration values and the instrument's raw block, a row of four-byte
 * words, high byte first, with one-byte option markers near the end. Word 0 is the serial number,
 * followed by the ADC column and then the DAC column; the 500-byte form adds shift and analyser
 * words. Packing overlays these on the last block read and refuses a value that would not read
 * back the same. Unpacking follows the same positions, so a change to one needs the same change in
 * the other. The grid can also be filled from already decoded constants.
 */
#include "core/service/ConstantsBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovalis::service {

namespace {

    // Added to shift and analyser values so that negative ones fit a non-negative word: -5 is
    // stored as 999999995. The storable range becomes -1000000000..1147483647.
    constexpr std::int64_t WordOffset = 1'000'000'000;
    constexpr std::int64_t WordMax = std::numeric_limits<std::int32_t>::max();
    // When reading, only this value counts as fitted; any other byte means not fitted.
    constexpr std::uint8_t Fitted = 123;
    constexpr std::uint8_t NotFitted = 255;
    // The markers are byte positions, while the FirstWord constants below count four-byte words:
    // word 37 starts at byte 148.
    constexpr std::size_t SchedulerMarker500 = 497;
    constexpr std::size_t IrMarker500 = 498;
    constexpr std::size_t AnalyserMarker500 = 499;
    constexpr std::size_t SchedulerMarker240 = 239;
    constexpr int ShiftFirstWord = 37;
    // Four groups of nine rows with two words each take words 41..112, which end at byte 451, well
    // before the markers.
    constexpr int AnalyserFirstWord = 41;

    // The instrument takes every word as unsigned and the reader decodes it as a signed one, so
    // only words in 0..2^31-1 read back as they were written.
    Status putWord(
            std::vector<std::uint8_t> &block, int index, std::int64_t word, const std::string &cell)
    {
        if (word < 0 || word > WordMax)
            return Error{"Значение " + cell + " нельзя записать в прибор: слово "
                    + std::to_string(word) + " вне диапазона 0..2147483647"};
        auto at = static_cast<std::size_t>(index) * 4;
        auto v = static_cast<std::uint32_t>(word);
        // The highest byte goes first: 258 is stored as 0, 0, 1, 2. A refused word has returned by
        // now, leaving the block unchanged.
        block[at] = static_cast<std::uint8_t>(v >> 24);
        block[at + 1] = static_cast<std::uint8_t>(v >> 16);
        block[at + 2] = static_cast<std::uint8_t>(v >> 8);
        block[at + 3] = static_cast<std::uint8_t>(v);
        return {};
    }

    std::int32_t getWord(std::span<const std::uint8_t> block, int index)
    {
        auto at = static_cast<std::size_t>(index) * 4;
        // Each byte is widened to unsigned 32 bits before the shift, since a byte of 128 or more
        // shifted by 24 would not fit a signed int.
        std::uint32_t v = (std::uint32_t{block[at]} << 24) | (std::uint32_t{block[at + 1]} << 16)
                | (std::uint32_t{block[at + 2]} << 8) | std::uint32_t{block[at + 3]};
        return static_cast<std::int32_t>(v);
    }

    std::uint8_t marker(bool fitted)
    {
        return fitted ? Fitted : NotFitted;
    }

    std::string gridCell(const char *grid, int row)
    {
        return std::string("ячейки ") + grid + ", строка " + std::to_string(row);
    }

    // In the order of the Shift array, because the packing loop uses one index for both.
    const char *const ShiftNames[] = {"EShOffset", "IShOffset", "EShGain", "IShGain"};

    /// The analyser word of group g (0-based) and row r (0-based): internal first, then external.
    int analyserWord(int g, int r, bool external)
    {
        // A group spans 18 words. Group 1, row 2, external gives 41 + 18 + 4 + 1 = 64.
        return AnalyserFirstWord + 18 * g + 2 * r + (external ? 1 : 0);
    }

} // namespace

BlockForm blockFormFor(const instrument::DeviceConfig &config)
{
    // Every family other than 1 is handled in the 500-byte form.
    return config.InstrumentFamily == 1 ? BlockForm::Channel240 : BlockForm::Instrument500;
}

GridLayout gridLayout(BlockForm form)
{
    return GridLayout{form == BlockForm::Instrument500 ? 4 : 3};
}

// Maps a table column and row, both counted from 1, to the stored array. Odd columns are internal
// and lie in elements 36..71, even ones are external and lie in 0..35. Column 3, row 2 gives 36 +
// 9 + 1 = 46; column 4, row 2 gives 9 + 1 = 10.
int analyserCellIndex(int column, int row)
{
    int g = (column - 1) / 2;
    bool internal = column % 2 == 1;
    return (internal ? 36 : 0) + 9 * g + (row - 1);
}

Result<std::vector<std::uint8_t>> packConstantsBlock(
        BlockForm form, const CalibrationValues &values, std::span<const std::uint8_t> lastRead)
{
    const auto size = static_cast<std::size_t>(blockSize(form));
    // Catches both an empty copy, when nothing was read, and a block of the other form.
    if (lastRead.size() != size)
        return Error{"Константы не прочитаны из прибора: сначала нажмите Read"};
    std::vector<std::uint8_t> block(lastRead.begin(), lastRead.end());
    const int rows = gridLayout(form).rowCount();
    auto put = [&block](int index, std::int64_t word, const std::string &cell) {
        return putWord(block, index, word, cell);
    };
    if (Status s = put(0, values.SerialNumber, "SN"); !s)
        return Error{s.message()};
    // The ADC column is stored whole before the DAC column: with 18 rows, row 1 goes to words 1
    // and 19.
    for (int row = 1; row <= rows; ++row) {
        auto at = static_cast<std::size_t>(row - 1);
        if (Status s = put(row, values.Adc[at], gridCell("ADC", row)); !s)
            return Error{s.message()};
        if (Status s = put(rows + row, values.Dac[at], gridCell("DAC", row)); !s)
            return Error{s.message()};
    }
    if (form == BlockForm::Channel240) {
        // The 240-byte form ends here; shift words, analyser table and the other two options are
        // not sent.
        block[SchedulerMarker240] = marker(values.Scheduler);
        return block;
    }
    for (int n = 0; n < CalibrationValues::ShiftWords; ++n) {
        std::int64_t v = values.Shift[static_cast<std::size_t>(n)];
        if (Status s = put(ShiftFirstWord + n, v + WordOffset, ShiftNames[n]); !s)
            return Error{s.message()};
    }
    for (int g = 0; g < 4; ++g) {
        for (int r = 0; r < 9; ++r) {
            for (bool external : {false, true}) {
                // The block alternates internal and external words row by row, while the array
                // keeps all external values first, so both indexes are computed separately.
                auto at = static_cast<std::size_t>((external ? 0 : 36) + 9 * g + r);
                double v = values.AnalyserCalibration[at] + static_cast<double>(WordOffset);
                std::string cell = std::string("таблицы FRA, столбец ")
                        + (external ? "External " : "Internal ") + std::to_string(g + 1)
                        + ", строка " + std::to_string(r + 1);
                // NaN fails every comparison and needs the finite test. The limits must hold
                // before the conversion below, because casting an out-of-range double to an
                // integer is undefined. Down to -0.5 is accepted since it still rounds to 0.
                if (!std::isfinite(v) || v < -0.5 || v > static_cast<double>(WordMax))
                    return Error{"Значение " + cell + " нельзя записать в прибор"};
                // In the default rounding mode halves go to the even neighbour: 1000000000.5
                // becomes 1000000000.
                auto word = static_cast<std::int64_t>(std::nearbyint(v));
                if (Status s = put(analyserWord(g, r, external), word, cell); !s)
                    return Error{s.message()};
            }
        }
    }
    block[SchedulerMarker500] = marker(values.Scheduler);
    block[IrMarker500] = marker(values.IrCompensation);
    block[AnalyserMarker500] = marker(values.Analyser);
    return block;
}

// The block must hold all the bytes of its form, as the span is indexed without a length test.
// Fields the form lacks keep their `previous` values.
CalibrationValues unpackConstantsBlock(
        BlockForm form, std::span<const std::uint8_t> block, const CalibrationValues &previous)
{
    CalibrationValues values = previous;
    const int rows = gridLayout(form).rowCount();
    values.SerialNumber = getWord(block, 0);
    for (int row = 1; row <= rows; ++row) {
        auto at = static_cast<std::size_t>(row - 1);
        values.Adc[at] = getWord(block, row);
        values.Dac[at] = getWord(block, rows + row);
    }
    if (form == BlockForm::Channel240) {
        values.Scheduler = block[SchedulerMarker240] == Fitted;
        return values;
    }
    // WordOffset is 64-bit, so the subtraction is too; a strongly negative word would overflow 32
    // bits.
    for (int n = 0; n < CalibrationValues::ShiftWords; ++n)
        values.Shift[static_cast<std::size_t>(n)] = getWord(block, ShiftFirstWord + n) - WordOffset;
    for (int g = 0; g < 4; ++g) {
        for (int r = 0; r < 9; ++r) {
            auto at = static_cast<std::size_t>(9 * g + r);
            values.AnalyserCalibration[36 + at] =
                    static_cast<double>(getWord(block, analyserWord(g, r, false)) - WordOffset);
            values.AnalyserCalibration[at] =
                    static_cast<double>(getWord(block, analyserWord(g, r, true)) - WordOffset);
        }
    }
    values.Scheduler = block[SchedulerMarker500] == Fitted;
    values.IrCompensation = block[IrMarker500] == Fitted;
    values.Analyser = block[AnalyserMarker500] == Fitted;
    return values;
}

// Fills the same grid from decoded constants instead of raw bytes. The option flags come from the
// device configuration here, not from the markers.
CalibrationValues valuesFromConstants(BlockForm form, const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, int ch, const CalibrationValues &previous)
{
    CalibrationValues values = previous;
    const GridLayout layout = gridLayout(form);
    // The single block of the 500-byte form is kept under channel 1, whatever channel was asked
    // for.
    const instrument::ChannelConstants &c =
            constants.Channel[form == BlockForm::Instrument500 ? 1 : ch];
    auto set = [&values](int row, std::int32_t adc, std::int32_t dac) {
        values.Adc[static_cast<std::size_t>(row - 1)] = adc;
        values.Dac[static_cast<std::size_t>(row - 1)] = dac;
    };
    for (int r = 1; r <= layout.PotentialRanges; ++r) {
        set(layout.offsetRow(r), c.PotentialAdcOffset[r], c.PotentialDacOffset[r]);
        set(layout.gainRow(r), c.PotentialAdcGain[r], c.PotentialDacGain[r]);
    }
    set(layout.currentOffsetRow(), c.CurrentAdcOffset, c.CurrentDacOffset);
    for (int k = 1; k <= 9; ++k)
        set(layout.currentGainRow(k), c.CurrentAdcGain[k], c.CurrentDacGain[k]);
    values.SerialNumber = constants.SerialNumberWord;
    values.Scheduler = config.SchedulerOption == 1;
    values.AnalyserCalibration = constants.AnalyserCalibration;
    // In the 240-byte form the shifts and these two options stay as they were in `previous`.
    if (form == BlockForm::Instrument500) {
        values.Shift = {
                constants.EShOffset, constants.IShOffset, constants.EShGain, constants.IShGain};
        values.IrCompensation = config.IrCompensationAvailable == 1;
        values.Analyser = config.ImpedanceModulePresent == 1;
    }
    return values;
}

} // namespace ovalis::service
