#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>

namespace ovalis::sim {

/// How the instrument's analyser sends an impedance: the voltage and current components whose
/// correction by the program (the scale of the converters' gains, the reference branch and the
/// parasitic element of the calibration pair, the correction variant of the model) gives the
/// cell's impedance back. It is built from the constants block the instrument reports, so a
/// test that changes those constants changes what the instrument sends with them.
class AnalyserEncoding
{
public:
    /// The components of one reading, in the analyser's own units.
    struct Components
    {
        std::complex<double> Voltage;
        std::complex<double> Current;
    };

    /// The analyser of an instrument of `chassisTypeCode` whose constants block (500 bytes, or
    /// channel 1's 240 bytes on the chassis) is `constants`; word 0 is its serial number.
    AnalyserEncoding(std::int32_t chassisTypeCode, std::span<const std::uint8_t> constants);

    /// The scale that turns the analyser's voltage/current ratio into ohms on potential range
    /// p and current range c.
    double scale(int p, int c) const;
    /// 1 where the reference branch has a parallel capacitance and the parasitic element is a
    /// parallel capacitance, 2 where they are series inductances.
    int variant(int c) const;
    /// What the analyser sends for impedance `z` (Ω) at `f` Hz on ranges p and c: the largest
    /// whole components that fit the words of the data records.
    Components encode(std::complex<double> z, double f, int p, int c) const;
    /// The impedance the program makes of `sent`: the forward correction, for what a run wrote.
    std::complex<double> decode(const Components &sent, double f, int p, int c) const;

private:
    /// The reference impedance of the current branch on ranges p and c.
    std::complex<double> reference(double f, int p, int c) const;
    /// The calibration pair of ranges p and c, in pF or nH.
    double referenceValue(int p, int c) const;
    double parasiticValue(int p, int c) const;

    std::int32_t m_chassisTypeCode = 0;
    std::int32_t m_serialNumber = 0;
    std::array<double, 5> m_potentialGain{}; ///< channel 1, ranges 1..4
    std::array<double, 10> m_currentGain{}; ///< channel 1, ranges 1..9
    std::array<double, 36> m_reference{}; ///< A of 9(p-1) + (c-1), as the words hold it
    std::array<double, 36> m_parasitic{}; ///< B
};

} // namespace ovalis::sim
