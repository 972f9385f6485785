/*
 * Offers the spectral methods as radio buttons and runs the chosen analysis without freezing the
 * window. A run works on a private copy of the open data and of the fit results, while the
 * interface thread keeps handling events, passes on a stop request and shows the status texts. The
 * finished computation is written to the real store only if the store's load generation is still
 * the one noted at the start. Settings come from the two check boxes, and the result's lines end
 * up in Memo2.
 */
#include "ui/processing/SpectralAnalysisPanel.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ToolRunner.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/FormControls.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <exception>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using processing::tools::AnalysisMethod;

namespace {

    // One row of the constant table. The texts are plain UTF-16 pointers because a QString could
    // not be part of a constexpr array.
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
                    AnalysisMethod::VariancePerPeriod, 7 + SpectralAnalysisPanel::StatisticalRows},
    }};

    /// The blocks of the open data and the selection, for a run that must not read what the
    /// user changes while it works.
    std::unique_ptr<data::OpenDataStore> copyForReading(const data::OpenDataStore &store)
    {
        // Blocks and cycles are numbered from 1. The new store gets its own block objects, so
        // later edits of the source blocks do not reach the run.
        auto copy = std::make_unique<data::OpenDataStore>();
        for (int b = 1; b <= store.BlockCount(); ++b) {
            const data::DataBlock &from = store.block(b);
            auto block = std::make_unique<data::DataBlock>();
            // Cycles the source does not have are skipped, so the copy is never asked to hold
            // them.
            for (int c = 1; c <= data::MaxCycles; ++c)
                if (from.hasCycle(c))
                    block->cycle(c) = from.cycle(c);
            copy->appendBlock(std::move(block));
        }
        // Assigned after the blocks, so the copy ends with the source's selection whatever
        // appending did to it.
        copy->Selection = store.Selection;
        return copy;
    }

} // namespace

// The form becomes the QObject parent and so deletes the panel. The method buttons go into the
// caller's list widget, the check boxes and the stop button into the options widget.
SpectralAnalysisPanel::SpectralAnalysisPanel(
        TDiagramForm2 &form, QWidget *methodList, QWidget *options)
    : QObject(&form),
      m_form(form)
{
    std::array<QRadioButton *, 8> buttons{};
    for (std::size_t i = 0; i < MethodButtons.size(); ++i) {
        const MethodButton &m = MethodButtons[i];
        // The row, not the array index, sets the height: the last entry has index 7 but lies below
        // the statistical rows, so a gap stays free for them.
        buttons[i] = placedControl<QRadioButton>(methodList, QString::fromUtf16(m.name),
                QString::fromUtf16(m.caption), QRect(4, 4 + m.row * MethodRowHeight, 560, 17));
        m_methods[i] = {buttons[i], m.method};
    }
    // These assignments rely on the order of MethodButtons; moving an entry there without changing
    // the index here would attach a name to the wrong button.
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
    AnalysisStop->setEnabled(false);
    // The click only sets a flag. The pumping callback in runAnalysis reads it and forwards the
    // stop to the runner.
    connect(AnalysisStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
}

std::optional<AnalysisMethod> SpectralAnalysisPanel::selectedMethod() const
{
    // Gives nullopt when none of these eight buttons is checked, so a caller must be ready for no
    // spectral method.
    for (const auto &[button, method] : m_methods)
        if (button->isChecked())
            return method;
    return std::nullopt;
}

void SpectralAnalysisPanel::selectMethod(AnalysisMethod method)
{
    // Checking one button makes Qt uncheck its siblings. A method without a button here leaves the
    // selection unchanged.
    for (const auto &[button, m] : m_methods)
        if (m == method)
            button->setChecked(true);
}

processing::tools::SpectralSettings SpectralAnalysisPanel::spectralSettings() const
{
    processing::tools::SpectralSettings s;
    s.Detrend = CheckBox79->isChecked();
    s.Hann = CheckBox80->isChecked();
    s.Threads = 0; // every core: the results do not depend on the split
    return s;
}

processing::tools::AnalysisRunResult SpectralAnalysisPanel::runAnalysis(
        processing::tools::AnalysisSettings settings, processing::tools::ProcessingScope scope)
{
    using namespace processing::tools;
    data::OpenDataStore &store = m_form.openData();
    m_form.ShowProcessingStatus(fromUtf8(RunningStatus));
    m_form.Memo2->clear();

    // The generation is noted before the copy is made and before events are pumped, so a load
    // during the run shows up as a different number afterwards.
    const std::uint64_t generation = store.LoadGeneration();
    const data::DataSelection &sel = store.Selection;
    // The walk is fixed from the selection at the start; clicking another step during the run does
    // not change what is analysed.
    const ScopeWalk walk = scopeWalk(scope, {sel.ActiveBlock, sel.ActiveCycle, sel.ActiveStep});
    std::shared_ptr<const data::OpenDataStore> copy = copyForReading(store);
    const processing::FitResults fit = m_form.Fit.Results;

    m_running = true;
    // Cleared before the button is enabled, so a stop left from an earlier run cannot end this
    // one.
    m_stopRequested = false;
    AnalysisStop->setEnabled(true);
    AnalysisRunResult result;
    try {
        // The first function does the computing and captures its inputs by value, the shared
        // pointer keeping the copied store alive. The second runs on the interface side and is the
        // one that may touch the form.
        AnalysisComputation computation = runWhilePumping<AnalysisComputation>(
                [copy, fit, settings, walk](const ToolControl &control) {
                    return ComputeAnalysis(*copy, fit, settings, walk, control);
                },
                [this](ToolRunner<AnalysisComputation> &runner) {
                    // Events are handled first, so a click on the stop button is seen in the same
                    // pass.
                    QCoreApplication::processEvents();
                    if (m_stopRequested)
                        runner.requestStop();
                    if (std::optional<std::string> status = runner.takeStatus())
                        m_form.ShowProcessingStatus(fromUtf8(*status));
                });
        if (store.LoadGeneration() == generation) {
            // The real store and the form's fit results are changed here, after the computation
            // has ended.
            result = ApplyAnalysis(store, m_form.Fit.Results, std::move(computation));
        } else {
            // The computed report is still shown when the data changed meanwhile; only the writing
            // is left out, and a line saying so is added.
            result = std::move(computation.Run);
            result.Memo2.emplace_back("Открытые данные изменились во время расчета: результат "
                                      "не записан");
        }
    } catch (const std::exception &e) {
        // After an exception the result stays default constructed, and execution goes on below so
        // that the button and the running flag are reset.
        m_form.showMessage(u"Ошибка расчета: "_s + QString::fromUtf8(e.what()));
    }
    AnalysisStop->setEnabled(false);
    m_running = false;

    QStringList lines;
    for (const std::string &line : result.Memo2)
        lines << fromUtf8(line);
    m_form.Memo2->setPlainText(lines.join(u'\n'));
    m_form.requestRedraw();
    m_form.ShowProcessingStatus(fromUtf8(FinishedStatus));
    return result;
}

} // namespace ovalis::ui
