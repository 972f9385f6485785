#pragma once

#include "core/instrument/DeviceConfig.h"

namespace ovalis::test {

/// A small instrument for the service checks: potential ranges of 10 V and 2 V, five current
/// ranges from 1 A down to 100 µA (tests at a tenth of full scale on the first equivalent of
/// 1 kOhm), all at 0.1 % accuracy, the potential checks on current range 2.
inline instrument::DeviceConfig serviceConfig()
{
    instrument::DeviceConfig config;
    config.ChannelCount = 1;
    config.PotentialRangeCount = 2;
    const char *potentialLabels[] = {"10 В", "2 В"};
    const double potentialScales[] = {10.0, 2.0};
    for (int r = 1; r <= 2; ++r) {
        instrument::PotentialRangeSpec &range = config.potentialRange(r);
        range.FullScale = potentialScales[r - 1];
        range.Label = potentialLabels[r - 1];
        range.AccuracyPercent = 0.1;
    }
    config.CurrentRangeCount = 5;
    const char *labels[] = {"1 А", "100 мА", "10 мА", "1 мА", "100 мкА"};
    double fullScale = 1.0;
    for (int k = 1; k <= 5; ++k, fullScale /= 10.0) {
        instrument::CurrentRangeSpec &range = config.currentRange(k);
        range.FullScale = fullScale;
        range.Label = labels[k - 1];
        range.AccuracyPercent = 0.1;
        range.TestEquivalent = 1;
        range.TestCurrent = fullScale / 10.0;
    }
    config.ReferenceResistorCount = 2;
    config.referenceResistor(1) = {1000.0, "1 кОм"};
    config.referenceResistor(2) = {1e6, "1 МОм"};
    config.SelfTestCurrentRange = 2;
    return config;
}

} // namespace ovalis::test
