/*
 * Checks the input of two templates, a charge-discharge cycler and a series of sweeps at different
 * rates, and turns it into filled-in editor fields, one set per step. The check functions correct
 * the input in place and return flags for what changed; the step functions trust values already
 * corrected, so the checks have to run first. Both generators write over the EditorFields they are
 * given and set just part of them, so SetTemplateDefaults should have prepared the rest. Ranges
 * are picked by chooseRange, and a value that fits none falls back to range 0 with a message in
 * the generated step.
 */
#include "core/techniques/ProgrammerTemplates.h"

#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>
#include <cmath>

namespace ovalis::techniques {

namespace {

    constexpr int Millivolts = 1; // positions of the editor's unit lists
    constexpr int Milliamperes = 1;
    constexpr int Seconds = 2;
    constexpr int Coulombs = 2;
    constexpr double MaxOcpTime = 60000.0; // s

    /// `value` clamped to [-limit, limit]; true when it changed.
    bool clampSymmetric(double &value, double limit)
    {
        const double clamped = std::clamp(value, -limit, limit);
        const bool changed = clamped != value;
        value = clamped;
        return changed;
    }

    // `low` must not exceed `high`, as std::clamp requires. A value exactly on a bound does not
    // count as changed.
    bool clampRange(double &value, double low, double high)
    {
        const double clamped = std::clamp(value, low, high);
        const bool changed = clamped != value;
        value = clamped;
        return changed;
    }

    // `index` counts from 0 while the config's range accessors count from 1, hence the + 1. The
    // factor 1000 brings the full scale to the mV or mA in which the templates hold their values.
    double fullScale(const instrument::DeviceConfig &config, bool current, int index)
    {
        return 1000.0
                * (current ? config.currentRange(index + 1).FullScale
                           : config.potentialRange(index + 1).FullScale);
    }

    /// A rate clamped to the range's fastest and raised to its slowest, keeping its sign.
    bool limitRate(double &rate, double maxRate, double minRate)
    {
        bool changed = clampSymmetric(rate, maxRate);
        // The factor 0.99999 leaves a rate alone when it misses the minimum by rounding only. With
        // a minimum of 1, 0.999995 stays, 0.5 becomes 1, -0.5 becomes -1, and 0 becomes +1 because
        // it has no sign to keep.
        if (std::fabs(rate) < 0.99999 * minRate) {
            rate = rate < 0.0 ? -minRate : minRate;
            changed = true;
        }
        return changed;
    }

    std::string text(double value, char separator)
    {
        return common::FloatToText(value, separator);
    }

    // Splits the open-circuit time into a hold and a final 1 s of measurement that add up to
    // `seconds`: 10 s gives 9 and 1. The shortest time checkCyclerFrame lets through, 1 s, gives a
    // hold of 0, so the hold does not go negative.
    void ocpFields(bool on, double seconds, bool &box, std::string &hold, std::string &measure,
            char separator)
    {
        box = on;
        hold = on ? text(seconds - 1.0, separator) : "0";
        measure = on ? "1" : "0";
    }

    /// The range index for `magnitude`, or 0 with the message when no range holds it.
    int rangeFor(const instrument::DeviceConfig &config, bool current, double magnitude,
            std::string &message)
    {
        const int range = chooseRange(config, current, magnitude);
        if (range >= 0)
            return range;
        // `message` is written only on failure, so a caller that passes an empty string can tell
        // from it whether a range was found; the returned 0 alone is also a valid range.
        message = current ? "Задан слишком большой ток!" : "Задан слишком большой потенциал!";
        return 0;
    }

} // namespace

void SetTemplateDefaults(EditorFields &fields)
{
    // cyclerStep sets the stop-criterion boxes of its own control kind and leaves the other kind's
    // box as it finds it, so the boxes cleared here must be clear before a step is written.
    fields.ComboBox27 = Millivolts;
    fields.ComboBox31 = Milliamperes;
    fields.ComboBox32 = Seconds;
    fields.ComboBox33 = Coulombs;
    fields.ComboBox25 = 0;
    fields.ComboBox3 = 1;
    fields.ComboBox4 = 0;
    fields.RadioButton2 = false;
    fields.CheckBox22 = false;
    fields.Edit2 = "0";
    fields.ComboBox1 = 0;
    fields.ComboBox2 = 0;
    fields.CheckBox1 = false;
    fields.CheckBox2 = false;
    fields.Edit29 = fields.Edit30 = fields.Edit31 = fields.Edit32 = "0";
    fields.CheckBox3 = fields.CheckBox4 = fields.CheckBox5 = false;
    fields.Edit4 = fields.Edit5 = fields.Edit6 = "0";
    fields.Edit28 = "0";
}

int chooseRange(const instrument::DeviceConfig &config, bool current, double magnitude)
{
    const int count = current ? config.CurrentRangeCount : config.PotentialRangeCount;
    // Walking down from the last index makes the first match the finest one, which relies on the
    // ranges being ordered coarsest first. With full scales of 1000, 100 and 10 mA, 50 mA fails at
    // index 2 and matches at index 1. The sign is ignored, and an empty range list gives -1.
    for (int index = count - 1; index >= 0; --index)
        if (fullScale(config, current, index) >= std::fabs(magnitude))
            return index;
    return -1;
}

// The output value is limited by the coarsest range, index 0. A value clamped to exactly that full
// scale still passes the >= in chooseRange. An end value that is a charge has no limit here and
// stays as entered.
CyclerCorrections checkCyclerFrame(CyclerFrame &frame, const instrument::DeviceConfig &config)
{
    CyclerCorrections corrections;
    const bool current = frame.galvanostatic;
    corrections.value = clampSymmetric(frame.value, fullScale(config, current, 0));
    corrections.timeLimit = clampRange(frame.timeLimit, 1.0, MaxModeDuration);
    // The time of a switched-off measurement is neither corrected nor flagged, since ocpFields
    // writes zeros for it whatever it holds.
    if (frame.ocpBefore)
        corrections.ocpBeforeTime = clampRange(frame.ocpBeforeTime, 1.0, MaxOcpTime);
    if (frame.ocpAfter)
        corrections.ocpAfterTime = clampRange(frame.ocpAfterTime, 1.0, MaxOcpTime);
    // The end value is a current under potential control and a potential under current control.
    if (frame.endQuantity == 1)
        corrections.endValue = clampSymmetric(frame.endValue, fullScale(config, !current, 0));
    return corrections;
}

// `fields` is taken by value, so the caller's copy keeps its state and the result carries the
// edited one. `step` matters only under current control.
GeneratedStep cyclerStep(const CyclerFrame &frame, int step, EditorFields fields,
        const instrument::DeviceConfig &config, char separator)
{
    GeneratedStep generated;
    fields.kind = ModeKind::Stationary;
    fields.Reference7.relative = false;
    fields.ComboBox25 = 1;
    ocpFields(frame.ocpBefore, frame.ocpBeforeTime, fields.CheckBox1, fields.Edit29, fields.Edit30,
            separator);
    ocpFields(frame.ocpAfter, frame.ocpAfterTime, fields.CheckBox2, fields.Edit31, fields.Edit32,
            separator);
    fields.Edit7 = text(frame.timeLimit, separator);
    fields.Edit3 = text(frame.value, separator);
    const bool byCharge = frame.endQuantity == 0;
    if (!frame.galvanostatic) {
        fields.control = ControlKind::Potentiostat;
        fields.ComboBox1 = rangeFor(config, false, frame.value, generated.rangeMessage);
        // The potential range follows the set value. The current is not set by the frame, so its
        // range is the middle of the list: with 7 ranges, index 3.
        fields.ComboBox2 = config.CurrentRangeCount / 2;
        // Exactly one stop criterion is switched on. A charge limit uses CheckBox5, ComboBox9 and
        // Edit6 under both kinds of control; a current limit uses CheckBox4, ComboBox8 and Edit5.
        fields.CheckBox4 = !byCharge;
        fields.CheckBox5 = byCharge;
        (byCharge ? fields.ComboBox9 : fields.ComboBox8) = frame.condition;
        (byCharge ? fields.Edit6 : fields.Edit5) = text(frame.endValue, separator);
    } else {
        fields.control = ControlKind::Galvanostat;
        // Only a first step under current control gets 0 here; the other steps keep the 1 written
        // above.
        if (step == 1)
            fields.ComboBox25 = 0;
        fields.ComboBox2 = rangeFor(config, true, frame.value, generated.rangeMessage);
        // The counterpart of the branch above: a potential limit goes to CheckBox3, ComboBox7 and
        // Edit4. CheckBox4 is not touched.
        fields.CheckBox3 = !byCharge;
        fields.CheckBox5 = byCharge;
        (byCharge ? fields.ComboBox9 : fields.ComboBox7) = frame.condition;
        (byCharge ? fields.Edit6 : fields.Edit4) = text(frame.endValue, separator);
        fields.ComboBox1 = 0;
    }
    generated.fields = std::move(fields);
    return generated;
}

CyclerWarnings cyclerWarnings(const CyclerFrame &forward, const CyclerFrame &reverse)
{
    CyclerWarnings warnings;
    const bool bothCurrents = forward.galvanostatic && reverse.galvanostatic;
    // The product is positive for equal signs and zero when either current is zero, so >= catches
    // both cases.
    warnings.sameSign = bothCurrents && forward.value * reverse.value >= 0.0;
    warnings.sameDirection = forward.condition == reverse.condition;
    // Flags a positive current with the condition "<" or a negative one with ">": +5 mA with
    // condition 1 is flagged, +5 mA with condition 0 is not. A zero current is not flagged.
    auto against = [](const CyclerFrame &frame) {
        return (frame.value > 0.0 && frame.condition == 1)
                || (frame.value < 0.0 && frame.condition == 0);
    };
    warnings.forwardCondition = bothCurrents && against(forward);
    warnings.reverseCondition = bothCurrents && against(reverse);
    return warnings;
}

// The order matters: the three sweep points are clamped first, the current range is chosen from
// the largest of them, and the rate limits are then read from that range.
ScanRateCorrections checkScanRate(ScanRateInput &input, const instrument::DeviceConfig &config)
{
    ScanRateCorrections corrections;
    const int idle = std::clamp(input.idleCycles, 0, 1000);
    corrections.idleCycles = idle != input.idleCycles;
    input.idleCycles = idle;
    const int rates = std::clamp(input.rates, 2, 10);
    corrections.rates = rates != input.rates;
    input.rates = rates;

    const bool current = input.current;
    const double scale = fullScale(config, current, 0);
    corrections.start = clampSymmetric(input.start, scale);
    corrections.maximum = clampSymmetric(input.maximum, scale);
    corrections.minimum = clampSymmetric(input.minimum, scale);
    int rateRange = 0;
    if (current) {
        const double largest = std::max(
                {std::fabs(input.start), std::fabs(input.maximum), std::fabs(input.minimum)});
        rateRange = rangeFor(config, true, largest, corrections.rangeMessage);
    }
    // A current sweep takes its rate limits from the range just chosen, a potential sweep from the
    // coarsest potential range, number 1 in the config.
    const double maxRate = 1000.0
            * (current ? config.currentRange(rateRange + 1).SweepRateMax
                       : config.potentialRange(1).SweepRateMax);
    const double minRate = 1000.0
            * (current ? config.currentRange(rateRange + 1).SweepRateMin
                       : config.potentialRange(1).SweepRateMin);
    corrections.firstRate = limitRate(input.firstRate, maxRate, minRate);
    corrections.lastRate = limitRate(input.lastRate, maxRate, minRate);
    // Swapping after the range choice is harmless, because the largest magnitude does not depend
    // on which point is which. Both flags are set since both fields change.
    if (input.maximum < input.minimum) {
        std::swap(input.maximum, input.minimum);
        corrections.maximum = corrections.minimum = true;
    }
    // Flipping the sign keeps the magnitude within the limits applied above: 10 and -50 become 10
    // and 50. scanRateSeries needs equal signs to end on the last rate.
    if (input.firstRate * input.lastRate < 0.0) {
        input.lastRate = -input.lastRate;
        corrections.lastRate = true;
    }
    return corrections;
}

// Divides by a constant ratio q, the (count - 1)th root of first / last. From 10 to 160 in 5
// rates, q is (1/16)^(1/4) = 0.5, giving 10, 20, 40, 80, 160. `count` must be at least 2 and both
// rates nonzero. Each result has the sign of `first`.
std::vector<double> scanRateSeries(double first, double last, int count)
{
    std::vector<double> rates;
    const double q = std::pow(std::fabs(first / last), 1.0 / (count - 1));
    for (int s = 1; s <= count; ++s)
        rates.push_back(first / std::pow(q, s - 1));
    return rates;
}

std::vector<GeneratedStep> scanRateSteps(const ScanRateInput &input, EditorFields fields,
        const instrument::DeviceConfig &config, char separator)
{
    std::vector<GeneratedStep> steps;
    // One range is chosen for the whole sweep, so it must hold the largest of the three points;
    // the steps differ only in the rate in Edit18.
    const double largest =
            std::max({std::fabs(input.start), std::fabs(input.maximum), std::fabs(input.minimum)});
    for (const double rate : scanRateSeries(input.firstRate, input.lastRate, input.rates)) {
        GeneratedStep generated;
        fields.kind = ModeKind::CyclicSweep;
        fields.control = input.current ? ControlKind::Galvanostat : ControlKind::Potentiostat;
        fields.Edit19 = "1";
        fields.Edit33 = std::to_string(input.idleCycles);
        fields.Edit28 = "1";
        fields.Edit15 = text(input.start, separator);
        fields.Edit16 = text(input.maximum, separator);
        fields.Edit17 = text(input.minimum, separator);
        fields.Reference16.relative = fields.Reference17.relative = fields.Reference18.relative =
                false;
        fields.Edit18 = text(rate, separator);
        if (!input.current) {
            fields.ComboBox2 = config.CurrentRangeCount / 2;
            fields.ComboBox25 = 1;
            fields.ComboBox1 = rangeFor(config, false, largest, generated.rangeMessage);
        } else {
            fields.ComboBox1 = 0;
            fields.ComboBox25 = 0;
            fields.ComboBox2 = rangeFor(config, true, largest, generated.rangeMessage);
        }
        // Copied rather than moved, because the next pass writes over the same `fields`.
        generated.fields = fields;
        steps.push_back(std::move(generated));
    }
    return steps;
}

} // namespace ovalis::techniques
