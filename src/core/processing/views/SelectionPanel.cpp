/*
 * Makes a data-table row pick the active point, echoes it in the hidden selection panel and asks
 * for a redraw.
 */
#include "core/processing/views/SelectionPanel.h"

namespace ovalis::processing {

bool selectDataRow(data::OpenDataStore &store, int row, SelectionPanel &panel)
{
    if (row <= 0)
        return false;
    store.Selection.ActivePoint = row;
    store.Selection.ActiveAcPoint = row;
    panel.Label10 = row;
    store.requestProcessingRedraw(data::RedrawCause::View);
    return true;
}

} // namespace ovalis::processing
