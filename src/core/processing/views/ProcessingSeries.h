#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/DiagramTypes.h"
#include "core/processing/views/ProcessingTitle.h"
#include "core/processing/views/ProcessingUnits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// How steps are laid out along the time axis.
enum class TimeSeparation {
    AllFromZero, ///< RadioButton3 "Все данные по времени с нуля": every step from its own zero
    Steps, ///< RadioButton4 "Разобрать по времени шаги": the steps of a cycle follow each other
    StepsAndCycles, ///< RadioButton5 "Разобрать по времени шаги и циклы": per block
    AllData, ///< RadioButton6 "Разобрать по времени все данные": one axis for every block
};

/// The positions 0..3 of the DC chart hold the active-step markers and the overlay; step series
/// come after them.
inline constexpr int FixedDcSeriesCount = 4;

/// Where a chart draws each step: at the step's tree number, or, when that number falls among
/// the chart's fixed series (a foreign file's number, or a step outside the tree), at a spare
/// position past every tree node and every tree number, handed out in block, cycle, step order
/// over the steps that hold data. Both charts and their clicks use the one rule, and a step keeps
/// its position from pass to pass while the open data stay as they are.
class StepSeriesPositions
{
public:
    StepSeriesPositions(const data::OpenDataStore &store, int fixedCount);

    /// The step's position; -1 for a step without data whose tree number is among the fixed.
    int of(int block, int cycle, int step) const;

private:
    struct Spare
    {
        int Block = 0;
        int Cycle = 0;
        int Step = 0;
        int Position = 0;
    };

    const data::OpenDataStore &m_store;
    int m_fixedCount = 0;
    std::vector<Spare> m_spares; ///< in block, cycle, step order
};

/// The axis titles of a type; only E(t)'s potential title starts with the Cyrillic "Е".
AxisTitles dcAxisTitles(DcDiagramType type, const ProcessingUnits &units);

/// The controls the DC diagram reads.
struct DcDiagramSettings
{
    DcDiagramType Type = DcDiagramType::Et;
    TimeSeparation Separation = TimeSeparation::AllFromZero;
    ProcessingUnits Units;
    int ComboBoxEx1 = 0; ///< line width item 0..8: pens of width 1..9
    bool CheckBox3 = false; ///< "Выделять активный шаг"
    TitleSource Title = TitleSource::BlockName;
    std::string Edit2; ///< "Другое:"
};

/// The points of one step in the plot's single precision, in drawing order.
struct PlotPoints
{
    std::vector<float> X;
    std::vector<float> Y;
};

struct PlotRange
{
    double Minimum = 0.0;
    double Maximum = 0.0;
};

/// The extent of plotted points, NaN left out; a side is empty when all its values are NaN.
struct PlotExtent
{
    std::optional<PlotRange> Horizontal;
    std::optional<PlotRange> Vertical;
};

/// Computes the plotted points 1, 1 + thinning, 1 + 2 thinning, ... up to n of a step's first n
/// DC points, with `offset` seconds added to its times, into `out` (replacing what it held, in
/// the memory it already has), and returns their extent, found in the same walk. The charge
/// types sum left rectangles over every point, whatever the thinning; the last point repeats
/// the one before it, and a step of one point shows it at charge 0.
PlotExtent buildStepPoints(const data::StepRecord &step, int n, DcDiagramType type,
        const ProcessingUnits &units, double offset, int thinning, PlotPoints &out);

/// The active step's markers: every point over its curve (Series1, the points of the plan's
/// series `StepSeries`) and the active point (Series2), with the sizes the line width gives
/// both charts' markers.
struct ActiveStepMarkers
{
    std::uint8_t ColourIndex = 0;
    int Series1PointerSize = 2;
    int Series2PointerSize = 6;
    int Series2PenWidth = 1;
    int Series4PointerSize = 5; ///< the impedance chart's active-step points
    int Series5PointerSize = 8;
    int Series5PenWidth = 1;
    std::size_t StepSeries = 0; ///< index in DcDiagramPlan::Series
    std::optional<std::pair<float, float>> ActivePoint;
};

/// The markers' colour and sizes for a step of colour `colourIndex` under the line-width item
/// `lineItem` (0..8); the points are left to the chart that fills them.
ActiveStepMarkers styleActiveStepMarkers(int lineItem, std::uint8_t colourIndex);

/// One step's series of the DC chart. A step with DC points that is not shown keeps its series
/// and colour but draws nothing.
struct DcStepSeries
{
    int Block = 0;
    int Cycle = 0;
    int Step = 0;
    int Position = 0; ///< in the chart's series list: the tree number, or past every tree node
    std::uint8_t ColourIndex = 0;
    bool Drawn = false;
    int PenWidth = 1;
    int Thinning = 1;
    /// The drawn points; a later plan over unchanged data shares them rather than computing
    /// them again. Null for a step not drawn.
    std::shared_ptr<PlotPoints> Points;
    /// The points were computed by this plan rather than shared with the one drawn before, so
    /// they may differ from what a series drew anywhere.
    bool Rebuilt = false;
    /// What the points were computed from besides the step: its time offset and point count.
    double Offset = 0.0;
    int Count = 0;
    /// The extent of the points, NaN left out; empty when every value is NaN.
    std::optional<PlotRange> Horizontal;
    std::optional<PlotRange> Vertical;

    /// The drawn points, none for a step not drawn.
    const PlotPoints &points() const;
};

/// Everything the DC chart shows after one pass, and what the pass changes of the selection.
struct DcDiagramPlan
{
    std::vector<DcStepSeries> Series; ///< in block, cycle, step order
    int SeriesCount = 0; ///< the chart's series count afterwards (series are never removed)
    std::optional<ActiveStepMarkers> Markers;
    AxisTitles Titles;
    std::optional<ChartTitle> Title; ///< set when a step was drawn; else the chart keeps its own
    int CaptionThinning = 1;
    std::int32_t ActivePoint = 1;
    std::int32_t ActiveAcPoint = 1;
    std::optional<PlotRange> Horizontal; ///< the extent of what is drawn, for automatic axes
    std::optional<PlotRange> Vertical;
    /// The open data's edit generation, type and units the points were computed under.
    std::uint64_t DataGeneration = 0;
    DcDiagramType Type = DcDiagramType::Et;
    ProcessingUnits Units;
};

/// Builds the DC chart of the open blocks: steps in block, cycle, step order, the time offset
/// reset as `Separation` says and advanced by each shown step's last time, non-active steps
/// thinned by the shown total (see shownDcPointTotal), the active step whole and, with
/// CheckBox3, marked. `seriesCount` is the chart's count before the pass.
/// - A step whose points `drawn` (the plan the chart shows now) computed under the same edit
///   generation of the open data, type and units, with the same thinning, offset and count,
///   shares them: a pass over unchanged data touches no point.
/// - Other points go into the memory of `recycled`, an earlier plan that nothing draws any more,
///   where no later plan shares it: such a pass neither allocates nor touches fresh memory.
DcDiagramPlan buildDcDiagram(const data::OpenDataStore &store, const data::DataSelection &selection,
        const DcDiagramSettings &settings, std::int64_t shownTotal, int seriesCount,
        DcDiagramPlan recycled = {}, const DcDiagramPlan *drawn = nullptr);

} // namespace ovalis::processing
