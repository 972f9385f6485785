#pragma once

#include "widgets/ProgramWindow.h"

#include <QTableWidget>

namespace ovalis::ui {

/// The scheduler: a plan of saved jobs run one after another.
class TPlanForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TPlanForm(QWidget *parent = nullptr);

    QTableWidget *StringGrid1; ///< the plan rows with their upload progress
};

} // namespace ovalis::ui
