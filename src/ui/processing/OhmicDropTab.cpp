#include "ui/processing/OhmicDropTab.h"

#include "core/processing/tools/ArithmeticEdits.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/FormControls.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

OhmicDropTab::OhmicDropTab(TDiagramForm2 &form, QWidget *page) : m_form(form)
{
    Label76 = tabLabel(page, u"Label76", u"Омическое сопротивление"_s, 8, 8, 200);
    Edit16 = tabEdit(page, u"Edit16", u"0"_s, 212, 7, 90);
    Label77 = tabLabel(page, u"Label77", form.ComboBox21->currentText(), 308, 8, 60);
    CheckBox55 = tabCheck(
            page, u"CheckBox55", u"Вычесть также из данных импеданса (из Re-части)"_s, 8, 36, 400);
    CheckBox55->setChecked(true);
    BitBtn48 = tabButton(page, u"BitBtn48", u"Выполнить"_s, 8, 136, 110);
    BitBtn63 = tabButton(page, u"BitBtn63", u"Отменить"_s, 124, 136, 110);
    Scope = buildScopeGroup(form.GroupBox5, tools::ScopeTab::OhmicDrop);
    form.registerUndoButton(tools::UndoTab::OhmicDrop, BitBtn63);
    QObject::connect(BitBtn48, &QPushButton::clicked, &form, [this] { BitBtn48Click(); });
    QObject::connect(form.ComboBox21, &QComboBox::currentTextChanged, Label77, &QLabel::setText);
}

void OhmicDropTab::BitBtn48Click()
{
    const Result<tools::OhmicDropRun> run = tools::ReadOhmicDrop(editText(Edit16),
            m_form.ComboBox21->currentIndex(), CheckBox55->isChecked(), regionalDecimalSeparator());
    if (!run) {
        m_form.showMessage(fromUtf8(run.message()));
        return;
    }
    setEditText(Edit16, run->Edit16);
    m_form.runEditTool(BitBtn48, tools::UndoTab::OhmicDrop, tools::OhmicDropPass(*run),
            TDiagramForm2::selectedScope(Scope));
}

} // namespace ovalis::ui
