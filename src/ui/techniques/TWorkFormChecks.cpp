/*
 * Runs the core's check or forecast on the values in the editor and shows the outcome. Both paths
 * collect the fields, hand them to the core, show them again and pass a forecast report to
 * applyForecast, which updates labels, gauges, the job's stored figures and the chart.
 * ValidateMode adds the check marks and stops before the forecast when a value is in error.
 * buildCheckMarks has to run first, because the other methods use the frames, gauge and curves it
 * sets up.
 */
#include "main/ProgramWindows.h"
#include "main/TMessageForm.h"
#include "techniques/JobSelection.h"
#include "techniques/TWorkForm.h"
#include "widgets/ChartSeries.h"
#include "widgets/ChartTitle.h"
#include "widgets/NamedControls.h"
#include "widgets/StatusBar.h"

#include <QBrush>
#include <QPen>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace ovalis::ui {

using namespace Qt::Literals::StringLiterals;
using techniques::EditorFields;
using techniques::FieldColour;

namespace {

    QString text(const std::string &s)
    {
        return QString::fromStdString(s);
    }

    // ButtonFace comes from the style's standard palette, so it is not affected by colours that
    // applyColours has put on a widget. White and unlisted colours share the default.
    QColor colourOf(FieldColour::Colour colour, const QWidget &widget)
    {
        using Colour = FieldColour::Colour;
        switch (colour) {
        case Colour::Red:
            return {255, 0, 0};
        case Colour::Orange:
            return {255, 158, 0};
        case Colour::Lime:
            return {0, 255, 0};
        case Colour::SkyBlue:
            return {166, 202, 240};
        case Colour::ButtonFace:
            return widget.style()->standardPalette().color(QPalette::Button);
        case Colour::Black:
            return Qt::black;
        case Colour::Green:
            return {0, 128, 0};
        case Colour::Blue:
            return {0, 0, 255};
        default:
            return Qt::white;
        }
    }

    // The palette is copied, changed in one role and set again, so the widget's other colours
    // survive.
    void setFontColour(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        widget->setPalette(palette);
    }

    /// A frame drawn around a control that a check marks; hidden until a check shows it.
    QFrame *markerFrame(QWidget *around, const QString &name, const QColor &colour)
    {
        // The frame belongs to the control's parent because geometry() is given in the parent's
        // coordinates.
        auto *frame = namedChild<QFrame>(around->parentWidget(), name);
        // Two pixels are added on each side: a control at (10, 20) sized 100 by 15 gets a frame at
        // (8, 18) sized 104 by 19.
        frame->setGeometry(around->geometry().adjusted(-2, -2, 2, 2));
        frame->setFrameShape(QFrame::Box);
        // The selector matches the frame by object name, which must equal name for the border to
        // appear.
        frame->setStyleSheet(u"QFrame#%1 { border: 2px solid %2; }"_s.arg(name, colour.name()));
        // Clicks go through the frame to the control it surrounds, and lower() keeps it beneath
        // its siblings.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->lower();
        frame->hide();
        return frame;
    }

} // namespace

// Positions are taken from the neighbouring controls at the moment of the call, so those controls
// must already have their final geometry.
void TWorkForm::buildCheckMarks()
{
    const QColor orange(255, 158, 0);
    Shape1 = markerFrame(CheckBox20, u"Shape1"_s, orange);
    Shape2 = markerFrame(RadioButton1, u"Shape2"_s, orange);
    // One frame encloses both radio buttons, replacing the geometry that markerFrame took from the
    // first alone.
    Shape2->setGeometry(
            RadioButton1->geometry().united(RadioButton2->geometry()).adjusted(-2, -2, 2, 2));
    Shape3 = markerFrame(CheckBox1, u"Shape3"_s, QColor(255, 0, 0));
    Shape6 = markerFrame(CheckBox19, u"Shape6"_s, QColor(0, 255, 0));

    // The impedance panel's amplitude gauge and frequency ratio beside their fields.
    ProgressBar1 = namedChild<QProgressBar>(Edit24->parentWidget(), u"ProgressBar1"_s);
    // right() is the last pixel inside the field: a field at x 100 with width 50 ends at 149, so
    // the gauge starts at 157.
    ProgressBar1->setGeometry(Edit24->geometry().right() + 8, Edit24->y(), 120, Edit24->height());
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    Label108 = namedChild<QLabel>(Edit23->parentWidget(), u"Label108"_s);
    Label108->setGeometry(Edit23->geometry().right() + 36, Edit23->y(), 90, Edit23->height());

    // The pulse techniques show their sampling interval and stored pulses where the rate was.
    for (QLabel *old : Panel13->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        old->hide();
    Panel13->setToolTip(u"Интервал определяется формой импульса"_s);
    // The new labels are made after the loop above has hidden the panel's direct labels; in the
    // opposite order they would be hidden too.
    auto pulseLabel = [this](const QString &name, int x, int w, const QString &hint) {
        auto *label = namedChild<QLabel>(Panel13, name);
        label->setGeometry(x, 2, w, Panel13->height() - 4);
        label->setToolTip(hint);
        return label;
    };
    Label99 = pulseLabel(u"Label99"_s, 4, 84, u"Интервал дискретизации импульса, мкс."_s);
    Label102 = pulseLabel(u"Label102"_s, 92, 70, u"Количество сохраняемых импульсов"_s);
    Label104 = pulseLabel(u"Label104"_s, 166, 114, u"Импульсы сохраняются через каждые, с."_s);

    // The curves are added in the order in which drawForecast later asks for them by index.
    for (int n = 0; n < 6; ++n)
        addOrderedSeries(*Chart1, u"Series%1"_s.arg(n + 1), true);
}

// A label takes the colour in its text, other controls in their background. Names that match no
// child are skipped, and a later mark for the same control replaces an earlier one.
void TWorkForm::applyColours(const std::vector<FieldColour> &colours)
{
    for (const FieldColour &mark : colours) {
        auto *widget = findChild<QWidget *>(text(mark.component));
        if (!widget)
            continue;
        const QColor colour = colourOf(mark.colour, *this);
        if (qobject_cast<QLabel *>(widget)) {
            setFontColour(widget, colour);
            continue;
        }
        // Different kinds of control take their background from different roles, so three are set
        // together.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
        palette.setColor(QPalette::Window, colour);
        widget->setPalette(palette);
        // ButtonFace means no mark, so the widget stops filling its own background.
        widget->setAutoFillBackground(mark.colour != FieldColour::Colour::ButtonFace);
    }
}

// Returns false when the report carries an error, true otherwise, even with a warning. Fields and
// marks are updated in both cases; labels, job figures and chart change only on success.
bool TWorkForm::ValidateMode()
{
    EditorFields fields = collectFields();
    const techniques::CheckReport report = techniques::Validate(fields, checkContext());
    showFields(fields);
    // Shape1 and Shape2 are shown again by applyForecast, so after an error they stay hidden
    // instead of keeping marks from an earlier run.
    for (QFrame *frame : {Shape1, Shape2, Shape3, Shape6})
        frame->hide();
    setFontColour(Label109, report.label109Red ? QColor(255, 0, 0) : QColor(Qt::black));
    if (report.clearMessageWindow)
        m_windows.MessageForm->Memo1->clear();
    applyColours(report.colours);
    // Stored first, because paintTableMarks reads the member and takes no argument.
    TableCellMarks = report.marks;
    paintTableMarks();
    Shape3->setVisible(report.shape3);
    Shape6->setVisible(report.shape6);
    // The check can open the panel but does not close it; a false flag leaves the height as it
    // was. The layout call then moves what lies around it.
    if (report.panel4Expanded) {
        Panel4->setFixedHeight(278);
        LayoutEditorPanels();
    }
    // Without a value the gauge keeps its last reading.
    if (report.irGauge)
        ProgressBar2->setValue(*report.irGauge);
    if (report.stepHeight) {
        Label8->setText(text(report.stepHeight->text));
        Label107->setText(text(report.stepHeight->hint));
    }
    if (report.error) {
        // The field that did not convert stays red; nothing is written after it.
        ShowEditorWarning(text(*report.error), 2);
        return false;
    }
    // applyForecast shows no warning itself, so its callers do that afterwards.
    applyForecast(report.forecast);
    if (report.warning)
        ShowEditorWarning(text(report.warning->text), report.warning->level);
    return true;
}

// Unlike ValidateMode, this draws the report even when it carries an error, and it leaves Shape3,
// Shape6 and the table marks alone. An error takes the warning line ahead of a warning.
void TWorkForm::ForecastMode()
{
    EditorFields fields = collectFields();
    const techniques::ForecastReport report = techniques::Forecast(fields, checkContext());
    showFields(fields);
    applyForecast(report);
    if (report.error)
        ShowEditorWarning(text(*report.error), 2);
    else if (report.warning)
        ShowEditorWarning(text(report.warning->text), report.warning->level);
}

void TWorkForm::applyForecast(const techniques::ForecastReport &report)
{
    applyColours(report.colours);
    for (const techniques::LabelText &label : report.labels) {
        auto *widget = findChild<QLabel *>(text(label.component));
        if (!widget)
            continue;
        widget->setText(text(label.text));
        // Set after applyColours, so the label's own colour wins if a mark names the same label.
        setFontColour(widget, colourOf(label.colour, *this));
        // An empty hint keeps the tooltip the label already has.
        if (!label.hint.empty())
            widget->setToolTip(text(label.hint));
    }
    Shape1->setVisible(report.shape1);
    Shape2->setVisible(report.shape2);
    // QProgressBar ignores a value outside its range, so without the clamp 130 would leave the old
    // reading instead of showing 100.
    if (report.amplitudeGauge)
        ProgressBar1->setValue(std::clamp(*report.amplitudeGauge, 0, 100));

    // Read once, so the figures are written to and read back from the same step.
    const std::uint8_t step = m_core.Jobs.state().EditedStep;
    if (report.estimated) {
        m_core.Jobs.update([&report, step](techniques::JobState &j) {
            j.JobDuration[step] = report.duration;
            j.JobMemoryPercent[step] = report.memoryPercent;
        });
        for (int n = 0; n < 3; ++n)
            StatusBar1->setPanelText(n, text(report.statusTexts[static_cast<std::size_t>(n)]));
    }
    // Read after the update: the members get the new figures, or the step's stored ones when
    // nothing was estimated.
    const techniques::JobState job = m_core.Jobs.state();
    ForecastDuration = job.JobDuration[step];
    ForecastMemoryPercent = job.JobMemoryPercent[step];
    drawForecast(report);
}

// The curves are reused from call to call. An empty series is handed over like the others;
// skipping it would leave the previous forecast's points on the chart.
void TWorkForm::drawForecast(const techniques::ForecastReport &report)
{
    const QColor work = colourOf(report.workColour, *this);
    const QColor colours[] = {work, QColor(0, 128, 0), QColor(0, 255, 0), QColor(0, 128, 0),
            QColor(0, 255, 0), QColor(166, 202, 240)};
    for (int n = 0; n < 6; ++n) {
        QCPCurve *series = orderedSeries(*Chart1, n);
        if (!series)
            continue;
        const auto &points = report.series[static_cast<std::size_t>(n)];
        setSeriesPoints(*series, points.x, points.y);
        setSeriesColour(*series, colours[n]);
        const bool marked = n == 0 || n == 5;
        // Taken after setSeriesColour, so that only the width changes and the new colour stays.
        QPen pen = series->pen();
        pen.setWidth(marked ? report.markSize : 1);
        series->setPen(pen);
        // With a markSize of 3 the marked curves get a pen 3 wide and squares of size 6. The other
        // curves get an empty style, which draws no points.
        series->setScatterStyle(marked ? QCPScatterStyle(QCPScatterStyle::ssSquare, colours[n],
                                        colours[n], report.markSize * 2.0)
                                       : QCPScatterStyle());
    }
    Chart1->xAxis->setLabel(text(report.bottomTitle));
    Chart1->yAxis->setLabel(text(report.leftTitle));
    if (report.chartTitle) {
        setFirstTitleLine(*Chart1, text(*report.chartTitle));
        if (auto *title = qobject_cast<QCPTextElement *>(Chart1->plotLayout()->element(0, 0))) {
            title->setTextColor(work);
            title->setVisible(true);
        }
    } else if (auto *title = qobject_cast<QCPTextElement *>(Chart1->plotLayout()->element(0, 0))) {
        title->setVisible(false);
    }
    Chart1->setToolTip(text(report.chartHint));
    // The caption is recognised by its exact text, so renaming it would cut it off from the work
    // colour.
    for (QLabel *label : Panel17->findChildren<QLabel *>()) {
        if (label->text() == u"Работа"_s)
            setFontColour(label, work);
    }
    Chart1->rescaleAxes();
    Chart1->replot();
}

// Row 0 of the grid holds the headers, so mark row 0 belongs to grid row 1. Cells without an item
// are skipped.
void TWorkForm::paintTableMarks()
{
    // Orange wins over red, white where neither mark is set.
    for (int row = 0; row < techniques::ChronoTableRows; ++row) {
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem *item = StringGrid1->item(row + 1, column);
            if (!item)
                continue;
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(column);
            // Starting from white clears the mark of an earlier check when neither flag is set
            // now.
            QColor colour = Qt::white;
            if (TableCellMarks.red[r][c])
                colour = QColor(255, 0, 0);
            if (TableCellMarks.orange[r][c])
                colour = QColor(255, 158, 0);
            item->setBackground(colour);
        }
    }
}

} // namespace ovalis::ui
