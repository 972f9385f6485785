#pragma once

class QWidget;

namespace ovalis::ui {

/// What the main window's poll asks of the scheduler's plan.
class PlanWindow
{
public:
    virtual QWidget &window() = 0;
    virtual void repaintGrid() = 0;
    /// Moves the plan's current cell to row `row`, column 0: the block that runs now.
    virtual void moveToRunningRow(int row) = 0;

protected:
    ~PlanWindow() = default;
};

} // namespace ovalis::ui
