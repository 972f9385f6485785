#include "main/TMainForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Ovalis"_s);
    resize(1024, 700);
}

} // namespace ovalis::ui
