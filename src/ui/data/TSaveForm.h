#pragma once

#include "ui/data/DataDialog.h"
#include "ui/main/CoreObjects.h"

#include <QCheckBox>

namespace ovalis::ui {

class ProgramWindows;

/// The save window: writes what the active channel holds in the live store as a data file under
/// a chosen name, and on request also as a text table and as impedance files beside it.
class TSaveForm : public DataDialog
{
    Q_OBJECT

public:
    TSaveForm(CoreObjects core, ProgramWindows &windows, QWidget *parent = nullptr);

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
    ProgramWindows &m_windows;
};

} // namespace ovalis::ui
