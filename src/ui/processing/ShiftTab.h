#pragma once

#include "ui/processing/ToolTabControls.h"

namespace ovalis::ui {

class ToolHost;

/// The tab "Сдвиг данных": a constant added to current or potential in the display units, the
/// approximation tab's fitted curve or a moving average subtracted, or a series inductance
/// taken off the impedance, over the tab's scope with undo.
class ShiftTab
{
public:
    ShiftTab(ToolHost &host, QWidget *page);

    QRadioButton *RadioButton61, *RadioButton62;
    QRadioButton *RadioButton81; ///< enabled and captioned by a fit
    QRadioButton *RadioButton85, *RadioButton113;
    QLineEdit *Edit17, *Edit18, *Edit20, *Edit43;
    QLabel *Label78, *Label79; ///< the current and potential units
    QLabel *Label124; ///< "мкГн"
    QPushButton *SpeedButton30, *SpeedButton31;
    QPushButton *BitBtn49; ///< "Выполнить"
    QPushButton *BitBtn64; ///< "Отменить"
    ScopeOptions Scope; ///< RadioButton76 .. RadioButton80 in GroupBox6
    QFrame *GroupBox6;
    QPushButton *BitBtn43, *BitBtn59; ///< close the tool panel, redraw

    void BitBtn49Click();
    void SpeedButton30Click();
    void SpeedButton31Click();

private:
    ToolHost &m_host;
};

} // namespace ovalis::ui
