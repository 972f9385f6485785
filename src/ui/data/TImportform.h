#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The import window for foreign data files.
class TImportform : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TImportform(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
