#pragma once

#include "ui/processing/ToolTabControls.h"

namespace ovalis::ui {

class ToolHost;

/// The tab "Удаление точек": a range of points deleted from the DC or, in the display mode
/// "AC", the impedance arrays of every step of the tab's scope, with undo.
class PointDeletionTab
{
public:
    PointDeletionTab(ToolHost &host, QWidget *page);

    QLabel *Label74, *Label75;
    QLineEdit *Edit14, *Edit15; ///< first and last point
    QPushButton *SpeedButton20, *SpeedButton21, *SpeedButton22, *SpeedButton25;
    QFrame *Panel21;
    QRadioButton *RadioButton64, *RadioButton65; ///< DC or AC, by the display mode
    QLabel *Label81;
    QCheckBox *CheckBox58; ///< "Все данные", never shown
    QPushButton *BitBtn47; ///< "Выполнить"
    QPushButton *BitBtn62; ///< "Отменить"
    ScopeOptions Scope; ///< RadioButton66 .. RadioButton70 in GroupBox4
    QFrame *GroupBox4;
    QPushButton *BitBtn41, *BitBtn57; ///< close the tool panel, redraw

    void BitBtn47Click();
    void Edit14KeyUp();
    void Edit15KeyUp();
    void CheckBox58Click();

private:
    ToolHost &m_host;
};

} // namespace ovalis::ui
