/*
 * Shows a growing read-only list of messages with one button to restart it and one to close the
 * window. Text comes in through appendMessage(); the first button writes the header afresh and
 * then calls ClearMessages, which may be left unset. All child geometry is set in resizeEvent().
 */
#include "ui/main/TFreport.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TFreport::TFreport(QWidget *parent)
    : ProgramWindow(u"Freport"_s, u"Ovalis - Сообщения частотного анализатора"_s, parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setFixedWidth(350);
    setMinimumHeight(250);
    setMaximumHeight(700);
    // A hidden widget gets its resize event when it is shown, by which time the children made
    // below exist.
    resize(350, 300);
    Memo1 = namedChild<QPlainTextEdit>(this, u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BitBtn1 = namedChild<QPushButton>(this, u"BitBtn1"_s);
    BitBtn1->setText(u"Очистить"_s);
    BitBtn2 = namedChild<QPushButton>(this, u"BitBtn2"_s);
    BitBtn2->setText(u"Закрыть"_s);
    connect(BitBtn1, &QPushButton::clicked, this, &TFreport::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFreport::BitBtn2Click);
}

void TFreport::resizeEvent(QResizeEvent *event)
{
    ProgramWindow::resizeEvent(event);
    // The list above, the two buttons in a strip at the bottom.
    Memo1->setGeometry(0, 0, width(), height() - 36);
    // At a height of 300 the list ends at 264 and the buttons span 269 to 294.
    BitBtn1->setGeometry(8, height() - 31, 120, 25);
    BitBtn2->setGeometry(width() - 128, height() - 31, 120, 25);
}

void TFreport::BitBtn1Click()
{
    startList();
    if (ClearMessages)
        ClearMessages();
}

void TFreport::BitBtn2Click()
{
    close();
}

void TFreport::clear()
{
    Memo1->clear();
}

void TFreport::startList()
{
    Memo1->clear();
    Memo1->appendPlainText(u"Список сообщений FRA:"_s);
}

void TFreport::appendMessage(const QString &text)
{
    Memo1->appendPlainText(text);
}

} // namespace ovalis::ui
