#include "techniques/TPROGForm.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TPROGForm::TPROGForm(QWidget *parent)
    : ProgramWindow(u"PROGForm"_s, u"Программатор"_s, parent),
      Edit101(namedChild<QLineEdit>(this, u"Edit101"_s)),
      StringGrid2(namedChild<QTableWidget>(this, u"StringGrid2"_s)),
      BitBtn1(namedChild<QPushButton>(this, u"BitBtn1"_s)),
      BitBtn3(namedChild<QPushButton>(this, u"BitBtn3"_s)),
      BitBtn5(namedChild<QPushButton>(this, u"BitBtn5"_s)),
      BitBtn9(namedChild<QPushButton>(this, u"BitBtn9"_s)),
      Timer1(new QTimer(this))
{
    StringGrid2->setColumnCount(4);
    StringGrid2->setRowCount(11);
    const QString headings[] = {u"Шаг"_s, u"Описание шага"_s, u"Время, с."_s, u"Память, %"_s};
    for (int column = 0; column < 4; ++column)
        StringGrid2->setItem(0, column, new QTableWidgetItem(headings[column]));
    for (int step = 1; step <= 10; ++step) {
        StringGrid2->setItem(step, 0, new QTableWidgetItem(u" "_s + QString::number(step)));
        for (int column = 1; column < 4; ++column)
            StringGrid2->setItem(step, column, new QTableWidgetItem());
    }
    BitBtn1->setText(u"Применить"_s);
    BitBtn3->setText(u"Сохранить"_s);
    BitBtn5->setText(u"Копировать шаг"_s);
    BitBtn9->setText(u"Удалить шаг"_s);
    BitBtn5->setEnabled(false);
    BitBtn9->setEnabled(false);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
}

void TPROGForm::setStepDescription(int step, const QString &description)
{
    if (step >= 1 && step <= 10)
        StringGrid2->item(step, 1)->setText(description);
}

} // namespace ovalis::ui
