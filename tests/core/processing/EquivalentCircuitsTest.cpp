/*
 * Checks the simulated impedance of five equivalent circuits against numpy formulas, hand-worked
 * values and limits at very low and high frequency. The window's texts and boxes go through
 * ReadCircuitControls, which yields settings or a message; SimulateEquivalentCircuit then writes
 * the circuit into a stored step or spectrum and returns the resonance label with a count of
 * skipped points. Series run from index 1, and Im holds the negated imaginary part, so a
 * capacitive circuit shows positive values. The last test covers the arrows that scale a typed
 * number.
 */
#include "core/processing/tools/EquivalentCircuits.h"

#include "core/processing/tools/TypedInput.h"
#include "support/NumpyReference.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ovalis::processing::tools {
namespace {

    using test::points;

    // Filled by position: R1, R2, R3, C1, C2, W1, then the two exponents. Shorter lists elsewhere
    // leave the tail at its defaults, so an element's place in the list matters.
    const CircuitElements Elements{100.0, 30.0, 5.0, 10e-6, 2e-3, 50.0, 0.8, 0.65};
    // Six values in hertz, all above zero because the Warburg term divides by the root of the
    // frequency. The numpy test sizes its step with a literal 6, so a change in length must be
    // made there too.
    const std::vector<double> Frequencies{0.01, 0.1, 1.0, 13.7, 1000.0, 1e5};

    void expectRelative(double got, double want, const char *what)
    {
        EXPECT_NEAR(got, want, std::fabs(want) * 1e-12) << what;
    }

    TEST(EquivalentCircuits, EachCircuitAgreesWithNumpyFromItsDefinition)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        const CircuitElements &e = Elements;
        // The position of a formula in z is the number of its CircuitKind, so both must keep the
        // same order. The imaginary parts leave with a minus sign, as the step stores them. x3 is
        // a separate reference for the spectrum of kind 3: W1 is divided by the root of f in
        // hertz, not of w, and r is real.
        const auto ref = test::runPythonReference(
                "f = inp['f']; R1, R2, R3, C1, C2, W1, P1, P2 = inp['e']\n"
                "w = 2 * np.pi * f\n"
                "cpe = lambda R, C, P: R / (1 + R * C * (1j * w) ** P)\n"
                "b = R1 + W1 * (1 - 1j) / np.sqrt(w)\n"
                "z = [R1 + 0 * w, R1 / (1 + 1j * w * R1 * C1), R1 / (1 + 1j * w * R1 * C1) + R2,\n"
                "     b / (1 + 1j * w * C1 * b) + R2, cpe(R1, C1, P1) + cpe(R2, C2, P2) + R3]\n"
                "for k in range(5):\n"
                "    out['re%d' % k] = z[k].real\n"
                "    out['im%d' % k] = -z[k].imag\n"
                "r = R1 + W1 / np.sqrt(f)\n"
                "out['x3'] = r / (1 + (w * r * C1) ** 2) + R2\n",
                {{"f", Frequencies}, {"e", {e.R1, e.R2, e.R3, e.C1, e.C2, e.W1, e.P1, e.P2}}});
        ASSERT_FALSE(ref.empty());
        for (int k = 0; k <= 4; ++k) {
            SCOPED_TRACE(k);
            const auto kind = static_cast<CircuitKind>(k);
            // Re and Im start at 7, so a point the simulation passes over shows up as a mismatch.
            data::StepRecord step =
                    test::acStep(Frequencies, std::vector(6, 7.0), std::vector(6, 7.0));
            data::SpectrumEntry spectrum;
            // Six frequencies take slots 1 to 6 of eight; slot 0 and the last stay outside
            // PointCount.
            spectrum.F.assign(Frequencies.size() + 2, 0.0);
            std::copy(Frequencies.begin(), Frequencies.end(), spectrum.F.begin() + 1);
            spectrum.X.assign(spectrum.F.size(), 0.0);
            spectrum.PointCount = static_cast<int>(Frequencies.size());
            CircuitSettings settings;
            settings.Kind = kind;
            settings.Elements = e;
            EXPECT_EQ(SimulateIntoImpedance(step, settings), 0);
            EXPECT_EQ(SimulateIntoSpectrum(spectrum, settings), 0);
            const std::string n = std::to_string(k);
            for (std::size_t j = 0; j < Frequencies.size(); ++j) {
                SCOPED_TRACE(Frequencies[j]);
                expectRelative(step.Re[j + 1], ref.at("re" + n)[j], "Re");
                if (k == 0)
                    EXPECT_EQ(step.Im[j + 1], 0.0);
                else
                    expectRelative(step.Im[j + 1], ref.at("im" + n)[j], "Im");
                expectRelative(
                        spectrum.X[j + 1], k == 3 ? ref.at("x3")[j] : ref.at("re" + n)[j], "X");
            }
        }
    }

    TEST(EquivalentCircuits, TheWarburgCircuitAndTheLimits)
    {
        // ((R1 - W1) || C1) - R2 with R1 = 100, W1 = 50, C1 = 10 uF, R2 = 0 at 100 rad/s.
        const std::complex<double> z =
                CircuitImpedance(CircuitKind::Warburg, {100.0, 0.0, 0.0, 10e-6, 0.0, 50.0}, 100.0);
        // By hand: the branch is 100 + 50(1 - j)/10 = 105 - 5j, and 1 + 0.001j(105 - 5j) = 1.005 +
        // 0.105j. Their quotient is 102.835 - 15.719j.
        EXPECT_NEAR(z.real(), 102.835, 5e-4);
        EXPECT_NEAR(-z.imag(), 15.719, 5e-4);

        struct Case
        {
            CircuitKind kind;
            double omega;
            double re;
        };

        // At 1e-9 rad/s the capacitor is open and R1 remains, giving 100, or 130 with R2; at 1e13
        // it shorts R1 and leaves 0 or 30. Warburg has no low case, since W1 over the root of
        // omega grows without bound there.
        const Case cases[] = {{CircuitKind::R1C1, 1e-9, 100.0}, {CircuitKind::R1C1, 1e13, 0.0},
                {CircuitKind::R1C1R2, 1e-9, 130.0}, {CircuitKind::R1C1R2, 1e13, 30.0},
                {CircuitKind::Warburg, 1e13, 30.0}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.omega);
            const std::complex<double> v = CircuitImpedance(c.kind, Elements, c.omega);
            EXPECT_NEAR(v.real(), c.re, 1e-6);
            EXPECT_NEAR(v.imag(), 0.0, 1e-6);
        }
        // Exponents of 1 make the two-element circuit two plain R || C pairs.
        CircuitElements e = Elements;
        e.P1 = e.P2 = 1.0;
        for (double f : Frequencies) {
            const double w = 2.0 * std::numbers::pi * f;
            // The second pair passes R2 and C2 in the places of R1 and C1, which are the two
            // elements this kind uses.
            const std::complex<double> pairs = CircuitImpedance(CircuitKind::R1C1, e, w)
                    + CircuitImpedance(CircuitKind::R1C1, {e.R2, 0, 0, e.C2}, w) + e.R3;
            const std::complex<double> cpe = CircuitImpedance(CircuitKind::TwoCpe, e, w);
            EXPECT_NEAR(cpe.real(), pairs.real(), 1e-12 * std::abs(pairs));
            EXPECT_NEAR(cpe.imag(), pairs.imag(), 1e-12 * std::abs(pairs));
        }
    }

    TEST(EquivalentCircuits, TheTabWritesLogarithmsShiftsAndTheResonance)
    {
        data::OpenDataStore store;
        // About 159.155 Hz, so omega is 1000. With R1 = 1 kOhm and C1 = 1 uF, omega R C is then 1
        // and the impedance 1000 / (1 + j) = 500 - 500j. The 0 Hz point beside it serves the
        // skipping check below.
        const double f0 = 1000.0 / (2.0 * std::numbers::pi);
        store.block(1).step(2, 3) = test::acStep({f0, 0.0, 50.0}, {9, 9, 9}, {9, 9, 9});
        data::SpectrumEntry &x = store.Spectra.entry(1, 2, 3);
        x.X = {0, 9, 9, 0};
        x.F = {0, 10, 0, 0};
        x.PointCount = 2;

        CircuitControls controls;
        controls.Edit52 = "100";
        Result<CircuitSettings> settings = ReadCircuitControls(controls, ',');
        ASSERT_TRUE(settings.ok());
        SimulationOutcome outcome = SimulateEquivalentCircuit(store, 1, 2, 3, *settings, ',');
        const data::StepRecord &s = store.block(1).step(2, 3);
        EXPECT_EQ(points(s.Re, 3), std::vector(3, 100.0));
        EXPECT_EQ(points(s.Im, 3), std::vector(3, 0.0));
        EXPECT_EQ(outcome.Label140, "---");

        controls.CheckBox81 = true;
        controls.CheckBox83 = true;
        controls.Edit68 = "3";
        SimulateEquivalentCircuit(store, 1, 2, 3, *ReadCircuitControls(controls, ','), ',');
        // The logarithm comes before the shift: log10(100) + 3 = 5, where the other order would
        // give log10(103), about 2.01. An imaginary part of 0 stays 0.
        EXPECT_EQ(points(s.Re, 3), std::vector(3, 5.0));
        EXPECT_EQ(points(s.Im, 3), std::vector(3, 0.0));
        controls.ComboBox32 = 0; // into X(F)
        SimulateEquivalentCircuit(store, 1, 2, 3, *ReadCircuitControls(controls, ','), ',');
        EXPECT_EQ(points(x.X, 2), std::vector(2, 5.0));

        controls = {};
        controls.ComboBox33 = 1;
        controls.Edit52 = "1";
        controls.ComboBox36 = 1; // КОм
        controls.Edit53 = "1";
        controls.ComboBox38 = 2; // мкФ
        outcome =
                SimulateEquivalentCircuit(store, 1, 2, 3, *ReadCircuitControls(controls, ','), ',');
        EXPECT_NEAR(s.Re[1], 500.0, 1e-9);
        EXPECT_NEAR(s.Im[1], 500.0, 1e-9);
        EXPECT_EQ(outcome.Label140, "Резонанс R1||C1 при 159,155 Гц");

        // The Warburg term has no value at 0 Hz: that point keeps its data and is counted.
        controls.ComboBox33 = 3;
        const double before = s.Re[2];
        outcome =
                SimulateEquivalentCircuit(store, 1, 2, 3, *ReadCircuitControls(controls, '.'), '.');
        EXPECT_EQ(outcome.SkippedPoints, 1);
        EXPECT_EQ(s.Re[2], before);
        EXPECT_FALSE(SkippedPointsNote(outcome.SkippedPoints).empty());
        EXPECT_EQ(outcome.Label140, "---");

        // A step without points is not created, and the label is still set.
        controls.ComboBox33 = 4;
        outcome =
                SimulateEquivalentCircuit(store, 7, 1, 1, *ReadCircuitControls(controls, '.'), '.');
        EXPECT_FALSE(std::as_const(store).block(7).hasCycle(1));
        // R2 and C2 come from the default texts 54 and 55 (uF): 1 / (2 pi * 54 * 55e-6) = 53.588
        // Hz.
        EXPECT_EQ(
                outcome.Label140, "Резонанс R1||C1 при 159.155 Гц, резонанс R2||C2 при 53.588 Гц");
    }

    TEST(EquivalentCircuits, TypedValuesUnitsAndTheirRefusal)
    {
        CircuitControls controls;
        controls.ComboBox37 = 2; // МОм
        controls.ComboBox39 = 4; // пФ
        controls.ComboBox49 = -1;
        Result<CircuitSettings> s = ReadCircuitControls(controls, ',');
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->Elements.R1, 52.0);
        EXPECT_EQ(s->Elements.R2, 54e6);
        EXPECT_EQ(s->Elements.R3, 67.0);
        EXPECT_NEAR(s->Elements.C1, 53e-6, 1e-20);
        EXPECT_NEAR(s->Elements.C2, 55e-12, 1e-26);
        EXPECT_EQ(s->Elements.W1, 51.0);
        EXPECT_EQ(s->Target, CircuitTarget::Impedance);
        controls.Edit66 = "1-2";
        s = ReadCircuitControls(controls, ',');
        ASSERT_FALSE(s.ok());
        // Searching backwards from position 0 is a starts-with test: the message has to name the
        // refused field first.
        EXPECT_EQ(s.message().rfind("P2: ", 0), 0u);

        // A zero R or C makes the product RC zero and leaves no frequency to show; in the second
        // line each of the two pairs has one.
        EXPECT_EQ(ResonanceText(CircuitKind::R1C1, {0.0, 0, 0, 1e-6}, '.'), "---");
        EXPECT_EQ(ResonanceText(CircuitKind::TwoCpe, {1000.0, 0, 0, 0.0, 1e-6}, '.'), "---");
    }

    TEST(EquivalentCircuits, ArrowsKeepFiveSignificantDigits)
    {
        struct Case
        {
            const char *factor;
            const char *value;
            ArrowDirection direction;
            const char *result;
        };

        // Factor and value accept either decimal sign, and a computed result takes the one passed
        // in. 52 / 1.05 = 49.5238 is rounded to 49,524. Dividing by 0 keeps the value, while
        // multiplying by 0 gives 0.
        const Case cases[] = {{"1.05", "52", ArrowDirection::Multiply, "54,6"},
                {"1,05", "52", ArrowDirection::Divide, "49,524"},
                {"0", "52", ArrowDirection::Divide, "52"},
                {"0", "52", ArrowDirection::Multiply, "0"},
                {"1.01", "1.05", ArrowDirection::Multiply, "1,0605"},
                {"1.1", "1.05", ArrowDirection::Divide, "0,95455"},
                // A step past the largest number leaves the field as it was.
                {"10", "1,5E308", ArrowDirection::Multiply, "1,5E308"},
                {"1e-300", "1e308", ArrowDirection::Divide, "1e308"}};
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.factor) + " " + c.value);
            Result<std::string> text = ArrowStep(c.factor, c.value, c.direction, ',');
            ASSERT_TRUE(text.ok());
            EXPECT_EQ(*text, c.result);
        }
        EXPECT_FALSE(ArrowStep("1.05", "1-2", ArrowDirection::Multiply, ',').ok());
        EXPECT_EQ(*ArrowStep(1.1, "1.05", ArrowDirection::Divide, '.'), "0.95455");
        EXPECT_EQ(ArrowValue(10.0, 1e308, ArrowDirection::Multiply), 1e308);
    }

} // namespace
} // namespace ovalis::processing::tools
