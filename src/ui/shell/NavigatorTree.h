#pragma once

namespace ovalis::ui {

/// What the processing window asks of the navigator: its tree marks the active step and the
/// shown steps, so it is repainted after the processing window changed either.
class NavigatorTree
{
public:
    virtual void repaintTree() = 0;

protected:
    ~NavigatorTree() = default;
};

} // namespace ovalis::ui
