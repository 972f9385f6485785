#pragma once

#include "widgets/ProgramWindow.h"

namespace ovalis::ui {

/// The list of the frequency analyser's messages.
class TFreport : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TFreport(QWidget *parent = nullptr);
};

} // namespace ovalis::ui
