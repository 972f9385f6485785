#pragma once

class QWidget;

namespace ovalis::ui {

/// What the main window asks of the programmer.
class ProgrammerWindow
{
public:
    virtual QWidget &window() = 0;
    /// The programmer and its job emptied, at connection and disconnection.
    virtual void ResetProgrammer() = 0;

protected:
    ~ProgrammerWindow() = default;
};

} // namespace ovalis::ui
