/*
 * Computes the response of a chosen equivalent circuit and writes it over the measured data of one
 * step. ReadCircuitControls turns the typed texts into CircuitSettings, and
 * SimulateEquivalentCircuit picks the target and passes them to one of the two point loops. Each
 * loop evaluates the circuit at the stored frequencies, skips points without a finite value and
 * applies the optional logarithm and shift. Frequencies are stored in Hz and become angular before
 * CircuitImpedance sees them.
 */
#include "core/processing/tools/EquivalentCircuits.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/TypedInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    constexpr double TwoPi = 2.0 * std::numbers::pi;

    using Complex = std::complex<double>;

    // A resistor r parallel to a capacitor c.
    Complex parallelC(double r, double c, double omega)
    {
        // With r = 100, c = 1e-6 and omega = 1e4 the product is 1, giving 50 - 50j. A zero r or c
        // needs no special case, since the denominator is then 1.
        return r / Complex(1.0, omega * r * c);
    }

    bool finite(Complex z)
    {
        return std::isfinite(z.real()) && std::isfinite(z.imag());
    }

    // The shift applies only together with the logarithm; without it the value returns unchanged.
    // A zero stays 0 instead of becoming minus infinity, but still takes the shift: 0 with 2
    // decades gives 2, and -100 gives 4.
    double logged(double value, const CircuitSettings &settings, bool shifted)
    {
        if (!settings.Logarithm)
            return value;
        if (value != 0.0)
            value = std::log10(std::fabs(value));
        return shifted && settings.Shift ? value + settings.Decades : value;
    }

    // The caller must make sure that r * c is not 0. For 1000 ohms and 1e-6 farads the result is
    // about 159.15 Hz.
    std::string resonance(double r, double c, char separator)
    {
        return common::FloatToText(common::RoundSignificant5(1.0 / (TwoPi * r * c)), separator)
                + " Гц";
    }

    // Ties a typed text to the name shown in its error and to the field it fills. It holds a
    // reference and a pointer, so the controls and settings must outlive it.
    struct Typed
    {
        const char *name;
        const std::string &text;
        double *into;
    };

} // namespace

Complex ParallelCpe(double r, double c, double p, double omega)
{
    // This is (j omega)^p in polar form: magnitude omega^p, angle p times 90 degrees. At p = 1 it
    // is j omega, and the element acts as a plain capacitor.
    const Complex jOmegaP = std::polar(std::pow(omega, p), p * std::numbers::pi / 2.0);
    return r / (1.0 + r * c * jOmegaP);
}

Complex CircuitImpedance(CircuitKind kind, const CircuitElements &e, double omega)
{
    switch (kind) {
    case CircuitKind::R1:
        return e.R1;
    case CircuitKind::R1C1:
        return parallelC(e.R1, e.C1, omega);
    case CircuitKind::R1C1R2:
        return parallelC(e.R1, e.C1, omega) + e.R2;
    case CircuitKind::Warburg: {
        // Without a Warburg coefficient there is no element, whatever the frequency.
        const Complex warburg =
                e.W1 == 0.0 ? Complex(0.0) : e.W1 * Complex(1.0, -1.0) / std::sqrt(omega);
        // W1 in series with R1 forms one branch, and the next line puts C1 across it. At omega = 0
        // a nonzero W1 makes the result not finite, which the callers skip.
        const Complex branch = e.R1 + warburg;
        return branch / (1.0 + Complex(0.0, omega * e.C1) * branch) + e.R2;
    }
    case CircuitKind::TwoCpe:
        return ParallelCpe(e.R1, e.C1, e.P1, omega) + ParallelCpe(e.R2, e.C2, e.P2, omega) + e.R3;
    }
    return Complex(0.0);
}

double CircuitSpectrumValue(CircuitKind kind, const CircuitElements &e, double f)
{
    if (kind != CircuitKind::Warburg)
        return CircuitImpedance(kind, e, TwoPi * f).real();
    // The series term is real here and uses f, not the angular frequency: R1 = 100, W1 = 50 and f
    // = 25 give r = 110. The return line is then the real part of r parallel to C1, plus R2.
    const double r = e.R1 + (e.W1 == 0.0 ? 0.0 : e.W1 / std::sqrt(f));
    const double x = TwoPi * f * r * e.C1;
    return r / (1.0 + x * x) + e.R2;
}

Result<CircuitSettings> ReadCircuitControls(const CircuitControls &controls, char separator)
{
    CircuitSettings settings;
    CircuitElements &e = settings.Elements;
    // All nine texts are read whatever circuit is chosen, so a bad R3 is refused even for a lone
    // R1. The first failure in this order is the one reported.
    const Typed typed[] = {{"R1", controls.Edit52, &e.R1}, {"R2", controls.Edit54, &e.R2},
            {"R3", controls.Edit67, &e.R3}, {"C1", controls.Edit53, &e.C1},
            {"C2", controls.Edit55, &e.C2}, {"W1", controls.Edit51, &e.W1},
            {"P1", controls.Edit65, &e.P1}, {"P2", controls.Edit66, &e.P2},
            {"Сдвиг", controls.Edit68, &settings.Decades}};
    for (const Typed &t : typed) {
        Result<TypedNumber> value = ReadTypedNumber(t.text, separator);
        if (!value)
            return Error{std::string(t.name) + ": " + value.message()};
        *t.into = value->Value;
    }
    // Scaling waits until every text has been read. A C1 typed as 53 with unit index 2 becomes 53
    // / 1e6 = 5.3e-5 farads; W1 and the exponents have no unit to apply.
    e.R1 *= SimulationUnitScale(controls.ComboBox36);
    e.R2 *= SimulationUnitScale(controls.ComboBox37);
    e.R3 *= SimulationUnitScale(controls.ComboBox49);
    e.C1 /= SimulationUnitScale(controls.ComboBox38);
    e.C2 /= SimulationUnitScale(controls.ComboBox39);
    // The clamp keeps the cast inside the enum: an index of -1 selects R1.
    settings.Kind = static_cast<CircuitKind>(std::clamp(controls.ComboBox33, 0, 4));
    settings.Target = controls.ComboBox32 == 0 ? CircuitTarget::Spectrum : CircuitTarget::Impedance;
    settings.Logarithm = controls.CheckBox81;
    settings.Shift = controls.CheckBox83;
    return settings;
}

int SimulateIntoImpedance(data::StepRecord &step, const CircuitSettings &settings)
{
    int skipped = 0;
    const int count = AcPoints(step);
    // Points are numbered from 1, so element 0 of the series is neither read nor written.
    for (int j = 1; j <= count; ++j) {
        const auto p = static_cast<std::size_t>(j);
        const Complex z = CircuitImpedance(settings.Kind, settings.Elements, TwoPi * step.F[p]);
        // Tested before either write, so a skipped point keeps both its Re and its Im.
        if (!finite(z)) {
            ++skipped;
            continue;
        }
        step.Re[p] = logged(z.real(), settings, true);
        // Adding 0 keeps a resistive point's reversed part from reading "-0".
        step.Im[p] = logged(-z.imag() + 0.0, settings, false);
    }
    return skipped;
}

int SimulateIntoSpectrum(data::SpectrumEntry &spectrum, const CircuitSettings &settings)
{
    int skipped = 0;
    const std::size_t held = std::min(spectrum.X.size(), spectrum.F.size());
    // Element 0 is unused, so arrays of 9 elements hold 8 points, even if PointCount says 10. This
    // keeps the loop inside the shorter of X and F.
    const int count =
            held == 0 ? 0 : std::min<int>(spectrum.PointCount, static_cast<int>(held) - 1);
    for (int j = 1; j <= count; ++j) {
        const auto p = static_cast<std::size_t>(j);
        const double x = CircuitSpectrumValue(settings.Kind, settings.Elements, spectrum.F[p]);
        if (!std::isfinite(x)) {
            ++skipped;
            continue;
        }
        spectrum.X[p] = logged(x, settings, true);
    }
    return skipped;
}

SimulationOutcome SimulateEquivalentCircuit(data::OpenDataStore &store, int block, int cycle,
        int step, const CircuitSettings &settings, char separator)
{
    SimulationOutcome outcome;
    // The ranges of block, cycle and step are checked before the spectrum lookup, and entry() is
    // called only once at() has shown points, so a refused step is not taken into use.
    if (settings.Target == CircuitTarget::Impedance) {
        if (data::StepRecord *s = StepWithPoints(store, block, cycle, step, data::PointKind::Ac))
            outcome.SkippedPoints = SimulateIntoImpedance(*s, settings);
        else
            outcome.Refusal = "В активном шаге нет точек импеданса: схема не рассчитана";
    } else if (block >= 1 && block <= data::OpenDataStore::MaxBlocks && data::isCycle(cycle)
            && data::isStep(step) && store.Spectra.at(block, cycle, step).PointCount > 0) {
        outcome.SkippedPoints =
                SimulateIntoSpectrum(store.Spectra.entry(block, cycle, step), settings);
    } else {
        outcome.Refusal = "В активном шаге нет данных X(F): схема не рассчитана";
    }
    // Set after a refusal too, since the text depends only on the settings.
    outcome.Label140 = ResonanceText(settings.Kind, settings.Elements, separator);
    return outcome;
}

std::string ResonanceText(CircuitKind kind, const CircuitElements &e, char separator)
{
    if (kind != CircuitKind::R1C1 && kind != CircuitKind::R1C1R2 && kind != CircuitKind::TwoCpe)
        return "---";
    std::string text;
    if (e.R1 * e.C1 != 0.0)
        text = "Резонанс R1||C1 при " + resonance(e.R1, e.C1, separator);
    // The wording depends on whether the first pair left any text: with R1 * C1 = 0 the second
    // pair opens the line with a capital and no comma.
    if (kind == CircuitKind::TwoCpe && e.R2 * e.C2 != 0.0)
        text += (text.empty() ? "Резонанс R2||C2 при " : ", резонанс R2||C2 при ")
                + resonance(e.R2, e.C2, separator);
    return text.empty() ? "---" : text;
}

std::string SkippedPointsNote(int count)
{
    if (count <= 0)
        return {};
    return "Точек без значения модели (оставлены как были): " + std::to_string(count);
}

} // namespace ovalis::processing::tools
