#pragma once

#include "widgets/ProgramWindow.h"

#include <QComboBox>

namespace ovalis::ui {

/// The calibration window, which drives the port itself while it is shown.
class TCLForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TCLForm(QWidget *parent = nullptr);

    QComboBox *ComboBox2; ///< current range with its shunt
    QComboBox *ComboBox7; ///< potential range
};

} // namespace ovalis::ui
