#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The chart window of the calibration.
class TClDiagram : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TClDiagram(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
