/*
 * Builds the panel where a special parameter of a step is set up, reads its widgets for the
 * processing code and shows the result on the chart. The panel has to be built before the handlers
 * are connected, because the connections use widgets created there. Handlers that change an input
 * ask for a redraw; within the redraw pass ShowResultAxes checks the bounds and empties two chart
 * series, and drawResultFigure fills them again. Choosing a value on the chart runs through the
 * shared PickMode: a button sets it, mouse movement places a marker bar, a click on the bar writes
 * the value, and CancelPick returns to idle.
 */
#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/views/ParameterResultView.h"
#include "core/processing/views/ProcessingPass.h"
#include "ui/processing/OhmicDropTab.h"
#include "ui/processing/ProcessingControls.h"
#include "ui/processing/ShiftTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/EventHook.h"
#include "ui/widgets/FormControls.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

using ovalis::ui::build::control;
using ovalis::ui::build::listBox;

namespace ovalis::ui {

namespace {

    /// Labels, buttons and the typed text of edits in one colour.
    void setAllTextColours(QWidget *widget, const QColor &colour)
    {
        setTextColour(widget, colour);
        // Read after setTextColour, so whatever that call did to the palette is kept.
        // QPalette::Text is added because edits paint their typed text with that role, while
        // labels and buttons use others.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Text, colour);
        widget->setPalette(palette);
    }

    // The switch has no default branch, so a value outside the three cases leaves the field's
    // background as it was.
    void setEditBackground(QLineEdit *edit, processing::EditColour colour)
    {
        switch (colour) {
        case processing::EditColour::White:
            setFieldColour(edit, Qt::white);
            break;
        case processing::EditColour::Lime:
            setFieldColour(edit, QColor(0, 255, 0));
            break;
        case processing::EditColour::Red:
            setFieldColour(edit, QColor(255, 0, 0));
            break;
        }
    }

    /// The abscissas and ordinates of a figure, as a series takes them.
    std::pair<std::vector<double>, std::vector<double>> coordinates(
            const std::vector<processing::PlotPoint> &points)
    {
        // The two vectors run in parallel: the same index in both is the same point. An empty
        // figure gives two empty vectors.
        std::pair<std::vector<double>, std::vector<double>> out;
        out.first.reserve(points.size());
        out.second.reserve(points.size());
        for (const processing::PlotPoint &p : points) {
            out.first.push_back(p.X);
            out.second.push_back(p.Y);
        }
        return out;
    }

    // Asks the item function for 0 to count - 1 in order, so a row number equals the enum value
    // behind it. stepReportControls relies on this when it casts currentIndex back to the enum.
    QStringList specialItems(int count, std::string (*item)(int))
    {
        QStringList items;
        for (int i = 0; i < count; ++i)
            items << fromUtf8(item(i));
        return items;
    }

    std::string operandItem(int i)
    {
        return processing::specialOperandItem(static_cast<processing::SpecialOperand>(i));
    }

    std::string operatorItem(int i)
    {
        return processing::specialOperatorItem(static_cast<processing::SpecialOperator>(i));
    }

} // namespace

// Some widgets used here already exist and are moved to a new parent, the others are created on
// the spot. Qt hides a widget when setParent is called on it, hence the show() after such moves;
// Panel3 itself stays hidden until it is opened.
void TDiagramForm2::buildSpecialParameterPanel()
{
    // The panel lies on the column settings panel and covers it while open.
    Panel3->setParent(Panel13);
    // Leaves one pixel free on both sides: a Panel13 1000 wide gives Panel3 x = 1 and width 998.
    // The size is taken once here, so Panel13 must already have its own.
    Panel3->setGeometry(1, 0, Panel13->width() - 2, Panel13->height());
    // A child widget does not fill its background by default, and the covered controls would show
    // through.
    Panel3->setAutoFillBackground(true);
    Panel3->hide();
    QLabel *title = caption(Panel3, u"Настройки расчета специального параметра - "_s, 4, 3, 300);
    // Shrinks the caption to its text before its width is used below. A caption 260 wide starting
    // at 4 ends at 264, and Label54 starts at 266.
    title->adjustSize();
    Label54 = control<QLabel>(Panel3, u"Label54", QString(), title->width() + 6, 3, 200);
    Label47 = control<QLabel>(Panel3, u"Label47", u"Операнд"_s, 4, 26, 110);
    ComboBox22 = listBox(
            Panel3, u"ComboBox22", specialItems(3, operandItem), 0, QRect(116, 24, 180, 20));
    Label48 = control<QLabel>(Panel3, u"Label48", u"Оператор"_s, 4, 50, 110);
    // This list already exists, so its old rows are cleared first; rows left in front would shift
    // the row numbers away from the operator values.
    ComboBox23->setParent(Panel3);
    ComboBox23->clear();
    ComboBox23->addItems(specialItems(6, operatorItem));
    ComboBox23->setCurrentIndex(0);
    ComboBox23->setGeometry(116, 48, 180, 20);
    ComboBox23->show();
    Label52 = control<QLabel>(Panel3, u"Label52", u"Границы расчета"_s, 4, 74, 110);
    // The order of these rows must match the values of BoundQuantity, since the row number is cast
    // to it.
    ComboBox24 = listBox(Panel3, u"ComboBox24", {u"Потенциалу"_s, u"Току"_s, u"Времени"_s}, 2,
            QRect(116, 72, 180, 20));
    // The user cannot change this list; SetBoundsQuantity picks the row from the shown diagram
    // type.
    ComboBox24->setEnabled(false);
    Label63 = control<QLabel>(Panel3, u"Label63", u"от"_s, 4, 102, 24);
    Edit8 = placedWidget<QLineEdit>(Panel3, u"Edit8"_s, QRect(30, 100, 100, 20));
    Label59 = control<QLabel>(Panel3, u"Label59", QString(), 134, 102, 44);
    Label53 = control<QLabel>(Panel3, u"Label53", u"до"_s, 4, 128, 24);
    Edit9 = placedWidget<QLineEdit>(Panel3, u"Edit9"_s, QRect(30, 126, 100, 20));
    Label60 = control<QLabel>(Panel3, u"Label60", QString(), 134, 128, 44);
    Edit8->setText(u"0"_s);
    Edit9->setText(u"1"_s);
    auto pickButton = [](QWidget *parent, const char16_t *name, int left, int top,
                              const QString &hint) {
        QPushButton *button =
                control<QPushButton>(parent, name, u"На диаграмме"_s, left, top, 110, 22);
        button->setToolTip(hint);
        return button;
    };
    BitBtn35 = pickButton(Panel3, u"BitBtn35", 184, 99, u"Выбрать значение границы на диаграмме"_s);
    BitBtn36 =
            pickButton(Panel3, u"BitBtn36", 184, 125, u"Выбрать значение границы на диаграмме"_s);
    Label46 = control<QLabel>(Panel3, u"Label46", u"Результат отображаем в осях:"_s, 4, 160, 180);
    Label55->setParent(Panel3);
    Label55->setGeometry(186, 160, 120, 17);
    Label55->setText(u"---"_s);
    Label55->show();

    // Qt makes radio buttons with the same parent exclude one another. These three sit on Panel3,
    // the baseline choices on Panel14 and the side choices on Panel16, so the three choices stay
    // independent. Moving a button to another panel would change its group.
    RadioButton35 = control<QRadioButton>(
            Panel3, u"RadioButton35", u"Выбирать данные с начала шага"_s, 590, 112, 250);
    RadioButton36 = control<QRadioButton>(
            Panel3, u"RadioButton36", u"Выбирать данные с конца шага"_s, 590, 132, 250);
    RadioButton45 = control<QRadioButton>(
            Panel3, u"RadioButton45", u"Выбирать данные из всего шага"_s, 590, 152, 250);
    RadioButton35->setChecked(true);

    Panel14 = placedWidget<QFrame>(Panel3, u"Panel14"_s, QRect(306, 20, 276, 168));
    Panel14->setFrameShape(QFrame::StyledPanel);
    Label65 = control<QLabel>(
            Panel14, u"Label65", u"Выбор базовой линии интегрирования"_s, 4, 2, 268);
    const auto baseline = build::radioColumn<5>(Panel14,
            {{
                    {u"RadioButton37", u"Равна нулю"},
                    {u"RadioButton38", u"Линия на уровне"},
                    {u"RadioButton39", u"Линия, соединяющая границы расчета"},
                    {u"RadioButton40", u"Линия на уровне начала выборки"},
                    {u"RadioButton41", u"Линия на уровне конца выборки"},
            }},
            4, 20, 19, 268);
    RadioButton37 = baseline[0];
    RadioButton38 = baseline[1];
    RadioButton39 = baseline[2];
    RadioButton40 = baseline[3];
    RadioButton41 = baseline[4];
    RadioButton37->setChecked(true);
    Edit10 = placedWidget<QLineEdit>(Panel14, u"Edit10"_s, QRect(22, 118, 90, 20));
    Edit10->setText(u"0"_s);
    Label61 = control<QLabel>(Panel14, u"Label61", QString(), 116, 120, 40);
    BitBtn37 = pickButton(
            Panel14, u"BitBtn37", 22, 142, u"Выбрать значение базовой линии на диаграмме"_s);

    Panel16 = placedWidget<QFrame>(Panel3, u"Panel16"_s, QRect(586, 20, 256, 84));
    Panel16->setFrameShape(QFrame::StyledPanel);
    Label66 = control<QLabel>(Panel16, u"Label66", u"Выбор данных для интегрирования"_s, 4, 2, 248);
    RadioButton42 = control<QRadioButton>(
            Panel16, u"RadioButton42", u"Только те, что НАД базовой линией"_s, 4, 20, 248);
    RadioButton43 = control<QRadioButton>(
            Panel16, u"RadioButton43", u"Только те, что ПОД базовой линией"_s, 4, 40, 248);
    RadioButton44 = control<QRadioButton>(Panel16, u"RadioButton44", u"Все данные"_s, 4, 60, 248);
    RadioButton44->setChecked(true);
    BitBtn34 = control<QPushButton>(Panel3, u"BitBtn34", u"R"_s, 954, 2, 22, 22);
    BitBtn34->setToolTip(u"Принудительно перерисовать диаграмму"_s);
    BitBtn33 = control<QPushButton>(Panel3, u"BitBtn33", u"X"_s, 980, 2, 22, 22);
    BitBtn33->setToolTip(u"Закрыть панель настроек расчета специального параметра"_s);

    // The legend bar: what is drawn of the result, and how.
    CheckBox53->setParent(Panel22);
    CheckBox53->setGeometry(340, 6, 180, 17);
    CheckBox53->show();
    Label56 = control<QLabel>(Panel22, u"Label56", u"Толщина линий"_s, 530, 7, 96);
    ComboBoxEx2->setParent(Panel22);
    ComboBoxEx2->setGeometry(628, 4, 50, 20);
    ComboBoxEx2->show();
    Label57 = control<QLabel>(Panel22, u"Label57", u"Цвет линий"_s, 690, 7, 76);
    ColorBox5->setParent(Panel22);
    ColorBox5->setGeometry(768, 4, 130, 20);
    ColorBox5->show();
    // The labels act as links; their clicks are attached in connectSpecialHandlers.
    Label69->setCursor(Qt::PointingHandCursor);
    Label58->setCursor(Qt::PointingHandCursor);

    // Positions 2 and 3 are the same ones ShowResultAxes and drawResultFigure look up. One series
    // is a line without marks and the other marks without a line, so the width and the mark size
    // can be set separately.
    QCPCurve *series6 = orderedSeries(*Chart1, 2);
    series6->setLineStyle(QCPCurve::lsLine);
    series6->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    QCPCurve *series7 = orderedSeries(*Chart1, 3);
    series7->setLineStyle(QCPCurve::lsNone);
    series7->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::black, 5));
    // Without tracking Qt reports movement only while a mouse button is held, and the marker bar
    // could not follow the pointer after a pick button is released. Shape1 needs it too, because
    // it receives the movement wherever it covers the chart.
    Chart1->setMouseTracking(true);
    Shape1->setFrameShape(QFrame::NoFrame);
    Shape1->setAutoFillBackground(true);
    Shape1->setMouseTracking(true);
    Shape1->installEventFilter(this);
    Chart1->installEventFilter(this);
}

// Must run once, after buildSpecialParameterPanel: a second call would connect the handlers twice
// and double their work.
void TDiagramForm2::connectSpecialHandlers()
{
    connect(SpeedButton13, &QPushButton::clicked, this, &TDiagramForm2::SpeedButton13Click);
    // A QLabel has no clicked signal, so the release of the mouse button stands in for it.
    for (QLabel *label : {Label50, Label51, Label70})
        label->installEventFilter(new EventHook(
                QEvent::MouseButtonRelease, [this] { Label50Click(); }, label));
    Label58->installEventFilter(new EventHook(
            QEvent::MouseButtonRelease, [this] { Label58Click(); }, Label58));
    Label69->installEventFilter(new EventHook(
            QEvent::MouseButtonRelease, [this] { Label69Click(); }, Label69));
    connect(BitBtn33, &QPushButton::clicked, this, &TDiagramForm2::BitBtn33Click);
    connect(BitBtn34, &QPushButton::clicked, this, &TDiagramForm2::requestViewRedraw);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so setting a row
    // from code starts no redraw here.
    connect(ComboBox22, &QComboBox::activated, this, &TDiagramForm2::requestViewRedraw);
    connect(ComboBox23, &QComboBox::activated, this, &TDiagramForm2::ComboBox23Change);
    connect(ColorBox5, &QComboBox::activated, this, &TDiagramForm2::requestViewRedraw);
    // Switching a choice toggles two buttons, one off and one on; reacting to the one turned on
    // gives a single request. A setChecked from the redraw pass arrives here as well, but just
    // when the state really changes, so a pass that finds the button already checked asks for
    // nothing.
    for (QRadioButton *choice : {RadioButton35, RadioButton36, RadioButton45, RadioButton37,
                 RadioButton38, RadioButton39, RadioButton40, RadioButton41, RadioButton42,
                 RadioButton43, RadioButton44})
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                requestRedraw(data::RedrawCause::View);
        });
    // toggled also fires when code changes the box, which is how BitBtn33Click gets its redraw.
    connect(CheckBox53, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox53Click);
    // Mode 1 is the lower bound, 2 the upper bound and 3 the baseline level. Mode - 1 is the index
    // into the button and edit arrays, so the numbers and the array order belong together.
    connect(BitBtn35, &QPushButton::clicked, this, [this] { PickButtonClick(1); });
    connect(BitBtn36, &QPushButton::clicked, this, [this] { PickButtonClick(2); });
    connect(BitBtn37, &QPushButton::clicked, this, [this] { PickButtonClick(3); });
    // textEdited is emitted for typing and not for setText. ShowResultAxes can therefore rewrite a
    // bound during a redraw without asking for another one.
    for (QLineEdit *edit : {Edit8, Edit9, Edit10})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { Edit8KeyUp(edit); });
}

// Takes a snapshot of the widgets without changing them. The edits are passed on as typed text, so
// a number that cannot be read is not noticed here.
processing::StepReportControls TDiagramForm2::stepReportControls() const
{
    using processing::SpecialBaseline;
    processing::StepReportControls c;
    c.Edit25 = Edit25->text().toStdString();
    c.Edit26 = Edit26->text().toStdString();
    c.CheckBox61 = CheckBox61->isChecked();
    c.Units = unitChoice();
    // currentIndex is -1 when no row is selected; std::max turns that into 0, the first enum
    // value, so that -1 is never cast.
    c.ComboBox22 = static_cast<processing::SpecialOperand>(std::max(ComboBox22->currentIndex(), 0));
    c.ComboBox23 =
            static_cast<processing::SpecialOperator>(std::max(ComboBox23->currentIndex(), 0));
    c.ComboBox24 = static_cast<processing::BoundQuantity>(std::max(ComboBox24->currentIndex(), 0));
    c.Edit8 = Edit8->text().toStdString();
    c.Edit9 = Edit9->text().toStdString();
    c.Edit10 = Edit10->text().toStdString();
    const std::array<std::pair<QRadioButton *, SpecialBaseline>, 5> baselines{{
            {RadioButton37, SpecialBaseline::Zero},
            {RadioButton38, SpecialBaseline::Level},
            {RadioButton39, SpecialBaseline::BetweenBounds},
            {RadioButton40, SpecialBaseline::SelectionStart},
            {RadioButton41, SpecialBaseline::SelectionEnd},
    }};
    for (const auto &[button, baseline] : baselines)
        if (button->isChecked())
            c.Baseline = baseline;
    // With RadioButton35 checked neither branch assigns, and the selection keeps the initial value
    // of StepReportControls. The side below works the same way for RadioButton44.
    if (RadioButton36->isChecked())
        c.Selection = processing::SpecialSelection::FromEnd;
    else if (RadioButton45->isChecked())
        c.Selection = processing::SpecialSelection::WholeStep;
    if (RadioButton42->isChecked())
        c.Side = processing::SpecialSide::Above;
    else if (RadioButton43->isChecked())
        c.Side = processing::SpecialSide::Below;
    return c;
}

// Keeps the disabled list in step with the diagram; the enum value returned is used directly as
// the row number.
void TDiagramForm2::SetBoundsQuantity()
{
    ComboBox24->setCurrentIndex(static_cast<int>(processing::SetBoundsQuantity(shownDcType())));
}

// Collects the widget state, lets processing::ShowResultAxes decide on captions, colours, widths
// and corrected bounds, and then applies its answer to the widgets.
void TDiagramForm2::ShowResultAxes()
{
    // The figure of this pass starts empty; the report fill draws it again.
    for (int position : {2, 3})
        if (QCPCurve *series = orderedSeries(*Chart1, position))
            series->data()->clear();
    ResetDiagramTypeColours();
    const processing::StepReportControls controls = stepReportControls();
    processing::ResultAxesInputs in;
    in.CheckBox53 = CheckBox53->isChecked();
    in.CheckBox16 = CheckBox16->isChecked();
    // isVisibleTo ignores whether the window itself is shown, but it is false when a parent
    // between the panel and the window is hidden.
    in.Panel3Visible = Panel3->isVisibleTo(this);
    in.Operand = controls.ComboBox22;
    in.Operator = controls.ComboBox23;
    in.Bound = controls.ComboBox24;
    in.Edit8 = controls.Edit8;
    in.Edit9 = controls.Edit9;
    in.Separator = regionalDecimalSeparator();
    in.CheckBox3 = CheckBox3->isChecked();
    in.ComboBoxEx2 = ComboBoxEx2->currentIndex();
    in.ComboBoxEx1 = ComboBoxEx1->currentIndex();
    const processing::ResultAxes out = processing::ShowResultAxes(in);

    Label55->setText(fromUtf8(out.Label55));
    QFont bold = Label55->font();
    bold.setBold(true);
    Label55->setFont(bold);
    setAllTextColours(Label55, Qt::red);
    setAllTextColours(Label46, Qt::red);
    // The order must match RedTypes, which is read with the same index.
    const std::array<QRadioButton *, 9> types{RadioButton1, RadioButton2, RadioButton7,
            RadioButton8, RadioButton9, RadioButton10, RadioButton11, RadioButton12,
            RadioButton111};
    // The loop paints red and never takes it away, so red left from an earlier pass has to be gone
    // before it; that is why the colour reset runs first.
    for (std::size_t i = 0; i < types.size(); ++i)
        if (out.RedTypes[i])
            setAllTextColours(types[i], QColor(255, 0, 0));

    // Back to black before the check, so that a bound corrected since the last pass loses its red.
    for (QLineEdit *edit : {Edit8, Edit9})
        setAllTextColours(edit, Qt::black);
    if (!out.BoundsValid) {
        // The bound is marked and told once; the pass goes on without the special parameter.
        const char separator = regionalDecimalSeparator();
        // The result tells just that the bounds are invalid, not which one, so both texts are
        // parsed again. The one that throws turns red, both may, and a text that parses stays
        // black.
        for (QLineEdit *edit : {Edit8, Edit9}) {
            try {
                common::TypedStrToFloat(edit->text().toStdString(), separator);
            } catch (const common::ConversionError &) {
                setAllTextColours(edit, Qt::red);
            }
        }
        // std::exchange sets the flag and returns its old value, so the message appears at the
        // first invalid pass and not at those that follow. For the passes invalid, invalid, valid,
        // invalid it is shown at the first and the fourth. The flag is already set when the
        // message opens, so a pass during the message does not open a second one.
        if (!std::exchange(m_boundsMessageShown, true))
            m_shell.ShowMessageWindow(fromUtf8(out.Message));
    } else {
        m_boundsMessageShown = false;
    }
    // setText moves the cursor to the end and clears the undo history, which would disturb someone
    // typing, so it is called only when the text differs.
    if (fromUtf8(out.Edit8) != Edit8->text())
        Edit8->setText(fromUtf8(out.Edit8));
    if (fromUtf8(out.Edit9) != Edit9->text())
        Edit9->setText(fromUtf8(out.Edit9));
    setEditBackground(Edit8, out.Edit8Colour);
    setEditBackground(Edit9, out.Edit9Colour);
    // If another choice was checked, this toggles the button and its handler requests a further
    // redraw; the controls of this pass were read before the change.
    if (out.ForceFromEnd)
        RadioButton36->setChecked(true);

    QCPCurve *series6 = orderedSeries(*Chart1, 2);
    QCPCurve *series7 = orderedSeries(*Chart1, 3);
    const QColor colour = ColorBox5->selectedColor();
    series6->setPen(QPen(colour, out.Series6Width));
    // scatterStyle returns a copy, so the changed size has no effect until the style is set again.
    QCPScatterStyle marks = series7->scatterStyle();
    marks.setSize(out.Series7PointSize);
    series7->setScatterStyle(marks);
    if (QCPCurve *series9 = orderedSeries(*Chart3, 4)) {
        QCPScatterStyle style = series9->scatterStyle();
        style.setSize(out.Series9PointSize);
        series9->setScatterStyle(style);
    }
}

// Takes the captions and the forced settings from one call to the processing code. The controls
// are read first, so the captions describe the choices as they stood before any button is forced
// below.
void TDiagramForm2::UpdateResultLegend()
{
    const processing::StepReportControls c = stepReportControls();
    const processing::ResultLegend legend =
            processing::UpdateResultLegend(PageControl2->isVisible(), c.ComboBox22, c.ComboBox23,
                    c.ComboBox24, c.Selection, c.Baseline, c.Units);
    // The unit captions of the tool tabs that show them.
    m_shiftTab->Label78->setText(fromUtf8(legend.Label78));
    m_shiftTab->Label79->setText(fromUtf8(legend.Label79));
    m_ohmicDropTab->Label77->setText(fromUtf8(legend.Label77));
    Label69->setVisible(legend.Label69Visible);
    // The text is set before the label is resized, because the width is measured from it. With
    // Label69 hidden, a text 240 wide gives 246, and one 120 wide gives 126 and is raised to 160.
    Label58->setText(fromUtf8(legend.Label58));
    // "Результаты ручной обработки:" is wider than the special parameter's caption, and the name
    // beside it is hidden then.
    Label58->resize(legend.Label69Visible
                    ? 160
                    : std::max(160, Label58->fontMetrics().horizontalAdvance(Label58->text()) + 6),
            Label58->height());
    Label54->setText(fromUtf8(legend.Label54));
    Label69->setText(fromUtf8(legend.Label54));
    Label51->setText(fromUtf8(legend.Label51));
    Label59->setText(fromUtf8(legend.Label59));
    // Both bounds are given in the same quantity, so they share one unit caption.
    Label60->setText(fromUtf8(legend.Label59));
    Label61->setText(fromUtf8(legend.Label61));

    const processing::ForcedSpecialSettings &forced = legend.Forced;
    // The button is checked as well as disabled, so that the next stepReportControls reads the
    // whole step and not a choice the user can no longer change. Enabling the group later does not
    // bring the earlier choice back.
    if (!forced.SelectionEnabled)
        RadioButton45->setChecked(true);
    for (QRadioButton *choice : {RadioButton45, RadioButton35, RadioButton36})
        choice->setEnabled(forced.SelectionEnabled);
    // Works like the selection above: the zero baseline is checked before the group is locked.
    if (!forced.BaselineEnabled)
        RadioButton37->setChecked(true);
    for (QWidget *control : std::initializer_list<QWidget *>{RadioButton37, RadioButton38,
                 RadioButton39, RadioButton40, RadioButton41, Edit10, Label61, Label65, BitBtn37,
                 RadioButton42, RadioButton43, RadioButton44, Label66})
        control->setEnabled(forced.BaselineEnabled);
}

// Converts the computed figure into points for the two series. It relies on ShowResultAxes having
// emptied them and set the pen: an early return then leaves no figure on the chart.
void TDiagramForm2::drawResultFigure(const processing::SpecialParameterFigure &figure,
        const processing::StepReportSettings &settings)
{
    const data::StepRecord *step = processing::selectedStep(m_store, m_store.Selection);
    // isHidden looks at the panel's own state, so a hidden parent does not stop the drawing here,
    // unlike the isVisibleTo test in ShowResultAxes.
    if (step == nullptr || !figure.Computed || Panel3->isHidden() || !CheckBox53->isChecked()
            || step->Shown != 1)
        return;
    QCPCurve *series6 = orderedSeries(*Chart1, 2);
    QCPCurve *series7 = orderedSeries(*Chart1, 3);
    QCPAxis *horizontal = Chart1->xAxis;
    // Gives the pixel column of an abscissa, with the fraction cut off: 120.9 becomes 120. The
    // answer depends on the current axis range, so that range must be set before the figure is
    // drawn.
    const processing::PixelOf pixelOf = [horizontal](double value) {
        return static_cast<int>(horizontal->coordToPixel(value));
    };
    // The line width is passed as at least 1, so a pen of width 0 counts as 1.
    const processing::ResultFigure drawn = processing::specialParameterFigure(*step, figure,
            settings.Special, shownDcType(), processing::processingUnits(unitChoice()), pixelOf,
            std::max(series6->pen().width(), 1));
    for (const auto &[series, points] :
            {std::pair{series6, &drawn.Series6}, std::pair{series7, &drawn.Series7}}) {
        const auto [x, y] = coordinates(*points);
        setSeriesPoints(*series, x, y);
    }
}

// The button that opens the panel disappears while the panel is open; BitBtn33Click shows it
// again. raise() puts the panel above the column settings it shares its parent with.
void TDiagramForm2::SpeedButton13Click()
{
    Panel3->show();
    Panel3->raise();
    SpeedButton13->hide();
}

void TDiagramForm2::Label50Click()
{
    Panel3->show();
    Panel3->raise();
}

// Unticking CheckBox53 fires its toggled handler, and the redraw requested there removes the
// figure. If the box was already clear, no signal is sent and nothing is redrawn from here.
void TDiagramForm2::BitBtn33Click()
{
    Panel3->hide();
    SpeedButton13->show();
    CheckBox53->setChecked(false);
    UpdateTimeWindowControls();
}

// The last row of ComboBox19 names the special operator and is replaced whenever the operator
// changes, so that row must stay last.
void TDiagramForm2::ComboBox23Change()
{
    // Removing the selected row moves the selection, so the index is kept and restored. With five
    // rows and row 4 selected, removal selects another row, the new item becomes row 4, and row 4
    // is selected again.
    const int item = ComboBox19->currentIndex();
    ComboBox19->removeItem(ComboBox19->count() - 1);
    ComboBox19->addItem(fromUtf8(processing::histogramSpecialItem(
            static_cast<processing::SpecialOperator>(std::max(ComboBox23->currentIndex(), 0)))));
    ComboBox19->setCurrentIndex(item);
    requestRedraw(data::RedrawCause::View);
}

// Ticking the box opens the place where the parameter is set up: the panel if CheckBox16 is on,
// otherwise PageControl2. Panel13 is shown too, because Panel3 lies on it and cannot appear while
// its parent is hidden. Clearing the box leads straight to the redraw.
void TDiagramForm2::CheckBox53Click()
{
    if (CheckBox53->isChecked()) {
        if (CheckBox16->isChecked()) {
            Panel12->show();
            Panel13->show();
            Panel3->show();
            Panel3->raise();
            UpdateTimeWindowControls();
        } else {
            CheckBox54->setChecked(true);
            PageControl2->show();
        }
    }
    requestRedraw(data::RedrawCause::View);
}

// Chooses between the panel and PageControl2 as CheckBox53Click does, but also lays out the window
// again and leaves CheckBox53 as it is.
void TDiagramForm2::Label58Click()
{
    if (CheckBox16->isChecked()) {
        Panel12->show();
        Panel13->show();
        Panel3->show();
        Panel3->raise();
    } else {
        CheckBox54->setChecked(true);
        PageControl2->show();
    }
    UpdateTimeWindowControls();
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

// Ticks CheckBox16 instead of testing it, so this label leads to the panel whatever was open
// before.
void TDiagramForm2::Label69Click()
{
    CheckBox16->setChecked(true);
    Panel12->show();
    Panel13->show();
    Panel3->show();
    Panel3->raise();
    UpdateTimeWindowControls();
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

// mode must be 1 to 3, as it indexes the array below. The pressed button stays disabled while its
// pick is pending. Pressing another one replaces the mode, and both stay disabled until
// CancelPick.
void TDiagramForm2::PickButtonClick(int mode)
{
    PickMode = mode;
    const std::array<QPushButton *, 3> buttons{BitBtn35, BitBtn36, BitBtn37};
    buttons[static_cast<std::size_t>(mode - 1)]->setEnabled(false);
}

// pos is in Chart1 coordinates, also when the pointer is over the marker. Outside a pick the
// movement is ignored.
void TDiagramForm2::Chart1MouseMove(QPoint pos)
{
    if (PickMode < 1 || PickMode > 3)
        return;
    const processing::PickMarker bar = processing::pickMarker(PickMode, pos.x(), pos.y(),
            Chart1->width(), Chart1->height(), ComboBoxEx2->currentIndex());
    // Window is the role painted by the automatic background fill, so the bar takes the colour
    // chosen for the result lines.
    QPalette palette = Shape1->palette();
    palette.setColor(QPalette::Window, ColorBox5->selectedColor());
    Shape1->setPalette(palette);
    Shape1->setGeometry(bar.Left, bar.Top, bar.Width, bar.Height);
    Shape1->show();
    Shape1->raise();
}

// Ends a pick with a value. at is in Chart1 coordinates, as the axes expect; the baseline level is
// read from the vertical axis and the two bounds from the horizontal one.
void TDiagramForm2::Shape1MouseDown(QPoint at)
{
    if (PickMode < 1 || PickMode > 3)
        return;
    SetBoundsQuantity();
    const double value = PickMode == 3 ? Chart1->yAxis->pixelToCoord(at.y())
                                       : Chart1->xAxis->pixelToCoord(at.x());
    const std::array<QLineEdit *, 3> edits{Edit8, Edit9, Edit10};
    // PickMode is still needed as the index here, so CancelPick, which sets it to 0, has to come
    // afterwards. setText emits no textEdited, hence the explicit redraw request below.
    edits[static_cast<std::size_t>(PickMode - 1)]->setText(
            fromUtf8(processing::pickedValueText(value, regionalDecimalSeparator())));
    CancelPick();
    requestRedraw(data::RedrawCause::View);
}

// Ends a pick both after a value was taken and when it is given up. The three buttons are enabled
// together because more than one may have been pressed before the pick ended.
void TDiagramForm2::CancelPick()
{
    for (QPushButton *pick : {BitBtn35, BitBtn36, BitBtn37})
        pick->setEnabled(true);
    Shape1->hide();
    PickMode = 0;
}

// Serves the two bounds and the baseline level. Text that typedValueRequestsRedraw turns down
// leaves the drawing as it is while typing goes on.
void TDiagramForm2::Edit8KeyUp(QLineEdit *edit)
{
    if (processing::typedValueRequestsRedraw(
                edit->text().toStdString(), regionalDecimalSeparator()))
        requestRedraw(data::RedrawCause::View);
}

// Escape gives up a pending pick and is still passed to the base class, so other uses of the key
// keep working.
void TDiagramForm2::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        CancelPick();
    ProgramWindow::keyPressEvent(event);
}

// Receives the events of the chart and of the marker bar before they do. Apart from a press on the
// bar they are passed on, so the chart's own mouse handling continues.
bool TDiagramForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart1 || watched == Shape1) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const auto *widget = static_cast<QWidget *>(watched);
            // The position is relative to the widget that got the event. mapTo turns a point on
            // the marker into chart coordinates and leaves a point on the chart unchanged; it
            // needs Shape1 to be inside Chart1.
            Chart1MouseMove(widget->mapTo(Chart1, mouse->position().toPoint()));
            break;
        }
        case QEvent::MouseButtonPress:
            if (watched == Shape1) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                Shape1MouseDown(Shape1->mapTo(Chart1, mouse->position().toPoint()));
                // Returning true ends the press here, so it does not travel on from the bar to the
                // chart below.
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                CancelPick();
            break;
        default:
            break;
        }
    }
    return ProgramWindow::eventFilter(watched, event);
}

} // namespace ovalis::ui
