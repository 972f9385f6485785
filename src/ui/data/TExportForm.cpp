#include "data/TExportForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TExportForm::TExportForm(QWidget *parent)
    : ProgramWindow(u"ExportForm"_s, u"Настройки экспорта данных"_s, parent)
{ }

} // namespace ovalis::ui
