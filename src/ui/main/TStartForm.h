#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The window that names an experiment and starts it.
class TStartForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TStartForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
