#include "ui/main/TStopForm.h"

#include "ui/widgets/FormControls.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TStopForm::TStopForm(QWidget *parent)
    : ProgramWindow(u"StopForm"_s, u"Остановка работы всех каналов"_s, parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setFixedSize(360, 130);
    Label1 = namedChild<QLabel>(this, u"Label1"_s);
    Label1->setText(u"Остановить работу всех каналов?"_s);
    Label1->setGeometry(16, 12, 330, 20);
    Label2 = namedChild<QLabel>(this, u"Label2"_s);
    Label2->setText(u"Для быстрой остановки просто нажмите \"Enter\""_s);
    Label2->setGeometry(16, 38, 330, 20);
    setTextColour(Label2, Qt::blue);
    BitBtn1 = namedChild<QPushButton>(this, u"BitBtn1"_s);
    BitBtn1->setText(u"Остановить"_s);
    BitBtn1->setGeometry(16, 82, 140, 30);
    BitBtn1->setDefault(true);
    BitBtn2 = namedChild<QPushButton>(this, u"BitBtn2"_s);
    BitBtn2->setText(u"Нет"_s);
    BitBtn2->setGeometry(204, 82, 140, 30);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(10000);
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
