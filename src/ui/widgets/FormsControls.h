#pragma once

#include "core/settings/FormsState.h"

#include <string_view>

class QWidget;

namespace ovalis::ui {

/// Every control of `window` that the lines of "Forms.txt" name for `which`, into `state`:
/// the window's geometry, check boxes, option groups, lists, pages, fields, captions and cells,
/// found by their documented names in the window's own tree. A control the window does not
/// have is left as `state` holds it.
void putFormsControls(
        const QWidget &window, settings::FormsWindow which, settings::FormsState &state);

/// The control of `line` (each button of an option group) set from `state`; false when the
/// window has none of that name.
bool takeFormsLine(
        QWidget &window, const settings::FormsLine &line, const settings::FormsState &state);

/// The control named `control` set from `state`, as the steps after some lines set the boxes
/// they name; false when the window has none of that name.
bool takeFormsControl(QWidget &window, settings::FormsWindow which, std::string_view control,
        const settings::FormsState &state);

/// Whether `window` has the control `control` of a line: a geometry property, a child of that
/// name, or a cell of a grid of that name within its rows and columns.
bool hasFormsControl(const QWidget &window, std::string_view control);

} // namespace ovalis::ui
