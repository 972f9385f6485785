#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The window that stops every channel at once.
class TStopForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TStopForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
