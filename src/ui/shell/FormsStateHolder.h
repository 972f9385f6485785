#pragma once

#include "core/settings/FormsFile.h"

#include <string_view>

class QWidget;

namespace ovalis::ui {

/// A window's part in "Forms.txt" beyond the controls found by their names: the program
/// variables it holds, the controls whose value is not what they show, and the steps that
/// follow some lines.
class FormsStateHolder
{
public:
    FormsStateHolder() = default;
    FormsStateHolder(const FormsStateHolder &) = delete;
    FormsStateHolder &operator=(const FormsStateHolder &) = delete;

    /// Its variables and special controls into `state`, before the file is read (the clamps
    /// need the sizes) and before it is written.
    virtual void putFormsState(settings::FormsState &state) const = 0;

    /// Its variable `which` from `variables`, after a line of it was applied; the others stay
    /// as the window's handlers left them.
    virtual void takeFormsVariable(
            const settings::FormsVariables &variables, settings::FormsVariable which) = 0;

    /// The control `control` from `state`, when the window holds it otherwise than by a
    /// control of that name; false leaves it to the control of that name.
    virtual bool takeFormsControl(std::string_view control, const settings::FormsState &state)
    {
        (void)control;
        (void)state;
        return false;
    }

    /// The step of `hook`, when it is this window's.
    virtual void runFormsHook(settings::FormsHook hook, const settings::FormsState &state,
            const settings::FormsReadOutcome &outcome)
    {
        (void)hook;
        (void)state;
        (void)outcome;
    }

protected:
    ~FormsStateHolder() = default;
};

/// A window whose state "Forms.txt" keeps, as the program's assembly hands it to the main
/// window.
struct FormsWindowEntry
{
    settings::FormsWindow Window = settings::FormsWindow::None;
    QWidget *Widget = nullptr;
    FormsStateHolder *Holder = nullptr; ///< null for a window of named controls alone
};

} // namespace ovalis::ui
