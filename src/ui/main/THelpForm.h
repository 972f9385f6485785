#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The help window, fed by the mouse-over texts of every window.
class THelpForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
