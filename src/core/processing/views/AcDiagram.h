#pragma once

#include "core/data/DataBlock.h"
#include "core/data/ToolStores.h"
#include "core/processing/views/DiagramTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::processing {

/// The one constant the program has always used for the phase and slope angles; it is kept so
/// the angles match those of every report made before.
constexpr double DegreesPerRadianDivisor = 3.1415;

/// The line appended to the impedance chart's title, and its title when it shows X(F) data.
constexpr std::string_view ImpedanceTitleLine = " Импеданс";
constexpr std::string_view ProcessedResultTitle = "Результат обработки";

/// arctan(im / re) · 180 / 3.1415 in degrees, between -90 and +90; 0 when re is 0.
double phaseDegrees(double re, double im);

/// True for "Im(Re)" and "Re(Im)", the impedance plane.
bool isImpedancePlane(AcDiagramType type);

/// "X (F)" chosen while it is disabled shows "Re(F)".
AcDiagramType shownAcType(AcDiagramType selected, bool xfEnabled);

struct PlotPoint
{
    double X = 0.0;
    double Y = 0.0;
};

/// One impedance point in the chart's coordinates, kZ the impedance unit's factor. None for a
/// frequency at or below 0 on a logarithmic axis, for the hidden types and for "X (F)".
std::optional<PlotPoint> mapAcPoint(AcDiagramType type, double f, double re, double im, double kZ);

/// The titles of a chart's two axes.
struct AxisTitles
{
    std::string Horizontal;
    std::string Vertical;
};

/// The axis titles of an impedance type; empty for the hidden types and "X (F)".
AxisTitles acAxisTitles(AcDiagramType type, std::string_view impedanceUnit);

/// The plotted extremes of the impedance plane over one pass, from which the aspect point is
/// found.
struct NyquistExtremes
{
    double Xmax = -9999999999.0;
    double Ymax = -9999999999.0;
    double Xmin = 9999999999.0;
    double Ymin = 9999999999.0;

    void include(PlotPoint p);

    /// False until a point has been included.
    bool hasPoints() const { return Xmax >= Xmin && Ymax >= Ymin; }
};

/// The analysis kinds whose results the X(F) type can show (the methods of the analysis tab).
enum class XfAnalysisKind : std::uint8_t {
    AmplitudeSpectrum, ///< `RadioButton84`
    PowerSpectralDensity, ///< `RadioButton124`
    CrossPowerSpectralDensity, ///< `RadioButton145`
    WaveletPowerSpectralDensity, ///< `RadioButton146`
    SlidingCrossPowerSpectralDensity, ///< `RadioButton147`
    ImpedanceOneBlock, ///< `RadioButton110`
    ImpedanceNeighbourBlocks, ///< `RadioButton103`
    AutoCorrelation, ///< `RadioButton91`
    CrossCorrelation, ///< `RadioButton131`
    ValueDistribution, ///< `RadioButton89`
    StructureFunction, ///< `RadioButton102`
    VariancePerPeriod, ///< `RadioButton148`
};

/// True while the tool tab shown is one whose results are X(F) data: "Анализ",
/// "Преобразования", "Массивы", "Экв.схемы", "Load".
bool tabShowsXfData(std::string_view tabCaption);

/// The factor and unit of X(F) values: those of potential under the DC type "E(t)", of current
/// under "I(t)"; with another DC type `Applies` is false (no factor, bare titles).
struct XfUnit
{
    bool Applies = false;
    double Factor = 1.0;
    std::string Name;
};

/// How the X(F) data of a step are drawn for an analysis kind.
struct XfView
{
    enum class Abscissa : std::uint8_t { Log10, Plain, Scaled };

    bool Applies = false; ///< false: nothing is drawn for the step
    Abscissa X = Abscissa::Log10;
    int ValuePower = 1; ///< the value is multiplied by the factor to this power (0, 1 or 2)
    AxisTitles Titles;
    bool KeepHorizontalTitle = false; ///< leave the horizontal title as it was
};

/// The view of an analysis kind; a kind without one, or `tabShown` false, does not apply.
XfView xfView(XfAnalysisKind kind, const XfUnit &unit, bool tabShown);

/// The fixed style of a step's series, set when the series is created.
struct AcSeriesStyle
{
    bool SolidLine = false; ///< a solid line without markers; otherwise circles on a dotted line
    int LineWidth = 1;
    int MarkerSize = 0; ///< circle size, without a border
};

/// `stepNumber` 1..10 within its cycle; `firstChosen`, `secondChosen` the numbers of
/// `ComboBox47`, `ComboBox48`; `plainSteps` `CheckBox82`; `widthItem` the item index of
/// `ComboBoxEx1`.
AcSeriesStyle acSeriesStyle(
        int stepNumber, int firstChosen, int secondChosen, bool plainSteps, int widthItem);

/// The plotting area of the impedance chart in pixels and its axis offsets.
struct PlotArea
{
    double Width = 0.0;
    double Height = 0.0;
    double HorizontalOffset = 0.0;
    double VerticalOffset = 0.0;
};

/// The invisible point that widens one axis of the impedance plane so one pixel spans the same
/// impedance on both. None for the other types, for a plane without points, without height, or
/// for a plotting area of no width or height.
std::optional<PlotPoint> EqualiseNyquistAxes(
        AcDiagramType type, const NyquistExtremes &extremes, const PlotArea &area);

} // namespace ovalis::processing
