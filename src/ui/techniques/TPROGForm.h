#pragma once

#include "widgets/ProgramWindow.h"

#include <QLineEdit>

namespace ovalis::ui {

/// The programmer: up to ten technique steps repeated for a number of cycles.
class TPROGForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TPROGForm(QWidget *parent = nullptr);

    QLineEdit *Edit101; ///< template name
};

} // namespace ovalis::ui
