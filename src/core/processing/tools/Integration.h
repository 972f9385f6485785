#pragma once

#include "core/data/DataBlock.h"
#include "core/processing/tools/ToolFrame.h"

#include <string>
#include <vector>

namespace ovalis::processing::tools {

/// The baseline the current is integrated above ("Интегрирование"), by its radio button.
enum class IntegrationBaselineKind {
    Zero = 1, ///< RadioButton104: the whole area under the curve
    EndpointLine = 2, ///< RadioButton105: the straight line over time through points a and b
    FirstPointLevel = 3, ///< RadioButton106: I[a]
    LastPointLevel = 4, ///< RadioButton107: I[b]
    TypedLevel = 5, ///< RadioButton108: the level typed in Edit30
};

/// The baseline current B(i) of a range a..b of a step, as the integration and the overlay's
/// hatching both use it.
class IntegrationBaseline
{
public:
    /// `level` is the typed level in amperes (used by TypedLevel only). a and b are valid points
    /// of t and I, in either order.
    IntegrationBaseline(IntegrationBaselineKind kind, const std::vector<double> &t,
            const std::vector<double> &i, int a, int b, double level);

    /// B at time `time`.
    double at(double time) const { return m_line ? m_slope * time + m_offset : m_offset; }

private:
    bool m_line = false;
    double m_slope = 0.0; ///< A/s
    double m_offset = 0.0; ///< A
};

/// What the integration tab hands over when "Выполнить" is pressed: the typed values already
/// converted (range edits as typed numbers, the level in the current display unit) and the
/// display state that the labels follow.
struct IntegrationSettings
{
    double FirstTyped = 28.0; ///< Edit28
    double LastTyped = 29.0; ///< Edit29
    IntegrationBaselineKind Baseline = IntegrationBaselineKind::Zero;
    double LevelTyped = 30.0; ///< Edit30, in the current display unit
    double CurrentFactor = 1.0; ///< ComboBox15: display value per ampere
    double ChargeFactor = 1.0; ///< ComboBox17: display value per coulomb
    double PotentialFactor = 1.0; ///< ComboBox16: display value per volt
    std::string PotentialUnit = "В"; ///< text of ComboBox16
    DcDiagramType Diagram = DcDiagramType::It; ///< the DC diagram type shown
    DisplayMode Mode = DisplayMode::Dc; ///< the display mode
    char Separator = ','; ///< the regional decimal separator of the texts
};

/// The outcome of one run: numbers in SI units and the texts of the tab's edits and labels.
struct IntegrationResult
{
    bool Warning = false; ///< Label97 turns red: the shown diagram is not the current's
    std::string LevelText; ///< Edit30, normalised
    bool Computed = false; ///< false for a step without DC points: the labels keep their texts
    int First = 0; ///< a, written back into Edit28
    int Last = 0; ///< b, written back into Edit29
    double Area = 0.0; ///< C, signed
    double PeakHeight = 0.0; ///< A, signed, above the baseline
    int PeakPoint = 0; ///< the new ActivePoint
    std::string AreaText; ///< Label91
    std::string PeakHeightText; ///< Label92
    std::string PeakPointText; ///< Label96
    std::string PeakPotentialText; ///< Label100, with the potential unit
    std::string FromPotentialText; ///< Label103
    std::string ToPotentialText; ///< Label105
    /// Why the area is 0 although the step has points: the chosen points all lie beyond them
    /// (the range is drawn in to one end point). For the message window.
    std::string Note;
};

/// Integrates the current of `step` over time between the chosen points (trapezoids) above the
/// chosen baseline and finds the point farthest from it. The step is only read.
IntegrationResult IntegrateCurrent(
        const data::StepRecord &step, const IntegrationSettings &settings);

} // namespace ovalis::processing::tools
