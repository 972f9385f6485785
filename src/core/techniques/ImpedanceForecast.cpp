/*
 * Estimates the time, memory and data points of an impedance run and draws a schematic picture of
 * its signal. The typed frequencies and point count give a constant ratio between neighbouring
 * points; each point's cost comes from the fast or precise point-time function and is summed over
 * the sweep and, if chosen, its return. The same numbers then drive the warnings, the colours and
 * the amplitude gauge. The estimate itself is stored last, after a check that it is finite.
 */
#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/ModeForecast.h"
#include "core/techniques/ModeForecastRun.h"

#include <algorithm>
#include <cmath>

namespace ovalis::techniques::checks {

void ForecastRun::impedance()
{
    const double e = value(f.Edit20, f.Reference15);
    firstValue = e;
    auto hertz = [&](const std::string &text, int unit) {
        // A list position outside FrequencyUnits, such as -1 for no selection, reads the number as
        // plain Hz.
        const double k = unit >= 0 && unit < static_cast<int>(FrequencyUnits.size())
                ? FrequencyUnits[static_cast<std::size_t>(unit)].factor
                : 1.0;
        const double hz = typed(text) * k;
        // Neither end may be zero: the frequency list divides and takes logarithms.
        return hz > 0.0 ? hz : 0.001;
    };
    const double f1 = hertz(f.Edit21, f.ComboBox6);
    const double f2 = hertz(f.Edit22, f.ComboBox10);
    // The validation holds the count to 32000; so does the estimate when called alone.
    const int n = std::clamp(strictInt(f.Edit23), 2, 32000);
    // n points have n - 1 steps between them, so point k lies at f1 / ratio^k and the last one
    // lands on f2. From 1000 to 10 Hz in 3 points the ratio is 100^(1/2) = 10, giving 1000, 100
    // and 10 Hz. The lower bound of 2 on n keeps the divisor from being zero.
    const double ratio = std::pow(f1 / f2, 1.0 / (n - 1));
    const bool precise = f.RadioButton2;
    auto pointTime = [precise](double hz) {
        return precise ? ImpedancePointTimePrecise(hz) : ImpedancePointTimeFast(hz);
    };
    // The sum starts with a fixed share: 1.4 s plus fifteen point times at the start frequency,
    // which counts as at least 90 Hz so that a slow start does not inflate it.
    double seconds = 1.4 + 15.0 * pointTime(std::max(f1, 90.0)).seconds;
    double dcPoints = 0.0;
    double bytes = 0.0;
    auto count = [&](int k) {
        const ImpedancePointTime t = pointTime(f1 / std::pow(ratio, k));
        seconds += 0.1 + t.seconds;
        dcPoints += t.dcPoints;
        // Memory grows by 30 bytes per averaging repetition and 14 per DC point: a precise point
        // at 10000 Hz has 8 and 5 of them, so 240 + 70 = 310 bytes.
        bytes += 30.0 * t.averaging + 14.0 * t.dcPoints;
    };
    for (int k = 0; k < n; ++k)
        count(k);
    const bool back = f.CheckBox21;
    if (back) {
        // The return passes every point except the turning one, so 3 points become 5, the 2n - 1
        // shown in the status text. Only sums are kept, so the order of counting does not matter.
        for (int k = 0; k <= n - 2; ++k)
            count(k);
    }

    const double a = typed(f.Edit24);
    const double u = seconds / fac.time;
    std::vector<double> ys;
    // The phase has a term in j squared, so the oscillation gets denser as j grows. Counting j
    // upwards draws a rising frequency and counting it down a falling one; the picture does not
    // use the real frequencies.
    auto wave = [](int j) { return std::sin(j / 15.0 + j * j / 1000.0); };
    if (f1 == f2) {
        for (int j = 1; j <= 300; ++j)
            ys.push_back(e + a * std::sin(j / 10.0));
    } else if (f1 < f2) {
        for (int j = 1; j <= 300; ++j)
            ys.push_back(e + a * wave(j));
        if (back) {
            for (int j = 299; j >= 0; --j)
                ys.push_back(e + a * wave(j));
        }
    } else {
        for (int j = 299; j >= 0; --j)
            ys.push_back(e + a * wave(j));
        if (back) {
            // The wave reaches zero at j = 0, and flipping its sign for the way back lets the
            // curve run on through zero instead of bouncing off it.
            for (int j = 1; j <= 300; ++j)
                ys.push_back(e - a * wave(j));
        }
    }
    // A one-way sweep has 300 samples, so sample i sits at i * u / 300 and the last falls just
    // short of the end time u.
    const double slots = back ? 600.0 : 300.0;
    for (std::size_t i = 0; i < ys.size(); ++i)
        rep.series[0].add(static_cast<double>(i) * u / slots, ys[i]);
    workEnd = u;

    LabelText label{"Label108", show(common::RoundForDisplay(ratio)), Colour::Black,
            "Отношение двух последовательно отрабатываемых частот"};
    if (ratio < 1.0)
        warn("Настоятельно рекомендуется развертка частоты от большей к меньшей, а не "
             "наоборот",
                1);
    if (f.ComboBox25 == 1 && ratio > 1.5) {
        label.colour = Colour::Orange;
        warn("Слишком большое отношение между соседними частотами для корректной работы "
             "автоматического диапазона тока",
                1);
    }
    rep.labels.push_back(std::move(label));

    if (!f.CheckBox20 && !f.CheckBox2) {
        paint("CheckBox20", Colour::Orange);
        rep.cellLeftOn = true;
        warn("Внимание! Поляризация НЕ будет отключена после остановки этого эксперимента!", 1);
    } else {
        // The colour is set on the good path too, so an orange mark from an earlier forecast does
        // not remain.
        paint("CheckBox20", Colour::ButtonFace);
    }

    // List positions count from 0 and ranges from 1. A range the model lacks reads as zeros, and
    // the test below then skips the division and leaves the gauge at 0.
    const double most = current ? currentRange(cfg, f.ComboBox2 + 1).acMax
                                : potentialRange(cfg, f.ComboBox1 + 1).acMax;
    double gauge = 0.0;
    if (most > 0.0) {
        // An amplitude at a quarter of the range's largest reads 25 for a current, but sqrt(2500)
        // = 50 for a potential. The lower bound of 0 keeps a negative amplitude out of the square
        // root.
        gauge = current ? a * fac.current * 100.0 / most
                        : std::sqrt(std::max(a * fac.potential * 10000.0 / most, 0.0));
    }
    // The value is bounded before the cast because converting a double outside the range of int is
    // undefined; an infinite or NaN gauge reads as 0.
    const int position = std::isfinite(gauge)
            ? static_cast<int>(std::clamp(std::nearbyint(gauge), -1e9, 1e9))
            : 0;
    rep.amplitudeShare = position;
    const bool fast = !f.RadioButton2;
    if (position < 10 && fast) {
        warn("При малых амплитудах переменного сигнала рекомендуется выбирать ражим точности, "
             "а не быстродействия",
                1);
        paint("RadioButton1", Colour::Orange);
        paint("RadioButton2", Colour::Orange);
        rep.precisionAdvised = true;
    } else {
        paint("RadioButton1", Colour::ButtonFace);
        paint("RadioButton2", Colour::ButtonFace);
    }

    const double memory = common::RoundForDisplay((bytes + 500.0) / MemoryBytes * 100.0);
    const double duration = common::RoundSignificant5(seconds + settling + ocpTotal);
    // This test comes before the first result is stored, so the duration, memory and status texts
    // are set together or not at all.
    if (!std::isfinite(memory) || !std::isfinite(duration))
        throw NoEstimate{};
    rep.estimated = true;
    rep.duration = duration;
    rep.memoryPercent = memory;
    rep.statusTexts[0] = "Потребуется памяти (оценочно) " + show(memory) + "%";
    rep.statusTexts[1] =
            "Точек данных AC: " + std::to_string(back ? 2 * n - 1 : n) + ", DC: " + show(dcPoints);
    rep.statusTexts[2] = "Время работы (оценочно) "
            + show(common::RoundSignificant5(duration / fac.time)) + " "
            + std::string(unitCaption(TimeUnits, f.ComboBox32));
}

} // namespace ovalis::techniques::checks
