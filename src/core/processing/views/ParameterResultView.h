#pragma once

#include "core/data/DataBlock.h"
#include "core/processing/views/AcDiagram.h"
#include "core/processing/views/DiagramTypes.h"
#include "core/processing/views/ProcessingUnits.h"
#include "core/processing/views/StepReport.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// The pixel position of a value on Series6's horizontal axis.
using PixelOf = std::function<int(double)>;

/// The texts of ComboBox23 ("Интеграл по времени" ..) and ComboBox22 ("Потенциал" ..).
std::string specialOperatorItem(SpecialOperator op);
std::string specialOperandItem(SpecialOperand operand);

/// S: the operator word and the operand letter ("Интеграл E").
std::string specialParameterName(SpecialOperand operand, SpecialOperator op);

/// Label61: the operand's unit ("мкВт" for the power with the current unit "мкА").
std::string specialOperandUnit(SpecialOperand operand, const UnitChoice &units);

/// ComboBox24 from the DC diagram: the bounds always lie along its horizontal axis.
BoundQuantity SetBoundsQuantity(DcDiagramType diagram);

/// The settings the redraw forces: the slope takes the whole step, bounds in time take the
/// step's end (the slope wins), and every operator but the integral a zero baseline.
struct ForcedSpecialSettings
{
    SpecialSelection Selection = SpecialSelection::FromStart;
    bool SelectionEnabled = true; ///< RadioButton35, 36, 45
    SpecialBaseline Baseline = SpecialBaseline::Zero;
    bool BaselineEnabled = true; ///< RadioButton37..44, Edit10, Label61, Label65, Label66, BitBtn37
};

ForcedSpecialSettings forcedSpecialSettings(SpecialOperator op, BoundQuantity bound,
        SpecialSelection selection, SpecialBaseline baseline);

/// The legend and captions UpdateResultLegend writes.
struct ResultLegend
{
    std::string Label78; ///< current unit on the "Сдвиг данных" tab
    std::string Label79; ///< potential unit there
    std::string Label77; ///< impedance unit on the "Вычитание R-омического" tab
    std::string Label112; ///< potential unit on the Tafel tab (also Label113)
    bool Label69Visible = true;
    std::string Label58;
    std::string Label54; ///< S, also Label69
    std::string Label51; ///< "(" + S + ")"
    std::string Label59; ///< the bound quantity's unit, also Label60
    std::string Label61; ///< the operand's unit
    ForcedSpecialSettings Forced;
};

ResultLegend UpdateResultLegend(bool pageControl2Visible, SpecialOperand operand,
        SpecialOperator op, BoundQuantity bound, SpecialSelection selection,
        SpecialBaseline baseline, const UnitChoice &units);

enum class EditColour { White, Lime, Red };

/// What ShowResultAxes reads.
struct ResultAxesInputs
{
    bool CheckBox53 = false; ///< "Показать на диаграмме"
    bool CheckBox16 = false; ///< report table on
    bool Panel3Visible = false;
    SpecialOperand Operand = SpecialOperand::Potential;
    SpecialOperator Operator = SpecialOperator::TimeIntegral;
    BoundQuantity Bound = BoundQuantity::Time;
    std::string Edit8;
    std::string Edit9;
    char Separator = ',';
    bool CheckBox3 = false; ///< "Выделять активный шаг"
    int ComboBoxEx2 = 0; ///< result line thickness item
    int ComboBoxEx1 = 0; ///< data line thickness item
};

/// What ShowResultAxes decides.
struct ResultAxes
{
    std::string Label55 = "---";
    /// Diagram types (in DcDiagramType order) whose caption turns red: they cannot show the result.
    std::array<bool, 9> RedTypes{};
    std::string Edit8;
    std::string Edit9;
    EditColour Edit8Colour = EditColour::White;
    EditColour Edit9Colour = EditColour::White;
    bool ForceFromEnd = false; ///< RadioButton36 ticked (bounds in time)
    bool BoundsValid = true; ///< false: the bounds do not convert; the pass skips the parameter
    std::string Message; ///< the conversion message, when not valid
    int Series6Width = 0; ///< pen width and point size
    int Series7PointSize = 0;
    int Series9PointSize = 0; ///< Chart3
};

ResultAxes ShowResultAxes(const ResultAxesInputs &in);

/// The coordinates of point p of a step on a DC diagram that can show the result, in display
/// units; false for the others.
bool resultCoordinates(const data::StepRecord &step, int p, DcDiagramType diagram,
        const ProcessingUnits &units, PlotPoint &out);

/// True when the diagram's vertical quantity is the operand.
bool isMatchingPair(DcDiagramType diagram, SpecialOperand operand);

/// The hatch between the data line (xi, yi)..(xj, yj) and the baseline bi..bj: the two points
/// at j, then a saw-tooth of strokes one pen width apart towards i.
std::vector<PlotPoint> hatchStrokes(PlotPoint atI, PlotPoint atJ, double baseI, double baseJ,
        const PixelOf &pixelOf, int penWidth);

/// DrawResultOverlay: the hatch over points j..i of the step for the diagram shown, the base
/// values in SI units; nothing for an index outside the step or a diagram without the result.
std::vector<PlotPoint> DrawResultOverlay(const data::StepRecord &step, int i, int j, double baseI,
        double baseJ, DcDiagramType diagram, const ProcessingUnits &units, const PixelOf &pixelOf,
        int penWidth);

/// The drawing of the special parameter on the DC diagram.
struct ResultFigure
{
    std::vector<PlotPoint> Series6; ///< hatch and the operator's figure, in ColorBox5's colour
    std::vector<PlotPoint> Series7; ///< the points used
};

/// The figure of the selected step from the engine's hand-offs. The caller draws it only when
/// the step is the selected one, Panel3 is visible, CheckBox53 ticked and the step shown.
ResultFigure specialParameterFigure(const data::StepRecord &step,
        const SpecialParameterFigure &figure, const SpecialParameterSettings &settings,
        DcDiagramType diagram, const ProcessingUnits &units, const PixelOf &pixelOf, int penWidth);

/// The pick bar under the pointer on Chart1.
struct PickMarker
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

/// Modes 1 and 2 a vertical bar at the pointer's x, mode 3 a horizontal one at its y.
PickMarker pickMarker(
        int pickMode, int pointerX, int pointerY, int chartWidth, int chartHeight, int comboBoxEx2);

/// The text a pick writes into Edit8, Edit9 or Edit10.
std::string pickedValueText(double axisValue, char separator);

/// The last item of ComboBox19 for the chosen operator.
std::string histogramSpecialItem(SpecialOperator op);

/// True for a key-up text that asks for a redraw: not one of the half-typed texts and a number.
bool typedValueRequestsRedraw(const std::string &text, char separator);

} // namespace ovalis::processing
