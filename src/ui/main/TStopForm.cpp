/*
 * Asks whether to stop the work of every channel and calls `StopAll` when the main button is
 * clicked. The other button and the 10 s timer only close the window. Each show passes through
 * `showEvent` to `FormShow`, which centres the window and starts the countdown afresh.
 */
#include "ui/main/TStopForm.h"

#include "ui/widgets/FormControls.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TStopForm::TStopForm(QWidget *parent)
    : ProgramWindow(u"StopForm"_s, u"Остановка работы всех каналов"_s, parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setDesignedSize(QSize(360, 130));
    Label1 = placedControl<QLabel>(
            this, u"Label1"_s, u"Остановить работу всех каналов?"_s, {16, 12, 330, 20});
    Label2 = placedControl<QLabel>(this, u"Label2"_s,
            u"Для быстрой остановки просто нажмите \"Enter\""_s, {16, 38, 330, 20});
    setTextColour(Label2, Qt::blue);
    BitBtn1 = placedControl<QPushButton>(this, u"BitBtn1"_s, u"Остановить"_s, {16, 82, 140, 30});
    // With the focus that `FormShow` gives it, this makes Enter press the button, as `Label2`
    // promises.
    BitBtn1->setDefault(true);
    BitBtn2 = placedControl<QPushButton>(this, u"BitBtn2"_s, u"Нет"_s, {204, 82, 140, 30});
    Timer1 = namedTimer(this, u"Timer1"_s, 10000);
    connect(BitBtn1, &QPushButton::clicked, this, &TStopForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TStopForm::BitBtn2Click);
    connect(Timer1, &QTimer::timeout, this, &TStopForm::Timer1Timer);
}

void TStopForm::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    FormShow();
}

void TStopForm::FormShow()
{
    centreOnPrimaryScreen(*this);
    Timer1->start();
    BitBtn1->setFocus();
}

void TStopForm::BitBtn1Click()
{
    // Calling an empty `std::function` throws, so without a handler the click just closes the
    // window.
    if (StopAll)
        StopAll();
    close();
}

void TStopForm::BitBtn2Click()
{
    close();
}

void TStopForm::Timer1Timer()
{
    Timer1->stop();
    close();
}

} // namespace ovalis::ui
