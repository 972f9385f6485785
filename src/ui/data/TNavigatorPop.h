#pragma once

#include "widgets/ProgramWindow.h"
#include "widgets/TColorBox.h"

namespace ovalis::ui {

/// The navigator's pop-up for one step of the open data.
class TNavigatorPop : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TNavigatorPop(QWidget *parent = nullptr);

    TColorBox *ColorBox1;
};

} // namespace ovalis::ui
