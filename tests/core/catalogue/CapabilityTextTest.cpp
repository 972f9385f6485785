/*
 * Compares the lines CapabilityText builds from a capability record, a connected flag and a
 * decimal separator with text written out by hand. Each test takes its own record from
 * connectedModel, so it can change its copy without affecting the others. The tests cover an
 * instrument that is not connected, the full text line by line, and counts that do not fit the
 * range tables.
 */
#include "core/catalogue/CapabilityText.h"

#include "core/instrument/DeviceConfig.h"

#include <gtest/gtest.h>

using namespace ovalis;
using catalogue::CapabilityText;

namespace {

using Lines = std::vector<std::string>;

/// A connected two-channel instrument with two potential ranges, eight current ranges and an
/// impedance module serving the first current range.
instrument::DeviceConfig connectedModel()
{
    instrument::DeviceConfig config;
    config.DisplayName = "Потенциостат Test, SN 42";
    config.SerialText = "42";
    config.ChannelCount = 2;
    config.MaxRegistrationRate = 2000;
    config.MinRegistrationPeriod = 0.5;
    config.PotentialRangeCount = 2;
    config.potentialRange(1) = {.Label = "10 В",
            .Resolution = 5e-4,
            .SweepRateMax = 100,
            .SweepRateMin = 1e-5,
            .AcAmplitudeMax = 1,
            .AcAmplitudeMin = 1e-3};
    config.potentialRange(2) = {.Label = "1 В",
            .Resolution = 3e-5,
            .SweepRateMax = 10,
            .SweepRateMin = 2e-6,
            .AcAmplitudeMax = 0.1,
            .AcAmplitudeMin = 1e-4};
    config.CurrentRangeCount = 8;
    const char *labels[] = {
            "1 А", "100 мА", "10 мА", "1 мА", "100 мкА", "10 мкА", "1 мкА", "100 нА"};
    // Each range has a tenth of the full scale before it, in step with the labels. Range 1 gets
    // the resolution 1 / 20000 = 5e-5, expected below as 50 мкА; range 8 gets 1e-7 / 20000 =
    // 5e-12, expected as 5 пА.
    double fullScale = 1;
    for (int n = 1; n <= 8; ++n, fullScale /= 10) {
        instrument::CurrentRangeSpec &range = config.currentRange(n);
        range.Label = labels[n - 1];
        range.Resolution = fullScale / 20000;
        range.SweepRateMax = fullScale;
        range.SweepRateMin = fullScale / 1e6;
    }
    config.ImpedanceModulePresent = 1;
    // With a count of one, only current range 1 appears under the working frequencies and
    // amplitudes, so only that range is given those fields.
    config.ImpedanceRangeCount = 1;
    config.currentRange(1).FrequencyMax = 500000;
    config.currentRange(1).AcAmplitudeMax = 0.5;
    config.currentRange(1).AcAmplitudeMin = 5e-4;
    return config;
}

} // namespace

TEST(CapabilityText, AVirtualModelIsNotConnected)
{
    instrument::DeviceConfig config = connectedModel();
    config.ImpedanceModulePresent = 0;
    EXPECT_EQ(CapabilityText(config, false, ','), (Lines{"Подключен прибор:", "Не подключен"}));
}

TEST(CapabilityText, AConnectedModelListsRangesInTheirDecades)
{
    // The two ends of a sweep rate take their units separately. For the 10 мА range the lowest
    // rate, 0.01 / 1e6 = 1e-8, reads 10 нА, while the highest, 0.01, reads 10000 мкА.
    const Lines expected{
            "Подключен прибор:",
            "Потенциостат Test, SN 42",
            "Серийный номер 42",
            "Количество каналов 2",
            "",
            "Максимальная скорость регистрации:",
            "2000 точек/с. (0,5 мс.)",
            "",
            "Максимальный объем энергонезависимой памяти:",
            "820000 точек",
            "",
            "Количество диапазонов потенциала 2",
            "Диапазоны потенциала и их разрешения:",
            "10 В, 500 мкВ",
            "1 В, 30 мкВ",
            "",
            "Количество диапазонов тока 8",
            "Диапазоны тока и их разрешения:",
            "1 А, 50 мкА",
            "100 мА, 5 мкА",
            "10 мА, 500 нА",
            "1 мА, 50 нА",
            "100 мкА, 5 нА",
            "10 мкА, 500 пА",
            "1 мкА, 50 пА",
            "100 нА, 5 пА",
            "",
            "Скорости развертки потенциала по диапазонам:",
            "10 В: от 10 мкВ/c. до 100 В/c.",
            "1 В: от 2 мкВ/c. до 10 В/c.",
            "",
            "Скорости развертки тока по диапазонам:",
            "1 А: от 1 мкА/c. до 1000 мА/c.",
            "100 мА: от 0,1 мкА/c. до 100 мА/c.",
            "10 мА: от 10 нА/c. до 10000 мкА/c.",
            "1 мА: от 1 нА/c. до 1000 мкА/c.",
            "100 мкА: от 0,1 нА/c. до 100 мкА/c.",
            "10 мкА: от 10 пА/c. до 10000 нА/c.",
            "1 мкА: от 1 пА/c. до 1000 нА/c.",
            "100 нА: от 0,1 пА/c. до 100 нА/c.",
            "",
            "",
            "Параметры модуля измерения импеданса:",
            "Работа в потенциостатическом и гальваностатическом режиме",
            "",
            "Рабочие частоты:",
            "Диапазон тока 1 А 500 КГц - 1 мГц",
            "",
            "Рабочие амплитуды:",
            "Диапазон потенциала 10 В: 1 мВ - 1000 мВ",
            "Диапазон потенциала 1 В: 0,1 мВ - 100 мВ",
            "",
            "Диапазон тока 1 А: 0,5 мА - 500 мА",
    };
    Lines text = CapabilityText(connectedModel(), true, ',');
    // Stops the test when the lengths differ, because the loop indexes both lists with one
    // counter.
    ASSERT_EQ(text.size(), expected.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(text[i], expected[i]) << "line " << i + 1;
}

TEST(CapabilityText, CountsBeyondTheTablesListOnlyWhatTheTablesHold)
{
    instrument::DeviceConfig config = connectedModel();
    // One count is above its table, one is negative and one asks for more impedance ranges than
    // there are current ranges. The text must stop at the table size, or list nothing for the
    // negative count.
    config.PotentialRangeCount = 40;
    config.CurrentRangeCount = -3;
    config.ImpedanceRangeCount = 99;
    Lines text = CapabilityText(config, true, '.');
    // The prefixes passed in are singular and end in a space, so the plural headings of the range
    // lists are not counted.
    auto count = [&](std::string_view prefix) {
        return std::count_if(text.begin(), text.end(),
                [&](const std::string &line) { return line.starts_with(prefix); });
    };
    EXPECT_EQ(count("Диапазон потенциала "), instrument::DeviceConfig::MaxPotentialRanges);
    // Twice the table size, because every impedance range has one line under the frequencies and
    // another under the amplitudes.
    EXPECT_EQ(count("Диапазон тока "), 2 * instrument::DeviceConfig::MaxCurrentRanges);
    // Both the resolution line and the sweep rate line of range 1 would start with this label, so
    // zero shows that a count of -3 lists no current range.
    EXPECT_EQ(count("1 А"), 0);
}
