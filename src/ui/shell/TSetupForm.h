#pragma once

#include "core/settings/SetupFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace ovalis::ui {

class ProgramShell;

/// "Настройки": the display units, the end-of-run sound and the service access-code field.
/// Nothing is kept until "Применить" writes "Setup.txt"; closing drops unapplied choices.
class TSetupForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSetupForm(ProgramShell &shell, QWidget *parent = nullptr);

    /// Fills the controls from "Setup.txt" and stops the Apply reminder.
    void FormShow();
    void BitBtn1Click();
    void BitBtn4Click();
    void BitBtn2Click();
    void Timer1Timer();

    /// The service access code as typed, read at each use.
    QString accessCode() const;

    QComboBox *ComboBox3; ///< potential unit
    QComboBox *ComboBox4; ///< current unit
    QComboBox *ComboBox7; ///< time unit
    QComboBox *ComboBox8; ///< charge unit
    QComboBox *ComboBox1; ///< impedance unit
    QCheckBox *CheckBox1; ///< automatic units
    QCheckBox *CheckBox3; ///< end-of-run sound
    QLineEdit *Edit1; ///< service access code, read by other windows at each use
    QPushButton *BitBtn1; ///< "Применить"
    QPushButton *BitBtn4; ///< "Стандартные"
    QPushButton *BitBtn2; ///< "Выйти"
    QTimer *Timer1; ///< Apply reminder

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillControls(const settings::SetupLines &lines);
    settings::SetupLines controlLines() const;
    void startApplyReminder();
    void stopApplyReminder();
    void setApplyCaption(const QColor &colour, bool bold);

    ProgramShell &m_shell;
};

} // namespace ovalis::ui
