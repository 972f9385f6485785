#pragma once

#include "ui/processing/ToolTabControls.h"

namespace ovalis::ui {

class ToolHost;

/// The tab "Умножение-деление": current, potential, impedance or time times a factor, or the
/// current divided by each step's sweep rate, over the tab's scope with undo.
class MultiplyDivideTab
{
public:
    MultiplyDivideTab(ToolHost &host, QWidget *page);

    QRadioButton *RadioButton51, *RadioButton52, *RadioButton90, *RadioButton109, *RadioButton112;
    QLineEdit *Edit7, *Edit24, *Edit31, *Edit42;
    QPushButton *BitBtn44; ///< "Выполнить"
    QPushButton *BitBtn60; ///< "Отменить"
    ScopeOptions Scope; ///< RadioButton46 .. RadioButton50 in GroupBox1
    QFrame *GroupBox1;
    QPushButton *BitBtn38, *BitBtn50; ///< close the tool panel, redraw

    void BitBtn44Click();

private:
    ToolHost &m_host;
};

} // namespace ovalis::ui
