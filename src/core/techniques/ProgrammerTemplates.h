#pragma once

#include "core/techniques/EditorFields.h"

#include <string>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::techniques {

/// The longest work time of one mode, s, the same in every model.
inline constexpr double MaxModeDuration = 4.1e8;

/// The editor's fixed settings before a template writes its steps: mV, mA, s and C; manual
/// current range, automatic registration rate, fast analog response, no iR compensation, the
/// coarsest ranges, no open-circuit measurements, no stop criteria, no settling.
void SetTemplateDefaults(EditorFields &fields);

/// The finest range (index from 0, coarsest first) whose full scale x 1000 holds `magnitude`
/// (mV or mA), scanning from the finest; -1 when none does.
int chooseRange(const instrument::DeviceConfig &config, bool current, double magnitude);

/// One frame of the charge-discharge template: one step, in mV, mA, s and C.
struct CyclerFrame
{
    bool galvanostatic = false; ///< "Ток" rather than "Потенциал"
    double value = 0.0; ///< output value, mV or mA
    int condition = 0; ///< 0 ">", 1 "<"
    double endValue = 0.0;
    int endQuantity = 0; ///< 0 charge (C); 1 current (mA) or, under current control, potential (mV)
    double timeLimit = 1.0; ///< s
    bool ocpBefore = false;
    double ocpBeforeTime = 0.0; ///< s
    bool ocpAfter = false;
    double ocpAfterTime = 0.0; ///< s
};

/// Which of a frame's fields were corrected (shown red).
struct CyclerCorrections
{
    bool value = false;
    bool timeLimit = false;
    bool ocpBeforeTime = false;
    bool ocpAfterTime = false;
    bool endValue = false;
};

/// Brings a frame's values into the instrument's limits.
CyclerCorrections checkCyclerFrame(CyclerFrame &frame, const instrument::DeviceConfig &config);

/// The editor fields of one generated step and the message of a value no range holds.
struct GeneratedStep
{
    EditorFields fields;
    std::string rangeMessage; ///< empty when a range holds the value
};

/// The stationary step `step` (1 forward, 2 reverse) of the cycler, written over `fields` as the
/// editor holds them.
GeneratedStep cyclerStep(const CyclerFrame &frame, int step, EditorFields fields,
        const instrument::DeviceConfig &config, char separator);

/// The doubtful cycler settings, shown orange.
struct CyclerWarnings
{
    bool sameSign = false; ///< both currents of one sign or one of them zero
    bool sameDirection = false; ///< both end conditions the same
    bool forwardCondition = false; ///< the condition points away from the current's direction
    bool reverseCondition = false;
};

CyclerWarnings cyclerWarnings(const CyclerFrame &forward, const CyclerFrame &reverse);

/// The scan-rate template's fields, in mV or mA and mV/s or mA/s.
struct ScanRateInput
{
    bool current = false; ///< a sweep of current rather than of potential
    double firstRate = 0.0;
    double lastRate = 0.0;
    double start = 0.0;
    double maximum = 0.0;
    double minimum = 0.0;
    int rates = 2; ///< 2..10
    int idleCycles = 0; ///< 0..1000
};

struct ScanRateCorrections
{
    bool firstRate = false;
    bool lastRate = false;
    bool start = false;
    bool maximum = false;
    bool minimum = false;
    bool rates = false;
    bool idleCycles = false;
    std::string rangeMessage; ///< a current sweep larger than every current range
};

/// Brings the template's values into the instrument's limits; a maximum below the minimum is
/// swapped with it and a last rate of the other sign than the first takes the first's sign.
ScanRateCorrections checkScanRate(ScanRateInput &input, const instrument::DeviceConfig &config);

/// The sweep rates in geometric progression from the first to the last.
std::vector<double> scanRateSeries(double first, double last, int count);

/// One cyclic-sweep step per rate, each written over the fields the previous one left.
std::vector<GeneratedStep> scanRateSteps(const ScanRateInput &input, EditorFields fields,
        const instrument::DeviceConfig &config, char separator);

} // namespace ovalis::techniques
