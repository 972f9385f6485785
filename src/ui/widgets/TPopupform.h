#pragma once

#include "core/live/LiveExports.h"
#include "ui/widgets/ProgramWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTableWidget;

namespace ovalis::ui {

/// The cells a column pop-up copies or saves: the row count, header row included, and the text
/// of any cell, read when the user acts so that they show the table as it stands then.
struct PopupRowSource
{
    std::function<int()> rowCount;
    std::function<QString(int row, int column)> cell;
};

/// The rows of a table widget whose row 0 holds its header as items.
PopupRowSource tableRows(const QTableWidget &grid);

/// The borderless pop-up that copies or saves one column of a table: the live report table
/// (source 1), the processing window's report table (2) or its data table (3, all four columns:
/// the point number and its three values).
class TPopupform : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TPopupform(QWidget *parent = nullptr);

    /// Opens the pop-up at `globalPos` for a source's rows and column, with its two labels,
    /// and restarts its 6 s timer.
    void openFor(std::uint8_t source, PopupRowSource rows, std::uint8_t column, const QString &what,
            const QString &caption, QPoint globalPos);

    /// The exported rows as the grid stands now, caption first.
    std::vector<std::string> exportedRows() const;

    void BitBtn14Click(); ///< clipboard
    void BitBtn13Click(); ///< text file
    void BitBtn2Click(); ///< spreadsheet
    void BitBtn1Click(); ///< "Отмена"
    void Timer1Timer();

    std::uint8_t ColumnPopupSource = 0;
    std::uint8_t ColumnPopupColumn = 0;

    /// Shows a message in the program's message window; set by the composition of windows.
    std::function<void(const QString &)> ShowMessage;
    /// Asks for the name of a file to write (caption, filter, default suffix) as
    /// askSaveFileName gives it; empty when the user cancels. Tests replace it.
    std::function<QString(const QString &, const QString &, const QString &)> ChooseSaveName;

    QLabel *Label1;
    QLabel *Label2;
    QPushButton *BitBtn14; ///< "Копировать"
    QPushButton *BitBtn13; ///< "Сохранить" (text)
    QPushButton *BitBtn2; ///< "Сохранить" (spreadsheet)
    QPushButton *BitBtn1; ///< "Отмена"
    QTimer *Timer1;

private:
    std::string cellText(int row, int column) const;
    /// The data table's cells of a row.
    live::DataTableRow dataRow(int row) const;

    PopupRowSource m_rows;
};

} // namespace ovalis::ui
