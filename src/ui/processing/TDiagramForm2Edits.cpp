/*
 * Runs an editing tool over the chosen steps, with undo around it, and tells which fitted curve
 * the shown DC chart can offer. A run has two stages: the edited steps are computed from the
 * store, then a returned apply function writes them back. A shared summary carries the outcome
 * from that second stage to the messages at the end.
 */
#include "core/data/OpenDataStore.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/ToolTabParts.h"
#include "ui/widgets/FormControls.h"

#include <memory>

namespace ovalis::ui {

namespace tools = processing::tools;

tools::FittedQuantity TDiagramForm2::shownFittedQuantity() const
{
    using processing::DcQuantity;
    // Only a potential or a current over time is a fitted curve the edits can apply.
    const processing::DcAxes &axes = processing::dcAxes(shownDcType());
    if (axes.Horizontal != DcQuantity::Time)
        return tools::FittedQuantity::Other;
    if (axes.Vertical == DcQuantity::Potential)
        return tools::FittedQuantity::Potential;
    if (axes.Vertical == DcQuantity::Current)
        return tools::FittedQuantity::Current;
    return tools::FittedQuantity::Other;
}

void TDiagramForm2::runEditTool(QPushButton *run, tools::UndoTab tab, const tools::EditPass &pass,
        tools::ProcessingScope scope, const std::function<void()> &applied)
{
    // A request made while another tool is running is dropped, not queued.
    if (toolRunning())
        return;
    const tools::ScopeWalk walk = tools::scopeWalk(scope, activeStep());
    auto summary = std::make_shared<tools::EditRunSummary>();
    bool done = false;
    changeWithUndo(tab, [&] {
        done = runLongTool(run, nullptr, [&](const tools::ToolControl &control) {
            auto edited = std::make_shared<tools::EditedSteps>(
                    tools::ComputeEditPass(m_store, walk, pass, control, &m_editMemory));
            return ToolApply([this, edited, summary, &applied] {
                *summary = tools::ApplyEditedSteps(m_store, std::move(*edited), &m_editMemory);
                if (applied)
                    applied();
            });
        });
    });
    // A run that did not finish shows neither an error nor a note from here.
    if (!done)
        return;
    // An error takes precedence, so a note in the same summary is then not shown.
    if (!summary->Error.empty())
        showMessage(fromUtf8(summary->Error));
    else if (!summary->Note.empty())
        showMessageLines(*this, fromUtf8(summary->Note).split(u'\n'));
}

} // namespace ovalis::ui
