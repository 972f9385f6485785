/*
 * Runs the report table of the processing window: its settings panel, its filling, its column
 * widths and its clicks. The controls are built first and connected afterwards. From then on,
 * mode, window and value changes mostly just request a redraw, and the pass calls FillReportTable
 * while the table is switched on. A fill reads the controls, computes the lines, hands them to the
 * grid model and ends by resizing the columns. ReportColumnFlags is the shared state that decides
 * which columns are visible; the tick boxes write it, and it is stored and restored with the
 * window state.
 */
#include "core/common/NumericHelpers.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/views/ParameterResultView.h"
#include "core/processing/views/ProcessingPass.h"
#include "core/processing/views/ReportTableRows.h"
#include "ui/processing/ProcessingControls.h"
#include "ui/processing/ReportTable.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/NavigatorTree.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/FormsControls.h"
#include "ui/widgets/TPopupform.h"

#include <QHeaderView>

#include <algorithm>

using namespace Qt::StringLiterals;

using ovalis::ui::build::control;
using ovalis::ui::build::listBox;

namespace ovalis::ui {

namespace {

    /// The column boxes of Panel13: flag, name and caption, in the panel's order.
    struct ColumnBox
    {
        // Slot in both ReportColumnBoxes and ReportColumnFlags. The grid column is one higher, so
        // flag 3 belongs to column 4.
        int Flag;
        const char16_t *Name;
        const char16_t *Caption;
    };

    // The order here sets only the place on the panel, while Flag sets the slot. Flags 27 and 28
    // have no entry, so code that walks ReportColumnBoxes has to test for null.
    constexpr std::array<ColumnBox, 30> ColumnBoxes{{
            {0, u"CheckBox19", u"Физический № цикла"},
            {1, u"CheckBox20", u"Заряд"},
            {2, u"CheckBox43", u"Заряд установления"},
            {3, u"CheckBox21", u"Пот-л РЦ до"},
            {4, u"CheckBox22", u"Пот-л РЦ после"},
            {5, u"CheckBox23", u"Пот-л установления"},
            {6, u"CheckBox24", u"Ток установления"},
            {7, u"CheckBox25", u"Скорость развертки"},
            {8, u"CheckBox26", u"Кол-во точек DC"},
            {9, u"CheckBox45", u"Кол-во точек AC"},
            {10, u"CheckBox27", u"Время работы"},
            {11, u"CheckBox46", u"Время от старта"},
            {12, u"CheckBox28", u"Режим прибора"},
            {13, u"CheckBox29", u"Режим работы"},
            {14, u"CheckBox30", u"Энергия"},
            {15, u"CheckBox31", u"Макс. пот-л"},
            {16, u"CheckBox32", u"Средн. пот-л"},
            {17, u"CheckBox33", u"Мин. пот-л"},
            {18, u"CheckBox34", u"Размах пот-л"},
            {19, u"CheckBox35", u"Наклон пот-л"},
            {20, u"CheckBox36", u"Макс. ток"},
            {21, u"CheckBox37", u"Средн. ток"},
            {22, u"CheckBox38", u"Мин. ток"},
            {23, u"CheckBox39", u"Размах ток"},
            {24, u"CheckBox40", u"Наклон ток"},
            {25, u"CheckBox41", u"R поляризационное"},
            {26, u"CheckBox44", u"(Разм.пот-л)/(Разм.ток)"},
            {29, u"CheckBox47", u"Стационарный пот-л"},
            {30, u"CheckBox48", u"Стационарный ток"},
            {31, u"CheckBox49", u"Стационарная мощн."},
    }};

} // namespace

// Has to run before connectReportHandlers, which uses the boxes, radio buttons and timer made
// here. In that order the default ticks set below do not reach the handlers.
void TDiagramForm2::buildReportControls()
{
    BitBtn10->setText(u"X"_s);
    BitBtn10->setToolTip(u"Закрыть отчетную таблицу"_s);
    BitBtn11->setText(u"Н"_s);
    BitBtn11->setToolTip(u"Настройки отчетной таблицы"_s);
    Label36->setText(u"Отчетная таблица по всем циклам для шага 1, блока данных 1"_s);
    Label36->adjustSize();
    StringGrid3->resize(StringGrid3->width(), 160);

    Panel13->setGeometry(0, 26, 1010, 196);
    // The panels lie over the table and hide it where they are.
    Panel13->setAutoFillBackground(true);
    const int columnWidth = 186;
    for (std::size_t i = 0; i < ColumnBoxes.size(); ++i) {
        const ColumnBox &box = ColumnBoxes[i];
        // Eight boxes go into each panel column. The entry with index 27 lands in column 3, row 3:
        // left is 4 + 3 * 186 = 562 and top is 4 + 3 * 18 = 58.
        const int left = 4 + static_cast<int>(i / 8) * columnWidth;
        const int top = 4 + static_cast<int>(i % 8) * 18;
        QCheckBox *check = control<QCheckBox>(
                Panel13, box.Name, QString::fromUtf16(box.Caption), left, top, columnWidth - 4);
        // Stored by flag and not by i: the two part at index 27, which carries flag 29.
        ReportColumnBoxes[static_cast<std::size_t>(box.Flag)] = check;
    }
    // This box and CheckBox52 take the two places left under the last panel column: rows 6 and 7,
    // at 4 + 6 * 18 = 112 and 4 + 7 * 18 = 130. Both stay ticked and disabled, and neither enters
    // ReportColumnBoxes, so no toggle handler is attached to them.
    CheckBox42 = control<QCheckBox>(
            Panel13, u"CheckBox42", u"Признак завершения"_s, 4 + 3 * columnWidth, 112, 180);
    CheckBox42->setChecked(true);
    CheckBox42->setEnabled(false);
    CheckBox52 = control<QCheckBox>(
            Panel13, u"CheckBox52", u"Специальный параметр"_s, 4 + 3 * columnWidth, 130, 180);
    CheckBox52->setChecked(true);
    CheckBox52->setEnabled(false);
    // Every column is shown until the window state says otherwise.
    for (QCheckBox *box : ReportColumnBoxes)
        if (box != nullptr)
            box->setChecked(true);
    // One index serves both arrays, so ReportColumnBoxes must be at least as long as
    // ReportColumnFlags.
    for (std::size_t flag = 0; flag < ReportColumnFlags.size(); ++flag)
        ReportColumnFlags[flag] = ReportColumnBoxes[flag] != nullptr ? 1 : 0;
    // Comes after the loop because the loop writes 0 into each slot without a box and would
    // overwrite what is forced there.
    processing::forceReportColumnFlags(ReportColumnFlags);

    RadioButton28 = control<QRadioButton>(Panel13, u"RadioButton28",
            u"В строках циклы для выбранного шага и блока данных"_s, 4, 154, 420);
    RadioButton29 = control<QRadioButton>(Panel13, u"RadioButton29",
            u"В строках шаги для выбранного цикла и блока данных"_s, 4, 174, 420);
    const processing::ReportTableDefaults defaults;
    RadioButton28->setChecked(defaults.Rows == processing::ReportRowMode::Cycles);
    RadioButton29->setChecked(defaults.Rows == processing::ReportRowMode::Steps);

    // The special parameter's button: three captions lie on it and open the panel as it does.
    SpeedButton13->setParent(Panel13);
    SpeedButton13->setText(QString());
    SpeedButton13->setGeometry(760, 4, 200, 62);
    SpeedButton13->setToolTip(u"Настроить расчет специального параметра"_s);
    Label50 = control<QLabel>(SpeedButton13, u"Label50", u"Специальный параметр"_s, 4, 3, 192);
    Label51 = control<QLabel>(SpeedButton13, u"Label51", u"(Интеграл E)"_s, 4, 22, 192);
    Label70 = control<QLabel>(SpeedButton13, u"Label70", u"Настроить"_s, 4, 41, 192);
    for (QLabel *label : {Label50, Label51, Label70})
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // QWidget::setParent hides the widget it moves, so the button needs an explicit show to appear
    // together with Panel13.
    SpeedButton13->show();
    BitBtn12 = control<QPushButton>(Panel13, u"BitBtn12", u"X"_s, 982, 4, 22, 22);
    BitBtn12->setToolTip(u"Закрыть панель настроек отчетной таблицы"_s);

    // The time-window row under the table, each control after the one before it.
    Label62->setText(u"Параметры синего цвета расчитываются в интервале времени от"_s);
    Label64->setText(u"с., до"_s);
    Label67->setText(u"с."_s);
    CheckBox61->setText(u"Считать за все время"_s);
    Label68->setText(u"Выводить в таблице"_s);
    int left = 4;
    for (QWidget *item : std::initializer_list<QWidget *>{
                 Label62, Edit25, Label64, Edit26, Label67, CheckBox61, Label68}) {
        // Edits get a fixed 60 pixels; the other items take the size hint of their caption, which
        // is why the texts are set before this loop. If Label62 needs 300 pixels, Edit25 starts at
        // 4 + 300 + 4 = 308 and Label64 at 308 + 60 + 4 = 372.
        const int width =
                qobject_cast<QLineEdit *>(item) != nullptr ? 60 : item->sizeHint().width();
        item->setGeometry(left, 199, width, 20);
        left += width + 4;
    }
    ComboBox25->clear();
    // The order of the items must match ReportValueMode, because the current index is cast
    // straight to that type in FillReportTable and ComboBox25Change.
    ComboBox25->addItems({u"Само значение"_s, u"% отл.от предыдущего"_s, u"% от максимального"_s});
    ComboBox25->setGeometry(left, 199, 170, 20);
    ComboBox25->setCurrentIndex(static_cast<int>(defaults.ComboBox25));
    ComboBox25->setToolTip(fromUtf8(processing::reportValueModeHint(defaults.ComboBox25)));
    Edit25->setText(fromUtf8(defaults.Edit25));
    Edit26->setText(fromUtf8(defaults.Edit26));
    CheckBox61->setChecked(defaults.CheckBox61);

    Timer3 = namedChild<QTimer>(this, u"Timer3"_s);
    Timer3->setInterval(2500);
}

void TDiagramForm2::connectReportHandlers()
{
    // The flag is captured by value, so each box reports its own slot. The toggled signal also
    // comes when code changes a tick, so setting a box from code updates its flag too.
    for (std::size_t flag = 0; flag < ReportColumnBoxes.size(); ++flag)
        if (QCheckBox *box = ReportColumnBoxes[flag])
            connect(box, &QCheckBox::toggled, this,
                    [this, flag] { ReportColumnBoxClick(static_cast<int>(flag)); });
    // Only the button that becomes ticked answers, as a click does.
    connect(RadioButton28, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton28Click();
    });
    // Both buttons lead to the same handler, which looks at RadioButton28 to learn which mode was
    // chosen.
    connect(RadioButton29, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton28Click();
    });
    StringGrid3->RowClicked = [this](int row) { StringGrid3Click(row); };
    StringGrid3->ColumnPressed = [this](int column, QPoint at) {
        StringGrid3MouseDown(column, at);
    };
    connect(BitBtn10, &QPushButton::clicked, this, &TDiagramForm2::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TDiagramForm2::BitBtn11Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TDiagramForm2::BitBtn12Click);
    // textEdited comes only from the user's typing, so writing these fields with setText starts no
    // redraw.
    for (QLineEdit *edit : {Edit25, Edit26})
        connect(edit, &QLineEdit::textEdited, this, &TDiagramForm2::Edit25KeyUp);
    connect(CheckBox61, &QCheckBox::toggled, this, &TDiagramForm2::CheckBox61Click);
    // activated comes only from a choice by the user. Code that calls setCurrentIndex has to set
    // the tooltip and request the redraw itself.
    connect(ComboBox25, &QComboBox::activated, this, &TDiagramForm2::ComboBox25Change);
    connect(Timer3, &QTimer::timeout, this, &TDiagramForm2::Timer3Timer);
}

// Steps is the answer whenever RadioButton28 is not ticked; RadioButton29 is not consulted.
processing::ReportRowMode TDiagramForm2::reportRowMode() const
{
    return RadioButton28->isChecked() ? processing::ReportRowMode::Cycles
                                      : processing::ReportRowMode::Steps;
}

void TDiagramForm2::FillReportTable()
{
    const char separator = regionalDecimalSeparator();
    const processing::ReportRowMode rows = reportRowMode();
    // The labels show the last pick in the grids; before the first one they hold no step or
    // cycle, and the table shows the selection instead of staying empty.
    const data::DataSelection &selection = m_store.Selection;
    // With cycles in the rows the table is for one fixed step, and with steps in the rows for one
    // fixed cycle, so the label read is the opposite of the row mode. If Label8 holds 0 in cycle
    // mode and the active step is 3, step 3 is shown.
    int shown =
            rows == processing::ReportRowMode::Cycles ? Panel8Values.Label8 : Panel8Values.Label7;
    if (shown < 1)
        shown = rows == processing::ReportRowMode::Cycles ? selection.ActiveStep
                                                          : selection.ActiveCycle;
    processing::StepReportControls controls = stepReportControls();
    Result<processing::StepReportSettings> engine =
            processing::readStepReportSettings(controls, separator);
    // Remembers the outcome of the first read, because engine is overwritten by the retry below.
    // Later code uses it to leave out the special parameter's cell and figure.
    bool special = engine.ok();
    if (!engine.ok()) {
        // The special parameter's texts are mended by the user; until then the table goes on
        // without it.
        controls.Edit8 = controls.Edit9 = controls.Edit10 = "0";
        engine = processing::readStepReportSettings(controls, separator);
        if (!engine.ok()) {
            // The time window itself does not convert: the table keeps what it shows.
            reportPassMessage(fromUtf8(engine.message()));
            return;
        }
    }
    processing::ReportTableSettings settings;
    settings.Units = unitChoice();
    // A combo box without a current item reports -1, which becomes the first mode.
    settings.Mode =
            static_cast<processing::ReportValueMode>(std::max(ComboBox25->currentIndex(), 0));
    settings.ComboBox22 = controls.ComboBox22;
    settings.ComboBox23 = controls.ComboBox23;
    settings.Separator = separator;
    processing::SpecialParameterFigure figure;
    // The qualified name calls the function in processing, not this method again. The figure is
    // asked for only when the special parameter's own texts were readable.
    processing::ReportTableFill fill = processing::FillReportTable(
            m_store, rows, shown, *engine, settings, special ? &figure : nullptr);
    // These lines were computed with zeros in place of the unreadable texts, so cell 28 is emptied
    // rather than showing a number the user never asked for. Empty entries in Lines are skipped.
    if (!special)
        for (auto &line : fill.Lines)
            if (line)
                line->Cells[28].clear();
    // The flags are settled before the next call, since the explanation for an empty window goes
    // into the first such column that is shown.
    processing::forceReportColumnFlags(ReportColumnFlags);
    processing::sayEmptyWindows(fill, ReportColumnFlags);
    // Read before the model gets its new content, so the user's row can be put back when the fill
    // names no row of its own.
    const int before = StringGrid3->currentRow();
    StringGrid3->model().setFill(fill);
    StringGrid3->setVerticalScrollBarPolicy(rows == processing::ReportRowMode::Cycles
                    ? Qt::ScrollBarAsNeeded
                    : Qt::ScrollBarAlwaysOff);
    StringGrid3->setCurrentRow(fill.CurrentRow.value_or(before));
    Label36->setText(fromUtf8(fill.Caption));
    Label36->resize(
            Label36->fontMetrics().horizontalAdvance(Label36->text()) + 8, Label36->height());
    // Runs after setFill because the widths depend on the new headers and cell texts.
    ResizeReportColumns();
    if (special)
        drawResultFigure(figure, *engine);
}

// Applies ReportColumnFlags to the grid and fits each shown column to its header. Column 0 is left
// as it is.
void TDiagramForm2::ResizeReportColumns()
{
    processing::forceReportColumnFlags(ReportColumnFlags);
    const QFont font = StringGrid3->horizontalHeader()->font();
    // The cached widths are keyed by header text alone, so they hold for one font and are dropped
    // when it changes.
    if (font != m_reportHeaderFont) {
        m_reportHeaderFont = font;
        m_reportHeaderWidths.clear();
    }
    const QFontMetrics metrics(font);
    const auto headerWidth = [&](const QString &text) {
        auto found = m_reportHeaderWidths.constFind(text);
        if (found == m_reportHeaderWidths.constEnd())
            found = m_reportHeaderWidths.insert(text, metrics.horizontalAdvance(text));
        return *found;
    };
    for (int column = 1; column < processing::ReportColumnCount; ++column) {
        if (!processing::reportColumnShown(ReportColumnFlags, column)) {
            StringGrid3->setColumnHidden(column, true);
            continue;
        }
        StringGrid3->setColumnHidden(column, false);
        // Column 33 gets the full width of the grid; the others get their header's width plus 9
        // pixels, so a header of 60 gives 69.
        int width = column == 33 ? StringGrid3->width()
                                 : headerWidth(StringGrid3->model().header(column)) + 9;
        // The reason a step shows no statistics is read whole.
        if (processing::isTimeWindowColumn(column)) {
            const QString reason = QString::fromUtf8(processing::EmptyWindowText.data(),
                    static_cast<qsizetype>(processing::EmptyWindowText.size()));
            for (int row = 1; row < StringGrid3->model().gridRowCount(); ++row)
                if (StringGrid3->model().cell(row, column) == reason) {
                    // Measured in the grid's font, since this is cell text. With a header width of
                    // 69 and a reason of 200 pixels the column becomes 209. The reason is the same
                    // text in every row, so the first match settles the width.
                    width = std::max(
                            width, StringGrid3->fontMetrics().horizontalAdvance(reason) + 9);
                    break;
                }
        }
        StringGrid3->setColumnWidth(column, width);
    }
}

void TDiagramForm2::ReportColumnBoxClick(int flag)
{
    QCheckBox *box = ReportColumnBoxes[static_cast<std::size_t>(flag)];
    ReportColumnFlags[static_cast<std::size_t>(flag)] = box->isChecked() ? 1 : 0;
    // Done even when a refill follows, because FillReportTable can return early without resizing
    // anything.
    ResizeReportColumns();
    // The reason for a step without points in the window moves to the first column shown.
    if (processing::isTimeWindowColumn(flag + 1))
        FillReportTable();
}

// Serves both mode buttons. The current row stands for a cycle in cycle mode and a step in step
// mode, so the label used here is the one FillReportTable does not use as its fixed value. The
// table itself is refilled by the requested pass.
void TDiagramForm2::RadioButton28Click()
{
    const bool cycles = RadioButton28->isChecked();
    const int a = cycles ? Panel8Values.Label7 : Panel8Values.Label8;
    const int rowCount = StringGrid3->model().gridRowCount();
    StringGrid3->setCurrentRow(processing::reportRowAfterModeSwitch(a, rowCount));
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::StringGrid3Click(int row)
{
    data::DataSelection &selection = m_store.Selection;
    // The selection changes first, as everything below reads it. The Panel8Values labels follow,
    // and the next FillReportTable takes its fixed step or cycle from them.
    processing::applyReportRowClick(selection, reportRowMode(), row);
    Panel8Values.showSelection(selection);
    StringGrid3->viewport()->update();
    if (m_navigatorTree)
        m_navigatorTree->repaintTree();
    // The navigation grid's current cell follows the row's block, cycle and step.
    SyncNavigationGrid(true);
    requestRedraw(data::RedrawCause::View);
    FillNavigationAndDataGrids();
    StringGrid2->viewport()->update();
}

void TDiagramForm2::StringGrid3MouseDown(int column, QPoint globalPos)
{
    if (m_columnPopup == nullptr)
        return;
    // The popup gets functions that read the model when called, not a copy of the rows. The model
    // belongs to StringGrid3, so the grid must outlive any use of them.
    const ReportTableModel *model = &StringGrid3->model();
    PopupRowSource rows{[model] { return model->gridRowCount(); },
            [model](int row, int at) { return model->cell(row, at); }};
    m_columnPopup->openFor(2, std::move(rows), static_cast<std::uint8_t>(column), u"Столбец:"_s,
            model->header(column), globalPos);
}

void TDiagramForm2::BitBtn10Click()
{
    CheckBox53->setChecked(false);
    // The redraw pass refills the table only while this box or RadioButton31 is ticked, so
    // clearing it also ends the refilling unless the other one is on.
    CheckBox16->setChecked(false);
    Panel3->hide();
    Panel12->hide();
    SpeedButton13->show();
    for (QLineEdit *edit : {Edit25, Edit26})
        setFieldColour(edit, Qt::white);
}

void TDiagramForm2::BitBtn11Click()
{
    // isHidden reports the panel's own hidden state, not whether it can be seen on screen, so the
    // toggle works even while a parent is hidden.
    Panel13->setVisible(Panel13->isHidden());
    if (!Panel13->isHidden())
        SpeedButton13->show();
    UpdateTimeWindowControls();
    for (QLineEdit *edit : {Edit25, Edit26})
        setFieldColour(edit, Qt::white);
}

void TDiagramForm2::BitBtn12Click()
{
    Panel13->hide();
    UpdateTimeWindowControls();
}

void TDiagramForm2::Edit25KeyUp()
{
    for (QLineEdit *edit : {Edit25, Edit26})
        setFieldColour(edit, Qt::white);
    // One handler serves both edits and finds the typed one through sender(), which is null
    // outside a signal; a direct call therefore only resets the colours.
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit != nullptr
            && processing::typedValueRequestsRedraw(
                    edit->text().toStdString(), regionalDecimalSeparator()))
        requestRedraw(data::RedrawCause::View);
}

// Counting the whole time makes the window limits irrelevant, so both edits are disabled. Their
// texts stay and apply again once the box is cleared.
void TDiagramForm2::CheckBox61Click()
{
    const bool whole = CheckBox61->isChecked();
    Edit25->setEnabled(!whole);
    Edit26->setEnabled(!whole);
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::ComboBox25Change()
{
    const auto mode = static_cast<processing::ReportValueMode>(ComboBox25->currentIndex());
    ComboBox25->setToolTip(fromUtf8(processing::reportValueModeHint(mode)));
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::Timer3Timer()
{
    // Stopping first makes each start of the timer give a single reset of the field colours.
    Timer3->stop();
    for (QLineEdit *edit : {Edit25, Edit26})
        setFieldColour(edit, Qt::white);
}

void TDiagramForm2::putFormsState(settings::FormsState &state) const
{
    putFormsControls(*this, settings::FormsWindow::TDiagramForm2, state);
    state.Variables.ReportColumnFlags = ReportColumnFlags;
    state.Variables.ProcessingAxisOffsets = ProcessingAxisOffsets;
}

// Takes over the one variable named by which and ignores the rest. Only the array is copied here;
// the grid's columns follow when ResizeReportColumns next runs.
void TDiagramForm2::takeFormsVariable(
        const settings::FormsVariables &variables, settings::FormsVariable which)
{
    if (which == settings::FormsVariable::ReportColumnFlags)
        ReportColumnFlags = variables.ReportColumnFlags;
    if (which == settings::FormsVariable::ProcessingAxisOffsets)
        ProcessingAxisOffsets = variables.ProcessingAxisOffsets;
}

} // namespace ovalis::ui
