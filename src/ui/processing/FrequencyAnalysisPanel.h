#pragma once

#include "core/processing/tools/AnalysisRun.h"
#include "core/processing/tools/ProcessingScope.h"

#include <QCheckBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <optional>

namespace ovalis::ui {

class ToolHost;

/// The spectral methods of the analysis tab: their radio buttons in the tab's method list, the
/// two options of the spectra ("Наклонный ноль", "О.Хан") and the run of an analysis on a worker
/// thread, so the window stays alive through a long spectrum and the user can stop it. The
/// analysis tab hosts it: it places the statistical methods in rows 7..10 of the same list and
/// calls `runAnalysis` from its "Выполнить".
class FrequencyAnalysisPanel : public QObject
{
    Q_OBJECT

public:
    /// Rows of the method list, in the tab's order; the statistical methods fill the gap.
    static constexpr int MethodRowHeight = 18;
    static constexpr int StatisticalRows = 4;

    /// `methodList` receives the method buttons (each beside its siblings, so the host's
    /// statistical buttons in the same parent exclude them), `options` the two boxes and the
    /// stop button; `log` is the analysis log a run writes.
    FrequencyAnalysisPanel(
            ToolHost &host, QWidget *methodList, QWidget *options, QPlainTextEdit *log);

    QRadioButton *RadioButton84, *RadioButton124, *RadioButton145, *RadioButton146, *RadioButton147,
            *RadioButton110, *RadioButton103, *RadioButton148;
    QCheckBox *CheckBox79; ///< "Наклонный ноль"
    QCheckBox *CheckBox80; ///< "О.Хан"
    QPushButton *AnalysisStop; ///< stops a running analysis; enabled only while one runs

    /// The spectral method whose button is selected, if any.
    std::optional<processing::tools::AnalysisMethod> selectedMethod() const;
    /// Selects the button of a spectral method (runs its click handler as a user's click does).
    void selectMethod(processing::tools::AnalysisMethod method);
    /// The options of the spectra as the boxes stand.
    processing::tools::SpectralSettings spectralSettings() const;

    /// Runs the analysis over the scope through the window's long-run frame: on a worker thread
    /// with the progress in the status bar and `AnalysisStop` live, `execute` (the host's
    /// "Выполнить") disabled meanwhile; the log goes into the analysis log and the result reaches
    /// the open data in one step. The caller has converted the typed numbers.
    processing::tools::AnalysisRunResult runAnalysis(processing::tools::AnalysisSettings settings,
            processing::tools::ProcessingScope scope, QPushButton *execute);

private:
    ToolHost &m_host;
    QPlainTextEdit *m_log;
    std::array<std::pair<QRadioButton *, processing::tools::AnalysisMethod>, 8> m_methods{};
};

} // namespace ovalis::ui
