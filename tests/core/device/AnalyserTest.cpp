/*
 * Checks the numerical steps from raw sine readings to a corrected impedance, plus the frames sent
 * to set up the analyser. Expected impedances are rebuilt here with complex arithmetic from the
 * circuit being modelled, so the code under test is compared with an independent formula.
 * `measured` packs a voltage and a current reading into the structure that `CorrectImpedance`
 * updates in place, and `expectCorrected` compares the outcome. The remaining tests use tables of
 * hand-worked values, including range numbers and windows just outside what is accepted.
 */
#include "core/device/Analyser.h"

#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace ovalis::device;
using namespace ovalis::instrument;
using cplx = std::complex<double>;

namespace {

constexpr double Pi = std::numbers::pi;

/// Expects `area`'s corrected impedance to equal `z` to a relative 1e-9.
void expectCorrected(const ImpedanceCorrection &area, cplx z)
{
    // Both parts share a tolerance taken from |z|, so a part that is zero or tiny beside the other
    // isn't held to an impossible relative error.
    double tolerance = 1e-9 * std::abs(z);
    EXPECT_NEAR(area.CorrectedRe, z.real(), tolerance);
    EXPECT_NEAR(area.CorrectedIm, z.imag(), tolerance);
}

// The initialiser alternates voltage and current: in-phase parts first, then quadrature parts. The
// last two values are the corrected impedance, which starts at zero until `CorrectImpedance` fills
// it in.
ImpedanceCorrection measured(cplx v, cplx i0)
{
    return {v.real(), i0.real(), v.imag(), i0.imag(), 0.0, 0.0};
}

} // namespace

TEST(SineComponents, SeparatesInPhaseAndQuadratureOverWholePeriods)
{
    struct Case
    {
        const char *name;
        // Sample numbers count from 1 and include both ends: 1 to 100 is 100 samples, or five
        // periods of 20, and 41 to 240 is ten periods. Whole periods are what make the offset and
        // the other component average out.
        int first;
        int last;
        double inPhase;
        double quadrature;
        double offset;
    };

    // 50 Hz sampled every millisecond: 20 points a period; the window's mean time is the
    // phase origin, so x = A cos(2πf(t - mt)) + B sin(2πf(t - mt)) + offset.
    const Case cases[] = {
            {"pure cosine", 1, 100, 1.0, 0.0, 0.0},
            {"quadrature and offset", 1, 100, 0.0, -2.5, 10.0},
            {"both, window inside a longer series", 41, 240, 0.25, 0.75, -3.0},
    };
    constexpr double F = 50.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> t(300);
        std::vector<float> x(300);
        // Mean time of the window, in seconds. Samples 1 to 100 give 50.5 ms, which falls between
        // two samples; a phase origin at the first sample instead would mix the two components.
        double mt = (c.first + c.last) / 2.0 * 0.001;
        for (std::size_t k = 0; k < t.size(); ++k) {
            // Index k holds sample number k + 1, so the first element is at 1 ms. This keeps the
            // times in step with the 1-based window numbers used for `mt`.
            double time = static_cast<double>(k + 1) * 0.001;
            double theta = 2.0 * Pi * F * (time - mt);
            t[k] = static_cast<float>(time);
            x[k] = static_cast<float>(
                    c.inPhase * std::cos(theta) + c.quadrature * std::sin(theta) + c.offset);
        }
        auto result = SineComponents(t, x, c.first, c.last, F);
        ASSERT_TRUE(result.has_value());
        // The series are stored as float, so the tolerance has to leave room for single-precision
        // rounding of both times and values.
        EXPECT_NEAR(result->SineInPhase, c.inPhase, 1e-4);
        EXPECT_NEAR(result->SineQuadrature, c.quadrature, 1e-4);
    }
}

TEST(SineComponents, ComputesNothingForAWindowItCannotUse)
{
    std::vector<float> series(10, 1.0F);
    // In order: a single sample, a reversed window, a start below 1, an end past the ten samples,
    // and a negative start.
    for (auto [first, last] : {std::pair{5, 5}, {6, 5}, {0, 5}, {5, 11}, {-3, 2}}) {
        SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
        EXPECT_FALSE(SineComponents(series, series, first, last, 50.0).has_value());
    }
    // The window 1 to 5 fits the ten times but not the four values, so both lengths have to be
    // checked.
    std::vector<float> shorter(4, 1.0F);
    EXPECT_FALSE(SineComponents(series, shorter, 1, 5, 50.0).has_value());
}

TEST(ImpedanceScale, GainRatioByChassis)
{
    // Gains not set below keep their defaults; the "zero current gain" case depends on that for
    // current range 2.
    DeviceConstants constants;
    ChannelConstants &ch1 = constants.Channel[1];
    ch1.PotentialAdcGain[1] = 300;
    ch1.PotentialAdcGain[2] = 500;
    ch1.PotentialAdcGain[4] = 800;
    ch1.CurrentAdcGain[3] = 400;
    ch1.CurrentAdcGain[9] = 250;

    struct Case
    {
        const char *name;
        std::int32_t chassis;
        int p;
        int c;
        double expected;
    };

    // The expected scale is potential gain / current gain x 10^c, before the configured factor.
    // The first case gives 500 / 400 x 1000 = 1250. A zero or out-of-table current gain makes the
    // ratio 1, leaving 10^c, while a potential range outside the table gives 0. Chassis 25 and 30
    // replace the potential range by a fixed one: p = 4 on chassis 30 uses 300 x 0.375 = 112.5,
    // hence 281.25.
    const Case cases[] = {
            {"plain", 18, 2, 3, 500.0 / 400.0 * 1e3},
            {"plain, finest current range", 18, 1, 9, 300.0 / 250.0 * 1e9},
            {"zero current gain", 18, 2, 2, 1e2},
            {"chassis 25 takes range 4, doubled for range 1", 25, 1, 3, 2.0 * 800.0 / 400.0 * 1e3},
            {"chassis 25, range 2", 25, 2, 3, 800.0 / 400.0 * 1e3},
            {"chassis 30 takes range 1 x 0.375", 30, 4, 3, 300.0 * 0.375 / 400.0 * 1e3},
            {"potential range outside the table", 18, 5, 3, 0.0},
            {"current range outside the table", 18, 2, 10, 1e10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceConfig config;
        config.ChassisTypeCode = c.chassis;
        // A factor other than 1 shows that it multiplies each result, the fallback ones included:
        // 1250 becomes 1241.25.
        config.ImpedanceScaleFactor = 0.993;
        EXPECT_NEAR(ImpedanceScale(constants, config, c.p, c.c), c.expected * 0.993,
                std::abs(c.expected) * 1e-12);
    }
}

TEST(CalibrationPair, ReferenceAndParasiticEntries)
{
    // Each entry is set to its own index, so the values returned reveal which positions were read.
    DeviceConstants constants;
    for (std::size_t i = 0; i < constants.AnalyserCalibration.size(); ++i)
        constants.AnalyserCalibration[i] = static_cast<double>(i);

    struct Case
    {
        int p;
        int c;
        double a;
        double b;
    };

    // B sits at 9(p - 1) + (c - 1) and A 36 entries later. For p = 4, c = 9 that is 27 + 8 = 35
    // and 71.
    for (Case c : {Case{1, 1, 36, 0}, {1, 9, 44, 8}, {2, 1, 45, 9}, {4, 9, 71, 35}}) {
        SCOPED_TRACE(std::to_string(c.p) + "/" + std::to_string(c.c));
        auto pair = CalibrationPair(constants, c.p, c.c);
        ASSERT_TRUE(pair.has_value());
        EXPECT_EQ(pair->A, c.a);
        EXPECT_EQ(pair->B, c.b);
    }
    // One step outside each end of the accepted ranges, p from 1 to 4 and c from 1 to 9.
    for (auto [p, c] : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, 10}})
        EXPECT_FALSE(CalibrationPair(constants, p, c).has_value()) << p << "/" << c;
}

TEST(CorrectImpedance, EveryBranchAgainstTheCircuitItModels)
{
    const cplx v(0.8, -0.3);
    const cplx i0(2e-3, 5e-4);
    constexpr double K = 1000.0;
    constexpr double F = 1e4;
    const double omega = 2.0 * Pi * F;
    // 6.28 differs from 2π by about 5 parts in 10,000, far more than the 1e-9 tolerance. Using the
    // wrong one of the two in a branch therefore fails the test, so don't merge them.
    const double omegaApprox = 6.28 * F;
    const cplx j(0.0, 1.0);

    // Impedance z with an element of impedance e in parallel removed.
    auto withoutParallel = [](cplx z, cplx e) { return 1.0 / (1.0 / z - 1.0 / e); };

    struct Case
    {
        const char *name;
        int variant;
        std::int32_t chassis;
        double A; ///< hundredths of pF or nH
        double B;
        cplx reference; ///< of the current measuring branch
        cplx expected;
    };

    // 4700 hundredths are 47, read as pF in the capacitive formulas and as nH in the inductive
    // ones.
    const double a = 4700.0 / 100.0;
    const double b = 2200.0 / 100.0;
    // Variant 1 references and parasitics are reactances 1 / (6.28 f C), taken as +j.
    const cplx xa = j / (omegaApprox * a * 1e-12);
    const cplx yb = j / (omegaApprox * b * 1e-12);
    const cplx parallelRef = K * xa / (K + xa);
    const cplx seriesRef = K + j * omegaApprox * a * 1e-9;
    // Chassis 25 and 26: k in parallel with a pF, with the true 2π.
    const cplx cpeRef = K / (1.0 - j * K * omega * a * 1e-12);
    // Each expected value follows the same path: the current is I0 divided by the reference, V is
    // divided by that current, and the parasitic of B is then taken out, in series for variant 2
    // and in parallel for variant 1. Chassis 25 and 26 change the reference alone; the variant
    // still decides how B is removed.
    const Case cases[] = {
            {"variant 2, no calibration: V / (I0 / k)", 2, 18, 0, 0, K, v / (i0 / K)},
            {"variant 2, series inductances", 2, 18, 4700, 2200, seriesRef,
                    v / (i0 / seriesRef) - j * omegaApprox * b * 1e-9},
            {"variant 1, parallel capacitances", 1, 18, 4700, 2200, parallelRef,
                    withoutParallel(v / (i0 / parallelRef), yb)},
            {"variant 1, B = 0 still removes 1e6 in parallel", 1, 18, 4700, 0, parallelRef,
                    withoutParallel(v / (i0 / parallelRef), j * 1e6)},
            {"variant 1, A = 0 puts 1e6 beside k", 1, 18, 0, 2200, K * j * 1e6 / (K + j * 1e6),
                    withoutParallel(v / (i0 * (K + j * 1e6) / (K * j * 1e6)), yb)},
            {"chassis 25, variant 2", 2, 25, 4700, 2200, cpeRef,
                    v / (i0 / cpeRef) - j * omegaApprox * b * 1e-9},
            {"chassis 26, variant 1", 1, 26, 4700, 2200, cpeRef,
                    withoutParallel(v / (i0 / cpeRef), yb)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case because the correction overwrites the current fields.
        ImpedanceCorrection area = measured(v, i0);
        CorrectImpedance(c.variant, c.A, c.B, K, F, c.chassis, area);
        expectCorrected(area, c.expected);
        // The current fields change from the raw reading I0 to the actual current I0 / reference,
        // while the voltage fields must stay exactly as they were.
        cplx current = i0 / c.reference;
        EXPECT_NEAR(area.CurrentInPhase, current.real(), 1e-9 * std::abs(current));
        EXPECT_NEAR(area.CurrentQuadrature, current.imag(), 1e-9 * std::abs(current));
        EXPECT_EQ(area.VoltageInPhase, v.real());
        EXPECT_EQ(area.VoltageQuadrature, v.imag());
    }
}

TEST(CorrectImpedance, ZeroDenominatorsGiveTheFixedValues)
{
    const cplx v(0.8, -0.3);

    struct Case
    {
        const char *name;
        int variant;
        double k;
        double f;
        cplx i0;
        cplx vIn;
        double B;
        cplx expected;
    };

    const Case cases[] = {
            // No current: Z = 1e7 + j1e7, then the series inductance of B is removed.
            {"no current", 2, 1000, 1e3, 0.0, v, 100, cplx(1e7, 1e7 - 6.28 * 1e3 * 1.0 / 1e9)},
            // No reference: the current becomes 1e7 + j1e7 and V is divided by it.
            {"no reference (k = 0)", 2, 0, 1e3, cplx(1e-3, 0), v, 0, v / cplx(1e7, 1e7)},
            // X = 1e6 and k = 1e6 make the reference 5e5 + j5e5 exactly, so I0 equal to it gives
            // I = 1 and V = j1e6 meets the 1e6 parallel reactance of B = 0: R² + (X - Y)² = 0.
            {"parasitic equal to the impedance", 1, 1e6, 1e3, cplx(5e5, 5e5), cplx(0, 1e6), 0,
                    cplx(1e7, 1e7)},
            // At 0 Hz no reactance has a value: both become 1e6, whatever A and B are.
            {"zero frequency", 1, 1e6, 0.0, cplx(5e5, 5e5), cplx(0, 1e6), 2200, cplx(1e7, 1e7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImpedanceCorrection area = measured(c.vIn, c.i0);
        CorrectImpedance(c.variant, 0, c.B, c.k, c.f, 18, area);
        expectCorrected(area, c.expected);
        // `expectCorrected` looks at the impedance alone, so an infinite or NaN current after a
        // zero reference has to be caught separately.
        EXPECT_TRUE(std::isfinite(area.CurrentInPhase) && std::isfinite(area.CurrentQuadrature));
    }
}

TEST(AnalyserFrames, SetupAndValuePair)
{
    AnalyserSetup setup{7, 1, 0, 1000.0, -5000, 5000, 2};
    auto frame = setup.encode();
    ASSERT_TRUE(frame.ok());
    // Bytes 0 to 7 hold the frequency in micro-hertz, high byte first: 1000 Hz is 1,000,000,000 =
    // 0x3B9ACA00. Each shift is sent as a 16-bit value with 5000 added, so -5000 becomes 0 and
    // 5000 becomes 10000 = 0x2710. The last four bytes are zero.
    EXPECT_EQ(*frame,
            (std::array<std::uint8_t, 20>{0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00, 7, 1, 0, 0x00, 0x00,
                    0x27, 0x10, 2, 0, 0, 0, 0}));
    // Ties go to the even micro-hertz.
    setup.Frequency = 0.0000025;
    // Byte 7 is the lowest frequency byte; 2.5 µHz gives 2 there, where rounding halves up would
    // give 3.
    EXPECT_EQ((*setup.encode())[7], 2);

    struct Refused
    {
        const char *name;
        double frequency;
        std::int32_t potentialShift;
        std::int32_t currentShift;
    };

    // With 5000 added, a shift has to fit 0 to 65535, which allows -5000 to 60535; the two shift
    // cases miss those ends by one.
    for (const Refused &r : {Refused{"negative frequency", -1.0, 0, 0},
                 Refused{"frequency without a value", std::nan(""), 0, 0},
                 Refused{"shift below -5000", 1.0, -5001, 0},
                 Refused{"shift above 60535", 1.0, 0, 60536}}) {
        SCOPED_TRACE(r.name);
        AnalyserSetup bad{0, 1, 0, r.frequency, r.potentialShift, r.currentShift, 1};
        EXPECT_FALSE(bad.encode().ok());
    }

    // The second value lands in bytes 4 to 7, high byte first.
    EXPECT_EQ(Analyser::valuePairFrame(0, 1'000'000'000),
            (std::array<std::uint8_t, 10>{0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00, 0, 0}));
}
