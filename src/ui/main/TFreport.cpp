#include "main/TFreport.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TFreport::TFreport(QWidget *parent)
    : ProgramWindow(u"Freport"_s, u"Ovalis - Сообщения частотного анализатора"_s, parent)
{ }

} // namespace ovalis::ui
