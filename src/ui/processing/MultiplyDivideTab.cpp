#include "ui/processing/MultiplyDivideTab.h"

#include "core/processing/tools/ArithmeticEdits.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

MultiplyDivideTab::MultiplyDivideTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn38, BitBtn50) = buildPanelButtons(host, page, u"BitBtn38", u"BitBtn50");
    QWidget *area = choiceArea(page, 360);
    RadioButton51 = tabRadio(area, u"RadioButton51", u"Умножить ток на"_s, 8, 8, 250);
    Edit7 = tabEdit(area, u"Edit7", u"1"_s, 262, 7, 90);
    RadioButton52 =
            tabRadio(area, u"RadioButton52", u"Разделить ток на скорость развертки"_s, 8, 32, 344);
    RadioButton52->setToolTip(u"Нажатие кнопки Выполнить, приведет к делению тока на скорость "
                              u"развертки, если она имела место в выбранных данных"_s);
    RadioButton90 = tabRadio(area, u"RadioButton90", u"Умножить потенциал на "_s, 8, 56, 250);
    Edit24 = tabEdit(area, u"Edit24", u"1"_s, 262, 55, 90);
    RadioButton109 = tabRadio(area, u"RadioButton109", u"Умножить импеданс на"_s, 8, 80, 250);
    Edit31 = tabEdit(area, u"Edit31", u"1"_s, 262, 79, 90);
    RadioButton112 = tabRadio(area, u"RadioButton112", u"Умножить время на"_s, 8, 104, 250);
    Edit42 = tabEdit(area, u"Edit42", u"1"_s, 262, 103, 90);
    RadioButton51->setChecked(true);
    BitBtn44 = tabButton(area, u"BitBtn44", u"Выполнить"_s, 8, 136, 110);
    BitBtn60 = tabButton(area, u"BitBtn60", u"Отменить"_s, 124, 136, 110);
    std::tie(GroupBox1, Scope) =
            buildScopeGroup(page, u"GroupBox1", tools::ScopeTab::MultiplyDivide);
    host.registerUndoButton(tools::UndoTab::MultiplyDivide, BitBtn60);
    QObject::connect(BitBtn44, &QPushButton::clicked, page, [this] { BitBtn44Click(); });
}

void MultiplyDivideTab::BitBtn44Click()
{
    tools::MultiplyDivideChoice choice = tools::MultiplyDivideChoice::ScaleCurrent;
    QLineEdit *factor = Edit7;
    if (RadioButton52->isChecked()) {
        choice = tools::MultiplyDivideChoice::DivideBySweepRate;
        factor = nullptr;
    } else if (RadioButton90->isChecked()) {
        choice = tools::MultiplyDivideChoice::ScalePotential;
        factor = Edit24;
    } else if (RadioButton109->isChecked()) {
        choice = tools::MultiplyDivideChoice::ScaleImpedance;
        factor = Edit31;
    } else if (RadioButton112->isChecked()) {
        choice = tools::MultiplyDivideChoice::ScaleTime;
        factor = Edit42;
    }
    const Result<tools::MultiplyDivideRun> run = tools::ReadMultiplyDivide(choice,
            factor != nullptr ? editText(factor) : std::string(), regionalDecimalSeparator());
    if (!run) {
        m_host.showMessage(fromUtf8(run.message()));
        return;
    }
    if (factor != nullptr)
        setEditText(factor, run->FactorText);
    m_host.runEditTool(BitBtn44, tools::UndoTab::MultiplyDivide, tools::MultiplyDividePass(*run),
            selectedScope(Scope));
}

} // namespace ovalis::ui
