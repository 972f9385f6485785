/*
 * Takes the channel through a series of configurations, reads raw converter counts back and turns
 * them into the offsets and gains held in the caller's grid. Each public procedure opens with
 * begin, then repeats the same path: configure, read, compute, store the cell. Zero calibration
 * writes the block after each correction, because the next reading builds on it, while the gain
 * calibrations gather all their ranges in `values` and write once at the end. Readings arrive
 * through the shared state, not through the command's return value, which only tells success. The
 * gains are computed from the offsets in the grid, so those must be right beforehand.
 */
#include "core/service/CalibrationProcedures.h"

#include "core/service/CalibrationMath.h"

#include <algorithm>

namespace ovalis::service {

namespace {

    // Time given to the channel between a confirmed configuration and the first reading of it.
    constexpr int SettleMs = 100;

    // Puts a reason into the operator's message. Errors from readOnce and readTwice have already
    // been through here, so callers pass their text on unchanged; wrapping it again would repeat
    // the prefix.
    Error stopped(const std::string &why)
    {
        return Error{"Калибровка остановлена: " + why + ". Дальше в прибор ничего не записано"};
    }

    // Grid rows count from 1 as in GridLayout, array elements from 0: row 1 is element 0. The row
    // must lie in 1..GridRows. The result is a reference, so the same call serves to read a cell
    // and to set it.
    std::int64_t &cell(std::array<std::int64_t, CalibrationValues::GridRows> &grid, int row)
    {
        return grid[static_cast<std::size_t>(row - 1)];
    }

} // namespace

void CalibrationProcedures::show(const CalibrationValues &values)
{
    // This hook may be left empty. The procedures call the others without a test, and an empty
    // std::function throws when called.
    if (m_hooks.showValues)
        m_hooks.showValues(values);
}

// Sends one complete channel configuration and returns only after the settling time, so a reading
// may follow at once. A refused configuration returns without waiting.
Status CalibrationProcedures::configure(int currentRange, int potentialRange, int controlKind,
        std::int64_t value, int externalCell, int cellOn, int equivalent)
{
    device::ChannelConfigFrame frame;
    frame.CurrentRange = currentRange;
    frame.PotentialRange = potentialRange;
    frame.ControlKind = controlKind;
    // Callers pass DAC codes, not volts or amperes, which goes with the zero PhysicalValueFlag
    // below. A double holds integers up to 2^53 exactly, so converter codes lose nothing here.
    frame.Value = static_cast<double>(value);
    frame.ExternalCell = static_cast<std::uint8_t>(externalCell);
    frame.CellOn = static_cast<std::uint8_t>(cellOn);
    frame.PhysicalValueFlag = 0;
    frame.Equivalent = static_cast<std::uint8_t>(equivalent);
    if (m_session.commands().SendChannelConfig(frame) != 0)
        return stopped("прибор не подтвердил конфигурацию канала");
    m_hooks.wait(SettleMs);
    return {};
}

Result<device::LiveReadings> CalibrationProcedures::readOnce(bool raw32)
{
    // Both commands leave their result in the shared state, and `raw32` only selects which one
    // fills it. A nonzero count means the state may not hold this reading, so it is not returned.
    std::int32_t e =
            raw32 ? m_session.commands().ReadRawReadings() : m_session.commands().ReadReadings();
    if (e != 0)
        return stopped("показания канала не прочитаны");
    return m_state.liveReadings();
}

Result<device::LiveReadings> CalibrationProcedures::readTwice()
{
    // The first reply is dropped, but its failure still ends the step, without a second command.
    auto first = readOnce(false);
    if (!first)
        return first;
    return readOnce(false);
}

// Sends the block and then replaces `values` with the constants as read back, so the next step
// computes from what the instrument holds.
Status CalibrationProcedures::writeAndReadBack(int ch, CalibrationValues &values)
{
    show(values);
    auto written = m_session.write(ch, values);
    // Two different failures: an error means the block was refused before sending, a nonzero count
    // that it was sent but not acknowledged.
    if (!written)
        return stopped(written.message());
    if (*written != 0)
        return stopped("прибор не подтвердил запись констант");
    if (m_session.read(ch, values) != 0)
        return stopped("константы не прочитаны обратно из прибора");
    show(values);
    return {};
}

Status CalibrationProcedures::begin(int ch)
{
    if (m_session.selectChannel(ch) != 0)
        return stopped("прибор не подтвердил выбор канала " + std::to_string(ch));
    // An unread channel stops the procedure only while the link is up. With the link down the
    // session's write sends nothing and returns 0, so there is no block to protect.
    if (!m_session.hasRead(ch) && m_session.linkUp())
        return stopped("константы канала еще не прочитаны из прибора (кнопка Read)");
    return {};
}

// Finds the ADC zero of each potential range with the cell off, then steps the DAC code towards
// that zero, and finally does the same for the current DAC. A stop midway leaves the cells
// computed so far in `values`.
Status CalibrationProcedures::zeroCalibration(int ch, CalibrationValues &values)
{
    if (Status s = begin(ch); !s)
        return s;
    const BlockForm form = m_session.form();
    const instrument::DeviceConfig &config = m_session.config();
    if (form == BlockForm::Channel240 && config.NoiseMeter != 0)
        return zeroNoiseMeter(ch, values);
    const GridLayout layout = gridLayout(form);
    const bool family1 = form == BlockForm::Channel240;
    // The instrument may report more ranges than the grid has rows for, or fewer; the smaller
    // count keeps every row valid and every range real.
    const int potentialRanges = std::min(config.PotentialRangeCount, layout.PotentialRanges);
    const int equivalent = family1 ? 1 : 2;
    const int corrections = family1 ? 2 : 3;
    const int iOffset = layout.currentOffsetRow();

    // Runs over all ranges of the layout, including those the instrument lacks, so their offsets
    // end at MidCode. The current offset row is not reset here.
    for (int r = 1; r <= layout.PotentialRanges; ++r) {
        cell(values.Adc, layout.offsetRow(r)) = MidCode;
        cell(values.Dac, layout.offsetRow(r)) = MidCode;
    }
    show(values);
    for (int r = 1; r <= potentialRanges; ++r) {
        const int row = layout.offsetRow(r);
        if (Status s = configure(1, r, 0, MidCode, 0, 0, 1); !s)
            return s;
        auto open = readTwice();
        if (!open)
            return Error{open.message()};
        cell(values.Adc, row) = open->RawPotentialWord;
        // Every range overwrites the same current offset, so the one measured in the last range
        // stays and serves the current loop below.
        cell(values.Adc, iOffset) = open->RawCurrentWord;
        if (Status s = writeAndReadBack(ch, values); !s)
            return s;
        // Each pass sends the code found by the one before and corrects what error is left. With
        // two corrections, pass 1 sends MidCode, pass 2 sends the result of pass 1, and the result
        // of pass 2 remains in the grid.
        std::int64_t x = MidCode;
        for (int n = 1; n <= corrections; ++n) {
            if (Status s = configure(1, r, 0, x, 0, 1, equivalent); !s)
                return s;
            auto set = readTwice();
            if (!set)
                return Error{set.message()};
            // Only the first pass is logged, while the DAC still stands at MidCode, so the memo
            // shows the uncorrected reading of each range.
            if (!family1 && n == 1)
                m_hooks.memoLine(
                        std::to_string(r) + "    " + std::to_string(set->RawPotentialWord));
            cell(values.Dac, row) =
                    zeroDacCorrection(form, x, cell(values.Adc, row), set->RawPotentialWord);
            x = cell(values.Dac, row);
            if (Status s = writeAndReadBack(ch, values); !s)
                return s;
        }
    }
    // Must follow the potential loop, which measured the current ADC offset used here as the
    // target. Both forms take two passes.
    std::int64_t x = MidCode;
    for (int n = 1; n <= 2; ++n) {
        if (Status s = configure(3, 1, 1, x, 0, 1, 1); !s)
            return s;
        // Only the second pass of the 240 form settles for a single reading; the other passes
        // discard one first.
        auto reading = family1 && n == 2 ? readOnce(false) : readTwice();
        if (!reading)
            return Error{reading.message()};
        cell(values.Dac, iOffset) =
                zeroDacCorrection(form, x, cell(values.Adc, iOffset), reading->RawCurrentWord);
        x = cell(values.Dac, iOffset);
        if (Status s = writeAndReadBack(ch, values); !s)
            return s;
    }
    return {};
}

// Measures ADC offsets only; the DAC cells keep the values they came with.
Status CalibrationProcedures::zeroNoiseMeter(int ch, CalibrationValues &values)
{
    const GridLayout layout = gridLayout(BlockForm::Channel240);
    const int potentialRanges =
            std::min(m_session.config().PotentialRangeCount, layout.PotentialRanges);
    for (int r = 1; r <= potentialRanges; ++r) {
        if (Status s = configure(1, r, 0, MidCode, 0, 0, 1); !s)
            return s;
        // The second reading overwrites the first, as in readTwice, which cannot be used here
        // because it does not ask for the raw 32-bit reply.
        for (int n = 0; n < 2; ++n) {
            auto raw = readOnce(true);
            if (!raw)
                return Error{raw.message()};
            // The division drops the fraction: a raw word of 12345 is stored as 1234.
            cell(values.Adc, layout.offsetRow(r)) = raw->RawPotentialWord / 10;
            cell(values.Adc, layout.currentOffsetRow()) = raw->RawCurrentWord / 10;
        }
        if (Status s = writeAndReadBack(ch, values); !s)
            return s;
    }
    return writeAndReadBack(ch, values);
}

// Measures one range at a known step above its DAC zero and derives both gains from one outside
// reference and one reading. It changes only `values`; sending them is left to the caller.
Status CalibrationProcedures::calibrateGain(const GainRange &range, CalibrationValues &values)
{
    const bool current = range.controlKind == 1;
    std::int64_t set = cell(values.Dac, range.offsetRow)
            + (current ? currentGainStep(range.currentRange) : PotentialGainStep);
    if (Status s = configure(
                range.currentRange, range.potentialRange, range.controlKind, set, 1, 1, 2);
            !s)
        return s;
    // Asked once the cell is on and before the converter is read, so the operator's value and the
    // reading belong to the same setting.
    auto reference = m_hooks.askReference(current ? "Введите ток" : "Введите потенциал");
    if (!reference)
        return stopped(reference.message());
    auto reading = readTwice();
    if (!reading)
        return Error{reading.message()};
    std::int64_t offset = cell(values.Adc, range.offsetRow);
    auto g = current ? currentGains(range.currentRange, *reference, reading->RawCurrentWord, offset)
                     : potentialGains(*reference, reading->RawPotentialWord, offset);
    // Both gain cells are set only after this test, so a failed computation leaves the old pair in
    // place.
    if (!g)
        return stopped(g.message());
    cell(values.Adc, range.gainRow) = g->Adc;
    cell(values.Dac, range.gainRow) = g->Dac;
    show(values);
    return {};
}

Status CalibrationProcedures::potentialCalibration(int ch, CalibrationValues &values)
{
    if (Status s = begin(ch); !s)
        return s;
    const GridLayout layout = gridLayout(m_session.form());
    const int potentialRanges =
            std::min(m_session.config().PotentialRangeCount, layout.PotentialRanges);
    // Nothing is sent inside the loop. A stop at range 3 leaves new gains for ranges 1 and 2 in
    // `values`, while the instrument keeps its old ones.
    for (int r = 1; r <= potentialRanges; ++r) {
        if (Status s = calibrateGain({1, r, 0, layout.offsetRow(r), layout.gainRow(r)}, values); !s)
            return s;
    }
    return writeAndReadBack(ch, values);
}

Status CalibrationProcedures::currentCalibration(
        int ch, int first, int last, CalibrationValues &values)
{
    if (Status s = begin(ch); !s)
        return s;
    const GridLayout layout = gridLayout(m_session.form());
    // The limits are cut to the nine current ranges: 0..12 becomes 1..9. When `first` exceeds
    // `last` no range is measured, yet the block is still written and read back.
    for (int k = std::max(first, 1); k <= std::min(last, 9); ++k) {
        // All current ranges share one offset row and are measured in potential range 1; only the
        // gain row differs.
        GainRange range{k, 1, 1, layout.currentOffsetRow(), layout.currentGainRow(k)};
        if (Status s = calibrateGain(range, values); !s)
            return s;
    }
    return writeAndReadBack(ch, values);
}

} // namespace ovalis::service
