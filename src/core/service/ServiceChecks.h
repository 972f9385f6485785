#pragma once

#include "core/common/Result.h"
#include "core/device/DeviceCommands.h"
#include "core/instrument/DeviceConfig.h"

#include <cstdint>

namespace ovalis::service {

/// The factor of item `item` (0-based) of a service unit box: 10^(3 item), so V, mV, µV and
/// A, mA, µA, nA, pA. An item outside 0..4 counts as 0.
double unitFactor(int item);

/// What a manual check or a verification sets on the channel.
enum class CheckKind : std::int32_t { Potential = 0, Current = 1 };

/// The channel under test: the selected channel button (1..8, 0 when none), or 1 when none is
/// selected or the instrument has one channel.
int chooseServiceChannel(int selectedButton, int channelCount);

/// The set value of a manual check in the instrument's units: the typed value in the unit of
/// item `unitItem`, in microvolts for a potential and picoamperes for a current.
double manualCheckSetValue(double typed, CheckKind kind, int unitItem);

/// The manual check's configuration: ranges and equivalent are 1-based, `setValue` as
/// manualCheckSetValue gives it; the cell is switched on.
device::ChannelConfigFrame manualCheckFrame(int currentRange, int potentialRange, CheckKind kind,
        double setValue, bool externalCell, int equivalent);

/// The three readouts of a manual check, each through RoundForDisplay: the potential in the unit
/// of `potentialItem`, the current in the unit of `currentItem`, and E / I in ohms (99999 when
/// the current is exactly 0).
struct ManualReadouts
{
    double Potential = 0.0;
    double Current = 0.0;
    double Resistance = 0.0;
};

ManualReadouts manualCheckReadouts(
        double potential, double current, int potentialItem, int currentItem);

/// A verification's setting: the value shown back in the value field after the clamp, and the
/// configuration to send.
struct VerificationSetting
{
    double ShownValue = 0.0; ///< in the unit of the verification's unit box
    device::ChannelConfigFrame Frame;
};

/// The verification of range `range` (1-based) in `mode`: the typed value in the unit of item
/// `unitItem` ("В", "мВ" or "А", "мА", "мкА", "нА") clamped to plus or minus the range's full
/// scale. A range the instrument does not have is refused.
Result<VerificationSetting> verificationSetting(const instrument::DeviceConfig &config,
        CheckKind mode, int range, double typed, int unitItem);

/// The factor that turns the measured V or A into the unit of verification item `unitItem`.
double verificationReadoutFactor(int unitItem);

/// The idle configuration that ends every check: current range 2 (1 when the instrument has
/// fewer than two), the widest potential range, 0 V, internal cell switched off, first
/// equivalent.
device::ChannelConfigFrame idleFrame(int currentRangeCount);

/// A configuration that cannot be coded (a value beyond the instrument's codes) is refused with
/// the message the user sees, so that nothing is sent.
Status checkSendable(const device::ChannelConfigFrame &frame);

} // namespace ovalis::service
