#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The export window of the opened data.
class TExportForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TExportForm(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
