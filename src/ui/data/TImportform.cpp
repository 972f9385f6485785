#include "data/TImportform.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TImportform::TImportform(QWidget *parent)
    : ProgramWindow(u"Importform"_s, u"Настройки импорта данных"_s, parent)
{ }

} // namespace ovalis::ui
