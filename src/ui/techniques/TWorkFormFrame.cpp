/*
 * Holds the core of the mode editor: it moves values between the widgets and EditorFields,
 * arranges the panels and handles the choice of a mode. The binding tables pair widgets with
 * members, and both collectFields and showFields go through them. A click on a mode entry resets
 * the form, records the kind here and in the shared job state, and hands over to SelectMode.
 * UpdateModeCaptions sends the collected fields through the caption rules and shows the result.
 * Code that changes a panel's height has to call LayoutEditorPanels afterwards, because the
 * positions are worked out from the heights.
 */
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "ui/shell/ProgramShell.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using techniques::EditorFields;
using techniques::ModeKind;

namespace {

    // The length is passed explicitly, so the conversion does not depend on a terminating zero.
    QString text(const std::string &utf8)
    {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    const QColor White(255, 255, 255);
    const QColor SkyBlue(166, 202, 240);
    const QColor Orange(255, 158, 0);
    const QColor Red(255, 0, 0);
    const QColor Lime(0, 255, 0);

    /// A field's or list's own face; for a check box or radio button the ground behind its
    /// caption, so the box itself stays readable.
    void paint(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        // Push buttons are abstract buttons too, but they have a face of their own to colour, so
        // they take the other branch.
        if (qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QPushButton *>(widget)) {
            palette.setColor(QPalette::Window, colour);
            // The application's button colour means no mark, and the caption's ground is then not
            // filled.
            widget->setAutoFillBackground(
                    colour != QApplication::palette().color(QPalette::Button));
        } else {
            palette.setColor(QPalette::Base, colour);
            palette.setColor(QPalette::Button, colour);
            palette.setColor(QPalette::Window, colour);
        }
        widget->setPalette(palette);
    }

    // Fixes minimum and maximum together, so the height holds until the next call.
    // LayoutEditorPanels reads it back through height().
    void setHeight(QWidget *widget, int height)
    {
        widget->setFixedHeight(height);
    }

    QColor colourOf(techniques::FieldColour::Colour colour)
    {
        using Colour = techniques::FieldColour::Colour;
        // With no default branch a compiler can warn when a new colour lacks a case; the return
        // below covers values outside the enum.
        switch (colour) {
        case Colour::White:
            return White;
        case Colour::Red:
            return Red;
        case Colour::Orange:
            return Orange;
        case Colour::Lime:
            return Lime;
        case Colour::SkyBlue:
            return SkyBlue;
        case Colour::ButtonFace:
            return QApplication::palette().color(QPalette::Button);
        case Colour::Black:
            return QColor(0, 0, 0);
        case Colour::Green:
            return QColor(0, 128, 0);
        case Colour::Blue:
            return QColor(0, 0, 255);
        }
        return White;
    }

} // namespace

// A text field missing from this table is neither read by collectFields nor written by showFields.
// The member pointers let one table serve both directions.
std::vector<std::pair<QLineEdit *, std::string EditorFields::*>> TWorkForm::textBindings() const
{
    return {{Edit1, &EditorFields::Edit1}, {Edit2, &EditorFields::Edit2},
            {Edit29, &EditorFields::Edit29}, {Edit30, &EditorFields::Edit30},
            {Edit31, &EditorFields::Edit31}, {Edit32, &EditorFields::Edit32},
            {Edit4, &EditorFields::Edit4}, {Edit5, &EditorFields::Edit5},
            {Edit6, &EditorFields::Edit6}, {Edit28, &EditorFields::Edit28},
            {Edit34, &EditorFields::Edit34}, {Edit35, &EditorFields::Edit35},
            {Edit3, &EditorFields::Edit3}, {Edit7, &EditorFields::Edit7},
            {Edit8, &EditorFields::Edit8}, {Edit9, &EditorFields::Edit9},
            {Edit25, &EditorFields::Edit25}, {Edit26, &EditorFields::Edit26},
            {Edit10, &EditorFields::Edit10}, {Edit11, &EditorFields::Edit11},
            {Edit12, &EditorFields::Edit12}, {Edit13, &EditorFields::Edit13},
            {Edit14, &EditorFields::Edit14}, {Edit27, &EditorFields::Edit27},
            {Edit15, &EditorFields::Edit15}, {Edit16, &EditorFields::Edit16},
            {Edit17, &EditorFields::Edit17}, {Edit18, &EditorFields::Edit18},
            {Edit19, &EditorFields::Edit19}, {Edit33, &EditorFields::Edit33},
            {Edit20, &EditorFields::Edit20}, {Edit21, &EditorFields::Edit21},
            {Edit22, &EditorFields::Edit22}, {Edit23, &EditorFields::Edit23},
            {Edit24, &EditorFields::Edit24}, {EditAnalyticalStart, &EditorFields::AnalyticalStart},
            {EditAnalyticalEnd, &EditorFields::AnalyticalEnd},
            {EditAnalyticalRate, &EditorFields::AnalyticalRate},
            {EditAnalyticalPulseCount, &EditorFields::AnalyticalPulseCount},
            {EditAnalyticalSkip, &EditorFields::AnalyticalSkipPoints},
            {EditAnalyticalAverage, &EditorFields::AnalyticalAveragePoints}};
}

// Lists are carried as positions, so the entries must keep the order in which the core counts
// them.
std::vector<std::pair<QComboBox *, int EditorFields::*>> TWorkForm::listBindings() const
{
    return {{ComboBox27, &EditorFields::ComboBox27}, {ComboBox31, &EditorFields::ComboBox31},
            {ComboBox32, &EditorFields::ComboBox32}, {ComboBox33, &EditorFields::ComboBox33},
            {ComboBox1, &EditorFields::ComboBox1}, {ComboBox3, &EditorFields::ComboBox3},
            {ComboBox2, &EditorFields::ComboBox2}, {ComboBox25, &EditorFields::ComboBox25},
            {ComboBox4, &EditorFields::ComboBox4}, {ComboBox5, &EditorFields::ComboBox5},
            {ComboBox7, &EditorFields::ComboBox7}, {ComboBox8, &EditorFields::ComboBox8},
            {ComboBox9, &EditorFields::ComboBox9}, {ComboBox11, &EditorFields::ComboBox11},
            {ComboBox6, &EditorFields::ComboBox6}, {ComboBox10, &EditorFields::ComboBox10},
            {ComboBoxAnalyticalStart, &EditorFields::AnalyticalStartReference},
            {ComboBoxAnalyticalEnd, &EditorFields::AnalyticalEndReference},
            {ComboBoxAnalyticalTechnique, &EditorFields::AnalyticalTechnique},
            {ComboBoxAnalyticalFirst, &EditorFields::AnalyticalFirstPulse},
            {ComboBoxAnalyticalOperation, &EditorFields::AnalyticalOperation},
            {ComboBoxAnalyticalSecond, &EditorFields::AnalyticalSecondPulse}};
}

std::vector<std::pair<QCheckBox *, bool EditorFields::*>> TWorkForm::boxBindings() const
{
    return {{CheckBox22, &EditorFields::CheckBox22}, {CheckBox1, &EditorFields::CheckBox1},
            {CheckBox2, &EditorFields::CheckBox2}, {CheckBox3, &EditorFields::CheckBox3},
            {CheckBox4, &EditorFields::CheckBox4}, {CheckBox5, &EditorFields::CheckBox5},
            {CheckBox20, &EditorFields::CheckBox20}, {CheckBox21, &EditorFields::CheckBox21}};
}

// A check box and its list do not share a number: CheckBox7 goes with ComboBox101, CheckBox14 with
// ComboBox21 and CheckBox16 with ComboBox18.
std::vector<TWorkForm::ReferenceBinding> TWorkForm::referenceBindings() const
{
    return {{CheckBox7, ComboBox101, &EditorFields::Reference7},
            {CheckBox8, ComboBox12, &EditorFields::Reference8},
            {CheckBox9, ComboBox13, &EditorFields::Reference9},
            {CheckBox10, ComboBox14, &EditorFields::Reference10},
            {CheckBox11, ComboBox15, &EditorFields::Reference11},
            {CheckBox12, ComboBox16, &EditorFields::Reference12},
            {CheckBox13, ComboBox17, &EditorFields::Reference13},
            {CheckBox14, ComboBox21, &EditorFields::Reference14},
            {CheckBox15, ComboBox22, &EditorFields::Reference15},
            {CheckBox16, ComboBox18, &EditorFields::Reference16},
            {CheckBox17, ComboBox19, &EditorFields::Reference17},
            {CheckBox18, ComboBox20, &EditorFields::Reference18}};
}

// Copies the texts as typed, without converting them, so a malformed number reaches the core
// unchanged and is judged there.
techniques::EditorFields TWorkForm::collectFields() const
{
    EditorFields f;
    f.kind = static_cast<ModeKind>(m_selectedKind);
    // Potentiostat is what remains when none of the three tested buttons is on, so RadioButton4
    // needs no test.
    f.control = RadioButton3->isChecked() ? techniques::ControlKind::Voltmeter
            : RadioButton5->isChecked()   ? techniques::ControlKind::Galvanostat
            : RadioButton6->isChecked()   ? techniques::ControlKind::VoltageSource
                                          : techniques::ControlKind::Potentiostat;
    for (const auto &[edit, member] : textBindings())
        f.*member = edit->text().toStdString();
    for (const auto &[combo, member] : listBindings())
        f.*member = combo->currentIndex();
    for (const auto &[box, member] : boxBindings())
        f.*member = box->isChecked();
    f.RadioButton2 = RadioButton2->isChecked();
    for (const auto &[box, combo, member] : referenceBindings())
        f.*member = {box->isChecked(), combo->currentIndex()};
    // A cell that has no item yet reads as empty text.
    auto cell = [](const QTableWidget *grid, int row, int column) {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text().toStdString() : std::string();
    };
    // StringGrid1 has its headers in row 0, so its values start one row lower;
    // StringGridAnalytical is read from row 0.
    for (int r = 0; r < techniques::ChronoTableRows; ++r)
        f.StringGrid1[static_cast<std::size_t>(r)] = {
                cell(StringGrid1, r + 1, 0), cell(StringGrid1, r + 1, 1)};
    for (int r = 0; r < techniques::AnalyticalPulseRows; ++r)
        f.AnalyticalPulses[static_cast<std::size_t>(r)] = {cell(StringGridAnalytical, r, 0),
                cell(StringGridAnalytical, r, 1), cell(StringGridAnalytical, r, 2)};
    return f;
}

// Writes the fields into the widgets, the reverse of collectFields, and takes over the mode kind
// and units they carry. Signals sent meanwhile find m_updating set, which keeps the handlers that
// test it from treating these writes as edits.
void TWorkForm::showFields(const techniques::EditorFields &f)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    // Changes the form's own copy alone; setSelectedModeKind is the call that also updates the
    // shared job state.
    m_selectedKind = static_cast<std::uint8_t>(f.kind);
    // Indexed by the control kind, so the order must follow that enum.
    QRadioButton *controls[] = {RadioButton3, RadioButton4, RadioButton5, RadioButton6};
    controls[static_cast<std::size_t>(f.control)]->setChecked(true);
    for (const auto &[edit, member] : textBindings()) {
        const QString shown = text(f.*member);
        // Setting a text moves the caret and clears the undo history, so equal text is left alone.
        if (edit->text() != shown)
            edit->setText(shown);
    }
    for (const auto &[combo, member] : listBindings()) {
        const int position = f.*member;
        // A position past the end falls back to the last entry: 7 in a list of five becomes 4. For
        // an empty list this gives -1, no selection.
        combo->setCurrentIndex(position < combo->count() ? position : combo->count() - 1);
    }
    for (const auto &[box, member] : boxBindings())
        box->setChecked(f.*member);
    (f.RadioButton2 ? RadioButton2 : RadioButton1)->setChecked(true);
    for (const auto &[box, combo, member] : referenceBindings()) {
        box->setChecked((f.*member).relative);
        combo->setCurrentIndex((f.*member).choice);
    }
    auto setCell = [](QTableWidget *grid, int row, int column, const std::string &value) {
        QTableWidgetItem *item = grid->item(row, column);
        // A missing item is created and then belongs to the grid; an existing one is rewritten
        // only if its text differs.
        if (!item)
            grid->setItem(row, column, new QTableWidgetItem(text(value)));
        else if (item->text() != text(value))
            item->setText(text(value));
    };
    for (int r = 0; r < techniques::ChronoTableRows; ++r) {
        const techniques::TableRowText &row = f.StringGrid1[static_cast<std::size_t>(r)];
        setCell(StringGrid1, r + 1, 0, row.value);
        setCell(StringGrid1, r + 1, 1, row.duration);
    }
    for (int r = 0; r < techniques::AnalyticalPulseRows; ++r) {
        const techniques::PulseRowText &row = f.AnalyticalPulses[static_cast<std::size_t>(r)];
        setCell(StringGridAnalytical, r, 0, row.height);
        setCell(StringGridAnalytical, r, 1, row.duration);
        setCell(StringGridAnalytical, r, 2, row.growth);
    }
    // unitListChange later uses these as the units the shown texts are in.
    m_units = {f.ComboBox27, f.ComboBox31, f.ComboBox32, f.ComboBox33};
    // The earlier value is restored instead of false, so a caller that had already set the flag
    // keeps its protection.
    m_updating = wasUpdating;
}

std::uint8_t TWorkForm::SelectedModeKind() const
{
    return m_selectedKind;
}

// Updates the form's copy and the shared job state together, so the two agree on the chosen kind.
void TWorkForm::setSelectedModeKind(techniques::ModeKind kind)
{
    m_selectedKind = static_cast<std::uint8_t>(kind);
    m_core.Jobs.update([kind](techniques::JobState &job) {
        job.SelectedModeKind = static_cast<std::uint8_t>(kind);
    });
}

// The flag concerns a single mode and is left alone while the programmer is in use. The test sits
// inside the update, so it looks at the same state that is written.
void TWorkForm::noteShownModeApplied(bool applied)
{
    m_core.Jobs.update([applied](techniques::JobState &job) {
        if (job.ProgrammerMode == 0)
            job.SingleModeUnapplied = applied ? 0 : 1;
    });
}

// Gives null for kind 0 and for values past the table, so callers with an unchecked kind must test
// the result.
QLineEdit *TWorkForm::modeEntry(techniques::ModeKind kind) const
{
    QLineEdit *const entries[] = {nullptr, Edit101, Edit102, Edit103, Edit104, Edit105, Edit106,
            Edit107, Edit108, Edit38, Edit39};
    const auto k = static_cast<std::size_t>(kind);
    return k < std::size(entries) ? entries[k] : nullptr;
}

// Some kinds share a panel: 4, 6 and 9 use Panel8, while 5 and 7 use Panel9. Hiding a panel for
// one kind therefore hides it for the others as well.
QFrame *TWorkForm::modePanel(techniques::ModeKind kind) const
{
    QFrame *const panels[] = {nullptr, Panel5, Panel6, Panel7, Panel8, Panel9, Panel8, Panel9,
            Panel10, Panel8, Panel19};
    const auto k = static_cast<std::size_t>(kind);
    return k < std::size(panels) ? panels[k] : nullptr;
}

// Reads the current heights, lets the core work out the positions and moves the widgets there. It
// changes no panel height itself, so call it after setting them.
void TWorkForm::LayoutEditorPanels()
{
    ListBox1->show();
    techniques::PanelHeights heights;
    heights.panel3 = Panel3->height();
    heights.panel4 = Panel4->height();
    heights.panel9 = Panel9->height();
    heights.chart = Chart1->height();
    heights.panel11 = Panel11->height();
    const techniques::EditorLayout layout = techniques::layoutEditor(heights);
    setDesignedHeight(layout.windowHeight);
    Panel3->move(Panel3->x(), layout.panel3Top);
    Panel4->move(Panel4->x(), layout.panel4Top);
    Chart1->move(Chart1->x(), layout.chartTop);
    // The chart's two buttons sit 4 pixels below its top edge and are raised, since the chart
    // would otherwise cover them.
    BitBtn9->move(BitBtn9->x(), layout.chartTop + 4);
    BitBtn10->move(BitBtn10->x(), layout.chartTop + 4);
    BitBtn9->raise();
    BitBtn10->raise();
    // Tall panels can leave less than nothing for the list, and a fixed height must not be
    // negative.
    ListBox1->setFixedHeight(std::max(0, layout.listHeight));
    Panel11->move(Panel11->x(), layout.panel11Top);
    Panel2->move(0, layout.windowHeight - Panel2->height());
    Chart1->xAxis->setVisible(layout.chartAxes);
    Chart1->yAxis->setVisible(layout.chartAxes);
    // A chart of height 0 is hidden and not replotted; ClearMode uses this to take it off the
    // form.
    Chart1->setVisible(Chart1->height() > 0);
    if (Chart1->height() > 0)
        Chart1->replot();
}

techniques::CaptionContext TWorkForm::captionContext() const
{
    return {m_core.Config, m_core.State.ActiveChannel.load()};
}

// Sends the fields through the caption rules and back. showFields comes before applyCaptions
// because the latter reads some check boxes from the form, which must already show the adjusted
// values.
void TWorkForm::UpdateModeCaptions()
{
    LayoutEditorPanels();
    EditorFields fields = collectFields();
    const techniques::EditorCaptions captions =
            techniques::applyCaptionRules(fields, captionContext());
    showFields(fields);
    applyCaptions(captions);
    LayoutEditorPanels();
}

// Turns the computed captions into texts, visibility and enabled states. It reads CheckBox3 to
// CheckBox5 directly and needs the header item of StringGrid1 to exist.
void TWorkForm::applyCaptions(const techniques::EditorCaptions &c)
{
    Label111->setVisible(c.channelVisible);
    Label112->setVisible(c.channelVisible);
    Label112->setText(QString::number(c.activeChannel));

    // These buttons, together with the widgets below, swap places with the pulse controls: one
    // group is shown when the other is hidden.
    for (int n = 5; n <= 8; ++n)
        SpeedButton[static_cast<std::size_t>(n)]->setVisible(!c.pulseKind);
    Panel18->setVisible(c.pulseKind);
    Panel12->setVisible(c.pulseKind);
    BitBtn32->setVisible(c.pulseKind);
    Label26->setVisible(!c.pulseKind);
    Label71->setVisible(!c.pulseKind);
    Edit19->setVisible(!c.pulseKind);
    Edit33->setVisible(!c.pulseKind);
    SpeedButton13->setText(text(c.startFinishTitle));
    CyclicTitle->setText(text(c.cyclicTitle));
    ChronoTitle->setText(text(c.chronoTitle));
    Panel13->setVisible(c.pulseKind);
    Edit1->setVisible(c.rateVisible);
    Label63->setVisible(c.rateVisible);
    Label63->setText(text(c.rateUnit));
    ComboBox3->setVisible(c.rateVisible);
    Label4->setText(text(c.rateCaption));
    StringGrid1->setToolTip(text(c.tableHint));

    RadioButton6->setEnabled(c.voltageSourceEnabled);
    RadioButton3->setEnabled(c.voltmeterEnabled);
    const QString u = text(c.units.value);
    for (QLabel *label : {Label46, Label47, Label50, Label51, Label52, Label53, Label54, Label55,
                 Label56, Label58, Label59, Label67, Label89, Label92, Label107})
        label->setText(u);
    Label57->setText(text(c.units.rate));
    Label69->setText(text(c.units.rate));
    Label60->setText(text(c.units.potential));
    Label61->setText(text(c.units.current));
    Label62->setText(text(c.units.charge));
    StringGrid1->item(0, 0)->setText(text(c.tableValueHeader));
    Label70->setText(text(c.units.timeWord));
    Label49->setText(text(c.units.timeWord));

    ComboBox25->setEnabled(c.autoRangeEnabled);
    for (QWidget *w : {static_cast<QWidget *>(ComboBox7), static_cast<QWidget *>(Edit4)})
        w->setVisible(c.stopPotentialRow);
    for (QWidget *w : {static_cast<QWidget *>(ComboBox8), static_cast<QWidget *>(Edit5)})
        w->setVisible(c.stopCurrentRow);
    for (QWidget *w : {static_cast<QWidget *>(ComboBox9), static_cast<QWidget *>(Edit6)})
        w->setVisible(c.stopChargeRow);
    // The unit beside a stop condition is shown while its box is ticked.
    Label60->setVisible(CheckBox3->isChecked());
    Label61->setVisible(CheckBox4->isChecked());
    Label62->setVisible(CheckBox5->isChecked());

    // The two panels act as covers: they appear when the rows are not to be shown and are raised
    // to lie on top of them.
    Panel15->setVisible(!c.ocpBeforeShown);
    Panel16->setVisible(!c.ocpAfterShown);
    Panel15->raise();
    Panel16->raise();

    CheckBox22->setEnabled(c.irEnabled);
    Edit2->setEnabled(c.irEnabled);
    ProgressBar2->setEnabled(c.irEnabled);
    Label64->setEnabled(c.irEnabled);
    // While compensation is disabled, the widgets keep their visibility, and the gauge drops to
    // zero so that it shows no outdated value.
    if (c.irEnabled) {
        Edit2->setVisible(c.irValueVisible);
        ProgressBar2->setVisible(c.irValueVisible);
        Label64->setVisible(c.irValueVisible);
    } else {
        ProgressBar2->setValue(0);
    }
    ComboBox4->setEnabled(c.analogSpeedEnabled);

    CheckBox4->setEnabled(!c.voltmeter);
    CheckBox5->setEnabled(!c.voltmeter);
    Edit3->setEnabled(!c.voltmeter);
    Label66->setEnabled(!c.voltmeter);
    Label67->setEnabled(!c.voltmeter);

    Label6->setEnabled(c.finestRangeEnabled);
    ComboBox5->setEnabled(c.finestRangeEnabled);
    // A disabled list loses the green or orange mark that an earlier range choice may have left.
    if (!c.finestRangeEnabled)
        paint(ComboBox5, White);

    for (QCheckBox *box : {CheckBox7, CheckBox8, CheckBox9, CheckBox10, CheckBox11, CheckBox12,
                 CheckBox13, CheckBox14, CheckBox15, CheckBox16, CheckBox17, CheckBox18})
        box->setVisible(c.referenceBoxesVisible);
    for (QComboBox *combo :
            {ComboBox101, ComboBox12, ComboBox13, ComboBox14, ComboBox15, ComboBox16, ComboBox17,
                    ComboBox18, ComboBox19, ComboBox20, ComboBox21, ComboBox22})
        combo->setVisible(c.referenceListsVisible);

    Label18->setText(text(c.upperCaption));
    Label24->setText(text(c.upperCaption));
    Label19->setText(text(c.lowerCaption));
    Label25->setText(text(c.lowerCaption));

    // The element type is written out because the widgets have different pointer types and none
    // could be deduced from them.
    for (QWidget *w : std::initializer_list<QWidget *>{Label48, BitBtn31, Edit28, Label65})
        w->setVisible(c.settlingVisible);
}

// Shows the options the device has and gives Panel3 the height they need. It does not move the
// other panels, so the caller must run the layout, as BitBtn4Click does.
void TWorkForm::ShowInstrumentOptions()
{
    const instrument::DeviceConfig &config = m_core.Config;
    const bool analog = config.AmplifierModeSelectable == 1;
    const bool ir = config.IrCompensationAvailable == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{Bevel1, Label5, ComboBox4})
        w->setVisible(analog);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBox22, Edit2, ProgressBar2, Label64})
        w->setVisible(ir);
    setHeight(Panel3, techniques::instrumentOptionsHeight(config));
}

// Shows a message on a coloured frame, with the full text in the tooltip as well. Levels 0 to 3
// have colours of their own; another value is kept in WarningLevel but drawn like 0, so 5 is
// stored as 5 and shown without colour.
void TWorkForm::ShowEditorWarning(const QString &message, int level)
{
    WarningLevel = level;
    Label110->setText(message);
    Label110->setToolTip(message);
    const QColor face = palette().color(QPalette::Button);
    // Both arrays are indexed by level and must stay in step: level 1 is orange with a red edge,
    // level 2 red with a dark red edge, level 3 lime with a green edge.
    const QColor outline[] = {face, Red, QColor(128, 0, 0), QColor(0, 128, 0)};
    const QColor fill[] = {face, Orange, Red, Lime};
    const int l = level >= 0 && level <= 3 ? level : 0;
    Shape4->setStyleSheet(u"QFrame#Shape4 { border: 1px solid %1; background: %2; }"_s.arg(
            outline[l].name(), fill[l].name()));
    paint(Label110, fill[l]);
    // Five pixels narrower than the frame, so the label leaves its border visible.
    Label110->setFixedWidth(Shape4->width() - 5);
    Shape4->update();
}

// Starts at 1 because kind 0 has no entry, and paint needs a widget.
void TWorkForm::whitealllabels()
{
    for (int k = 1; k <= techniques::ModeKindCount; ++k)
        paint(modeEntry(static_cast<ModeKind>(k)), White);
}

// Returns the form to the state with no mode chosen. In the programmer it also empties the edited
// step, and it ends with a new forecast for the empty choice.
void TWorkForm::ClearMode()
{
    for (QFrame *p : {Panel5, Panel6, Panel7, Panel8, Panel9, Panel10, Panel19})
        p->hide();
    setHeight(Panel3, 32);
    setHeight(Panel4, 32);
    Panel3->hide();
    Panel4->hide();
    // Must precede the forecast at the end, which takes the kind from the collected fields.
    setSelectedModeKind(ModeKind::None);
    Label44->setText(u"Не выбран"_s);
    setHeight(Chart1, 0);
    Label73->show();
    LayoutEditorPanels();
    whitealllabels();
    BitBtn1->setEnabled(false);
    BitBtn7->setEnabled(false);
    const techniques::JobState job = m_core.Jobs.state();
    // Steps run from 1 to 10; other values leave the step tables and the programmer window
    // untouched.
    if (job.ProgrammerMode == 1 && job.EditedStep >= 1 && job.EditedStep <= 10) {
        m_core.Jobs.update([](techniques::JobState &j) {
            j.StepModeKinds[j.EditedStep] = 0;
            j.JobMemoryPercent[j.EditedStep] = 0.0;
            j.JobDuration[j.EditedStep] = 0.0;
        });
        m_programmer->setStepDescription(job.EditedStep, QString());
    }
    // Cleared before the forecast, so texts it may write to these panels are not wiped afterwards.
    for (int panelIndex = 0; panelIndex < 3; ++panelIndex)
        StatusBar1->setPanelText(panelIndex, QString());
    reportFailure(ForecastMode());
}

// Brings the form to a common starting point before a mode is chosen: no warning, no highlighted
// entry, buttons enabled and the table at its small size.
void TWorkForm::preparejobselect()
{
    ShowEditorWarning(u"Предупреждений нет"_s, 0);
    m_shell.closeMessageWindow();
    // ClearMode leaves the chart at height 0, and this brings back its collapsed strip. A chart
    // opened to 185 keeps its height.
    if (Chart1->height() < 30)
        setHeight(Chart1, 32);
    whitealllabels();
    BitBtn1->setEnabled(true);
    BitBtn7->setEnabled(true);
    setHeight(StringGrid1, 169);
    setHeight(Panel9, 205);
    LayoutEditorPanels();
    ListBox1->update();
}

// Handles a click on a mode entry: refuses kinds the programmer cannot use, resets the form,
// records the kind and lets SelectMode fill in the rest.
void TWorkForm::modeEntryClick(techniques::ModeKind kind)
{
    QLineEdit *entry = modeEntry(kind);
    const techniques::JobState job = m_core.Jobs.state();
    // The refusal comes before the reset, so the mode chosen earlier stays selected and the
    // refused entry turns orange.
    if (kind == ModeKind::Steps || kind == ModeKind::MulticycleSweep) {
        m_shell.closeMessageWindow();
        if (job.ProgrammerMode != 0) {
            StatusBar1->setPanelText(0, u"Невозможно использовать в программаторе"_s);
            paint(entry, Orange);
            return;
        }
    }
    preparejobselect();
    // Relies on the enum's order: PulseSweep and the kinds after it start with an empty unit
    // label.
    if (kind >= ModeKind::PulseSweep)
        Label63->clear();
    entry->deselect();
    setSelectedModeKind(kind);
    // Painted after preparejobselect, which has just turned the entries white.
    paint(entry, SkyBlue);
    // A different kind invalidates what the step had stored, so its kind and description are
    // cleared. Choosing the same kind again keeps them.
    if (job.ProgrammerMode == 1 && job.EditedStep >= 1 && job.EditedStep <= 10
            && job.StepModeKinds[job.EditedStep] != static_cast<std::uint8_t>(kind)) {
        m_core.Jobs.update([](techniques::JobState &j) { j.StepModeKinds[j.EditedStep] = 0; });
        m_programmer->setStepDescription(job.EditedStep, QString());
    }
    SelectMode(entry->text());
    // Written after SelectMode, so this hint is what the first status panel shows when the click
    // has been handled.
    if (kind == ModeKind::CyclicSweep && job.ProgrammerMode == 1)
        StatusBar1->setPanelText(
                0, u"В программаторе режим ЦВА может быть использован только с одним циклом"_s);
}

// A height of 32 leaves just the top strip of the panel in view; BitBtn4Click opens it again to
// fit the device's options.
void TWorkForm::BitBtn3Click()
{
    setHeight(Panel3, 32);
    LayoutEditorPanels();
}

void TWorkForm::BitBtn4Click()
{
    ShowInstrumentOptions();
    LayoutEditorPanels();
}

void TWorkForm::BitBtn5Click()
{
    setHeight(Panel4, 32);
    LayoutEditorPanels();
}

// Uses the same open height that ValidateMode sets when the check asks for this panel.
void TWorkForm::BitBtn6Click()
{
    setHeight(Panel4, 278);
    Panel17->show();
    LayoutEditorPanels();
}

// Panel17 is hidden along with the collapsed chart and shown again by BitBtn10Click.
void TWorkForm::BitBtn9Click()
{
    setHeight(Chart1, 32);
    Panel17->hide();
    LayoutEditorPanels();
}

void TWorkForm::BitBtn10Click()
{
    setHeight(Chart1, 185);
    Panel17->show();
    LayoutEditorPanels();
}

// Clears a mark left on this field, so it does not appear the next time the form is opened.
void TWorkForm::FormClose()
{
    paint(Edit28, White);
}

// Marks for names not found on the form are skipped. They are applied in order, so the last one
// for a control decides its colour.
void TWorkForm::applyColours(const std::vector<techniques::FieldColour> &colours)
{
    for (const techniques::FieldColour &mark : colours) {
        auto *widget = findChild<QWidget *>(text(mark.component));
        if (!widget)
            continue;
        paint(widget, colourOf(mark.colour));
    }
}

// The hint is replaced even when it is empty, which removes an old tooltip. The colour goes to the
// text role alone, so a background set by paint stays.
void TWorkForm::applyLabels(const std::vector<techniques::LabelText> &labels)
{
    for (const techniques::LabelText &entry : labels) {
        auto *label = findChild<QLabel *>(text(entry.component));
        if (!label)
            continue;
        label->setText(text(entry.text));
        label->setToolTip(text(entry.hint));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colourOf(entry.colour));
        label->setPalette(palette);
    }
}

} // namespace ovalis::ui
