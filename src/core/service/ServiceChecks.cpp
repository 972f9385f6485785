/*
 * Holds the calculations behind manual checks and verifications: typed values become channel
 * configurations, and measured volts and amperes become readouts. Values pass through micro-units
 * on the way, and a current is scaled once more because its frame value is in picoamperes. Nothing
 * here talks to the instrument; checkSendable tells beforehand whether a finished configuration
 * can be coded.
 */
#include "core/service/ServiceChecks.h"

#include "core/common/NumericHelpers.h"

#include <cmath>

namespace ovalis::service {

namespace {

    constexpr double NoCurrentResistance = 99999.0;
    constexpr double Micro = 1e6;

    /// Verification items to micro-units: V or A x 1e6, mV or mA x 1e3, µA as is, nA / 1e3.
    double verificationToMicro(int item)
    {
        switch (item) {
        case 0:
            return 1e6;
        case 1:
            return 1e3;
        case 3:
            return 1e-3;
        default:
            return 1.0;
        }
    }

} // namespace

double unitFactor(int item)
{
    if (item < 0 || item > 4)
        item = 0;
    return std::pow(1000.0, item);
}

int chooseServiceChannel(int selectedButton, int channelCount)
{
    if (channelCount <= 1 || selectedButton < 1 || selectedButton > instrument::MaxChannels)
        return 1;
    return selectedButton;
}

double manualCheckSetValue(double typed, CheckKind kind, int unitItem)
{
    // Typing 500 with item 1 gives 500 * 1e6 / 1000 = 5e5 microvolts. For a current, 2 with item 1
    // gives 2000 microamperes here and 2e9 picoamperes after the next line.
    double value = typed * Micro / unitFactor(unitItem);
    return kind == CheckKind::Current ? value * Micro : value;
}

device::ChannelConfigFrame manualCheckFrame(int currentRange, int potentialRange, CheckKind kind,
        double setValue, bool externalCell, int equivalent)
{
    device::ChannelConfigFrame frame;
    frame.CurrentRange = currentRange;
    frame.PotentialRange = potentialRange;
    frame.ControlKind = static_cast<std::int32_t>(kind);
    frame.Value = setValue;
    frame.ExternalCell = externalCell ? 1 : 0;
    frame.CellOn = 1;
    frame.PhysicalValueFlag = 1;
    frame.Equivalent = static_cast<std::uint8_t>(equivalent);
    return frame;
}

ManualReadouts manualCheckReadouts(
        double potential, double current, int potentialItem, int currentItem)
{
    ManualReadouts r;
    r.Potential = common::RoundForDisplay(potential * unitFactor(potentialItem));
    r.Current = common::RoundForDisplay(current * unitFactor(currentItem));
    r.Resistance =
            common::RoundForDisplay(current == 0.0 ? NoCurrentResistance : potential / current);
    return r;
}

Result<VerificationSetting> verificationSetting(const instrument::DeviceConfig &config,
        CheckKind mode, int range, double typed, int unitItem)
{
    const bool current = mode == CheckKind::Current;
    // The range must be known to exist before its specification is looked up for the full scale.
    if (current ? !config.hasCurrentRange(range) : !config.hasPotentialRange(range))
        return Error{"Диапазон не выбран: прибор не имеет такого диапазона"};
    const double fullScale = (current ? config.currentRange(range).FullScale
                                      : config.potentialRange(range).FullScale)
            * Micro;
    const double factor = verificationToMicro(unitItem);
    // The clamp works in micro-units and the shown value is converted back from its result, so the
    // field matches what is sent: 12000 mV on a 10 V range becomes 1e7 microvolts and shows as
    // 10000.
    double micro = std::clamp(typed * factor, -fullScale, fullScale);

    VerificationSetting setting;
    setting.ShownValue = micro / factor;
    device::ChannelConfigFrame &frame = setting.Frame;
    // The quantity that is not being verified stays on its range 1.
    frame.CurrentRange = current ? range : 1;
    frame.PotentialRange = current ? 1 : range;
    frame.ControlKind = static_cast<std::int32_t>(mode);
    frame.Value = current ? micro * Micro : micro;
    frame.ExternalCell = 1;
    frame.CellOn = 1;
    frame.PhysicalValueFlag = 1;
    frame.Equivalent = 0;
    return setting;
}

double verificationReadoutFactor(int unitItem)
{
    return unitFactor(unitItem < 0 || unitItem > 3 ? 0 : unitItem);
}

device::ChannelConfigFrame idleFrame(int currentRangeCount)
{
    device::ChannelConfigFrame frame;
    frame.CurrentRange = currentRangeCount < 2 ? 1 : 2;
    frame.PotentialRange = 1;
    frame.ControlKind = 0;
    frame.Value = 0.0;
    frame.ExternalCell = 0;
    frame.CellOn = 0;
    frame.PhysicalValueFlag = 1;
    frame.Equivalent = 1;
    return frame;
}

Status checkSendable(const device::ChannelConfigFrame &frame)
{
    // The encoding is only a trial: the bytes are discarded and just its success or message is
    // used.
    auto bytes = frame.encode();
    if (!bytes)
        return Error{"Значение не может быть задано прибору: " + bytes.message()};
    return {};
}

} // namespace ovalis::service
