#pragma once

#include "core/processing/tools/AnalysisRun.h"
#include "ui/processing/FrequencyAnalysisPanel.h"
#include "ui/processing/ToolTabControls.h"

#include <QPlainTextEdit>
#include <QScrollArea>

#include <array>
#include <memory>

namespace ovalis::ui {

class ToolHost;

/// The tab "Анализ": the spectral and statistical methods run over the tab's scope into each
/// step's X(F) data (the impedance methods into its AC data), with the run's log in `Memo2`
/// and "Диаграмма" to show the result.
class AnalysisTab
{
public:
    AnalysisTab(ToolHost &host, QWidget *page);

    QLabel *Label84, *Label85, *Label125;
    QLineEdit *Edit22, *Edit23; ///< first and last point
    QPushButton *SpeedButton26, *SpeedButton27, *SpeedButton28, *SpeedButton29;
    QCheckBox *CheckBox59; ///< "Все"
    QLineEdit *Edit27; ///< "Период, точек"
    /// Beside `Edit27`: +1 and -1 within what a run takes as the period.
    QPushButton *SpeedButton34, *SpeedButton35;
    QScrollArea *ScrollBox1;
    /// The spectral methods, their two options (`CheckBox79`, `CheckBox80`) and their stop.
    std::unique_ptr<FrequencyAnalysisPanel> Spectral;
    QRadioButton *RadioButton91, *RadioButton131, *RadioButton89, *RadioButton102;
    QCheckBox *CheckBox79, *CheckBox80; ///< the panel's: detrending, Hann window
    QPushButton *BitBtn67; ///< "Выполнить"
    QPushButton *BitBtn69; ///< "Диаграмма"
    /// "Отменить": the impedance as it was before an impedance method wrote over it.
    QPushButton *AnalysisUndo;
    ScopeOptions Scope; ///< RadioButton97 .. RadioButton101 in GroupBox7
    QFrame *GroupBox7;
    QPlainTextEdit *Memo2; ///< the analysis log, which other tabs add to
    QPushButton *BitBtn70, *BitBtn71; ///< close the tool panel, redraw

    processing::tools::AnalysisMethod selectedMethod() const;

    void BitBtn67Click();
    void BitBtn69Click();
    void CheckBox59Click();
    void Edit22KeyUp();
    void Edit23KeyUp();

private:
    processing::tools::AnalysedSignal shownSignal() const;
    /// The edits and the buttons as a finished run leaves them.
    void showResult(const processing::tools::AnalysisRunResult &result);

    ToolHost &m_host;
};

} // namespace ovalis::ui
