#pragma once

#include "widgets/ProgramWindow.h"
#include "widgets/TColorBox.h"

namespace ovalis::ui {

/// The navigator: lists the data folder and loads data files for processing.
class TNavigatorForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TNavigatorForm(QWidget *parent = nullptr);

    TColorBox *ColorBox1; ///< colour of the selected open data
};

} // namespace ovalis::ui
