#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace ovalis::ui {

/// The window that stops every channel at once; it closes itself after 10 s.
class TStopForm : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TStopForm(QWidget *parent = nullptr);

    void FormShow();
    /// "Остановить".
    void BitBtn1Click();
    /// "Нет".
    void BitBtn2Click();
    void Timer1Timer();

    /// What stopping does, set by the main window.
    std::function<void()> StopAll;

    QLabel *Label1;
    QLabel *Label2;
    QPushButton *BitBtn1; ///< "Остановить"
    QPushButton *BitBtn2; ///< "Нет"
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace ovalis::ui
