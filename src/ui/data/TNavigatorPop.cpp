/*
 * Builds a small frameless tool window where the user picks a colour or ticks a visibility box,
 * and hands each choice to its owner through the ColourChosen and ShownChosen callbacks. showFor()
 * loads the caption and state, then moves and shows the window, and showEvent() starts Timer1.
 * Pressing the colour box or choosing a colour restarts that timer, and its timeout closes the
 * window.
 */
#include "ui/data/TNavigatorPop.h"

#include "ui/widgets/NamedControls.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TNavigatorPop::TNavigatorPop(QWidget *parent)
    : ProgramWindow(u"NavigatorPop"_s, u"NavigatorPop"_s, parent),
      Label2(namedLabel(this, u"Label2"_s, QString(), QRect(6, 4, 146, 18))),
      ColorBox1(namedChild<TColorBox>(this, u"ColorBox1"_s)),
      CheckBox1(namedChild<QCheckBox>(this, u"CheckBox1"_s)),
      BitBtn1(namedButton(this, u"BitBtn1"_s, u"x"_s, QRect(156, 4, 20, 18))),
      Timer1(new QTimer(this))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(180, 120);
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
    setAutoFillBackground(true);
    namedLabel(this, u"Label1"_s, u"Цвет"_s, QRect(6, 36, 34, 18));
    ColorBox1->setGeometry(42, 34, 132, 22);
    FillColourPalette(*ColorBox1);
    ColorBox1->setMaxVisibleItems(20);
    ColorBox1->setToolTip(u"Назаначить цвет всем выбранным данным - всему блоку, всем циклам или "
                          u"отдельному шагу"_s);
    CheckBox1->setText(u"Показывать на диаграмме"_s);
    CheckBox1->setGeometry(6, 70, 170, 20);
    CheckBox1->setToolTip(u"Выбрать - отображать или нет выбранные данные - всему блоку, всем "
                          u"циклам или отдельному шагу"_s);
    BitBtn1->setToolTip(u"закрыть всплывающее меню"_s);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(15000);
    connect(Timer1, &QTimer::timeout, this, &TNavigatorPop::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &TNavigatorPop::BitBtn1Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TNavigatorPop::CheckBox1MouseUp);
    // QComboBox::activated and QCheckBox::clicked report user actions only. The setCurrentIndex()
    // and setChecked() calls in showFor() therefore load a node's state without calling the
    // callbacks back.
    connect(ColorBox1, &QComboBox::activated, this, &TNavigatorPop::ColorBox1Change);
    ColorBox1->installEventFilter(this);
}

void TNavigatorPop::showFor(const QString &caption, int colourIndex, bool shown, const QPoint &at)
{
    Label2->setText(caption);
    ColorBox1->setCurrentIndex(colourIndex);
    CheckBox1->setChecked(shown);
    move(at);
    show();
    raise();
}

void TNavigatorPop::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    Timer1->start();
}

bool TNavigatorPop::eventFilter(QObject *watched, QEvent *event)
{
    // The press is only observed, to restart the timer. The event still goes on to the base class,
    // so the list opens as usual.
    if (watched == ColorBox1 && event->type() == QEvent::MouseButtonPress)
        ColorBox1Click();
    return ProgramWindow::eventFilter(watched, event);
}

void TNavigatorPop::ColorBox1Click()
{
    Timer1->start();
}

void TNavigatorPop::Timer1Timer()
{
    // Timer1 is a repeating timer, so without this stop it would go on firing every 15 s after the
    // window has closed.
    Timer1->stop();
    close();
}

void TNavigatorPop::BitBtn1Click()
{
    close();
}

void TNavigatorPop::CheckBox1MouseUp()
{
    if (ShownChosen)
        ShownChosen(CheckBox1->isChecked());
}

void TNavigatorPop::ColorBox1Change()
{
    ColorBox1Click();
    // An owner that has set no callback is allowed; the choice is then dropped.
    if (ColourChosen)
        ColourChosen(ColorBox1->currentIndex());
}

void TNavigatorPop::fillColourBoxes()
{
    FillColourPalette(*ColorBox1);
}

} // namespace ovalis::ui
