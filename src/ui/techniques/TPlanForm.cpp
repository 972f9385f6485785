#include "techniques/TPlanForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TPlanForm::TPlanForm(QWidget *parent)
    : ProgramWindow(u"PlanForm"_s, u"Планировщик"_s, parent),
      StringGrid1(namedChild<QTableWidget>(this, u"StringGrid1"_s))
{ }

} // namespace ovalis::ui
