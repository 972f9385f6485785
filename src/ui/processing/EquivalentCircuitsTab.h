#pragma once

#include "core/processing/tools/EquivalentCircuits.h"
#include "ui/processing/SimulationControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ovalis::ui {

class ToolHost;

/// The tool tab "Экв.схемы": the response of an equivalent circuit at the active step's
/// frequencies, written into its X(F) or its impedance, with arrows that refit it by hand.
class EquivalentCircuitsTab
{
public:
    EquivalentCircuitsTab(ToolHost &host, QWidget *page);

    QLineEdit *Edit52, *Edit54, *Edit67; ///< R1, R2, R3
    QLineEdit *Edit53, *Edit55; ///< C1, C2
    QLineEdit *Edit51; ///< W1
    QLineEdit *Edit65, *Edit66; ///< P1, P2
    QComboBox *ComboBox36, *ComboBox37, *ComboBox49; ///< resistance units
    QComboBox *ComboBox38, *ComboBox39; ///< capacitance units
    QComboBox *ComboBox32; ///< target "X(F)" "Re(F)"
    QComboBox *ComboBox33; ///< circuit
    QCheckBox *CheckBox81; ///< "Считать в log"
    QCheckBox *CheckBox83; ///< "Сдвиг на"
    QLineEdit *Edit68; ///< the shift in decades
    QLineEdit *Edit61; ///< the arrows' factor
    QLabel *Label140; ///< the resonance
    QPushButton *BitBtn87; ///< "Выполнить"
    QPushButton *CircuitsUndo; ///< "Отменить": the step as it was before the model was written
    QPushButton *SpeedButton32, *SpeedButton33, *SpeedButton52, *SpeedButton53, *SpeedButton54,
            *SpeedButton55, *SpeedButton56, *SpeedButton57, *SpeedButton58, *SpeedButton59,
            *SpeedButton60, *SpeedButton61, *SpeedButton62, *SpeedButton63;

    void BitBtn87Click() { SimulateEquivalentCircuit(); }

    void SimulateEquivalentCircuit();

    void SpeedButton32Click() { arrow(Edit52, processing::tools::ArrowDirection::Multiply); }

    void SpeedButton33Click() { arrow(Edit52, processing::tools::ArrowDirection::Divide); }

    /// The controls as typed.
    processing::tools::CircuitControls controls() const;

private:
    void arrow(QLineEdit *edit, processing::tools::ArrowDirection direction);

    ToolHost &m_host;
};

} // namespace ovalis::ui
