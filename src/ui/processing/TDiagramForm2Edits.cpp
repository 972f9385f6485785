#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ToolRunner.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormControls.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

tools::StepAddress TDiagramForm2::activeStep() const
{
    const data::DataSelection &s = m_store.Selection;
    return {s.ActiveBlock, s.ActiveCycle, s.ActiveStep};
}

tools::FittedQuantity TDiagramForm2::shownFittedQuantity() const
{
    if (RadioButton1->isChecked())
        return tools::FittedQuantity::Potential;
    if (RadioButton2->isChecked())
        return tools::FittedQuantity::Current;
    return tools::FittedQuantity::Other;
}

char TDiagramForm2::decimalSeparator() const
{
    return regionalDecimalSeparator();
}

void TDiagramForm2::showToolMessage(const QString &text)
{
    m_shell.ShowMessageWindow(text);
}

void TDiagramForm2::registerUndoButton(tools::UndoTab tab, QPushButton *button)
{
    UndoButtons[static_cast<std::size_t>(tab)] = button;
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this, &TDiagramForm2::UndoButtonClick);
}

void TDiagramForm2::UndoButtonClick()
{
    if (m_toolRunning)
        return;
    if (!Undo.RestoreUndoSnapshot(m_store))
        showToolMessage(u"Отмена невозможна: данные были заново открыты после операции"_s);
    refreshUndoButtons();
    requestRedraw();
}

void TDiagramForm2::refreshUndoButtons()
{
    for (std::size_t i = 0; i < UndoButtons.size(); ++i)
        if (UndoButtons[i] != nullptr)
            UndoButtons[i]->setEnabled(Undo.isEnabled(static_cast<tools::UndoTab>(i), m_store));
}

void TDiagramForm2::runWhileDrawn(const std::function<void(const tools::ToolControl &)> &compute)
{
    m_toolRunning = true;

    struct Done
    {
        bool &flag;

        ~Done() { flag = false; }
    } done{m_toolRunning};

    tools::runWhilePumping<bool>(
            [&compute](const tools::ToolControl &control) {
                compute(control);
                return true;
            },
            [this](tools::ToolRunner<bool> &runner) {
                if (std::optional<std::string> status = runner.takeStatus())
                    ShowProcessingStatus(fromUtf8(*status));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
}

void TDiagramForm2::runEditTool(QPushButton *run, tools::UndoTab tab, const tools::EditPass &pass,
        tools::ProcessingScope scope, const std::function<void()> &applied)
{
    if (m_toolRunning)
        return;
    run->setEnabled(false);
    ShowProcessingStatus(fromUtf8(tools::RunningStatus));
    StatusBar1->repaint();
    tools::EditRunSummary summary;
    tools::ToolRunState state;
    const Status outcome = tools::executeTool(state, [&] {
        Undo.TakeUndoSnapshot(m_store);
        Undo.enable(tab);
        refreshUndoButtons();
        const tools::ScopeWalk walk = tools::scopeWalk(scope, activeStep());
        tools::EditedSteps edited;
        runWhileDrawn([&](const tools::ToolControl &control) {
            edited = tools::ComputeEditPass(m_store, walk, pass, control);
        });
        summary = tools::ApplyEditedSteps(m_store, std::move(edited));
        if (applied)
            applied();
    });
    requestRedraw();
    run->setEnabled(true);
    ShowProcessingStatus(fromUtf8(state.StatusText));
    StatusBar1->repaint();
    if (!outcome)
        showToolMessage(fromUtf8(outcome.message()));
    else if (!summary.Error.empty())
        showToolMessage(fromUtf8(summary.Error));
    else if (!summary.Note.empty())
        showToolMessage(fromUtf8(summary.Note));
}

} // namespace ovalis::ui
