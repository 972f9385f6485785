#pragma once

#include <cstdint>

namespace ovalis::ui {

/// What the navigator asks of the processing window when the user picks a node of its tree.
class ProcessingNavigation
{
public:
    /// Moves the navigation grid to the open data's selection: the row of the selected block and
    /// cycle and, for a picked step, its column, each move picking the cell as a click does.
    virtual void SyncNavigationGrid(bool stepPicked) = 0;
    /// The active block as the window's hidden selection panel shows it.
    virtual void showActiveBlock(std::int32_t block) = 0;

protected:
    ~ProcessingNavigation() = default;
};

} // namespace ovalis::ui
