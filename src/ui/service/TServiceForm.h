#pragma once

#include "widgets/ProgramWindow.h"

#include <QComboBox>

namespace ovalis::ui {

/// The service window: manual channel check, self-test and verification.
class TServiceForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TServiceForm(QWidget *parent = nullptr);

    QComboBox *ComboBox1; ///< potential range of the check
    QComboBox *ComboBox2; ///< current range of the check
    QComboBox *ComboBox5; ///< internal reference resistor
};

} // namespace ovalis::ui
