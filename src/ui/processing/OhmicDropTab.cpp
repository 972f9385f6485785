#include "ui/processing/OhmicDropTab.h"

#include "core/processing/tools/ArithmeticEdits.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

OhmicDropTab::OhmicDropTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn42, BitBtn58) = buildPanelButtons(host, page, u"BitBtn42", u"BitBtn58");
    Label76 = tabLabel(page, u"Label76", u"Омическое сопротивление"_s, 8, 8, 200);
    Edit16 = tabEdit(page, u"Edit16", u"0"_s, 212, 7, 90);
    Label77 = tabLabel(page, u"Label77", QString(), 308, 8, 60);
    CheckBox55 = tabCheck(
            page, u"CheckBox55", u"Вычесть также из данных импеданса (из Re-части)"_s, 8, 36, 400);
    CheckBox55->setChecked(true);
    BitBtn48 = tabButton(page, u"BitBtn48", u"Выполнить"_s, 8, 136, 110);
    BitBtn63 = tabButton(page, u"BitBtn63", u"Отменить"_s, 124, 136, 110);
    std::tie(GroupBox5, Scope) = buildScopeGroup(page, u"GroupBox5", tools::ScopeTab::OhmicDrop);
    host.registerUndoButton(tools::UndoTab::OhmicDrop, BitBtn63);
    QObject::connect(BitBtn48, &QPushButton::clicked, page, [this] { BitBtn48Click(); });
    host.followUnit(processing::UnitBox::Impedance, Label77);
}

void OhmicDropTab::BitBtn48Click()
{
    const Result<tools::OhmicDropRun> run =
            tools::ReadOhmicDrop(editText(Edit16), m_host.unitItem(processing::UnitBox::Impedance),
                    CheckBox55->isChecked(), regionalDecimalSeparator());
    if (!run) {
        m_host.showMessage(fromUtf8(run.message()));
        return;
    }
    setEditText(Edit16, run->Edit16);
    m_host.runEditTool(
            BitBtn48, tools::UndoTab::OhmicDrop, tools::OhmicDropPass(*run), selectedScope(Scope));
}

} // namespace ovalis::ui
