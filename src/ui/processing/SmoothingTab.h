#pragma once

#include "ui/processing/ToolTabControls.h"

namespace ovalis::ui {

class ToolHost;

/// The tab "Сглаживание": block averaging, moving average, wavelet smoothing, the fitted curve
/// or outlier removal of each step's potential and current, over the tab's scope with undo.
class SmoothingTab
{
public:
    SmoothingTab(ToolHost &host, QWidget *page);

    QRadioButton *RadioButton53, *RadioButton54, *RadioButton55;
    QRadioButton *RadioButton83; ///< enabled and captioned by a fit
    QRadioButton *RadioButton86;
    QLabel *Label71; ///< "Степень действия"
    QLineEdit *Edit11;
    QPushButton *SpeedButton23, *SpeedButton24;
    QPushButton *BitBtn45; ///< "Выполнить"
    QPushButton *BitBtn61; ///< "Отменить"
    ScopeOptions Scope; ///< RadioButton56 .. RadioButton60 in GroupBox2
    QFrame *GroupBox2;
    QPushButton *BitBtn39, *BitBtn56; ///< close the tool panel, redraw

    void BitBtn45Click();
    void SpeedButton23Click();
    void SpeedButton24Click();

private:
    /// The wavelet and the outlier removal take at most 10.
    bool shortStrength() const;

    ToolHost &m_host;
};

} // namespace ovalis::ui
