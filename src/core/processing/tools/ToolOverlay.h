#pragma once

#include "core/data/DataBlock.h"
#include "core/data/ToolStores.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/tools/Integration.h"
#include "core/processing/tools/ToolFrame.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/ParameterResultView.h"
#include "core/processing/views/ProcessingUnits.h"

#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// Pages of PageControl2 that the overlay draws for.
inline constexpr int ApproximationPage = 2;
inline constexpr int PointDeletionPage = 3;
inline constexpr int AnalysisPage = 6;
inline constexpr int IntegrationPage = 7;
inline constexpr int TafelPage = 8;

/// Chart3's axis ranges when the overlay is drawn (the circle is clipped to them).
struct AxisRanges
{
    double X0 = 0.0;
    double X1 = 1.0;
    double Y0 = 0.0;
    double Y1 = 1.0;
};

/// What the overlay reads: the active step, the diagram choices, the active tab's typed texts
/// and the fit results. Texts are as typed; the overlay converts them.
struct OverlayInputs
{
    const data::StepRecord *Step = nullptr;
    DcDiagramType Dc = DcDiagramType::Et;
    AcDiagramType Ac = AcDiagramType::ImRe;
    bool AcSelected = false; ///< RadioButton33 "AC"
    UnitChoice Units;
    int Page = -1; ///< active page of PageControl2
    std::string RangeFirst; ///< the active page's range edits (Edit12/13, 14/15, 22/23, 28/29)
    std::string RangeLast;
    std::string Edit30; ///< integration level, current display unit
    tools::IntegrationBaselineKind Baseline = tools::IntegrationBaselineKind::Zero;
    std::string Edit32, Edit33, Edit34, Edit35; ///< the two Tafel ranges
    std::string Edit36, Edit37; ///< the potentials the lines are read at, potential unit
    bool CheckBox65 = false; ///< "Не показывать расчетные прямые"
    bool CheckBox56 = false; ///< "Показать на диаграмме центр"
    bool CheckBox3 = false; ///< "Выделять активный шаг"
    int ComboBoxEx2 = 0; ///< result line thickness item
    FitResults *Fit = nullptr; ///< read, and written on the Tafel tab
    FitRange Range; ///< FitRanges of the active step
    const data::SpectrumEntry *Spectrum = nullptr; ///< the polynomial's coefficients in X
    const data::ChebyshevCurve *Chebyshev = nullptr;
    AxisRanges Chart3Axes;
    PixelOf PixelOfX; ///< Series6's horizontal axis, for the hatch
    int Series6PenWidth = 2;
    char Separator = ',';
};

/// The overlay as data: the points of the five series in the order they were added (Series6
/// and Series10 sorted by their vertical value, as those series show them), Memo3 and the texts
/// written back.
struct OverlayGeometry
{
    std::vector<PlotPoint> Series6;
    std::vector<PlotPoint> Series7;
    std::vector<PlotPoint> Series8;
    std::vector<PlotPoint> Series9;
    std::vector<PlotPoint> Series10;
    int Series8Width = 1; ///< pen width and pointer size of Series8 and Series10
    bool Memo3Written = false;
    std::vector<std::string> Memo3;
    std::optional<std::string> RangeFirst; ///< normalised range edits of the active page
    std::optional<std::string> RangeLast;
    std::optional<std::array<std::string, 4>> TafelRanges; ///< Edit32..Edit35
    std::vector<std::string> Messages; ///< conversion messages of texts whose section was skipped
};

/// DrawProcessingOverlay for the active step: the caller calls it when CheckBox53 is ticked,
/// the tool pages are visible and the active step has DC points and is shown.
OverlayGeometry DrawProcessingOverlay(const OverlayInputs &in);

/// Sorts a line series' points by their vertical value, keeping the order of equal ones.
void sortByVertical(std::vector<PlotPoint> &points);

} // namespace ovalis::processing
