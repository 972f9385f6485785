#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/ProcessingSeries.h"
#include "core/processing/views/ProcessingUnits.h"

#include <optional>
#include <vector>

namespace ovalis::processing {

/// The impedance points 1..AcCount of a step in the type's coordinates, in their stored order
/// and the plot's single precision; the impedance plane's plotted points also widen `extremes`.
PlotPoints mapAcStep(
        AcDiagramType type, const data::StepRecord &step, double kZ, NyquistExtremes &extremes);

/// The X(F) points 1..count of a step in the view's coordinates; abscissas at or below 0 are
/// left out of a logarithmic axis.
PlotPoints mapXfStep(const XfView &view, const data::SpectrumEntry &entry, const XfUnit &unit);

/// The impedance chart's fixed series: the aspect point (0), the active step's points (1), the
/// active point (2) and the overlay (3..5); series beyond `KeptAcSeriesCount` are removed at
/// the start of every pass and made again when a step needs them.
inline constexpr int FixedAcSeriesCount = 6;
inline constexpr int KeptAcSeriesCount = 10;

/// The controls the impedance chart reads.
struct AcDiagramSettings
{
    AcDiagramType Type = AcDiagramType::ReF; ///< the selected type
    bool XfEnabled = false; ///< `RadioButton21` enabled
    ProcessingUnits Units;
    DcDiagramType DcType = DcDiagramType::Et;
    XfAnalysisKind AnalysisKind = XfAnalysisKind::AmplitudeSpectrum; ///< on the "Анализ" tab
    bool XfTabShown = false; ///< `tabShowsXfData` of the tool tab shown
    int ComboBox47 = 1; ///< the chosen step numbers 1..10
    int ComboBox48 = 2;
    bool CheckBox82 = false; ///< "Показать AC без маркеров шаги"
    int ComboBoxEx1 = 0; ///< the line-width item
    bool CheckBox3 = false; ///< "Выделять активный шаг"
    PlotArea Area; ///< the plotting area as last laid out
};

/// One step's series of the impedance chart.
struct AcStepSeries
{
    int Block = 0;
    int Cycle = 0;
    int Step = 0;
    int Position = 0; ///< the step's tree number
    std::uint8_t ColourIndex = 0;
    bool Drawn = false; ///< false for a hidden step: coloured, nothing drawn
    AcSeriesStyle Style; ///< used only when the series is created in this pass
    PlotPoints Points;
};

/// Everything the impedance chart shows after one pass.
struct AcDiagramPlan
{
    AcDiagramType Type = AcDiagramType::ReF; ///< the type shown ("X (F)" falls back when disabled)
    std::vector<AcStepSeries> Series; ///< in block, cycle, step order
    AxisTitles Titles;
    bool KeepHorizontalTitle = false;
    bool ProcessedResult = false; ///< the title becomes "Результат обработки"
    PlotPoints ActiveStepPoints; ///< `Series4`
    std::optional<PlotPoint> ActivePoint; ///< `Series5`, never in "X (F)"
    /// The colour and sizes of `Series4` and `Series5`, set with the active step's points.
    ActiveStepMarkers Markers;
    /// The selection's active points, kept within the marked step's counts.
    std::int32_t SelectedPoint = 1;
    std::int32_t SelectedAcPoint = 1;
    NyquistExtremes Extremes;
    std::optional<PlotPoint> AspectPoint; ///< `Series3`
};

/// The X(F) factor and unit of the DC type: potential under "E(t)", current under "I(t)".
XfUnit xfUnitFor(DcDiagramType type, const ProcessingUnits &units);

/// Builds the impedance chart of the open blocks for one pass. The hidden types draw nothing.
AcDiagramPlan buildAcDiagram(const data::OpenDataStore &store, const data::DataSelection &selection,
        const AcDiagramSettings &settings);

} // namespace ovalis::processing
