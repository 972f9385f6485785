#include "AnalyserEncoding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovalis::sim {

namespace {

    constexpr std::int64_t Offset32 = 1'000'000'000;
    /// The largest component the offset words of the data records carry with room to spare.
    constexpr double LargestComponent = 9e8;
    /// The circle constant of the maker's formulas, where they use it.
    constexpr double TwoPiApprox = 6.28;
    /// The reactance the correction takes where a calibration value gives none.
    constexpr double NoReactance = 1e6;

    using Complex = std::complex<double>;

    std::int32_t word(std::span<const std::uint8_t> block, std::size_t index)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | block[4 * index + i];
        return static_cast<std::int32_t>(value);
    }

    /// 1 / (6.28 f x) for a capacitance of x pF, or NoReactance when that has no value.
    double capacitiveReactance(double f, double picofarads)
    {
        const double d = TwoPiApprox * f * picofarads * 1e-12;
        return d == 0.0 ? NoReactance : 1.0 / d;
    }

    bool parallelReference(std::int32_t chassisTypeCode)
    {
        return chassisTypeCode == 25 || chassisTypeCode == 26;
    }

} // namespace

AnalyserEncoding::AnalyserEncoding(
        std::int32_t chassisTypeCode, std::span<const std::uint8_t> constants)
    : m_chassisTypeCode(chassisTypeCode)
{
    const bool oneChannel = constants.size() >= 500;
    if (constants.size() < 240)
        return;
    m_serialNumber = word(constants, 0);
    // The one-channel block has four potential ranges and the analyser's calibration pairs;
    // the chassis' channel block three and none.
    const std::size_t potentialRanges = oneChannel ? 4 : 3;
    for (std::size_t p = 1; p <= potentialRanges; ++p)
        m_potentialGain[p] = word(constants, potentialRanges + p);
    for (std::size_t c = 1; c <= 9; ++c)
        m_currentGain[c] = word(constants, 2 * potentialRanges + 1 + c);
    if (!oneChannel)
        return;
    for (std::size_t at = 0; at < 36; ++at) {
        const std::size_t first = 41 + 2 * at;
        m_reference[at] = static_cast<double>(std::int64_t{word(constants, first)} - Offset32);
        m_parasitic[at] = static_cast<double>(std::int64_t{word(constants, first + 1)} - Offset32);
    }
}

double AnalyserEncoding::scale(int p, int c) const
{
    const auto gain = [](const auto &table, int n) {
        return n >= 1 && static_cast<std::size_t>(n) < table.size()
                ? table[static_cast<std::size_t>(n)]
                : 0.0;
    };
    const double g = gain(m_currentGain, c);
    double k = 1.0;
    if (g != 0.0) {
        if (m_chassisTypeCode == 25)
            k = gain(m_potentialGain, 4) / g * (p == 1 ? 2.0 : 1.0);
        else if (m_chassisTypeCode == 30)
            k = gain(m_potentialGain, 1) * 0.375 / g;
        else
            k = gain(m_potentialGain, p) / g;
    }
    // One instrument of two models left the factory with its analyser's scale trimmed.
    const bool trimmed =
            (m_chassisTypeCode == 18 || m_chassisTypeCode == 27) && m_serialNumber == 23;
    return k * (trimmed ? 0.993 : 1.0) * std::pow(10.0, c);
}

int AnalyserEncoding::variant(int c) const
{
    // The current ranges above this one have the capacitive reference branch.
    int inductiveUpTo = 2;
    if (m_chassisTypeCode == 10 || m_chassisTypeCode == 20)
        inductiveUpTo = 1;
    else if (m_chassisTypeCode == 4)
        inductiveUpTo = 0;
    return c > inductiveUpTo ? 1 : 2;
}

double AnalyserEncoding::referenceValue(int p, int c) const
{
    if (p < 1 || p > 4 || c < 1 || c > 9)
        return 0.0;
    return m_reference[static_cast<std::size_t>(9 * (p - 1) + (c - 1))] / 100.0;
}

double AnalyserEncoding::parasiticValue(int p, int c) const
{
    if (p < 1 || p > 4 || c < 1 || c > 9)
        return 0.0;
    return m_parasitic[static_cast<std::size_t>(9 * (p - 1) + (c - 1))] / 100.0;
}

Complex AnalyserEncoding::reference(double f, int p, int c) const
{
    const double k = scale(p, c);
    const double a = referenceValue(p, c);
    if (parallelReference(m_chassisTypeCode)) {
        // The maker's element of a pF and exponent 1 in parallel with k, written as the maker
        // writes it: its reactance counts positive.
        const double element = a * 1e-12 * 2.0 * std::numbers::pi * f;
        const double cosine = std::cos(std::numbers::pi / 2.0);
        const double sine = std::sin(std::numbers::pi / 2.0);
        const double d = (k * element + cosine) * (k * element + cosine) + sine * sine;
        return {k * (cosine * cosine + k * element * cosine + sine * sine) / d,
                k * k * element * sine / d};
    }
    if (variant(c) == 1) {
        // k in parallel with the reactance of a pF, counted positive, with the maker's circle
        // constant.
        return 1.0 / (1.0 / Complex(k) + 1.0 / Complex(0.0, capacitiveReactance(f, a)));
    }
    // k in series with a nH.
    return {k, TwoPiApprox * f * a / 1e9};
}

AnalyserEncoding::Components AnalyserEncoding::encode(Complex z, double f, int p, int c) const
{
    // The parasitic element the program removes is put in.
    const double b = parasiticValue(p, c);
    Complex measured = z;
    if (variant(c) == 1)
        measured = 1.0 / (1.0 / z + 1.0 / Complex(0.0, capacitiveReactance(f, b)));
    else
        measured = z + Complex(0.0, TwoPiApprox * f * b / 1e9);
    // The current branch's reading is the current through the reference impedance.
    const Complex ratio = reference(f, p, c) / measured;
    const double voltage =
            std::floor(std::min(LargestComponent, LargestComponent / std::abs(ratio)));
    const Complex current = voltage * ratio;
    return {Complex(voltage, 0.0),
            Complex(std::nearbyint(current.real()), std::nearbyint(current.imag()))};
}

Complex AnalyserEncoding::decode(const Components &sent, double f, int p, int c) const
{
    const Complex measured = sent.Voltage / (sent.Current / reference(f, p, c));
    const double b = parasiticValue(p, c);
    if (variant(c) == 1)
        return 1.0 / (1.0 / measured - 1.0 / Complex(0.0, capacitiveReactance(f, b)));
    return measured - Complex(0.0, TwoPiApprox * f * b / 1e9);
}

} // namespace ovalis::sim
