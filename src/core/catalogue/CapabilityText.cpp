/*
 * Composes the Russian text that describes the connected instrument, as a list of lines.
 * CapabilityText() writes a heading, then either the instrument's data or a note that none is
 * connected, and finally the impedance module's section if the configuration has one. The sections
 * append to one shared Lines object, so the order of the calls is the order of the text. Values
 * are scaled from base units to the unit printed beside them, which means that a factor and its
 * unit text must be changed together.
 */
#include "core/catalogue/CapabilityText.h"

#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>

namespace ovalis::catalogue {

namespace {

    using instrument::DeviceConfig;

    /// A current shown in the decade of its range: ranges 1 and 2 in micro-, 3 to 5 in nano-,
    /// the finer ones in pico-units; rates one decade coarser at the upper end.
    struct CurrentDecade
    {
        // The low pair serves resolutions and the lower end of a rate, the high pair only the
        // upper end of a rate. Each high factor is a thousandth of its low one.
        double lowScale;
        const char *lowUnit;
        double highScale;
        const char *highUnit;
    };

    // Only the prefix is returned and the callers append the ampere sign. For range 3, a
    // resolution of 2e-9 is multiplied by 1e9 and printed as 2 нА.
    CurrentDecade currentDecade(int range)
    {
        if (range <= 2)
            return {1e6, "мк", 1e3, "м"};
        if (range <= 5)
            return {1e9, "н", 1e6, "мк"};
        return {1e12, "п", 1e9, "н"};
    }

    // The result bounds loops that index the configuration's ranges, so a count outside the table
    // must not get through. A negative count becomes 0 and gives no range lines.
    int potentialRanges(const instrument::DeviceConfig &config)
    {
        return std::clamp(
                config.PotentialRangeCount, 0, instrument::DeviceConfig::MaxPotentialRanges);
    }

    int currentRanges(const instrument::DeviceConfig &config)
    {
        return std::clamp(config.CurrentRangeCount, 0, instrument::DeviceConfig::MaxCurrentRanges);
    }

    // Limited by the number of current ranges, because the impedance lines look up their values in
    // that same table.
    int impedanceRanges(const instrument::DeviceConfig &config)
    {
        return std::clamp(
                config.ImpedanceRangeCount, 0, instrument::DeviceConfig::MaxCurrentRanges);
    }

    // Holds the decimal separator, so that every number in the text is formatted alike without
    // passing it to each call.
    class Lines
    {
    public:
        explicit Lines(char separator) : m_separator(separator) { }

        std::string number(double x) const { return common::FloatToText(x, m_separator); }

        void add(std::string line) { m_lines.push_back(std::move(line)); }

        // Moves the lines out, so it has to be the last call on the object.
        std::vector<std::string> take() { return std::move(m_lines); }

    private:
        char m_separator;
        std::vector<std::string> m_lines;
    };

    void addInstrument(Lines &out, const instrument::DeviceConfig &config)
    {
        out.add(config.DisplayName);
        out.add("Серийный номер " + config.SerialText);
        out.add("Количество каналов " + out.number(config.ChannelCount));
        out.add("");
        out.add("Максимальная скорость регистрации:");
        out.add(out.number(config.MaxRegistrationRate) + " точек/с. ("
                + out.number(config.MinRegistrationPeriod) + " мс.)");
        out.add("");
        out.add("Максимальный объем энергонезависимой памяти:");
        // Fixed text, the same for every configuration.
        out.add("820000 точек");

        out.add("");
        out.add("Количество диапазонов потенциала " + out.number(config.PotentialRangeCount));
        out.add("Диапазоны потенциала и их разрешения:");
        // Ranges are numbered from 1, so the loop includes the count itself.
        for (int n = 1; n <= potentialRanges(config); ++n) {
            const auto &range = config.potentialRange(n);
            out.add(range.Label + ", " + out.number(range.Resolution * 1e6) + " мкВ");
        }

        out.add("");
        out.add("Количество диапазонов тока " + out.number(config.CurrentRangeCount));
        out.add("Диапазоны тока и их разрешения:");
        for (int n = 1; n <= currentRanges(config); ++n) {
            const auto &range = config.currentRange(n);
            CurrentDecade decade = currentDecade(n);
            out.add(range.Label + ", " + out.number(range.Resolution * decade.lowScale) + " "
                    + decade.lowUnit + "А");
        }

        out.add("");
        out.add("Скорости развертки потенциала по диапазонам:");
        for (int n = 1; n <= potentialRanges(config); ++n) {
            const auto &range = config.potentialRange(n);
            // The two ends use different units: a minimum of 0.00001 is printed as 10 мкВ/c, while
            // the maximum is printed unscaled in volts per second.
            out.add(range.Label + ": от " + out.number(range.SweepRateMin * 1e6) + " мкВ/c. до "
                    + out.number(range.SweepRateMax) + " В/c.");
        }

        out.add("");
        out.add("Скорости развертки тока по диапазонам:");
        for (int n = 1; n <= currentRanges(config); ++n) {
            const auto &range = config.currentRange(n);
            CurrentDecade decade = currentDecade(n);
            // In range 1 a minimum of 0.00002 is printed as 20 мкА/c and a maximum of 0.05 as 50
            // мА/c.
            out.add(range.Label + ": от " + out.number(range.SweepRateMin * decade.lowScale) + " "
                    + decade.lowUnit + "А/c. до "
                    + out.number(range.SweepRateMax * decade.highScale) + " " + decade.highUnit
                    + "А/c.");
        }
    }

    void addImpedanceModule(Lines &out, const instrument::DeviceConfig &config)
    {
        out.add("");
        out.add("");
        out.add("Параметры модуля измерения импеданса:");
        out.add("Работа в потенциостатическом и гальваностатическом режиме");
        out.add("");
        out.add("Рабочие частоты:");
        // The lower bound is the module's own, whatever the record's minimum frequency says.
        for (int n = 1; n <= impedanceRanges(config); ++n) {
            // The upper frequency is divided by 1000 for kilohertz, so 50000 is printed as 50; the
            // lower bound is part of the text.
            const auto &range = config.currentRange(n);
            out.add("Диапазон тока " + range.Label + " " + out.number(range.FrequencyMax / 1000)
                    + " КГц - 1 мГц");
        }
        out.add("");
        out.add("Рабочие амплитуды:");
        for (int n = 1; n <= potentialRanges(config); ++n) {
            const auto &range = config.potentialRange(n);
            out.add("Диапазон потенциала " + range.Label + ": "
                    + out.number(range.AcAmplitudeMin * 1e3) + " мВ - "
                    + out.number(range.AcAmplitudeMax * 1e3) + " мВ");
        }
        out.add("");
        // Amplitudes are in milliamperes for every range here, without the choice of unit that
        // currentDecade() makes for resolutions and rates.
        for (int n = 1; n <= impedanceRanges(config); ++n) {
            const auto &range = config.currentRange(n);
            out.add("Диапазон тока " + range.Label + ": " + out.number(range.AcAmplitudeMin * 1e3)
                    + " мА - " + out.number(range.AcAmplitudeMax * 1e3) + " мА");
        }
    }

} // namespace

std::vector<std::string> CapabilityText(
        const instrument::DeviceConfig &config, bool linkUp, char separator)
{
    Lines out(separator);
    out.add("Подключен прибор:");
    if (linkUp)
        addInstrument(out, config);
    else
        out.add("Не подключен");
    // Depends on the configuration alone and not on linkUp, so the module's section can also
    // follow the note that nothing is connected. A value other than 1 leaves it out.
    if (config.ImpedanceModulePresent == 1)
        addImpedanceModule(out, config);
    return out.take();
}

} // namespace ovalis::catalogue
