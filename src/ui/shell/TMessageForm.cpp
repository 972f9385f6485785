#include "ui/shell/TMessageForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TMessageForm::TMessageForm(QWidget *parent)
    : MemoDialog(u"MessageForm"_s, u"Ovalis, сообщение"_s,
            {QSize(773, 185), QRect(3, 4, 766, 153), QRect(280, 160, 209, 25),
                    u"Закрыть сообщение"_s, 10},
            parent)
{ }

void TMessageForm::showEvent(QShowEvent *event)
{
    MemoDialog::showEvent(event);
    // Enter and the space bar close the message as well as Esc.
    BitBtn1->setFocus();
}

} // namespace ovalis::ui
