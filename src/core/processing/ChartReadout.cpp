/*
 * Builds the three panel texts for the DC chart and the impedance chart: the position on each
 * axis, then the number and values of the point picked. The press functions give placeholders, the
 * click functions the readings. A click arrives as a series index counted from 0, while the step
 * arrays count points from 1, so both click functions add one and check the arrays before they
 * read. Axis texts name the chosen display units; the point text keeps fixed units.
 */
#include "core/processing/ChartReadout.h"

#include "core/common/NumericHelpers.h"

#include <cstddef>

namespace ovalis::processing {

using tools::DcDiagramType;

namespace {

    constexpr const char *NoData = "Нет данных";

    std::string rs5(double v, char separator)
    {
        return common::FloatToText(common::RoundSignificant5(v), separator);
    }

    // An empty `unit` is allowed: the text then ends with the space after the number.
    std::string axisPanels(const char *head, double v, const std::string &unit, char separator)
    {
        return head + rs5(v, separator) + " " + unit;
    }

} // namespace

// With `checkBox3` off the second panel asks the user to switch on highlighting of the active
// step.
ReadoutPanels chart1PressPanels(bool checkBox3)
{
    return {NoData, checkBox3 ? NoData : "Включите выделение активного шага", ""};
}

ReadoutPanels chart3PressPanels()
{
    return {NoData, NoData, ""};
}

std::optional<ReadoutPanels> Chart1ClickSeries(const data::StepRecord &s, int k, double x, double y,
        DcDiagramType diagram, const UnitChoice &units, char separator)
{
    // Series index 0 is point 1 and reads element 1 of the arrays. With DcCount 20, k = 19 is the
    // last index accepted and k = 20 gives no panels.
    const int p = k + 1;
    const auto at = static_cast<std::size_t>(p);
    if (k < 0 || p > s.DcCount || at >= s.T.size() || at >= s.E.size() || at >= s.I.size())
        return std::nullopt;
    const ProcessingUnits u = processingUnits(units);
    std::string horizontal;
    std::string vertical;
    switch (diagram) {
    case DcDiagramType::Et:
        horizontal = u.TimeName, vertical = u.PotentialName;
        break;
    case DcDiagramType::It:
        horizontal = u.TimeName, vertical = u.CurrentName;
        break;
    case DcDiagramType::Qt:
        horizontal = u.TimeName, vertical = u.ChargeName;
        break;
    case DcDiagramType::Pt:
        horizontal = u.TimeName, vertical = u.PowerName;
        break;
    case DcDiagramType::IE:
        horizontal = u.PotentialName, vertical = u.CurrentName;
        break;
    case DcDiagramType::QE:
        horizontal = u.PotentialName, vertical = u.ChargeName;
        break;
    case DcDiagramType::PE:
        horizontal = u.PotentialName, vertical = u.PowerName;
        break;
    case DcDiagramType::EI:
        horizontal = u.CurrentName, vertical = u.PotentialName;
        break;
    // The horizontal axis is a logarithm and has no unit, so its name stays empty.
    case DcDiagramType::ELogI:
        vertical = u.PotentialName;
        break;
    }
    ReadoutPanels out;
    out.Panel0 = axisPanels("По горизонтали: ", x, horizontal, separator);
    out.Panel1 = axisPanels("По вертикали: ", y, vertical, separator);
    out.Panel2 = "Точка N " + rs5(p, separator) + ",   T=" + rs5(s.T[at], separator)
            + " c,   E=" + rs5(s.E[at], separator) + " В,   I=" + rs5(s.I[at], separator) + " А";
    return out;
}

ReadoutPanels Chart3ClickSeries(const data::OpenDataStore &store, const SeriesOfStep &isSeries,
        int k, double x, double y, AcDiagramType diagram, const UnitChoice &units, char separator)
{
    const ProcessingUnits u = processingUnits(units);
    // Of the diagrams, ImRe and ReIm alone have an impedance on the horizontal axis.
    const bool overFrequency = diagram != AcDiagramType::ImRe && diagram != AcDiagramType::ReIm;
    const std::string horizontal = overFrequency ? "Гц" : u.ImpedanceName;
    const std::string vertical = diagram == AcDiagramType::PhaseF ? "грд." : u.ImpedanceName;
    ReadoutPanels out;
    out.Panel0 = axisPanels("По горизонтали: ", x, horizontal, separator);
    out.Panel1 = axisPanels("По вертикали: ", y, vertical, separator);
    const int p = k + 1;
    const auto at = static_cast<std::size_t>(p);
    // The axis panels are already filled, so a click that belongs to no point still reports its
    // position.
    if (k < 0)
        return out;
    for (int b = 1; b <= store.BlockCount(); ++b) {
        const data::DataBlock &block = store.block(b);
        for (int c = 1; c <= data::MaxCycles; ++c) {
            if (!block.hasCycle(c))
                continue;
            for (int st = 1; st <= data::MaxSteps; ++st) {
                const data::StepRecord &s = block.step(c, st);
                // The index alone does not tell which step was clicked; `isSeries` picks the steps
                // it may belong to. The search goes on after a match, so when several steps match,
                // the last in block, cycle and step order supplies the point text.
                if (s.AcCount <= 0 || !isSeries(b, c, st))
                    continue;
                // This diagram's points come from the spectrum entry, whose PointCount may differ
                // from AcCount, so the index is checked against the entry's own arrays.
                if (diagram == AcDiagramType::XF) {
                    const data::SpectrumEntry &e = store.Spectra.at(b, c, st);
                    if (p > e.PointCount || at >= e.X.size() || at >= e.F.size())
                        continue;
                    out.Panel2 = "Точка N " + rs5(p, separator) + ",   F=" + rs5(e.F[at], separator)
                            + " Гц,   X=" + rs5(e.X[at], separator);
                    continue;
                }
                if (p > s.AcCount || at >= s.F.size() || at >= s.Re.size() || at >= s.Im.size())
                    continue;
                out.Panel2 = "Точка N " + rs5(p, separator) + ",   F=" + rs5(s.F[at], separator)
                        + " Гц,   Re=" + rs5(s.Re[at], separator)
                        + " Ом,   Im=" + rs5(s.Im[at], separator) + " Ом";
            }
        }
    }
    return out;
}

} // namespace ovalis::processing
