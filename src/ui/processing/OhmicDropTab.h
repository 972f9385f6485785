#pragma once

#include "ui/processing/ToolTabControls.h"

namespace ovalis::ui {

class ToolHost;

/// The tab "Вычитание R-омического": the drop R·I taken off the potential and, on request, R
/// off the real impedance, over the tab's scope with undo.
class OhmicDropTab
{
public:
    OhmicDropTab(ToolHost &host, QWidget *page);

    QLabel *Label76; ///< "Омическое сопротивление"
    QLineEdit *Edit16;
    QLabel *Label77; ///< the resistance unit
    QCheckBox *CheckBox55;
    QPushButton *BitBtn48; ///< "Выполнить"
    QPushButton *BitBtn63; ///< "Отменить"
    ScopeOptions Scope; ///< RadioButton71 .. RadioButton75 in GroupBox5
    QFrame *GroupBox5;
    QPushButton *BitBtn42, *BitBtn58; ///< close the tool panel, redraw

    void BitBtn48Click();

private:
    ToolHost &m_host;
};

} // namespace ovalis::ui
