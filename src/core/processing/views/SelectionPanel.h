#pragma once

#include "core/data/OpenDataStore.h"

#include <cstdint>

namespace ovalis::processing {

/// What the processing window's hidden selection panel shows: the block, cycle and step of the
/// last pick in the navigation grid (or the report table) and the point of the last pick in the
/// data table. They are written at those picks only, so they may lag behind a selection that
/// the navigator or a redraw moved.
struct SelectionPanel
{
    std::int32_t Label6 = 0; ///< block
    std::int32_t Label7 = 0; ///< cycle
    std::int32_t Label8 = 0; ///< step
    std::int32_t Label10 = 0; ///< point

    /// Block, cycle and step as the selection holds them now.
    void showSelection(const data::DataSelection &selection)
    {
        Label6 = selection.ActiveBlock;
        Label7 = selection.ActiveCycle;
        Label8 = selection.ActiveStep;
    }
};

/// A data-table row pick: the active DC and AC points both become `row` (from 1), whichever form
/// the table has, the panel shows it and a redraw is requested. The header row changes nothing.
bool selectDataRow(data::OpenDataStore &store, int row, SelectionPanel &panel);

/// The confirmation that a copy button leaves in the status bar's transient panel.
inline constexpr const char *CopiedToClipboard = " Данные скопированы в буфер обмена";

} // namespace ovalis::processing
