/*
 * Creates the pop-up with an empty title and adds the frameless flag to its existing window flags.
 */
#include "live/TPopupform.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TPopupform::TPopupform(QWidget *parent) : ProgramWindow(u"Popupform"_s, QString(), parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
}

} // namespace ovalis::ui
