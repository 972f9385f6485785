/*
 * A memo dialog that only passes its name, title, sizes and button caption to the base.
 */
#include "ui/main/TAboutForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TAboutForm::TAboutForm(QWidget *parent)
    : MemoDialog(u"AboutForm"_s, u"Возможности прибора"_s,
            {QSize(486, 525), QRect(8, 8, 473, 481), QRect(184, 495, 121, 25), u"Закрыть"_s, 8},
            parent)
{ }

} // namespace ovalis::ui
