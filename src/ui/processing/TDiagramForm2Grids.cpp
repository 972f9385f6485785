#include "core/processing/views/ProcessingGrids.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/NavigatorTree.h"
#include "ui/widgets/ProgramWindow.h"

namespace ovalis::ui {

void TDiagramForm2::FillNavigationAndDataGrids()
{
    if (!isVisible())
        return;
    StringGrid2->fill();
    // A data table folded away is filled when "Таблица данных" shows it again, which asks for a
    // pass; a step of a million points is not listed at every pass for nobody.
    if (!CheckBox2->isChecked())
        return;
    // Neither chart wide enough to show: the table keeps what it listed last.
    if (const auto form = processing::dataTableForm(
                Chart1->width(), Chart3->width(), ProcessingDisplayMode))
        StringGrid1->fill(*form, unitChoice(), regionalDecimalSeparator());
}

void TDiagramForm2::SyncNavigationGrid(bool stepPicked)
{
    StringGrid2->SyncNavigationGrid(stepPicked);
}

void TDiagramForm2::showActiveBlock(std::int32_t block)
{
    Panel8Values.Label6 = block;
}

void TDiagramForm2::navigationGridPicked()
{
    if (m_navigatorTree)
        m_navigatorTree->repaintTree();
    requestRedraw(data::RedrawCause::View);
}

} // namespace ovalis::ui
