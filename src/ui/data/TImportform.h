#pragma once

#include "core/data/DataImport.h"
#include "ui/data/DataDialog.h"
#include "ui/shell/CoreObjects.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <array>

namespace ovalis::ui {

class ProgramShell;
class TNavigatorForm;

/// The import window: opens a text data file of another program as a new block of the open
/// data, with the memo of what was read.
class TImportform : public DataDialog
{
    Q_OBJECT

public:
    TImportform(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// The navigator it reports to; set once by the program's assembly.
    void setNavigator(TNavigatorForm &navigator) { m_navigator = &navigator; }

    /// The file dialog, then the import of the chosen kind.
    void ImportTextFile();
    void BitBtn1Click();
    void BitBtn2Click();
    /// The chosen kind, 1..6.
    int importKind() const;

    QGroupBox *RadioGroup1; ///< "Тип файла"
    std::array<QRadioButton *, data::ImportKindCount> KindButtons{}; ///< kinds 1..6
    QCheckBox *CheckBox1; ///< echo every line
    QPlainTextEdit *Memo1;
    QFrame *Panel1; ///< "Открываю данные..."
    QPushButton *BitBtn1; ///< "Импортировать"
    QPushButton *BitBtn2; ///< "Закрыть"

protected:
    void showEvent(QShowEvent *event) override;

private:
    CoreObjects m_core;
    ProgramShell &m_shell;
    TNavigatorForm *m_navigator = nullptr;
};

} // namespace ovalis::ui
