#pragma once

#include "core/data/DataExport.h"
#include "ui/data/DataDialog.h"
#include "ui/shell/CoreObjects.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

namespace ovalis::ui {

class ProgramShell;
class TNavigatorForm;

/// The export window: writes the open data as a text table, a workbook or impedance files.
class TExportForm : public DataDialog
{
    Q_OBJECT

public:
    TExportForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// The navigator it reports to; set once by the program's assembly.
    void setNavigator(TNavigatorForm &navigator) { m_navigator = &navigator; }

    /// Enables the choices that the chosen file type uses.
    void refreshlabels();
    /// "Экспортировать": the dialog and the writer of the chosen type.
    void BitBtn1Click();
    /// "Отмена".
    void BitBtn2Click();
    /// The choices of the window as the core takes them.
    data::ExportOptions options() const;

    QGroupBox *GroupBox1; ///< "Тип файла"
    QRadioButton *RadioButton1; ///< text
    QRadioButton *RadioButton2; ///< workbook
    QRadioButton *RadioButton7; ///< impedance files
    QCheckBox *CheckBox1; ///< "xlsx" instead of "xls"
    QGroupBox *GroupBox2; ///< "Экспортируемые данные"
    QRadioButton *RadioButton3; ///< all open data
    QRadioButton *RadioButton4; ///< shown data
    QRadioButton *RadioButton5; ///< the active step
    QGroupBox *GroupBox3; ///< "Разбиение по времени"
    QRadioButton *RadioButton6; ///< every step from zero
    QRadioButton *RadioButton8; ///< steps one after another
    QGroupBox *GroupBox4; ///< "Шапка и заголовки"
    QRadioButton *RadioButton9; ///< data only
    QRadioButton *RadioButton10; ///< with attributes
    QGroupBox *GroupBox5; ///< "Разделитель целой и дробной части"
    QRadioButton *RadioButton11; ///< the system's
    QRadioButton *RadioButton12; ///< point
    QRadioButton *RadioButton13; ///< comma
    QPushButton *BitBtn1; ///< "Экспортировать"
    QPushButton *BitBtn2; ///< "Отмена"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void navigatorStatus(const QString &text);
    void finished(const QString &status);

    CoreObjects m_core;
    ProgramShell &m_shell;
    TNavigatorForm *m_navigator = nullptr;
};

} // namespace ovalis::ui
