/*
 * Builds a small window that stays on top and shows help text in a read-only memo. Callers replace
 * the text with setText or extend it with appendText, then call showFromStart to bring the cursor
 * back to the first line.
 */
#include "ui/shell/THelpForm.h"

#include "ui/widgets/FormControls.h"

#include <QTextCursor>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

THelpForm::THelpForm(QWidget *parent)
    : ProgramWindow(u"HelpForm"_s, u"Ovalis - Окно подсказок"_s, parent)
{
    // The customised title bar has no close button, which leaves BitBtn1 as the visible way to
    // close the window.
    setWindowFlags(
            Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Qt takes a fraction from 0 to 1; 240 of 255 is about 0.94, slightly see-through.
    setWindowOpacity(240.0 / 255.0);
    setDesignedSize(QSize(537, 197));
    Memo1 = namedChild<QPlainTextEdit>(this, u"Memo1"_s);
    Memo1->setGeometry(3, 4, 531, 165);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFieldColour(Memo1, NoteBackground);
    Memo1->setPlainText(u"Здравствуйте.\n"
                        u"Это окно подсказок программы Ovalis. В нем выводятся сообщения "
                        u"встроенной справочной системы и \n"
                        u"фактически, оно более интерактивно заменяет инструкцию к программному "
                        u"обеспечению Ovalis.\n"
                        u"\n"
                        u"В нем будет появляться описание и рекомендации для практически каждого "
                        u"элемента \n"
                        u"программы над которым Вы проведете курсор мыши.\n"
                        u"\n"
                        u"Это окно появляется в этом месте при каждом открытии программы Ovalis.\n"
                        u"Его можно открыть нажатием кнопки \"?\" в основном окне программы.\n"
                        u"\n"
                        u"Желаем удачной работы."_s);
    BitBtn1 = namedChild<QPushButton>(this, u"BitBtn1"_s);
    BitBtn1->setText(u"Закрыть окно подсказок"_s);
    // The button ends at 172 + 25 = 197, the designed height, so a change of one needs the other.
    BitBtn1->setGeometry(3, 172, 531, 25);
    // Hiding keeps the window and its text, so it can be filled while hidden and shown again.
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::hide);
}

void THelpForm::setText(const QString &text)
{
    Memo1->setPlainText(text);
}

void THelpForm::appendText(const QString &text)
{
    Memo1->appendPlainText(text);
}

void THelpForm::showFromStart()
{
    // textCursor gives a copy; moving it changes nothing in the memo until it is set back.
    QTextCursor start = Memo1->textCursor();
    start.movePosition(QTextCursor::Start);
    Memo1->setTextCursor(start);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace ovalis::ui
