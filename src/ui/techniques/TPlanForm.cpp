/*
 * Shows and edits the plan, a table of files kept in the job selection, as a grid with a memo, two
 * buttons and a status bar. A chosen file is checked, then entered into PlanTable or its row
 * cleared through Jobs.update(); showRow() copies the row back into the grid and showTotals()
 * reports duration and memory. Painting runs the other way: the cell delegate asks
 * StringGrid1DrawCell() for a look, worked out from the upload and run state and from the cell
 * texts. As gaps are judged by those texts, a plan change has to be followed by showRow() before
 * the grid is painted.
 */
#include "ui/techniques/TPlanForm.h"

#include "core/common/NumericHelpers.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/Plan.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/StatusBar.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    const QColor SkyBlue(166, 202, 240);
    const QColor Red(255, 0, 0);
    constexpr int ShownRows = techniques::UploadedPlanRows;

    QString shown(double value)
    {
        return fromUtf8(
                common::FloatToText(common::RoundSignificant5(value), regionalDecimalSeparator()));
    }

    /// Paints the plan's cells as the window's drawing rule says; the number column and the
    /// headings are drawn plainly.
    class PlanCellDelegate : public QStyledItemDelegate
    {
    public:
        PlanCellDelegate(const TPlanForm &form, QObject *parent)
            : QStyledItemDelegate(parent),
              m_form(form)
        { }

        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                const QModelIndex &index) const override
        {
            // Headings and row numbers have no look of their own. Keeping row 0 out also matters
            // to StringGrid1DrawCell(), which indexes its gap list with row - 1.
            if (index.row() < 1 || index.column() < 1) {
                QStyledItemDelegate::paint(painter, option, index);
                return;
            }
            const QRect cell = option.rect;
            const TPlanForm::CellLook look =
                    m_form.StringGrid1DrawCell(index.row(), index.column(), cell.width());
            const QString text = index.data().toString();
            const QRect textRect = cell.adjusted(2, 2, 0, 0);
            painter->save();
            painter->fillRect(cell, look.background);
            painter->setPen(Qt::black);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
            // The band is painted over the text just drawn, so the text is drawn a second time,
            // clipped to the band. A width of 0 still enters here but paints nothing; -1 skips the
            // step.
            if (look.uploadedWidth >= 0) {
                const QRect done(cell.left(), cell.top(), look.uploadedWidth, cell.height());
                painter->fillRect(done, SkyBlue);
                painter->setClipRect(done);
                painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
            }
            if (option.state & QStyle::State_Selected) {
                // The clip set for the upload band would cut the outline off at the band's edge.
                painter->setClipping(false);
                painter->setPen(QPen(Qt::darkBlue, 1, Qt::DotLine));
                // A one-pixel pen draws a rectangle one pixel wider and higher than its size,
                // hence the -1 that keeps the outline inside the cell.
                painter->drawRect(cell.adjusted(0, 0, -1, -1));
            }
            painter->restore();
        }

    private:
        const TPlanForm &m_form;
    };

    QString instructions()
    {
        return u"В планировщик Вы можете добавить до 20 файлов настроек (рабочих программ) "
               u"единичных режимов или программатора\n"
               u"Файлы настроек создаются и сохраняются заранее в редакторе единичных режимов "
               u"или в программаторе.\n"
               u"План, составленный из этих файлов, загружается в прибор при запуске "
               u"планировщика.\n"
               u"Загрузка может занять продолжительное время, ее ход показывается по каждому "
               u"файлу.\n"
               u"Прибор выполняет файлы плана один за другим.\n"
               u"Данные каждого файла автоматически сохраняются сразу после окончания его "
               u"программы\n"
               u"в отдельный файл данных (*.vdf), имя которого содержит имя файла настроек\n"
               u"и его номер в плане.\n"
               u"Все файлы данных сохраняются в одну папку с именем эксперимента внутри папки\n"
               u"автосохранения.\n"
               u"Файлы добавляются в план без пропусков: пустые строки между файлами\n"
               u"подсвечиваются красным.\n"
               u"Выполняемый прибором файл подсвечивается.\n"
               u"Во время работы плана компьютер может оставаться не подключенным к прибору.\n"
               u"Данные хранятся в приборе до следующего запуска\n"
               u"и могут быть загружены так же, как и для других видов работы.\n"
               u"\n"
               u"Выберите строку и нажмите \"Выбрать файл\" или дважды щелкните по строке.\n"
               u"Кнопка \"Удалить файл\" очищает выбранную строку."_s;
    }

} // namespace

// The grid items are made before the first FormShow(), since showRow() and StringGrid1DrawCell()
// use item() without a null check. FormResize() is called by hand at the end because a hidden
// widget gets its resize event only when it is shown.
TPlanForm::TPlanForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"PlanForm"_s, u"Планировщик"_s, parent),
      Memo1(namedChild<QPlainTextEdit>(this, u"Memo1"_s)),
      StringGrid1(namedChild<QTableWidget>(this, u"StringGrid1"_s)),
      BitBtn10(namedChild<QPushButton>(this, u"BitBtn10"_s)),
      BitBtn9(namedChild<QPushButton>(this, u"BitBtn9"_s)),
      StatusBar1(new StatusBar({2000}, this)),
      m_core(core),
      m_shell(shell)
{
    StatusBar1->setObjectName(u"StatusBar1"_s);
    setMinimumSize(630, 400);
    setMaximumHeight(600);
    resize(700, 520);

    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(instructions());
    setFieldColour(Memo1, NoteBackground);

    StringGrid1->setColumnCount(4);
    // Row 0 takes the headings, so a grid row number is also the plan's row number and the index
    // into PlanTable.
    StringGrid1->setRowCount(ShownRows + 1);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(21);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row <= ShownRows; ++row)
        for (int column = 0; column < 4; ++column)
            StringGrid1->setItem(row, column, new QTableWidgetItem());
    StringGrid1->setItemDelegate(new PlanCellDelegate(*this, StringGrid1));

    BitBtn10->setText(u"Выбрать файл"_s);
    BitBtn10->setToolTip(u"Выбрать ранее сохраненный файл единчиного рабочего режима vwf или "
                         u"программатора vpf, созданный для подключенного прибора"_s);
    BitBtn9->setText(u"Удалить файл"_s);
    BitBtn9->setToolTip(u"Удалить выделенный шаг. Внимание! пустые строки оставлять крайне не "
                        u"рекомендуется, это может привести к некорректному сохранению файлов "
                        u"зарегистрированных данных"_s);
    BitBtn9->setEnabled(false);

    connect(BitBtn10, &QPushButton::clicked, this, &TPlanForm::BitBtn10Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TPlanForm::BitBtn9Click);
    // The handlers drop the signal's cell and read the grid's current row. A double click delivers
    // cellClicked first, so StringGrid1Click() may already have moved the selection to row 1 when
    // the file is asked for.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { BitBtn10Click(); });
    FormShow();
    StringGrid1->selectRow(1);
    FormResize();
}

void TPlanForm::showEvent(QShowEvent *event)
{
    // PlanTable belongs to the job selection and not to this window, so the texts are read again
    // on each show.
    FormShow();
    ProgramWindow::showEvent(event);
}

void TPlanForm::resizeEvent(QResizeEvent *event)
{
    ProgramWindow::resizeEvent(event);
    FormResize();
}

void TPlanForm::FormShow()
{
    const QString headings[] = {u"N"_s, u"Файл единичного рабочего режима или программатора"_s,
            u"Время, c."_s, u"Память, %"_s};
    for (int column = 0; column < 4; ++column)
        StringGrid1->item(0, column)->setText(headings[column]);
    StringGrid1->setColumnWidth(0, 30);
    StringGrid1->setColumnWidth(2, 75);
    StringGrid1->setColumnWidth(3, 75);
    for (int row = 1; row <= ShownRows; ++row) {
        StringGrid1->item(row, 0)->setText(QString::number(row));
        showRow(row);
    }
}

void TPlanForm::FormResize()
{
    const int statusHeight = StatusBar1->sizeHint().height();
    const int clientHeight = height() - statusHeight;
    StatusBar1->setGeometry(0, clientHeight, width(), statusHeight);
    const int gridWidth = width() - 16;
    const int memoHeight = 110;
    Memo1->setGeometry(8, 8, gridWidth, memoHeight);
    // The grid starts at 8 + 110 + 16 = 134 and ends at clientHeight - 56, which leaves 8 pixels
    // above the buttons.
    StringGrid1->setGeometry(8, 8 + memoHeight + 16, gridWidth, clientHeight - 190);
    // The number column and the scroll bar take the rest of what the two figures leave.
    StringGrid1->setColumnWidth(1, gridWidth - 203);
    BitBtn10->setGeometry(8, clientHeight - 48, 150, 30);
    BitBtn9->setGeometry(166, clientHeight - 48, 150, 30);
}

// The current row is -1 when there is no current cell and 0 on the headings. Both fall back to row
// 1, so callers can index PlanTable with the result unchecked.
int TPlanForm::selectedRow() const
{
    const int row = StringGrid1->currentRow();
    return row >= 1 && row <= ShownRows ? row : 1;
}

// Kind 0 marks an empty row. Its texts are cleared here, because StringGrid1DrawCell() takes an
// empty text for an empty row.
void TPlanForm::showRow(int row)
{
    const techniques::PlanRow plan = m_core.Jobs.state().PlanTable[row];
    const bool filled = plan.Kind != 0;
    StringGrid1->item(row, 1)->setText(filled ? QString::fromStdString(plan.FileName) : QString());
    StringGrid1->item(row, 2)->setText(filled ? shown(plan.Duration) : QString());
    StringGrid1->item(row, 3)->setText(filled ? shown(plan.MemoryPercent) : QString());
}

// The totals go to the status bar in either case; a memory sum above 100 also raises a message, so
// exactly 100 passes. With `replaceMessage` false the message is appended, which lets
// AddPlanFile() keep the file's own messages in view.
void TPlanForm::showTotals(bool replaceMessage)
{
    const techniques::ProgramTotals totals = techniques::planTotals(m_core.Jobs.state());
    StatusBar1->setPanelText(0,
            fromUtf8(techniques::ProgramTotalsText(
                    totals.memoryPercent, totals.duration, regionalDecimalSeparator())));
    if (totals.memoryPercent > 100.0) {
        const QString text = fromUtf8(techniques::PlanMemoryError);
        if (replaceMessage)
            m_shell.ShowMessageWindow(text);
        else
            m_shell.AppendMessageWindow(text);
    }
}

void TPlanForm::BitBtn10Click()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QString(),
            QString::fromStdString((m_shell.programFolder() / "WorkSetupFiles").string()),
            u"Varnak work and programmer files (*.vpf *.vwf *.VPF *.VWF)"_s);
    // A cancelled dialog gives an empty string, passed on as the empty path for which
    // AddPlanFile() changes nothing.
    AddPlanFile(chosen.isEmpty() ? std::filesystem::path()
                                 : std::filesystem::path(chosen.toStdString()));
}

// An unreadable file leaves the row alone, a file read with errors clears the row even if it held
// another file, and a file without errors is entered.
void TPlanForm::AddPlanFile(const std::filesystem::path &path)
{
    if (path.empty()) {
        StringGrid1->viewport()->update();
        return;
    }
    const int row = selectedRow();
    Result<techniques::PlanFileCheck> check = techniques::checkPlanFile(path, m_core.Config);
    if (!check) {
        // A file that cannot be read leaves the plan as it was.
        m_shell.ShowMessageWindow(fromUtf8(check.message()));
        StringGrid1->viewport()->update();
        return;
    }
    for (const techniques::PlanMessage &message : check->messages) {
        if (message.replace)
            m_shell.ShowMessageWindow(fromUtf8(message.text));
        else
            m_shell.AppendMessageWindow(fromUtf8(message.text));
    }
    // `path` and `check` are captured by reference, so the function has to run before this method
    // returns.
    m_core.Jobs.update([row, &path, &check](techniques::JobState &job) {
        if (check->errorCount > 0)
            techniques::clearPlanRow(job, row);
        else
            techniques::enterPlanFile(job, row, path, *check);
    });
    showRow(row);
    if (check->errorCount == 0)
        BitBtn9->setEnabled(true);
    showTotals(false);
    StringGrid1->viewport()->update();
}

void TPlanForm::moveToRunningRow(int row)
{
    // This emits no cellClicked, so StringGrid1Click() does not run and BitBtn9 keeps its state.
    // Unlike selectPlanRow(), there is no range check here.
    StringGrid1->setCurrentCell(row, 0);
}

void TPlanForm::BitBtn9Click()
{
    const int row = selectedRow();
    m_core.Jobs.update([row](techniques::JobState &job) { techniques::clearPlanRow(job, row); });
    showRow(row);
    showTotals(true);
    BitBtn9->setEnabled(false);
    // This has to follow showTotals(), which writes to the same status panel and would replace the
    // empty-plan text.
    if (!techniques::planHasFiles(m_core.Jobs.state())) {
        m_shell.setJobCaption(u"Не задана"_s, false);
        m_shell.setStartEnabled(false);
        StatusBar1->setPanelText(0, u"Программа пуста"_s);
    }
    StringGrid1->viewport()->update();
}

void TPlanForm::StringGrid1Click()
{
    const techniques::JobState job = m_core.Jobs.state();
    const techniques::PlanClick click = techniques::planClick(job, selectedRow());
    // The button follows the row that planClick() returns, not the row that was clicked, since the
    // click may be held on row 1.
    BitBtn9->setEnabled(job.PlanTable[click.row].Kind != 0);
    if (click.heldOnFirst) {
        StringGrid1->selectRow(1);
        StatusBar1->setPanelText(0, fromUtf8(techniques::PlanFirstRowNotice));
    }
    StringGrid1->viewport()->update();
}

void TPlanForm::repaintGrid()
{
    StringGrid1->viewport()->update();
}

void TPlanForm::selectPlanRow(int row)
{
    if (row >= 1 && row <= ShownRows)
        StringGrid1->selectRow(row);
}

// The first rule that fits wins: the upload band in column 1, then the running row, then the gap
// colour. Columns 2 and 3 of the row being uploaded therefore fall through to the later rules.
// With the link down, the gaps alone decide.
TPlanForm::CellLook TPlanForm::StringGrid1DrawCell(int row, int column, int width) const
{
    const device::SharedState &state = m_core.State;
    const bool linkUp = state.LinkUp.load() != 0;
    const int uploadRow = m_core.Jobs.PlanUploadRow.load();
    if (uploadRow != 0 && uploadRow == row && column == 1 && linkUp) {
        // The step counts tenths. Step 5 in a cell 481 pixels wide gives 240.5, which nearbyint()
        // in its default mode rounds to the even 240.
        const double share = m_core.Jobs.PlanUploadStep.load() / 10.0;
        return {Qt::white, static_cast<int>(std::nearbyint(width * share))};
    }
    if (linkUp) {
        const int channel = state.ActiveChannel.load();
        // The range is checked before `channel` indexes the per-channel arrays; outside 1 to 8 no
        // row is shown as running.
        if (channel >= 1 && channel <= 8) {
            const int running = m_core.Blocks.PlanRowRunning[channel].load();
            if (running != 0 && running == row && state.ChannelWorkState[channel].load() == 2)
                return {SkyBlue, -1};
        }
    }
    // The list is built from the painted column's texts, with row r at index r - 1, so row 1 is
    // looked up at index 0.
    std::vector<bool> filled;
    for (int r = 1; r <= ShownRows; ++r)
        filled.push_back(!StringGrid1->item(r, column)->text().isEmpty());
    const bool gap = techniques::planGaps(filled)[static_cast<std::size_t>(row - 1)];
    return {gap ? Red : QColor(Qt::white), -1};
}

} // namespace ovalis::ui
