#pragma once

#include "core/processing/tools/LoadModel.h"
#include "ui/processing/SimulationControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace ovalis::ui {

class ToolHost;

/// The tool tab "Load": the noise power across the load of two electrodes, written into the
/// active step's Re, with arrows that refit it by hand and a parameter file.
class LoadModelTab
{
public:
    LoadModelTab(ToolHost &host, QWidget *page);

    QLineEdit *Edit69; ///< RL
    QLineEdit *Edit71, *Edit73, *Edit72, *Edit74, *Edit76, *Edit77, *Edit78,
            *Edit70; ///< electrode 1
    QLineEdit *Edit79, *Edit81, *Edit80, *Edit82, *Edit84, *Edit85, *Edit86,
            *Edit75; ///< electrode 2
    QComboBox *ComboBox54, *ComboBox55, *ComboBox56, *ComboBox57, *ComboBox58, *ComboBox53;
    QComboBox *ComboBox59, *ComboBox60, *ComboBox61, *ComboBox62, *ComboBox63, *ComboBox64;
    QLabel *Label156;
    QComboBox *ComboBox50, *ComboBox51, *ComboBox52;
    QLineEdit *Edit87; ///< the arrows' factor
    QCheckBox *CheckBox85; ///< "Считать в  LOG"
    QPushButton *BitBtn83, *BitBtn89, *BitBtn90; ///< "Выполнить", "Save Sim", "Load Sim"
    QPushButton *LoadModelUndo; ///< "Отменить": the step as it was before the model was written
    /// SpeedButton64 .. SpeedButton99 in number order.
    std::array<QPushButton *, 36> SpeedButtons{};

    /// The save and open dialogs; tests answer them.
    ChooseFileName ChooseSaveName;
    ChooseFileName ChooseOpenName;

    void BitBtn83Click() { SimulateLoad(); }

    void BitBtn89Click();
    void BitBtn90Click();
    void SimulateLoad();

    /// The controls the parameter file holds, as typed.
    processing::tools::LoadModelControls controls() const;
    void setControls(const processing::tools::LoadModelControls &controls);

private:
    void arrow(QLineEdit *edit, processing::tools::ArrowDirection direction);
    void factorArrow(double factor, processing::tools::ArrowDirection direction);

    ToolHost &m_host;
};

} // namespace ovalis::ui
