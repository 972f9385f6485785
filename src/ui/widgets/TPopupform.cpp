/*
 * Exports table cells from a small pop-up to the clipboard, a text file or a spreadsheet. Opening
 * it stores a source of callbacks and a column; nothing is read from the table until a button is
 * clicked, when exportedRows or dataRow calls back into it. The source number decides the shape of
 * the rows: one column, or the whole row for source 3. A successful export closes the pop-up,
 * while a cancelled name or a failed write returns without closing it.
 */
#include "ui/widgets/TPopupform.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/live/LiveExports.h"
#include "core/live/SheetFile.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/SaveFileName.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTableWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    const QString WriteFailed = u"Ошибка! Сохранить данные в файл не удалось"_s;

} // namespace

PopupRowSource tableRows(const QTableWidget &grid)
{
    // The callbacks hold this bare pointer, so the table must outlive each pop-up source made from
    // it.
    const QTableWidget *table = &grid;
    return {[table] { return table->rowCount(); },
            [table](int row, int column) {
                const QTableWidgetItem *item = table->item(row, column);
                // A cell that was never given an item has a null pointer here and reads as empty
                // text.
                return item ? item->text() : QString();
            }};
}

TPopupform::TPopupform(QWidget *parent) : ProgramWindow(u"Popupform"_s, QString(), parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(140, 142);
    Label1 = namedChild<QLabel>(this, u"Label1"_s);
    Label1->setGeometry(4, 2, 132, 18);
    Label2 = namedChild<QLabel>(this, u"Label2"_s);
    Label2->setGeometry(4, 20, 132, 18);
    auto button = [this](const QString &name, const QString &caption, const QString &hint, int y) {
        auto *b = namedChild<QPushButton>(this, name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setGeometry(6, y, 128, 24);
        return b;
    };
    BitBtn14 = button(u"BitBtn14"_s, u"Копировать"_s, u"Скопировать в буфер обмена"_s, 40);
    BitBtn13 = button(u"BitBtn13"_s, u"Сохранить"_s, u"Сохранить в текстовый файл"_s, 65);
    BitBtn2 = button(u"BitBtn2"_s, u"Сохранить"_s, u"Сохранить в файл MS Эксель"_s, 90);
    BitBtn1 = button(u"BitBtn1"_s, u"Отмена"_s, u"Закрыть всплывающее меню"_s, 115);
    Timer1 = namedTimer(this, u"Timer1"_s, 6000);
    connect(BitBtn14, &QPushButton::clicked, this, &TPopupform::BitBtn14Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TPopupform::BitBtn13Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TPopupform::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TPopupform::BitBtn1Click);
    connect(Timer1, &QTimer::timeout, this, &TPopupform::Timer1Timer);
    // Calling an empty std::function throws, so a do-nothing handler stands in until the windows
    // are composed.
    ShowMessage = [](const QString &) {};
    ChooseSaveName = [this](const QString &caption, const QString &filter, const QString &suffix) {
        return askSaveFileName(this, caption, filter, suffix);
    };
}

void TPopupform::openFor(std::uint8_t source, PopupRowSource rows, std::uint8_t column,
        const QString &what, const QString &caption, QPoint globalPos)
{
    ColumnPopupSource = source;
    ColumnPopupColumn = column;
    m_rows = std::move(rows);
    Label1->setText(what);
    Label2->setText(caption);
    // The label must shrink or grow to its caption before it is centred: a caption 60 wide goes to
    // x = (140 - 60) / 2 = 40, and one 160 wide to -10, cut equally at both ends.
    Label2->adjustSize();
    Label2->move((width() - Label2->width()) / 2, Label2->y());
    move(globalPos);
    show();
    raise();
    Timer1->stop();
    Timer1->start();
}

std::string TPopupform::cellText(int row, int column) const
{
    return m_rows.cell(row, column).toStdString();
}

live::DataTableRow TPopupform::dataRow(int row) const
{
    // The row type's own size sets how many columns are read, from column 0 on; the column the
    // pop-up was opened for plays no part.
    live::DataTableRow cells;
    for (std::size_t column = 0; column < cells.size(); ++column)
        cells[column] = cellText(row, static_cast<int>(column));
    return cells;
}

std::vector<std::string> TPopupform::exportedRows() const
{
    std::vector<std::string> rows;
    // Before the first openFor the source has no callbacks, and calling one would throw; the
    // result is then an empty list.
    if (!m_rows.rowCount)
        return rows;
    const int count = m_rows.rowCount();
    // A negative count cast to an unsigned size would ask for a huge reserve, so it is held at 0.
    rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row) {
        if (ColumnPopupSource != 3) {
            rows.push_back(cellText(row, ColumnPopupColumn));
            continue;
        }
        const live::DataTableRow cells = dataRow(row);
        // The first cell starts the line and each later one brings its tab, so cells 7, 1, 2, 3
        // give three tabs and none at the end.
        std::string line = cells[0];
        for (std::size_t column = 1; column < cells.size(); ++column)
            line += '\t' + cells[column];
        rows.push_back(std::move(line));
    }
    return rows;
}

void TPopupform::BitBtn14Click()
{
    if (!m_rows.rowCount) {
        ShowMessage(u"Ошибка! Скопировать данные в буфер обмена не удалось"_s);
        return;
    }
    const std::string text = live::columnText(exportedRows());
    QGuiApplication::clipboard()->setText(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    close();
}

void TPopupform::BitBtn13Click()
{
    const QString file = ChooseSaveName(u"Сохранить"_s, u"Текстовые файлы (*.txt)"_s, u"txt"_s);
    if (file.isEmpty())
        return;
    // The rows are read after the name is chosen, so the file holds the table as it stands once
    // the dialog has closed.
    const Status written = common::writeFileAtomically(
            file.toStdString(), common::utf8ToCp1251(live::columnText(exportedRows())));
    if (!written) {
        ShowMessage(WriteFailed);
        return;
    }
    close();
}

void TPopupform::BitBtn2Click()
{
    const QString chosen = ChooseSaveName(u"Сохранить"_s, u"Файлы MS Excel (*.xlsx)"_s, u"xlsx"_s);
    if (chosen.isEmpty())
        return;
    bool incomplete = false;
    std::vector<live::SheetRow> rows;
    // Source 3 passes its cells on separately rather than as the tab-joined lines of exportedRows.
    // Without callbacks the other branch runs and gets an empty list.
    if (ColumnPopupSource == 3 && m_rows.rowCount) {
        std::vector<live::DataTableRow> table;
        for (int row = 0; row < m_rows.rowCount(); ++row)
            table.push_back(dataRow(row));
        rows = live::dataTableSheet(table, incomplete);
    } else {
        rows = live::columnSheet(exportedRows());
    }
    const Status written = live::writeSheet(chosen.toStdString(), rows);
    if (!written) {
        ShowMessage(WriteFailed);
        return;
    }
    // The file is already written at this point, so the message is a notice only and the pop-up
    // closes as after a full export.
    if (incomplete)
        ShowMessage(
                u"Даанные экспортированы не в полном объеме. Ограничение Excel. Воспользуйтесь экспортом в txt-файл"_s);
    close();
}

void TPopupform::BitBtn1Click()
{
    close();
}

void TPopupform::Timer1Timer()
{
    // A repeating timer would otherwise go on firing after the pop-up has closed.
    Timer1->stop();
    close();
}

} // namespace ovalis::ui
