#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The borderless pop-up of the measurement window's report columns.
class TPopupform : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TPopupform(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
