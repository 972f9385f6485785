/*
 * Predicts what a measurement will look like and cost: it draws the expected signal into chart
 * series and estimates run time, point count and memory use. Forecast() builds a ForecastRun whose
 * run() picks one routine by mode; that routine checks the limits, fills series 0, settles a
 * registration rate or pulse plan, and hands the figures to publish(). Each mode routine leaves
 * firstValue and workEnd behind, and auxiliaryPhases() then uses them to attach the phases before
 * and after the work. The editor fields are both input and output, since corrected values are
 * written back and doubtful ones painted.
 */
#include "core/techniques/ModeForecast.h"

#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/techniques/ModeForecastRun.h"

#include <algorithm>
#include <cmath>

namespace ovalis::techniques {

namespace checks {

    // Takes the share of MemoryBytes that the points fill, in percent. Nothing caps it at 100, and
    // run() and chrono() rely on that to detect a programme that does not fit.
    double memoryPercent(double points)
    {
        return common::RoundForDisplay(points * BytesPerPoint * 100.0 / MemoryBytes);
    }

    // Walks the signal in fixed steps between low and high, turning at the limits, until it has
    // crossed passValue targetPasses times. Time accumulates in seconds and is divided by
    // timeFactor only for the chart. The caller must look at reached: when it is false, the
    // seconds cover just the part that was walked.
    SweepSimulation simulateSweep(const SweepSimulationInput &in, ForecastSeries &series)
    {
        SweepSimulation out;
        double x = in.start;
        double t = 0.0;
        // The sign of the rate picks the first direction. A zero rate still moves the value,
        // because copysign gives the step a sign anyway, but dt is then 0 and no time passes.
        double dx = std::copysign(in.span / in.divisions, in.rate);
        const double dt = in.rate != 0.0 ? std::fabs(dx / in.rate) : 0.0;
        series.add(0.0, in.start);
        // A target of zero or less is met before the first step, so the series keeps only its
        // starting point and the time stays 0.
        out.reached = out.passes >= in.targetPasses;
        while (!out.reached) {
            // The turn cap ends walks that never collect their passes, such as a start above high
            // with a rising rate, where the value flips back and forth outside the limits. It also
            // bounds long runs: at 130 steps per span, 10005 turns cover roughly 76 spans.
            if (out.passes > in.passLimit || out.turns >= 10005)
                break;
            const double previous = x;
            x += dx;
            t += dt;
            ++out.turns;
            // A crossing counts on arrival, not on departure: the previous value must lie strictly
            // on one side, while the new one may equal passValue. A walk that starts exactly on
            // passValue therefore scores nothing on its first step, and landing on the value is
            // not counted again when leaving it.
            if ((previous < in.passValue && in.passValue <= x)
                    || (previous > in.passValue && in.passValue >= x))
                ++out.passes;
            // The value may overshoot a limit by less than a full step before it turns. If high is
            // not above low, both tests can hold at once; the two flips then cancel and the walk
            // keeps its direction.
            if (x >= in.high)
                dx = -dx;
            if (x <= in.low)
                dx = -dx;
            // Drawing stops once drawnPasses is reached, but time and passes keep counting, so a
            // shortened picture does not shorten the estimate.
            if (out.passes < in.drawnPasses)
                series.add(t / in.timeFactor, x);
            out.reached = out.passes >= in.targetPasses;
        }
        out.seconds = t;
        return out;
    }

    // Derives the sampling interval for one pulse, then how many of the pulses are stored. Both
    // pulse modes use it through pulses(), which shows the corrected count and every to the user.
    // seconds must be positive, because it is used as a divisor below.
    PulsePlan planPulses(double seconds, double offsetSeconds, long long count, long long every)
    {
        PulsePlan plan;
        // Microseconds divided by 1000, then rounded up, so the interval aims at no more than 1000
        // points per pulse. A 0.1 s pulse with a 30 µs offset gives 100.03, hence an interval of
        // 101 and 100018 / 101 = 990 points.
        const double x = (seconds + offsetSeconds) * 1000000.0 / 1000.0;
        double interval = std::nearbyint(x);
        if (interval < x)
            interval += 1.0;
        // The upper clamp is what lets a pulse exceed 1000 points: from about 2.9 s on, the
        // interval can no longer grow with the length.
        plan.interval = std::clamp(interval, 2.0, 2900.0);
        plan.pointsPerPulse = std::nearbyint((seconds * 1000000.0 + 18.0) / plan.interval);
        const double perPulse = plan.pointsPerPulse * BytesPerPoint * 100.0 / MemoryBytes;

        long long n = std::clamp(count, 1LL, 8000000LL);
        long long s = std::clamp(every, 0LL, 65000LL);
        if (n == 1)
            s = 0;
        const double storing = 20.0 * plan.pointsPerPulse / 46080.0 + 0.0015;
        // Storing a pulse must take less time than the s pulses between two stored ones; otherwise
        // s is raised. With 990 points, storing is about 0.431 s, so for 0.1 s pulses s = 1
        // becomes nearbyint(4.31) + 1 = 5.
        if (storing >= static_cast<double>(s) * seconds && s > 0)
            s = std::clamp(
                    static_cast<long long>(std::nearbyint(storing / seconds)) + 1, 2LL, 65000LL);
        long long stored = 1;
        if (n >= s && s != 0) {
            // Rounds up, so a last incomplete group still counts as one stored pulse: 10 pulses
            // with s = 3 give 4.
            stored = n / s + (n % s != 0 ? 1 : 0);
        } else {
            // Reached when s is 0 or larger than the pulse count: one pulse is stored and s
            // becomes n - 1, which is 0 for a single pulse.
            stored = 1;
            s = n - 1;
        }
        // An interval equal to the whole count is pulled in by one so that two pulses are stored:
        // 5 pulses with s = 5 become s = 4.
        if (n == s && n > 1) {
            stored = 2;
            s = n - 1;
        }
        // Spreads the stored pulses over the run: 1000 pulses with s = 1 get s = 11 and 1000 / 11
        // + 1 = 91 stored. More than 100 stored pulses means n is above 100 times s, so n / 90 is
        // neither zero nor below the s that the storing time required.
        if (stored > 100) {
            s = n / 90;
            stored = n / s + 1;
        }
        plan.count = n;
        plan.every = s;
        plan.stored = stored;
        plan.memoryPercent = common::RoundForDisplay(static_cast<double>(stored) * perPulse);
        return plan;
    }

} // namespace checks

namespace {

    constexpr std::string_view ShortenedSuffix = ", Диаграмма прогноза прорисована сокращенно";
    constexpr std::string_view FullScaleStepHint =
            "Шаг развертки соответсвует минимально возможному для выбранного диапазона";
    constexpr std::string_view CoarseStepHint =
            "Шаг цифрового синтеза развертки больше минимально возможного. Для максимально "
            "качественной отработки развертки, когда это необходимо, рекомендуется "
            "придерживаться меньших скоростей с соответсвенно меньшим шагом";
    constexpr std::string_view CloseLimits = "Максимум и минимум развертки слишком близки. Для "
                                             "повышения точности поменяйте диапазон или значения "
                                             "параметров";

} // namespace

namespace checks {

    // Settles the points per second for a mode, either computed or typed, fits it to what the
    // device can produce, and writes it back to Edit1. Callers multiply the returned rate by their
    // work time to get the point count. sweepRate and span are in display units and matter only
    // when sweep is true.
    double ForecastRun::registrationRate(
            double workSeconds, bool sweep, double sweepRate, double span)
    {
        double r = typed(f.Edit1);
        const bool automatic = f.ComboBox3 == 1;
        if (automatic) {
            if (!sweep) {
                // Aims at about 1000 points for the whole work time, so 50 s gives 20 points per
                // second. Without a work time the rate falls back to 100.
                r = workSeconds > 0.0 ? 1000.0 / workSeconds : 100.0;
            } else if (!current) {
                // Gives 250 points per volt of sweep before the reductions below.
                r = std::fabs(sweepRate) * fac.potential * 1000.0 / 4.0;
                const double volts = span * fac.potential;
                // The divisors accumulate, as each threshold passed divides again. A 10 V span
                // passes 2, 4 and 8, so the rate is divided by 1.3 * 1.6 * 2.0 = 4.16 and 25
                // points per second become about 6.
                for (const auto &[above, divisor] : {std::pair{2.0, 1.3}, std::pair{4.0, 1.6},
                             std::pair{8.0, 2.0}, std::pair{16.0, 2.0}, std::pair{32.0, 2.0}}) {
                    if (volts > above)
                        r /= divisor;
                }
            } else {
                const double resolution = currentRange(cfg, f.ComboBox2 + 1).resolution;
                // One point for every 20 resolution steps of current. Without a usable resolution
                // the rate typed in Edit1 stays.
                if (resolution > 0.0)
                    r = std::fabs(sweepRate) * fac.current * 0.05 / resolution;
            }
        } else if (!sweep) {
            const double recommended = workSeconds > 0.0 ? 1000.0 / workSeconds : 0.0;
            if (!(workSeconds > 0.0))
                r = 100.0;
            // A typed rate is left unremarked within a factor of 7 of the recommended one. For 100
            // s of work the recommendation is 10, so rates from about 1.43 to 70 draw no warning.
            if (r > 7.0 * recommended || r < recommended / 7.0) {
                paint("Edit1", Colour::Lime);
                warn("Заданная скорость регистрации сильно отличается от рекомендуемой, возможно "
                     "стоит ее поменять",
                        3);
            }
        }
        const double fastest = cfg.MaxRegistrationRate;
        if (fastest > 0.0) {
            // The lower bound keeps the division below away from zero and from negative typed
            // rates.
            r = std::clamp(r, 0.01, fastest);
            // The rate has to be the fastest one divided by a whole number. With a fastest rate of
            // 1000, a request for 300 gives a divider of 3 and a real rate of about 333.3.
            const double divider = std::clamp(std::nearbyint(fastest / r), 1.0, 10000.0);
            r = fastest / divider;
        }
        // Runs after the rate has been fitted to the divider, so the warning judges the rate that
        // will be used and not the typed one.
        if (!automatic && sweep && !current) {
            const double wanted = std::fabs(sweepRate) * fac.potential * 250.0;
            if (r / 7.0 > wanted || r * 7.0 < wanted) {
                warn(r / 7.0 > wanted
                                ? "Слишком высокая скорость регистрации данных для заданной "
                                  "скорости развертки. Рекомендуется снизить скорость регистрации "
                                  "данных или сделать ее автоматической"
                                : "Слишком низкая скорость регистрации данных для заданной "
                                  "скорости развертки. Рекомендуется повысить скорость регистрации "
                                  "данных или сделать ее автоматической",
                        1);
                paint("Edit1", Colour::Orange);
            }
        }
        // The rounded text is read back as the result, so the estimates rest on exactly the number
        // the user sees.
        f.Edit1 = show(common::RoundForDisplay(r));
        return strictFloat(f.Edit1, ctx.separator);
    }

    // Single exit for finished estimates. Infinite or NaN figures raise NoEstimate before anything
    // is written, so the report never holds half an estimate. duration arrives in seconds and is
    // converted to the chosen time unit only for the status text.
    void ForecastRun::publish(double points, double memory, double duration, std::string pointsText)
    {
        if (!std::isfinite(points) || !std::isfinite(memory) || !std::isfinite(duration))
            throw NoEstimate{};
        rep.estimated = true;
        rep.duration = duration;
        rep.memoryPercent = memory;
        rep.statusTexts[0] = "Потребуется памяти " + show(memory) + "%";
        rep.statusTexts[1] = "Точек данных " + pointsText;
        rep.statusTexts[2] = "Время работы " + show(common::RoundSignificant5(duration / fac.time))
                + " " + std::string(unitCaption(TimeUnits, f.ComboBox32));
    }

    // Works out the smallest step by which the sweep will really advance and shows it in display
    // units. Black marks a step at the minimum for the range, red a coarser one forced by the
    // sweep rate.
    void ForecastRun::sweepStepLabel(std::string_view component, double rate, bool pulse)
    {
        LabelText label{std::string(component), {}, Colour::Black, {}};
        const double k = setFactor();
        // With fewer than two channels the step comes from the DAC gain in the device constants;
        // otherwise it follows from the configured synthesis rate and the range resolution.
        if (cfg.ChannelCount < 2) {
            std::int32_t word = 0;
            if (ctx.constants) {
                const auto &ch = ctx.constants->Channel[1];
                const int p = f.ComboBox1 + 1;
                const int c = f.ComboBox2 + 1;
                if (!current && ch.PotentialDacGain.contains(p))
                    word = ch.PotentialDacGain[p];
                if (current && ch.CurrentDacGain.contains(c))
                    word = ch.CurrentDacGain[c];
            }
            // A missing or zero gain word is replaced by 80; otherwise the word is scaled by a
            // million, so 80000000 gives the same 80.
            const double g = word == 0 ? 80.0 : word / 1e6;
            double q = g / 10000.0;
            // For current the step shrinks tenfold with each higher range number: the power of ten
            // is 10 for range 1, 1 for range 2 and 0.1 for range 3.
            if (current)
                q = g / 1e6 * std::pow(10.0, 2 - (f.ComboBox2 + 1));
            const double perSecond = rate * k / q;
            const double quotient = 58982400.0 / perSecond;
            double step = q;
            // The quotient falls as the rate grows. A zero rate makes it infinite and lands here,
            // with the smallest step.
            if (std::fabs(quotient) >= 650.0) {
                label.hint = FullScaleStepHint;
            } else {
                // Too fast for single steps, so several are merged: a quotient of 300 gives
                // nearbyint(650 / 300) = 2, a step twice the minimum.
                step = q * std::nearbyint(650.0 / quotient);
                label.colour = Colour::Red;
                label.hint = CoarseStepHint;
            }
            label.text = show(common::RoundSignificant3(step / k));
            // Pulse modes show the step without judging it, so both the colour and, further down,
            // the hint are overridden.
            if (pulse)
                label.colour = Colour::Black;
        } else {
            const double update = cfg.SweepSynthesisRate;
            double step = update > 0.0 ? std::fabs(rate / update) : 0.0;
            label.colour = Colour::Red;
            label.hint = CoarseStepHint;
            const double resolution = range().resolution;
            // The factor 1.0001 lets a step that equals the resolution apart from rounding still
            // count as the minimum. A step finer than the resolution is raised to it.
            if (resolution * 1.0001 / k >= step) {
                step = resolution / k;
                label.colour = Colour::Black;
                label.hint = FullScaleStepHint;
            }
            label.text = show(common::RoundSignificant3(step));
        }
        if (pulse)
            label.hint = "Шаг цифрового синтеза развертки";
        rep.labels.push_back(std::move(label));
    }

    // Draws one constant level for the work time. A voltmeter sets no level, so a sine over the
    // full potential range stands in for the unknown signal.
    void ForecastRun::stationary()
    {
        double v = value(f.Edit3, f.Reference7);
        const bool voltmeter = f.control == ControlKind::Voltmeter;
        if (voltmeter)
            v = 0.0;
        firstValue = v;
        const double t = typed(f.Edit7);
        if (voltmeter) {
            const double height = potentialRange(cfg, f.ComboBox1 + 1).fullScale / fac.potential;
            for (int k = 0; k <= 100; ++k) {
                const double x = t * k / 100.0;
                // 31.415 is close to ten times pi, which makes five full periods over the 101
                // points. The test on t avoids dividing zero by zero when no time is given.
                rep.series[0].add(x, t != 0.0 ? std::sin(31.415 * x / t) * height : 0.0);
            }
        } else {
            rep.series[0].add(0.0, v);
            rep.series[0].add(t, v);
        }
        workEnd = t;
        const double seconds = t * fac.time;
        const double r = registrationRate(seconds, false, 0.0, 0.0);
        const double points = std::nearbyint(r * seconds);
        publish(points, memoryPercent(points),
                common::RoundSignificant5(seconds + settling + ocpTotal), show(points));
    }

    // Draws a staircase from a to b, with both ends included among the n levels.
    void ForecastRun::steps()
    {
        const double a = value(f.Edit8, f.Reference8);
        const double b = value(f.Edit9, f.Reference9);
        const int n = common::CleanStrToInt(f.Edit25);
        const double t = typed(f.Edit26);
        firstValue = a;
        // n levels have n - 1 gaps: going from 0 to 1 in 5 steps gives a rise of 0.25. A single
        // level has no gap, hence the 0.
        const double h = n >= 2 ? (b - a) / (n - 1) : 0.0;
        // The validation holds the count to 100; the picture never draws more than it could.
        const int drawn = std::min(n, 10000);
        for (int i = 0; i < drawn; ++i) {
            // Two points per level, at its start and its end, make the tread flat and the rise
            // vertical.
            rep.series[0].add(i * t, a + i * h);
            rep.series[0].add((i + 1) * t, a + i * h);
        }
        workEnd = std::max(n, 0) * t;
        const double seconds = n < 1 ? 0.0 : n * t * fac.time;
        const double r = registrationRate(seconds, false, 0.0, 0.0);
        // The step count multiplies rate and total duration once more, as the instrument's
        // memory check has always counted it.
        const double points = std::nearbyint(r * seconds * n);
        publish(points, memoryPercent(points),
                common::RoundSignificant5(seconds + settling + ocpTotal), show(points));
    }

    // Checks a sweep that ends on its n-th pass through the end value, then simulates it.
    // Conflicts between plainly given values are painted red with a warning. When references are
    // involved, they are mostly painted orange without one, and an out-of-range start or end is
    // swapped for a midpoint so that something can still be drawn.
    void ForecastRun::linearSweep()
    {
        double a = value(f.Edit10, f.Reference10);
        double b = value(f.Edit11, f.Reference11);
        const double high = value(f.Edit12, f.Reference12);
        const double low = value(f.Edit13, f.Reference13);
        const double v = typed(f.Edit14);
        const int n = common::CleanStrToInt(f.Edit27);
        firstValue = typed(f.Edit10);
        const auto &r10 = f.Reference10;
        const auto &r11 = f.Reference11;
        const auto &r12 = f.Reference12;
        const auto &r13 = f.Reference13;
        auto both = [&](Colour colour) {
            paint("Edit12", colour);
            paint("Edit13", colour);
        };
        if (high == low) {
            if (plain({&r12, &r13})) {
                both(Colour::Red);
                warn("Ошибка! Максимум и минимум должны различаться", 2);
            } else {
                both(Colour::Orange);
            }
        }
        const double span = std::fabs(high - low);
        if (!current) {
            // Limits closer than 15 resolution steps count as too close; with a resolution of 1 mV
            // that is anything under 15 mV.
            if (span * fac.potential < 15.0 * potentialRange(cfg, f.ComboBox1 + 1).resolution) {
                both(Colour::Red);
                warn(CloseLimits, 1);
            }
        } else if (span * fac.current < 15.0 * currentRange(cfg, f.ComboBox2 + 1).resolution) {
            if (!r12.relative && !r13.relative) {
                both(Colour::Red);
                warn(CloseLimits, 1);
            } else {
                both(Colour::Orange);
            }
        }
        if (high < low) {
            if (plain({&r12, &r13})) {
                both(Colour::Red);
                warn("Максимум должен быть больше минимума, проверьте правильность", 1);
            } else {
                both(Colour::Orange);
            }
        }
        bool startReplaced = false;
        bool endReplaced = false;
        // Both limits are excluded. When high is not above low, every start value meets this
        // condition, so swapped limits also trigger the message about the start.
        if (a >= high || a <= low) {
            if (plain({&r10, &r12, &r13})) {
                paint("Edit10", Colour::Red);
                warn("Стартовое значение развертки должно быть между максимумом и минимумом и не "
                     "равно им",
                        2);
            } else {
                paint("Edit10", Colour::Orange);
                startReplaced = true;
            }
        }
        if (b >= high || b <= low) {
            if (plain({&r11, &r12, &r13})) {
                paint("Edit11", Colour::Red);
                warn("Конечное значение развертки должно быть между максимумом и минимумом и не "
                     "равно им",
                        2);
            } else {
                paint("Edit11", Colour::Orange);
                endReplaced = true;
            }
        }
        sweepStepLabel("Label91", v, false);
        // If both ends are replaced they become the same midpoint. The simulation still works,
        // because leaving the start is not counted as a pass.
        if (startReplaced)
            a = (high + low) / 2.0;
        if (endReplaced)
            b = (high + low) / 2.0;
        if (startReplaced || endReplaced) {
            replaced = true;
            rep.workColour = Colour::Orange;
        }
        // The steps are a hundredth of the span, and the target is the number of passes through
        // the end value b. At most 20 passes are drawn.
        const SweepSimulation sim = simulateSweep(
                {a, high, low, v, span, 100.0, b, static_cast<double>(n), 219, 20, fac.time},
                rep.series[0]);
        if (n > 100)
            warn("Проходов конченого значения развертки не должно быть больше ста", 2);
        // Nineteen passes is the most that can be drawn whole; the step that makes the twentieth
        // is already left out of the series.
        if (!sim.reached || sim.passes > 19)
            rep.bottomTitle += ShortenedSuffix;
        workEnd = sim.seconds / fac.time;
        const double r = registrationRate(sim.seconds, true, v, span);
        const double points = std::nearbyint(r * sim.seconds);
        publish(points, memoryPercent(points),
                common::RoundSignificant5(sim.seconds + settling + ocpTotal), show(points));
    }

    // Limit checks shared by the cyclic and pulse sweeps. A start outside the limits is replaced
    // through the reference parameter, and replaced is set so that run() changes the chart title.
    // Reference numbers run one ahead of the field numbers here: Edit15 belongs to Reference16.
    bool ForecastRun::cyclicChecks(bool pulse, double &start, double high, double low)
    {
        const auto &r16 = f.Reference16;
        const auto &r17 = f.Reference17;
        const auto &r18 = f.Reference18;
        auto both = [&](Colour colour) {
            paint("Edit16", colour);
            paint("Edit17", colour);
        };
        if (high == low) {
            if (plain({&r17, &r18})) {
                both(Colour::Red);
                warn("Ошибка! Максимум и минимум должны различаться", 2);
            } else {
                both(Colour::Orange);
            }
        }
        if (high < low) {
            if (plain({&r17, &r18})) {
                both(Colour::Red);
                warn(pulse ? "Максимум должен быть больше минимума, проверьте правильность"
                           : "Предупреждение! Максимум должен быть больше минимума, проверьте "
                             "правильность",
                        1);
            } else {
                both(Colour::Orange);
            }
        }
        const double span = std::fabs(high - low);
        const bool close = current
                ? span * fac.current < 15.0 * currentRange(cfg, f.ComboBox2 + 1).resolution
                : span * fac.potential < 15.0 * potentialRange(cfg, f.ComboBox1 + 1).resolution;
        if (close) {
            // Under current control, limits that are too close are always reported as red, even
            // when they depend on references.
            if (current || plain({&r17, &r18})) {
                both(Colour::Red);
                warn(CloseLimits, 1);
            } else {
                both(Colour::Orange);
            }
        }
        if (start >= high || start <= low) {
            if (plain({&r16, &r17, &r18})) {
                paint("Edit15", Colour::Red);
                warn("Ошибка! Стартовое значение развертки должно быть между максимумом и "
                     "минимумом и не равно им",
                        2);
            } else {
                paint("Edit15", Colour::Orange);
                start = (high + low) / 2.0;
                replaced = true;
                rep.workColour = Colour::Orange;
                return true;
            }
        }
        return false;
    }

    // Serves both cyclic modes. The picture comes from the simulation, but the estimate comes from
    // a formula, so the caps on the simulated walk do not cut the duration short.
    void ForecastRun::cyclicSweep()
    {
        double a = value(f.Edit15, f.Reference16);
        const double high = value(f.Edit16, f.Reference17);
        const double low = value(f.Edit17, f.Reference18);
        const double v = typed(f.Edit18);
        const int cycles = common::CleanStrToInt(f.Edit19);
        // Taken before the checks, so it keeps the entered start even when the sweep is drawn from
        // the midpoint.
        firstValue = a;
        cyclicChecks(false, a, high, low);
        sweepStepLabel("Label88", v, false);
        const double span = std::fabs(high - low);
        // One cycle goes back through the start value twice, which is why the target is twice the
        // cycle count and the start is also the pass value.
        const SweepSimulation sim = simulateSweep(
                {a, high, low, v, span, 130.0, a, 2.0 * cycles, 219, 20, fac.time}, rep.series[0]);
        if (!sim.reached || sim.passes > 19)
            rep.bottomTitle += ShortenedSuffix;
        workEnd = sim.seconds / fac.time;
        // The duration divides by the rate and the cycle count: without them there is nothing
        // to estimate.
        if (v == 0.0 || cycles == 0)
            throw NoEstimate{};
        // Each cycle covers the span twice: a span of 1 V, 3 cycles and 0.1 V/s take 60 s.
        const double seconds = span * 2.0 * cycles / std::fabs(v);
        const double r = registrationRate(seconds, true, v, span);
        const double points = std::nearbyint(r * seconds);
        // In this mode Edit33 counts extra cycles that add time but no points. In the 60 s example
        // one cycle lasts 20 s, so one extra cycle brings the duration to 80 s.
        if (f.kind == ModeKind::CyclicSweep) {
            const double idle = common::CleanStrToInt(f.Edit33);
            publish(points, memoryPercent(points),
                    common::RoundSignificant5(
                            idle * seconds / cycles + seconds + settling + ocpTotal),
                    show(points));
            return;
        }
        // In the multicycle mode Edit33 is the number of cycles left out between recorded ones.
        // Points and memory are divided by skip + 1, so 600 points with skip 2 leave 200, while
        // the duration stays whole. The check below keeps that divisor positive.
        const int skip = strictInt(f.Edit33);
        if (skip + 1 <= 0)
            throw NoEstimate{};
        const double memory =
                common::RoundForDisplay(points * BytesPerPoint * 100.0 / MemoryBytes / (skip + 1));
        const double shown = std::floor(points / (skip + 1));
        publish(shown, memory, common::RoundSignificant5(seconds + settling + ocpTotal),
                show(shown));
    }

    // Collects the table rows in use as pairs of seconds and value. Rows with a duration of zero
    // or less are dropped before their value cell is read, so the content of that cell does not
    // matter.
    std::vector<std::pair<double, double>> ForecastRun::tableRows(
            int rows, double secondsPerUnit) const
    {
        std::vector<std::pair<double, double>> taking;
        for (int row = 0; row < rows; ++row) {
            const TableRowText &cells = f.StringGrid1[static_cast<std::size_t>(row)];
            const double d = strictFloat(cells.duration, ctx.separator);
            if (d > 0.0)
                taking.emplace_back(d * secondsPerUnit, value(cells.value, f.Reference14));
        }
        return taking;
    }

    // Draws each row as a flat stretch placed right after the previous one. With no rows,
    // firstValue keeps what it had and workEnd becomes 0.
    void ForecastRun::drawTable(const std::vector<std::pair<double, double>> &rows)
    {
        double t = 0.0;
        for (const auto &[seconds, v] : rows) {
            rep.series[0].add(t / fac.time, v);
            t += seconds;
            rep.series[0].add(t / fac.time, v);
        }
        if (!rows.empty())
            firstValue = rows.front().second;
        workEnd = t / fac.time;
    }

    // Runs the table as one programme, with durations in milliseconds or seconds depending on
    // ComboBox11.
    void ForecastRun::chrono()
    {
        const auto rows = tableRows(ChronoTableRows, f.ComboBox11 == 1 ? 0.001 : 1.0);
        drawTable(rows);
        double seconds = 0.0;
        for (const auto &row : rows)
            seconds += row.first;
        const double r = registrationRate(seconds, false, 0.0, 0.0);
        const double points = std::nearbyint(r * seconds);
        const double memory = memoryPercent(points);
        publish(points, memory, common::RoundSignificant5(seconds + settling + ocpTotal),
                show(points));
        // This mode reports lack of memory itself; run() leaves it out of the general check so
        // that the warning does not appear twice.
        if (memory > 100.0)
            warn("Ошибка! Для выполнения программы не хватит памяти.", 2);
    }

    // Common last part of both pulse modes: seconds is the length of one pulse, and offsetSeconds
    // only affects the choice of the sampling interval. few and many are the warnings for under 10
    // and over 1000 points per pulse.
    void ForecastRun::pulses(
            double seconds, double offsetSeconds, std::string_view few, std::string_view many)
    {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // lengths; planPulses() divides by this value.
        if (!(seconds > 0.0) || !std::isfinite(seconds))
            throw NoEstimate{};
        const long long typedCount = common::CleanStrToInt(f.Edit34);
        const long long typedEvery = common::CleanStrToInt(f.Edit35);
        const PulsePlan plan = planPulses(seconds, offsetSeconds, typedCount, typedEvery);
        rep.labels.push_back({"Label99", show(plan.interval), Colour::Black, {}});
        if (plan.pointsPerPulse > 1000.0)
            warn(many, 2);
        if (plan.pointsPerPulse < 10.0)
            warn(few, 2);
        // Compares with the numbers as typed, so it needs the values read before the fields are
        // overwritten below. White clears the mark when nothing was corrected.
        paint("Edit34", plan.count != typedCount ? Colour::Red : Colour::White);
        paint("Edit35", plan.every != typedEvery ? Colour::Red : Colour::White);
        f.Edit34 = std::to_string(plan.count);
        f.Edit35 = std::to_string(plan.every);
        rep.labels.push_back({"Label102", std::to_string(plan.stored), Colour::Black, {}});
        rep.labels.push_back({"Label104",
                show(common::RoundSignificant5(static_cast<double>(plan.every) * seconds)),
                Colour::Black, {}});
        const double duration = common::RoundSignificant5(
                static_cast<double>(plan.count) * seconds + settling + ocpTotal);
        // The points figure is for one pulse, while memory covers all stored pulses; the text
        // shows both, as in 990x91.
        publish(plan.pointsPerPulse, plan.memoryPercent, duration,
                show(plan.pointsPerPulse) + "x" + std::to_string(plan.stored));
    }

    // Treats the whole cyclic sweep as one pulse: it is simulated once, and its length goes to
    // pulses().
    void ForecastRun::pulseSweep()
    {
        double a = value(f.Edit15, f.Reference16);
        const double high = value(f.Edit16, f.Reference17);
        const double low = value(f.Edit17, f.Reference18);
        const double v = typed(f.Edit18);
        const int cycles = common::CleanStrToInt(f.Edit19);
        firstValue = a;
        cyclicChecks(true, a, high, low);
        sweepStepLabel("Label88", v, true);
        // The limit on drawn passes is far beyond what the walk can reach, so every simulated
        // point is drawn. An unfinished walk is reported by a warning instead of the title suffix.
        const SweepSimulation sim = simulateSweep({a, high, low, v, std::fabs(high - low), 130.0, a,
                                                          2.0 * cycles, 201, 1 << 30, fac.time},
                rep.series[0]);
        if (2.0 * cycles > 200.0)
            warn("Ошибка! Циклов не должно быть больше ста", 2);
        if (!sim.reached)
            warn("Предупреждение! Диаграмма прогноза прорисована сокращенно", 0);
        // The title quotes the pulse count as entered, because pulses() may rewrite Edit34 only
        // afterwards.
        if (strictInt(f.Edit34) > 1)
            rep.bottomTitle += ", изображен только один импульс из " + f.Edit34;
        workEnd = sim.seconds / fac.time;
        pulses(sim.seconds, 30e-6,
                "Слишком малый массив данных на один импульс. Увеличте пределы развертки или "
                "уменьшите скорость развертки",
                "Слишком большой массив данных на один импульс. Уменьшите длительность импульса "
                "увеличив скорость развертки или сузив пределы развертки");
    }

    // Builds one pulse from the table, with durations in microseconds or milliseconds depending on
    // ComboBox11, and plans its repetition through pulses().
    void ForecastRun::arbitraryPulse()
    {
        const auto rows = tableRows(PulseTableRows, f.ComboBox11 == 1 ? 1e-6 : 1e-3);
        drawTable(rows);
        if (strictInt(f.Edit34) > 1)
            rep.bottomTitle += ", изображен только один импульс из " + f.Edit34;
        double seconds = 0.0;
        for (const auto &row : rows)
            seconds += row.first;
        pulses(seconds, 18e-6,
                "Слишком малый массив данных на один импульс. Увеличте длительность импульса "
                "увеличив длительность какого либо значения или их кол-во",
                "Слишком большой массив данных на один импульс. Уменьшите длительность импульса "
                "уменьшив длительность какого либо выходного значения или их кол-во");
    }

    // Adds the settling time and the four phases around the work, which occupies the time from 0
    // to workEnd. It must run after the mode routine, since it reads series 0, firstValue and
    // workEnd.
    void ForecastRun::auxiliaryPhases()
    {
        if (ctx.workOnly)
            return;
        // These defaults give a wave between -1 and 1 when the work curve is empty. Under current
        // control the amplitude is 0, so the phases become flat lines at firstValue.
        double centre = 0.0;
        double amplitude = 1.0;
        const auto &work = rep.series[0].y;
        if (current) {
            centre = firstValue;
            amplitude = 0.0;
        } else if (f.kind == ModeKind::Stationary) {
            amplitude = potentialRange(cfg, f.ComboBox1 + 1).fullScale / fac.potential;
        } else if (!work.empty()) {
            const auto [lo, hi] = std::minmax_element(work.begin(), work.end());
            // Centres the wave on the work curve and gives it the same height, so the phases do
            // not stretch the chart's vertical scale.
            centre = (*lo + *hi) / 2.0;
            amplitude = std::fabs(*hi - *lo) / 2.0;
        }
        // Draws one phase as five sine periods and returns its length in display units, or 0 for a
        // phase without duration, so the caller can stack the next one behind it. Phases before
        // the work run from right to left into negative time.
        auto phase = [&](ForecastSeries &series, double seconds, bool before, double offset) {
            const double span = seconds / fac.time;
            if (!(span > 0.0))
                return 0.0;
            for (int k = 0; k <= 100; ++k) {
                const double wave = std::sin(31.415 * k / 100.0) * amplitude;
                if (before)
                    series.add(-span * k / 100.0 - offset, centre - wave);
                else
                    series.add(span * k / 100.0 + offset, centre + wave);
            }
            return span;
        };
        double offset = 0.0;
        if (settling > 0.0) {
            const double span = settling / fac.time;
            if (f.control == ControlKind::Voltmeter) {
                phase(rep.series[5], settling, true, 0.0);
            } else {
                rep.series[5].add(0.0, firstValue);
                rep.series[5].add(-span, firstValue);
            }
            offset = span;
        }
        // Phases stack outwards from the work. With settling 5 s, Edit30 at 10 s and Edit29 at 20
        // s, they cover -5 to 0, -15 to -5 and -35 to -15.
        offset += phase(rep.series[1], typed(f.Edit30), true, offset);
        phase(rep.series[2], typed(f.Edit29), true, offset);
        // After the work the stacking starts again at its end, with Edit31 first and Edit32 behind
        // it.
        offset = workEnd;
        offset += phase(rep.series[4], typed(f.Edit31), false, offset);
        phase(rep.series[3], typed(f.Edit32), false, offset);
    }

    // Sets the shared factors first, because the mode routines all read fac and current, then runs
    // the chosen mode, the memory check and the surrounding phases.
    void ForecastRun::run()
    {
        fac = checkFactors(f);
        current = f.control == ControlKind::Galvanostat;
        rep.bottomTitle = "t, " + std::string(unitCaption(TimeUnits, f.ComboBox32));
        switch (f.control) {
        case ControlKind::Galvanostat:
            rep.leftTitle = "I, " + std::string(unitCaption(CurrentUnits, f.ComboBox31));
            break;
        case ControlKind::VoltageSource:
            rep.leftTitle = "U, " + std::string(unitCaption(PotentialUnits, f.ComboBox27));
            break;
        default:
            rep.leftTitle = "E, " + std::string(unitCaption(PotentialUnits, f.ComboBox27));
            break;
        }
        rep.markSize = f.control == ControlKind::Voltmeter ? 1 : 2;
        // Two levels of failure. NoEstimate from a mode routine only drops the estimate, and the
        // phases are still drawn around whatever was charted. A conversion error leaves the whole
        // block, so the phases are skipped and the message goes into the report.
        try {
            settling = typed(f.Edit28);
            ocpTotal = typed(f.Edit29) + typed(f.Edit30) + typed(f.Edit31) + typed(f.Edit32);
            try {
                switch (f.kind) {
                case ModeKind::Stationary:
                    stationary();
                    break;
                case ModeKind::Steps:
                    steps();
                    break;
                case ModeKind::LinearSweep:
                    linearSweep();
                    break;
                case ModeKind::CyclicSweep:
                case ModeKind::MulticycleSweep:
                    cyclicSweep();
                    break;
                case ModeKind::ArbitraryChrono:
                    chrono();
                    break;
                case ModeKind::PulseSweep:
                    pulseSweep();
                    break;
                case ModeKind::ArbitraryPulse:
                    arbitraryPulse();
                    break;
                case ModeKind::Impedance:
                    impedance();
                    break;
                default:
                    break;
                }
            } catch (const NoEstimate &) {
                rep.estimated = false;
                rep.statusTexts = {};
            }
            if (rep.estimated && rep.memoryPercent > 100.0 && f.kind != ModeKind::ArbitraryChrono)
                warn("Ошибка! Для выполнения программы не хватит памяти", 2);
            auxiliaryPhases();
        } catch (const common::ConversionError &e) {
            rep.error = e.what();
        }
        // A replaced start or end means the drawn curve rests on an assumed midpoint, so the title
        // and hint say that the check is incomplete.
        if (replaced) {
            rep.chartTitle = "Полная проверка параметров и прогноз задаваемого сигнала невозможны!";
            rep.chartHint = "Перед запуском работы, рекомендую убедиться, что потенциал РЦ ячейки "
                            "корректен, а также, что стартовое (конечное) значение потенциала с "
                            "учетом потенциала РЦ окажется между макимумом и минимумом развертки.";
        } else {
            rep.chartHint = "Прогнозируемый внешний вид задаваемого сигнала. Режим вольтметра и "
                            "измерения потенциалов РЦ показаны синусоидой. Клик по диаграмме "
                            "включает/выключает всп. линии";
        }
    }

} // namespace checks

// Entry point. fields is changed as well as read: the registration rate and, in pulse modes, the
// pulse counts come back corrected, so a caller that needs the typed texts must keep its own copy.
ForecastReport Forecast(EditorFields &fields, const CheckContext &context)
{
    ForecastReport report;
    checks::ForecastRun(fields, context, report).run();
    return report;
}

} // namespace ovalis::techniques
