#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The save window of the opened data.
class TSaveForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TSaveForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
