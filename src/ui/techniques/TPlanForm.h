#pragma once

#include "ui/shell/CoreObjects.h"
#include "ui/shell/PlanWindow.h"
#include "ui/widgets/ProgramWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

namespace ovalis::ui {

class ProgramShell;
class StatusBar;

/// The scheduler: a plan of up to 20 saved work and programmer files run one after another on
/// one channel. The plan is the job selection's PlanTable; the rules live in core/techniques.
class TPlanForm : public ProgramWindow, public PlanWindow
{
    Q_OBJECT

public:
    TPlanForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    QWidget &window() override { return *this; }

    void moveToRunningRow(int row) override;

    void FormShow();
    void FormResize();
    /// "Выбрать файл" or a double click: asks for a file and enters it into the selected row.
    void BitBtn10Click();
    /// Enters `path` into the selected row; an empty path is a cancelled dialog.
    void AddPlanFile(const std::filesystem::path &path);
    void BitBtn9Click(); ///< "Удалить файл"
    void StringGrid1Click();
    /// What the main window's poll calls: the grid painted again from the upload and run state.
    void repaintGrid() override;
    /// Moves the grid's selection to plan row `row` (1..20), as the running plan asks.
    void selectPlanRow(int row);

    /// What a painted cell of the plan shows besides its text.
    struct CellLook
    {
        QColor background;
        int uploadedWidth = -1; ///< pixels filled light blue from the left; -1 = none
    };

    /// The look of cell (`row` 1..20, `column` 1..3) of `width` pixels, from the upload and run
    /// state and the gaps of the plan.
    CellLook StringGrid1DrawCell(int row, int column, int width) const;

    QPlainTextEdit *Memo1;
    QTableWidget *StringGrid1; ///< the plan rows with their upload progress
    QPushButton *BitBtn10; ///< "Выбрать файл"
    QPushButton *BitBtn9; ///< "Удалить файл"
    StatusBar *StatusBar1;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRow(int row);
    void showTotals(bool replaceMessage);
    int selectedRow() const;

    CoreObjects m_core;
    ProgramShell &m_shell;
};

} // namespace ovalis::ui
