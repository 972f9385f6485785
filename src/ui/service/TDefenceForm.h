#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The protective-limits window.
class TDefenceForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TDefenceForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
