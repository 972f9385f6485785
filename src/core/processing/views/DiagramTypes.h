#pragma once

#include "core/processing/views/ProcessingUnits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ovalis::processing {

/// The DC diagram types (`RadioButton1` .. `RadioButton12`, `RadioButton111`).
enum class DcDiagramType : std::uint8_t { Et, It, Qt, Pt, EI, IE, QE, PE, ELogI };

/// The impedance diagram's types (`RadioButton13` .. `RadioButton21`).
enum class AcDiagramType : std::uint8_t {
    ReF, ///< "Re(F)"
    ImF, ///< "Im(F)"
    ModulusF, ///< "|Z|(F)"
    PhaseF, ///< "df(F)"
    ImRe, ///< "Im(Re)"
    ReIm, ///< "Re(Im)"
    ParallelCF, ///< "C|| (F)", hidden: no quantity, draws nothing
    ParallelRF, ///< "R|| (F)", hidden: no quantity, draws nothing
    XF, ///< "X (F)": the tools' X(F) data
};

/// `ProcessingDisplayMode`: 0 DC diagram only, 1 impedance diagram only, 2 both.
enum class DisplayMode : std::uint8_t { Dc = 0, Ac = 1, AcDc = 2 };

/// What one axis of a DC diagram shows. The charge is the running sum of I·dt from point 1; the
/// power is E·I.
enum class DcQuantity : std::uint8_t { Time, Potential, Current, LogCurrent, Charge, Power };

/// The two axes of a DC diagram type and its caption in the result parameter's legend.
struct DcAxes
{
    DcQuantity Horizontal;
    DcQuantity Vertical;
    std::string_view Caption;
};

/// The axes of every DC type, in the order of `DcDiagramType`: every mapping of a type to what
/// it draws, fits, titles or reads out starts here.
inline constexpr std::array<DcAxes, 9> DcAxisTable{{
        {DcQuantity::Time, DcQuantity::Potential, "E(t)"},
        {DcQuantity::Time, DcQuantity::Current, "I(t)"},
        {DcQuantity::Time, DcQuantity::Charge, "Q(t)"},
        {DcQuantity::Time, DcQuantity::Power, "P(t)"},
        {DcQuantity::Current, DcQuantity::Potential, "E(I)"},
        {DcQuantity::Potential, DcQuantity::Current, "I(E)"},
        {DcQuantity::Potential, DcQuantity::Charge, "Q(E)"},
        {DcQuantity::Potential, DcQuantity::Power, "P(E)"},
        {DcQuantity::LogCurrent, DcQuantity::Potential, "E(log(I))"},
}};

constexpr const DcAxes &dcAxes(DcDiagramType type)
{
    return DcAxisTable[static_cast<std::size_t>(type)];
}

/// The factor that turns a stored SI value of the quantity into the window's unit. Power is
/// drawn in watts times the current factor; log |I| has no unit.
double dcFactor(DcQuantity quantity, const ProcessingUnits &units);

/// The unit name of the quantity in the chart readout; none for log |I|.
std::string dcUnitName(DcQuantity quantity, const ProcessingUnits &units);

/// The axis title of the quantity: "t, с.", "E, В", "I, А", "Q, Кл", "P, Вт", "Log(I, A)".
std::string dcAxisTitle(DcQuantity quantity, const ProcessingUnits &units);

/// Calls `f.template operator()<Horizontal, Vertical>()` with the axes of `type` as constants,
/// so that a loop over many points is compiled once for each type rather than asking the table
/// at every point.
template <typename F> void withDcAxes(DcDiagramType type, F &&f)
{
    [&]<std::size_t... Row>(std::index_sequence<Row...>)
    {
        (void)((static_cast<std::size_t>(type) == Row
                       && (f.template
                               operator()<DcAxisTable[Row].Horizontal, DcAxisTable[Row].Vertical>(),
                               true))
                || ...);
    }
    (std::make_index_sequence<DcAxisTable.size()>{});
}

} // namespace ovalis::processing
