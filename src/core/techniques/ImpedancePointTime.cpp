/*
 * Models the time of one impedance point as 1.17 periods of the signal plus sampling frames whose
 * length doubles with each stretch step d. Both functions find d from the frequency through their
 * own threshold table, then derive the DC points from it; the precise one also repeats the frame
 * for averaging. The frequency must be above zero, since both divide by it.
 */
#include "core/techniques/ModeChecks.h"

#include <cmath>

namespace ovalis::techniques {

namespace {

    constexpr double SampleClock = 24000000.0;
    constexpr double FrameSamples = 8190.0;

    /// The power of two the analyser stretches its sampling by: the largest d with
    /// f < threshold(d), 0 above the first threshold.
    template <typename Threshold> int stretch(double frequency, Threshold threshold)
    {
        int d = 0;
        // The loop keeps the last match rather than the first; both threshold tables fall as k
        // grows, so that is the largest d.
        for (int k = 1; k <= 29; ++k) {
            if (frequency < threshold(k))
                d = k;
        }
        return d;
    }

    double period(int d)
    {
        // One frame lasts about 0.34 ms at d = 0 and about 0.35 s at d = 10.
        return FrameSamples * std::ldexp(1.0, d) / SampleClock;
    }

} // namespace

ImpedancePointTime ImpedancePointTimeFast(double frequency)
{
    // At 1000 Hz the thresholds are about 3026, 1513 and 757 Hz, so d is 2 and the point takes
    // 0.00117 + 0.00137 s, with 1 DC point.
    const int d = stretch(frequency,
            [](int k) { return SampleClock / ((FrameSamples - 260.0) * std::ldexp(1.0, k - 1)); });
    ImpedancePointTime t;
    constexpr int dc[] = {1, 1, 1, 1, 2, 3, 5, 10};
    t.dcPoints = d < 8 ? dc[d] : 20;
    t.seconds = 1.17 / frequency + period(d);
    return t;
}

ImpedancePointTime ImpedancePointTimePrecise(double frequency)
{
    const int d = stretch(frequency, [](int k) {
        double clock = 48000000.0;
        if (k <= 11)
            clock = 960000000.0;
        else if (k == 12)
            clock = 480000000.0;
        else if (k == 13)
            clock = 240000000.0;
        else if (k == 14)
            clock = 144000000.0;
        else if (k <= 21)
            clock = 96000000.0;
        return clock / ((FrameSamples - 260.0) * std::ldexp(1.0, k - 1));
    });
    ImpedancePointTime t;
    t.dcPoints = d <= 6 ? 5 : (d == 7 ? 10 : 20);
    int averaging = 1;
    if (d < 13) {
        if (frequency > 7000.0)
            averaging = 8;
        else if (frequency > 200.0)
            averaging = 4;
        else if (frequency > 30.0)
            averaging = 2;
    }
    t.averaging = averaging;
    // At 100 Hz d is 11 and averaging 2, so the time is 0.0117 + 2 * 0.699 + 0.08, about 1.49 s.
    t.seconds = 1.17 / frequency + averaging * period(d) + 0.04 * averaging;
    return t;
}

} // namespace ovalis::techniques
