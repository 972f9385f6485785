#pragma once

#include "widgets/ProgramWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace ovalis::ui {

/// The programmer: up to ten technique steps repeated for a number of cycles.
class TPROGForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TPROGForm(QWidget *parent = nullptr);

    /// Column 1 of row `step`: what the step runs.
    void setStepDescription(int step, const QString &description);

    QLineEdit *Edit101; ///< template name
    QTableWidget *StringGrid2; ///< the steps: number, description, duration, memory
    QPushButton *BitBtn1; ///< "Применить"
    QPushButton *BitBtn3; ///< "Сохранить"
    QPushButton *BitBtn5; ///< "Копировать шаг"
    QPushButton *BitBtn9; ///< "Удалить шаг"
    QTimer *Timer1; ///< blinks "Применить"
};

} // namespace ovalis::ui
