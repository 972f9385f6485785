/*
 * Offers the spectral methods as radio buttons and runs the chosen analysis over a scope of the
 * open data. The table of methods drives both the layout and the pairs that selectedMethod and
 * selectMethod search. runAnalysis splits the work in two: a computation that only reads the open
 * data, and an apply step that writes its result back. The report lines then go to the log and the
 * whole result to the caller.
 */
#include "ui/processing/FrequencyAnalysisPanel.h"

#include "core/data/OpenDataStore.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <QPlainTextEdit>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using processing::tools::AnalysisMethod;

namespace {

    // The row is the place in the visible list, not the index in the table. The two differ for the
    // last entry, which has index 7 but row 7 + StatisticalRows, leaving a gap for the statistical
    // methods.
    struct MethodButton
    {
        const char16_t *name;
        const char16_t *caption;
        AnalysisMethod method;
        int row;
    };

    // The spectral rows of the tab's list; rows 7..10 hold the statistical methods.
    constexpr std::array<MethodButton, 8> MethodButtons{{
            {u"RadioButton84", u"Фурье-анализ с расчетом амплитуды X(F) из E(t) или I(t)",
                    AnalysisMethod::AmplitudeSpectrum, 0},
            {u"RadioButton124", u"Фурье-анализ с расчетом СПМ из E(t) или I(t)",
                    AnalysisMethod::PowerSpectralDensity, 1},
            {u"RadioButton145", u"Фурье анализ с расчетом СПМ из аппаратной кросс-к. E(t)+I(t)",
                    AnalysisMethod::HardwareCrossPsd, 2},
            {u"RadioButton146", u"Вейвлет анализ с расчетом СПМ из E(t) или I(t)",
                    AnalysisMethod::WaveletPsd, 3},
            {u"RadioButton147",
                    u"Фурье анализ с расчетом СПМ из аппаратной кросс-к. E(t)+I(t) скользящим "
                    u"отрезком",
                    AnalysisMethod::HardwareCrossPsdSliding, 4},
            {u"RadioButton110",
                    u"Фурье-анализ с расчетом импеданса из данных E(t)+I(t) одного блока данных",
                    AnalysisMethod::ImpedanceOneBlock, 5},
            {u"RadioButton103",
                    u"Фурье-анализ с расчетом импеданса из данных E(t)+E(t) соседних блоков "
                    u"данных",
                    AnalysisMethod::ImpedanceNeighbourBlocks, 6},
            {u"RadioButton148", u"Расчет дисперсии с разбиением на отрезки заданного периода",
                    AnalysisMethod::VariancePerPeriod, 7 + FrequencyAnalysisPanel::StatisticalRows},
    }};

} // namespace

FrequencyAnalysisPanel::FrequencyAnalysisPanel(
        ToolHost &host, QWidget *methodList, QWidget *options, QPlainTextEdit *log)
    : m_host(host),
      m_log(log)
{
    std::array<QRadioButton *, 8> buttons{};
    for (std::size_t i = 0; i < MethodButtons.size(); ++i) {
        const MethodButton &m = MethodButtons[i];
        // The row sets the height on the page: row 0 lies at y = 4 and row 2 at 4 + 2 *
        // MethodRowHeight.
        buttons[i] = placedControl<QRadioButton>(methodList, QString::fromUtf16(m.name),
                QString::fromUtf16(m.caption), QRect(4, 4 + m.row * MethodRowHeight, 560, 17));
        m_methods[i] = {buttons[i], m.method};
    }
    // The fields are assigned by table index, so a change in the order of MethodButtons must be
    // repeated here.
    RadioButton84 = buttons[0];
    RadioButton124 = buttons[1];
    RadioButton145 = buttons[2];
    RadioButton146 = buttons[3];
    RadioButton147 = buttons[4];
    RadioButton110 = buttons[5];
    RadioButton103 = buttons[6];
    RadioButton148 = buttons[7];
    RadioButton84->setChecked(true);

    CheckBox79 = placedControl<QCheckBox>(
            options, u"CheckBox79"_s, u"Наклонный ноль"_s, QRect(4, 4, 130, 17));
    CheckBox79->setChecked(true);
    CheckBox80 =
            placedControl<QCheckBox>(options, u"CheckBox80"_s, u"О.Хан"_s, QRect(4, 24, 130, 17));
    AnalysisStop = placedControl<QPushButton>(
            options, u"AnalysisStop"_s, u"Остановить"_s, QRect(4, 46, 100, 22));
    AnalysisStop->setToolTip(u"Остановить расчет спектра"_s);
    // There is nothing to stop until a run starts; runAnalysis hands this button to runLongTool
    // along with the execute button.
    AnalysisStop->setEnabled(false);
}

std::optional<AnalysisMethod> FrequencyAnalysisPanel::selectedMethod() const
{
    // Empty when none of these eight is checked. That can happen although one was checked at the
    // start, because radio buttons sharing a parent exclude each other and the list may hold
    // others.
    for (const auto &[button, method] : m_methods)
        if (button->isChecked())
            return method;
    return std::nullopt;
}

void FrequencyAnalysisPanel::selectMethod(AnalysisMethod method)
{
    // Checking one button unchecks its siblings through Qt's auto-exclusive groups. A method that
    // is not in the table leaves the choice unchanged.
    for (const auto &[button, m] : m_methods)
        if (m == method)
            button->setChecked(true);
}

processing::tools::SpectralSettings FrequencyAnalysisPanel::spectralSettings() const
{
    processing::tools::SpectralSettings s;
    s.Detrend = CheckBox79->isChecked();
    s.Hann = CheckBox80->isChecked();
    s.Threads = 0; // every core: the results do not depend on the split
    return s;
}

processing::tools::AnalysisRunResult FrequencyAnalysisPanel::runAnalysis(
        processing::tools::AnalysisSettings settings, processing::tools::ProcessingScope scope,
        QPushButton *execute)
{
    using namespace processing::tools;
    m_log->clear();
    // The walk and the fit results are taken here, before the worker starts, and captured by
    // value, so the computation works on the state at the time of the click.
    const ScopeWalk walk = scopeWalk(scope, m_host.activeStep());
    const processing::FitResults fit = m_host.fit().Results;
    const data::OpenDataStore &store = m_host.openData();
    AnalysisRunResult result;
    // The program's input is held while the worker reads the open data, so nothing changes them
    // before the result is applied here in one step.
    m_host.runLongTool(execute, AnalysisStop,
            [this, &store, &result, fit, settings, walk](
                    const ToolControl &control) -> ToolHost::ToolApply {
                // The shared pointer carries the computed data from the worker to the apply step
                // without copying them, and keeps the returned lambda copyable.
                auto computation = std::make_shared<AnalysisComputation>(
                        ComputeAnalysis(store, fit, settings, walk, control));
                // Writes to the live open data and fit results, not to the copies the worker used.
                // The computation is moved from, so this step can run only once.
                return [this, &result, computation] {
                    result = ApplyAnalysis(
                            m_host.openData(), m_host.fit().Results, std::move(*computation));
                };
            });
    // If no apply step ran, the result is still as default-constructed, and the log shows only
    // what that holds.
    QStringList lines;
    for (const std::string &line : result.Memo2)
        lines << fromUtf8(line);
    m_log->setPlainText(lines.join(u'\n'));
    return result;
}

} // namespace ovalis::ui
