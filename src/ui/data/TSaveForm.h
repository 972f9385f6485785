#pragma once

#include "ui/data/DataDialog.h"
#include "ui/shell/CoreObjects.h"

#include <QCheckBox>

namespace ovalis::ui {

class ProgramShell;

/// The save window: writes what the active channel holds in the live store as a data file under
/// a chosen name, and on request also as a text table and as impedance files beside it.
class TSaveForm : public DataDialog
{
    Q_OBJECT

public:
    TSaveForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// "Сохранить": the dialog, the data file and the companions.
    void BitBtn1Click();
    /// "Отмена".
    void BitBtn2Click();

    QCheckBox *CheckBox1; ///< the data file, always written
    QCheckBox *CheckBox2; ///< the text companion
    QCheckBox *CheckBox3; ///< the impedance companions
    QPushButton *BitBtn1; ///< "Сохранить"
    QPushButton *BitBtn2; ///< "Отмена"

private:
    void report(const QString &text);

    CoreObjects m_core;
    ProgramShell &m_shell;
};

} // namespace ovalis::ui
