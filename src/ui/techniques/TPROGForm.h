#pragma once

#include "core/techniques/EditorFields.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/widgets/ProgramWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <map>

namespace ovalis::ui {

class ProgramShell;
class StatusBar;
class TWorkForm;

/// The programmer: up to ten technique steps repeated for a number of cycles. Each step is
/// edited in the single-mode editor and kept as a step file; the program is stored whole in a
/// programmer file. The arithmetic and the file rules live in core/techniques.
class TPROGForm : public ProgramWindow, public ProgrammerWindow
{
    Q_OBJECT

public:
    TPROGForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// The editor that edits its steps; set once by the program's assembly.
    void setEditor(TWorkForm &editor) { m_editor = &editor; }

    QWidget &window() override { return *this; }

    /// The template name field's colour, set by the deferred start-up.
    void prepareForStartup();

    /// Column 1 of row `step`: what the step runs.
    void setStepDescription(int step, const QString &description);
    /// The editor applied step `step`: its description, the program's buttons and the reminder
    /// to apply the program.
    void stepApplied(int step, const QString &description);

    /// Empties the program: no steps, one cycle, nothing applied, the start button disabled.
    void ResetProgrammer() override;

    void FormShow();
    void FormClose();
    void FormResize();
    /// A click on grid row `row` (1..10).
    void StringGrid2Click(int row);
    void StringGrid2DblClick(int row);
    void BitBtn10Click(); ///< "Редактировать"
    void BitBtn9Click(); ///< "Удалить шаг"
    void BitBtn5Click(); ///< "Копировать шаг"
    void BitBtn6Click(); ///< "Вставить шаг"
    void BitBtn1Click(); ///< "Применить"
    void BitBtn3Click(); ///< "Сохранить": asks for a file and saves into it
    void BitBtn4Click(); ///< "Открыть": asks for a file and opens it
    void BitBtn14Click(); ///< "Удалить программу"
    void BitBtn2Click(); ///< "Выход"
    void Timer1Timer();
    /// "Сохранить" with the file chosen.
    void SaveProgram(const std::filesystem::path &path);
    /// "Открыть" with the file chosen.
    void OpenProgram(const std::filesystem::path &path);
    void startApplyBlink();
    void stopApplyBlink();

    // Templates.
    void Edit101Click();
    void Edit102Click();
    void Edit103Click();
    void BitBtn11Click(); ///< closes the cycler panel
    void BitBtn12Click(); ///< closes the scan-rate panel
    void BitBtn7Click(); ///< "Создать" of the cycler
    void BitBtn8Click(); ///< "Создать" of the scan-rate series
    void BitBtn28Click(); ///< "Описание" of the cycler
    void BitBtn13Click(); ///< "Описание" of the scan-rate series
    void UpdateChargeDischargeCaptions();
    void UpdateScanRateCaptions();
    void Timer2Timer();
    void Timer3Timer();

    QFrame *Panel3; ///< the main panel
    QLabel *Label45; ///< "Параметры программатора"
    QLabel *Label3; ///< "Шаблоны программ"
    QFrame *ListBox1;
    QLineEdit *Edit101; ///< "Стандартный программатор"
    QLineEdit *Edit102; ///< "Циклический заряд-разряд"
    QLineEdit *Edit103; ///< "ЦВА, сканирование скоростей"
    QTableWidget *StringGrid2; ///< the steps: number, description, duration, memory
    QLabel *Label46;
    QLineEdit *Edit28; ///< the step number to edit or delete
    QPushButton *SpeedButton7;
    QPushButton *SpeedButton8;
    QPushButton *BitBtn10; ///< "Редактировать"
    QPushButton *BitBtn9; ///< "Удалить шаг"
    QPushButton *BitBtn5; ///< "Копировать шаг"
    QPushButton *BitBtn6; ///< "Вставить шаг"
    QLabel *Label1;
    QLineEdit *Edit1; ///< cycles
    QPushButton *SpeedButton3;
    QPushButton *SpeedButton4;
    QLabel *Label2;
    QLineEdit *Edit2; ///< skip count
    QPushButton *SpeedButton5;
    QPushButton *SpeedButton6;
    QPushButton *BitBtn14; ///< "Удалить программу"
    QPushButton *BitBtn1; ///< "Применить"
    QPushButton *BitBtn3; ///< "Сохранить"
    QPushButton *BitBtn4; ///< "Открыть"
    QPushButton *BitBtn2; ///< "Выход"
    StatusBar *StatusBar1;
    QTimer *Timer1; ///< blinks "Применить"

    // The template panels; the numbered controls by their number.
    QGroupBox *Panel1; ///< "Циклический заряд-разряд"
    QGroupBox *Panel4; ///< "ЦВА, сканирование скоростей"
    QPushButton *BitBtn11;
    QPushButton *BitBtn28;
    QPushButton *BitBtn7;
    QPushButton *BitBtn12;
    QPushButton *BitBtn13;
    QPushButton *BitBtn8;
    QPushButton *SpeedButton1;
    QPushButton *SpeedButton2;
    QPushButton *SpeedButton9;
    QPushButton *SpeedButton10;
    std::map<int, QRadioButton *> RadioButton; ///< 1..6
    std::map<int, QLineEdit *> Edit; ///< 3, 5..20
    std::map<int, QComboBox *> ComboBox; ///< 1..4
    std::map<int, QCheckBox *> CheckBox; ///< 1..4
    QTimer *Timer2; ///< blinks the cycler's "Создать"
    QTimer *Timer3; ///< blinks the scan-rate "Создать"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStepControls();
    void buildTemplatePanels();
    QGroupBox *buildCyclerFrame(QWidget *parent, const QString &title, int first);
    void connectTemplateHandlers();
    void chooseTemplate(int entry);
    /// Writes one generated step through the editor as step `step`.
    void storeGeneratedStep(int step, const techniques::EditorFields &fields);
    double templateValue(int edit) const;
    void showTemplateValue(int edit, double value, bool corrected);
    void buildTemplateList();
    void connectHandlers();
    void setCell(int row, int column, const QString &text);
    QString cell(int row, int column) const;
    /// Columns "Время, с." and "Память, %" of every row from the step forecasts.
    void showStepForecasts();
    bool programFilled() const;
    int selectedRow() const;
    void setJobLabel(const QString &text, bool blue);
    void clearMessageWindow();
    void showMessage(const QString &text);
    void appendMessage(const QString &text);
    void closeEditor();
    void stepField(QLineEdit *field, int delta, int low, int high);
    std::filesystem::path programFolder() const;
    std::filesystem::path workSetupFolder() const;

    CoreObjects m_core;
    ProgramShell &m_shell;
    TWorkForm *m_editor = nullptr;
    std::map<QObject *, QStringList> m_help;
    std::map<int, QLabel *> m_units; ///< unit and caption labels the radio buttons rename
};

} // namespace ovalis::ui
