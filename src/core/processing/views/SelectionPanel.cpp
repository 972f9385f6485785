#include "core/processing/views/SelectionPanel.h"

namespace ovalis::processing {

bool selectDataRow(data::DataSelection &selection, int row, SelectionPanel &panel)
{
    if (row <= 0)
        return false;
    selection.ActivePoint = row;
    selection.ActiveAcPoint = row;
    panel.Label10 = row;
    selection.ProcessingRedrawRequest = 1;
    return true;
}

} // namespace ovalis::processing
