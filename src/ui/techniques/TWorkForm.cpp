#include "techniques/TWorkForm.h"

#include "widgets/CustomPlot.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TWorkForm::TWorkForm(QWidget *parent)
    : ProgramWindow(u"WorkForm"_s, u"Редактор единичных режимов"_s, parent),
      StringGrid1(namedChild<QTableWidget>(this, u"StringGrid1"_s)),
      Edit101(namedChild<QLineEdit>(this, u"Edit101"_s)),
      Edit102(namedChild<QLineEdit>(this, u"Edit102"_s)),
      Edit103(namedChild<QLineEdit>(this, u"Edit103"_s)),
      Edit104(namedChild<QLineEdit>(this, u"Edit104"_s)),
      Edit105(namedChild<QLineEdit>(this, u"Edit105"_s)),
      Edit106(namedChild<QLineEdit>(this, u"Edit106"_s)),
      Edit107(namedChild<QLineEdit>(this, u"Edit107"_s)),
      Edit108(namedChild<QLineEdit>(this, u"Edit108"_s)),
      Edit38(namedChild<QLineEdit>(this, u"Edit38"_s)),
      Edit39(namedChild<QLineEdit>(this, u"Edit39"_s)),
      ComboBox1(namedChild<QComboBox>(this, u"ComboBox1"_s)),
      ComboBox2(namedChild<QComboBox>(this, u"ComboBox2"_s)),
      ComboBox4(namedChild<QComboBox>(this, u"ComboBox4"_s)),
      ComboBox5(namedChild<QComboBox>(this, u"ComboBox5"_s)),
      Label6(namedChild<QLabel>(this, u"Label6"_s)),
      Label76(namedChild<QLabel>(this, u"Label76"_s)),
      Panel3(namedChild<QFrame>(this, u"Panel3"_s)),
      Panel4(namedChild<QFrame>(this, u"Panel4"_s)),
      Chart1(namedChild<QCustomPlot>(this, u"Chart1"_s))
{
    StringGrid1->setColumnCount(2);
    StringGrid1->setRowCount(31);
    const std::pair<QLineEdit *, QString> entries[] = {{Edit101, u"Стационарные"_s},
            {Edit102, u"Ступенчатые"_s}, {Edit103, u"Линейная развертка"_s},
            {Edit104, u"Циклическая развертка"_s}, {Edit105, u"Произвольный хроно"_s},
            {Edit106, u"Импульсная развертка"_s}, {Edit107, u"Импульсный произвольный"_s},
            {Edit108, u"Импеданс"_s}, {Edit38, u"Цикл. развертка многоцикловая"_s},
            {Edit39, u"Аналитические импульсные ВА"_s}};
    for (const auto &[edit, text] : entries) {
        edit->setText(text);
        edit->setReadOnly(true);
        edit->setGeometry(8, 66, 220, 15);
    }
    ComboBox4->addItems({u"Быстродействие"_s, u"Устойчивость"_s});
    Label6->setText(u"Минимальный разрешенный"_s);
}

void TWorkForm::LayoutEditorPanels()
{
    // The editor's panel arrangement comes with the editor itself.
}

} // namespace ovalis::ui
