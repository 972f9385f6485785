#pragma once

#include "core/techniques/ModeCheckTools.h"

namespace ovalis::techniques::checks {

/// The share of the instrument's data memory that `points` DC points take, percent.
double memoryPercent(double points);

/// A sweep to simulate: it runs from `start` between `low` and `high` at `rate` (editor units
/// per second, its sign the first direction) in steps of span / divisions, until it has passed
/// `passValue` `targetPasses` times.
struct SweepSimulationInput
{
    double start = 0.0;
    double high = 0.0;
    double low = 0.0;
    double rate = 0.0;
    double span = 0.0;
    double divisions = 100.0;
    double passValue = 0.0;
    double targetPasses = 0.0;
    int passLimit = 219; ///< stop once more passes than this are counted
    int drawnPasses = 20; ///< points are drawn while fewer passes are counted
    double timeFactor = 1.0;
};

struct SweepSimulation
{
    double seconds = 0.0; ///< the simulated end time
    int passes = 0;
    int turns = 0;
    bool reached = false;
};

/// Walks the sweep step by step, at most 10005 turns, drawing into `series`.
SweepSimulation simulateSweep(const SweepSimulationInput &in, ForecastSeries &series);

/// How a pulse technique samples and stores its pulses.
struct PulsePlan
{
    double interval = 0.0; ///< µs between samples of a pulse
    double pointsPerPulse = 0.0;
    long long count = 0; ///< pulses performed
    long long every = 0; ///< one stored out of every so many
    long long stored = 0;
    double memoryPercent = 0.0;
};

/// The plan for pulses of `seconds` each (above 0) with the instrument's offset, from the typed
/// pulse count and storing interval.
PulsePlan planPulses(double seconds, double offsetSeconds, long long count, long long every);

} // namespace ovalis::techniques::checks
