#pragma once

#include "core/common/Result.h"
#include "core/processing/tools/Transformations.h"
#include "ui/processing/ToolTabControls.h"

#include <QComboBox>
#include <QScrollArea>

#include <array>

namespace ovalis::ui {

class ToolHost;

/// The tab "Преобразования": twenty in-place transformations of the open data over the tab's
/// scope with undo, each step's line appended to the analysis log `Memo2`.
class TransformationsTab
{
public:
    TransformationsTab(ToolHost &host, QWidget *page);

    QScrollArea *ScrollBox2;
    /// The transformations in the list's order, `Transformation` by position.
    std::array<QRadioButton *, 20> Methods{};
    QComboBox *ComboBox26, *ComboBox27, *ComboBox29, *ComboBox44, *ComboBox43, *ComboBox34,
            *ComboBox28, *ComboBox35, *ComboBox40, *ComboBox41, *ComboBox42, *ComboBox45,
            *ComboBox46;
    QLineEdit *Edit56, *Edit57, *Edit58, *Edit64, *Edit44, *Edit47, *Edit50, *Edit59, *Edit60,
            *Edit62, *Edit63;
    QPushButton *BitBtn82; ///< "Выполнить"
    QPushButton *BitBtn88; ///< "Отменить"
    QCheckBox *CheckBox82; ///< impedance steps drawn without markers
    QComboBox *ComboBox47, *ComboBox48;
    ScopeOptions Scope; ///< RadioButton114 .. RadioButton118 in GroupBox9
    QFrame *GroupBox9;
    QPushButton *BitBtn72, *BitBtn73; ///< close the tool panel, redraw

    processing::tools::Transformation selectedMethod() const;

    void BitBtn82Click();
    void CheckBox82Click();

private:
    /// The tab's controls as the run reads them; a typed text that is no number is refused
    /// with its message, before anything changes.
    Result<processing::tools::TransformSettings> readSettings();

    ToolHost &m_host;
};

} // namespace ovalis::ui
