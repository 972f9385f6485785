/*
 * Lays out the programmer window and turns mouse, button and timer events into actions on a
 * program of ten steps. The constructor fills in captions and help texts, connects the signals and
 * then runs the layout. The steps live in the job state behind m_core.Jobs; the grid, the step
 * number in Edit28 and the enabled buttons only mirror it and have to be refreshed when it
 * changes. A changed count field or a step applied in the editor starts Timer1, which blinks the
 * Apply button until stopApplyBlink(). setEditor() must have run before the window closes or a
 * step is edited, because m_editor starts as null.
 */
#include "ui/techniques/TPROGForm.h"

#include "core/common/NumericHelpers.h"
#include "core/techniques/JobSelection.h"
#include "ui/shell/ProgramShell.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/StatusBar.h"

#include <QEvent>
#include <QHeaderView>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Shared by FormResize(), which makes the grid 11 * 21 + 2 = 233 pixels high, and by
    // buildStepControls(), which places the controls under it, so both follow a changed row
    // height.
    constexpr int GridRowHeight = 21;

    // Shown both for the grid and for the panel around it; each caller puts its own first sentence
    // in front.
    QStringList stepGridHelp()
    {
        return {u"Каждая строка - это один единичный режим, который задается и редактируется с "
                u"помощью редактора единичных режимов."_s,
                u"До 10 шагов образуют один цикл; в памяти прибора сохраняется до 100 циклов, "
                u"выполнено может быть до 1 000 000 циклов."_s,
                u"Для редактирования шага выделите строку и нажмите кнопку \"Редактировать\" или "
                u"дважды щелкните по строке."_s,
                u"Шаги можно копировать и вставлять кнопками \"Копировать шаг\" и \"Вставить "
                u"шаг\"."_s,
                u"Ненужный шаг можно удалить кнопкой \"Удалить шаг\"."_s};
    }

} // namespace

// The order of the body matters. The build methods set the count fields before connectHandlers()
// listens to them, so the initial texts do not start the Apply blink. FormResize() comes last
// because it reads Panel1 and Panel4, which the initialiser list does not set.
TPROGForm::TPROGForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"PROGForm"_s, u"Программатор"_s, parent),
      Panel3(namedChild<QFrame>(this, u"Panel3"_s)),
      Label45(namedChild<QLabel>(Panel3, u"Label45"_s)),
      Label3(namedChild<QLabel>(Panel3, u"Label3"_s)),
      ListBox1(namedChild<QFrame>(Panel3, u"ListBox1"_s)),
      Edit101(namedChild<QLineEdit>(ListBox1, u"Edit101"_s)),
      Edit102(namedChild<QLineEdit>(ListBox1, u"Edit102"_s)),
      Edit103(namedChild<QLineEdit>(ListBox1, u"Edit103"_s)),
      StringGrid2(namedChild<QTableWidget>(Panel3, u"StringGrid2"_s)),
      Label46(namedChild<QLabel>(Panel3, u"Label46"_s)),
      Edit28(namedChild<QLineEdit>(Panel3, u"Edit28"_s)),
      SpeedButton7(namedChild<QPushButton>(Panel3, u"SpeedButton7"_s)),
      SpeedButton8(namedChild<QPushButton>(Panel3, u"SpeedButton8"_s)),
      BitBtn10(namedChild<QPushButton>(Panel3, u"BitBtn10"_s)),
      BitBtn9(namedChild<QPushButton>(Panel3, u"BitBtn9"_s)),
      BitBtn5(namedChild<QPushButton>(Panel3, u"BitBtn5"_s)),
      BitBtn6(namedChild<QPushButton>(Panel3, u"BitBtn6"_s)),
      Label1(namedChild<QLabel>(Panel3, u"Label1"_s)),
      Edit1(namedChild<QLineEdit>(Panel3, u"Edit1"_s)),
      SpeedButton3(namedChild<QPushButton>(Panel3, u"SpeedButton3"_s)),
      SpeedButton4(namedChild<QPushButton>(Panel3, u"SpeedButton4"_s)),
      Label2(namedChild<QLabel>(Panel3, u"Label2"_s)),
      Edit2(namedChild<QLineEdit>(Panel3, u"Edit2"_s)),
      SpeedButton5(namedChild<QPushButton>(Panel3, u"SpeedButton5"_s)),
      SpeedButton6(namedChild<QPushButton>(Panel3, u"SpeedButton6"_s)),
      BitBtn14(namedChild<QPushButton>(Panel3, u"BitBtn14"_s)),
      BitBtn1(namedChild<QPushButton>(Panel3, u"BitBtn1"_s)),
      BitBtn3(namedChild<QPushButton>(Panel3, u"BitBtn3"_s)),
      BitBtn4(namedChild<QPushButton>(Panel3, u"BitBtn4"_s)),
      BitBtn2(namedChild<QPushButton>(Panel3, u"BitBtn2"_s)),
      StatusBar1(new StatusBar({860}, this)),
      Timer1(new QTimer(this)),
      m_core(core),
      m_shell(shell)
{
    StatusBar1->setObjectName(u"StatusBar1"_s);
    setFixedHeight(480);
    setMinimumWidth(900);
    // A window that is not yet visible gets its resize event later, just before it is shown, so
    // resizeEvent() does not run the layout on half-built controls here.
    resize(960, 480);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    buildTemplateList();
    buildStepControls();
    buildTemplatePanels();
    connectHandlers();
    connectTemplateHandlers();
    FormResize();
}

// The template list is a frame holding three read-only, frameless line edits that look like list
// rows. With 22 pixels per row and a 2-pixel margin above and below, the frame is 3 * 22 + 4 = 70
// high and the rows start at 2, 24 and 46.
void TPROGForm::buildTemplateList()
{
    Label3->setText(u"Шаблоны программ"_s);
    Label3->setGeometry(8, 8, 210, 18);
    ListBox1->setFrameShape(QFrame::Box);
    ListBox1->setGeometry(8, 28, 210, 3 * 22 + 4);
    int top = 2;
    for (auto [entry, caption] : {std::pair{Edit101, u"Стандартный программатор"_s},
                 std::pair{Edit102, u"Циклический заряд-разряд"_s},
                 std::pair{Edit103, u"ЦВА, сканирование скоростей"_s}}) {
        entry->setText(caption);
        entry->setReadOnly(true);
        entry->setFrame(false);
        entry->setCursor(Qt::ArrowCursor);
        entry->setGeometry(2, top, 206, 22);
        // Keeps the beginning of a caption in view when it is wider than the field.
        entry->setCursorPosition(0);
        top += 22;
    }
    Edit101->setToolTip(u"Работа с программатором в обыном режиме без шаблонов"_s);
}

// Sets up the step grid and the fixed-position controls below it. Widths and positions that depend
// on the window size are left to FormResize().
void TPROGForm::buildStepControls()
{
    Label45->setText(u"Параметры программатора"_s);
    Label45->setAlignment(Qt::AlignCenter);

    StringGrid2->setColumnCount(4);
    // Row 0 carries the headings, since the real header views are hidden, and rows 1 to 10 carry
    // the steps. A grid row number is therefore also the step number, and other methods use it
    // directly as an index into the job arrays.
    StringGrid2->setRowCount(11);
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->hide();
    StringGrid2->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    StringGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each cell gets its item now because setCell() and cell() dereference item() without a check,
    // and a QTableWidget returns null for a cell that was never given one.
    for (int row = 0; row <= 10; ++row)
        for (int column = 0; column < 4; ++column)
            StringGrid2->setItem(row, column, new QTableWidgetItem());
    StringGrid2->setColumnWidth(0, 40);
    StringGrid2->setColumnWidth(2, 75);
    StringGrid2->setColumnWidth(3, 75);
    m_help[StringGrid2] =
            QStringList{u"Это список шагов редактируемой программы."_s} + stepGridHelp();
    StringGrid2->installEventFilter(this);
    m_help[Panel3] = QStringList{u"Это окно программатора. Программатор это сложный режим, "
                                 u"состоящий из комбинации простых единичных режимов. Его стоит "
                                 u"использовать в тех случаях, когда возможностей простых режимов "
                                 u"не хватает."_s}
            + stepGridHelp();
    Panel3->installEventFilter(this);

    // The grid starts at y = 30, so this is 30 + 11 * 21 + 10 = 271. The step buttons then stand
    // at 301 and the count fields at 337.
    const int below = 30 + 11 * GridRowHeight + 10;
    Label46->setText(u"Номер редактируемомго шага"_s);
    Label46->setGeometry(230, below + 4, 204, 18);
    Edit28->setText(u"1"_s);
    Edit28->setReadOnly(true);
    Edit28->setGeometry(436, below, 40, 24);
    SpeedButton7->setText(u"▲"_s);
    SpeedButton7->setGeometry(478, below, 22, 12);
    SpeedButton8->setText(u"▼"_s);
    SpeedButton8->setGeometry(478, below + 12, 22, 12);
    const int stepButtons = below + 30;
    BitBtn10->setText(u"Редактировать"_s);
    BitBtn10->setGeometry(230, stepButtons, 130, 28);
    BitBtn9->setText(u"Удалить шаг"_s);
    BitBtn9->setGeometry(366, stepButtons, 120, 28);
    BitBtn5->setText(u"Копировать шаг"_s);
    BitBtn5->setGeometry(492, stepButtons, 130, 28);
    BitBtn6->setText(u"Вставить шаг"_s);
    BitBtn6->setGeometry(628, stepButtons, 120, 28);
    // A new program has no steps, so there is nothing to delete, copy or paste yet.
    // StringGrid2Click() and the step number arrows switch the first three again according to the
    // chosen row.
    for (QPushButton *b : {BitBtn9, BitBtn5, BitBtn6, BitBtn14})
        b->setEnabled(false);

    const int counts = stepButtons + 36;
    Label1->setText(u"Количество циклов программатора"_s);
    Label1->setGeometry(230, counts + 4, 242, 18);
    Edit1->setText(u"1"_s);
    Edit1->setGeometry(474, counts, 70, 24);
    SpeedButton3->setText(u"▲"_s);
    SpeedButton3->setGeometry(546, counts, 22, 12);
    SpeedButton4->setText(u"▼"_s);
    SpeedButton4->setGeometry(546, counts + 12, 22, 12);
    m_help[Edit1] = {u"В этом поле задается общее количество циклов, которое будет фактически "
                     u"отраотано прибором на исследуемом образце."_s,
            u"В памяти прибора сохраняется только 100 циклов, поэтому при большем количестве "
            u"циклов сохраняются не все."_s,
            u"Сколько циклов пропускать между сохраняемыми, задается в поле \"Пропускать при "
            u"сохранении\"."_s,
            u"Например, при 1000 циклах и пропуске 9 сохранятся циклы 10, 20, ..., 990, 1000."_s};
    Edit1->installEventFilter(this);
    Label2->setText(u"Пропускать при сохранении"_s);
    Label2->setGeometry(580, counts + 4, 190, 18);
    Edit2->setText(u"0"_s);
    Edit2->setGeometry(772, counts, 70, 24);
    const QString skipHint = u"Сколько циклов будет пропускаться при сохранении (при нуле будут "
                             u"сохраняться все, при 1 будет сохраняться каждый второй и тд)"_s;
    Edit2->setToolTip(skipHint);
    Label2->setToolTip(skipHint);
    SpeedButton5->setText(u"▲"_s);
    SpeedButton5->setGeometry(844, counts, 22, 12);
    SpeedButton6->setText(u"▼"_s);
    SpeedButton6->setGeometry(844, counts + 12, 22, 12);

    BitBtn14->setText(u"Удалить программу"_s);
    BitBtn1->setText(u"Применить"_s);
    BitBtn3->setText(u"Сохранить"_s);
    BitBtn4->setText(u"Открыть"_s);
    BitBtn2->setText(u"Выход"_s);
}

void TPROGForm::connectHandlers()
{
    // Row 0 holds the headings and is not a step, so clicks there are dropped before they can
    // reach the handlers, which expect 1 to 10.
    connect(StringGrid2, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= 1)
            StringGrid2Click(row);
    });
    connect(StringGrid2, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 1)
            StringGrid2DblClick(row);
    });
    connect(BitBtn10, &QPushButton::clicked, this, &TPROGForm::BitBtn10Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TPROGForm::BitBtn9Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TPROGForm::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TPROGForm::BitBtn6Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TPROGForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TPROGForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TPROGForm::BitBtn4Click);
    connect(BitBtn14, &QPushButton::clicked, this, &TPROGForm::BitBtn14Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TPROGForm::BitBtn2Click);
    connect(Timer1, &QTimer::timeout, this, &TPROGForm::Timer1Timer);
    // Changes made from code blink too, as a typed change does; Apply stops it afterwards.
    connect(Edit1, &QLineEdit::textChanged, this, &TPROGForm::startApplyBlink);
    connect(Edit2, &QLineEdit::textChanged, this, &TPROGForm::startApplyBlink);
    // Moves the step number within 1 to 10 and brings the rest of the window along. Selecting a
    // row from code does not emit cellClicked, so the button states that StringGrid2Click() would
    // set are worked out here as well.
    auto stepNumberSpin = [this](int delta) {
        stepField(Edit28, delta, 1, 10);
        const int row = Edit28->text().toInt();
        // This also moves the current row, which copy and paste read through selectedRow(), while
        // edit and delete read Edit28. Both must point at the same step.
        StringGrid2->selectRow(row);
        const techniques::JobState job = m_core.Jobs.state();
        const bool filled = job.StepModeKinds[row] != 0;
        BitBtn9->setEnabled(filled);
        BitBtn5->setEnabled(filled);
        // Pasting needs a remembered source other than the chosen row. With source 3, the button
        // is on for row 5 and off for row 3; with source 0, nothing has been copied.
        BitBtn6->setEnabled(job.CopySourceStep != 0 && job.CopySourceStep != row);
    };
    connect(SpeedButton7, &QPushButton::clicked, this, [stepNumberSpin] { stepNumberSpin(1); });
    connect(SpeedButton8, &QPushButton::clicked, this, [stepNumberSpin] { stepNumberSpin(-1); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { stepField(Edit1, 1, 1, 32000); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { stepField(Edit1, -1, 1, 32000); });
    connect(SpeedButton5, &QPushButton::clicked, this, [this] { stepField(Edit2, 1, 0, 32000); });
    connect(SpeedButton6, &QPushButton::clicked, this, [this] { stepField(Edit2, -1, 0, 32000); });
}

// Adds delta to the number in the field, with low and high as limits in the direction of travel.
// With limits 1 and 32000, a field of 1 ignores a step down, and a typed 50000 ignores a step up
// but goes down to 49999.
void TPROGForm::stepField(QLineEdit *field, int delta, int low, int high)
{
    double value = 0.0;
    try {
        value = common::TypedStrToFloat(field->text().toStdString(), regionalDecimalSeparator());
    } catch (const common::ConversionError &) {
        // Text that is not a number counts as the lower limit: in the cycle field a step up then
        // gives 2, while a step down leaves the text as it was.
        value = low;
    }
    const double stepped = std::nearbyint(value) + delta;
    // A typed value beyond the spin range stays where it is when stepping away from the range.
    if ((delta > 0 && stepped > high) || (delta < 0 && stepped < low))
        return;
    field->setText(QString::number(static_cast<long long>(stepped)));
}

void TPROGForm::setStepDescription(int step, const QString &description)
{
    // The range check keeps a step number from overwriting the headings in row 0 or reaching a row
    // that has no item.
    if (step >= 1 && step <= 10)
        setCell(step, 1, description);
}

void TPROGForm::setCell(int row, int column, const QString &text)
{
    StringGrid2->item(row, column)->setText(text);
}

QString TPROGForm::cell(int row, int column) const
{
    return StringGrid2->item(row, column)->text();
}

// The row for copy and paste. currentRow() is -1 when nothing is current and 0 on the headings;
// both fall back to step 1, so the result is a valid step index.
int TPROGForm::selectedRow() const
{
    const int row = StringGrid2->currentRow();
    return row >= 1 && row <= 10 ? row : 1;
}

void TPROGForm::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the texts and button states are up to date
    // when the window appears.
    FormShow();
    ProgramWindow::showEvent(event);
}

void TPROGForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    ProgramWindow::closeEvent(event);
}

void TPROGForm::resizeEvent(QResizeEvent *event)
{
    // The widget already has its new size when this event arrives, so FormResize() can read
    // width() and height() directly.
    ProgramWindow::resizeEvent(event);
    FormResize();
}

// Line edits have no clicked signal, so a press on a template row is caught here. Entering a
// widget that has an entry in m_help shows its help. The event is then handed on to the base class
// and not swallowed here.
bool TPROGForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Edit101)
            Edit101Click();
        else if (watched == Edit102)
            Edit102Click();
        else if (watched == Edit103)
            Edit103Click();
    }
    if (event->type() == QEvent::Enter) {
        const auto help = m_help.find(watched);
        if (help != m_help.end())
            m_shell.ShowHelp(help->second);
    }
    return ProgramWindow::eventFilter(watched, event);
}

void TPROGForm::FormShow()
{
    clearMessageWindow();
    const QString headings[] = {u"Шаг"_s, u"Описание шага"_s, u"Время, с."_s, u"Память, %"_s};
    for (int column = 0; column < 4; ++column)
        setCell(0, column, headings[column]);
    for (int step = 1; step <= 10; ++step)
        setCell(step, 0, u" "_s + QString::number(step));
    // The job state may have changed while the window was hidden, so the buttons are set from it
    // again and not from what the window last showed.
    const bool filled = programFilled();
    BitBtn1->setEnabled(filled);
    BitBtn3->setEnabled(filled);
    if (!filled)
        setJobLabel(u"Не задана"_s, false);
    // Opening the window ends any running blink, here for Apply and below for the two template
    // buttons, and puts their captions back to plain black.
    stopApplyBlink();
    UpdateChargeDischargeCaptions();
    UpdateScanRateCaptions();
    Timer2->stop();
    Timer3->stop();
    setApplyLook(BitBtn7, Qt::black, false);
    setApplyLook(BitBtn8, Qt::black, false);
}

void TPROGForm::FormClose()
{
    if (m_editor->isVisible())
        m_editor->close();
}

// Places whatever depends on the window size. The height is fixed, so in practice the grid's
// second column and the controls to its right take up a change of width. It has to run again after
// a template panel is opened or closed, because an open panel takes its space from the grid.
void TPROGForm::FormResize()
{
    const int width = this->width();
    const int statusHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - statusHeight, width, statusHeight);
    Panel3->setGeometry(0, 0, width - 24, height() - statusHeight);
    const int gridLeft = ListBox1->x() + ListBox1->width() + 12;
    // isHidden() looks at the panel's own flag, so an opened panel still counts while the whole
    // window is closed, when isVisible() would say no. Panel1 wins if both are open.
    QWidget *panel = !Panel1->isHidden() ? Panel1 : (!Panel4->isHidden() ? Panel4 : nullptr);
    const int panelWidth = 330;
    // At a window width of 960 the main panel is 936 wide and the grid starts at 230, which leaves
    // 936 - 230 - 24 = 682. An open template panel takes another 338, leaving 344.
    const int gridWidth = Panel3->width() - gridLeft - 24 - (panel ? panelWidth + 8 : 0);
    StringGrid2->setGeometry(gridLeft, 30, gridWidth, 11 * GridRowHeight + 2);
    if (panel)
        panel->setGeometry(gridLeft + gridWidth + 8, 4, panelWidth, Panel3->height() - 8);
    // The description column gets what the others leave: 155 covers two columns of 75 and 5 spare
    // pixels. A grid of 682 gives 682 - 40 - 155 = 487.
    StringGrid2->setColumnWidth(1, gridWidth - StringGrid2->columnWidth(0) - 155);
    Label45->setGeometry(gridLeft, 8, Panel3->width() - gridLeft, 18);
    const int buttons = Panel3->height() - 40;
    BitBtn1->setGeometry(gridLeft, buttons, 120, 30);
    BitBtn3->setGeometry(gridLeft + 128, buttons, 120, 30);
    BitBtn4->setGeometry(gridLeft + 256, buttons, 120, 30);
    // Beside a template panel both stay at the grid's right edge rather than under the panel.
    const int right = panel ? gridLeft + gridWidth : width;
    BitBtn2->setGeometry(std::min(width - 120 - BitBtn1->x(), right - 120), buttons, 120, 30);
    BitBtn14->setGeometry((panel ? right : Panel3->width()) - 8 - 150, buttons - 38, 150, 30);
}

void TPROGForm::Timer1Timer()
{
    toggleApplyLook(BitBtn1);
}

void TPROGForm::startApplyBlink()
{
    // Starting a timer that already runs restarts its 500 ms interval, so the blink begins after
    // the last of several quick changes.
    Timer1->start();
}

void TPROGForm::stopApplyBlink()
{
    Timer1->stop();
    // The timer may stop while the button is highlighted, so the plain look is restored
    // explicitly.
    setApplyLook(BitBtn1, Qt::black, false);
}

// One applied step is enough for a program, so applying, saving, deleting and copying become
// available at once. The blink starts because the program as a whole still has to be applied.
void TPROGForm::stepApplied(int step, const QString &description)
{
    Timer1->start();
    for (QPushButton *button : {BitBtn1, BitBtn3, BitBtn9, BitBtn5})
        button->setEnabled(true);
    setStepDescription(step, description);
}

void TPROGForm::prepareForStartup()
{
    setFieldColour(Edit101, QColor(166, 202, 240));
}

void TPROGForm::setJobLabel(const QString &text, bool blue)
{
    m_shell.setJobCaption(text, blue);
}

void TPROGForm::clearMessageWindow()
{
    m_shell.clearMessageWindow();
}

void TPROGForm::showMessage(const QString &text)
{
    m_shell.ShowMessageWindow(text);
}

void TPROGForm::appendMessage(const QString &text)
{
    m_shell.AppendMessageWindow(text);
}

// Needs the editor given through setEditor(); there is no null check.
void TPROGForm::closeEditor()
{
    m_editor->close();
}

std::filesystem::path TPROGForm::programFolder() const
{
    return m_shell.programFolder();
}

// The starting folder of the save and open dialogs. Their handlers create it first, so it need not
// exist.
std::filesystem::path TPROGForm::workSetupFolder() const
{
    return programFolder() / "WorkSetupFiles";
}

} // namespace ovalis::ui
