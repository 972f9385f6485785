#pragma once

#include "instrument/PerChannel.h"
#include "widgets/ProgramWindow.h"
#include "widgets/TColorBox.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>

class QCustomPlot;

namespace ovalis::ui {

/// The measurement window: the live diagrams, impedance chart and report of the running channels.
class Tdiagramform : public ProgramWindow
{
    Q_OBJECT

public:
    explicit Tdiagramform(QWidget *parent = nullptr);

    std::uint8_t RedrawBusy = 0; ///< 1 while the window redraws
    instrument::PerChannel<std::int32_t> DiagramPointCounter{}; ///< points drawn so far per channel
    std::int32_t DiagramDepth = 0; ///< most recent points drawn per channel

    TColorBox *ColorBox1; ///< axes
    TColorBox *ColorBox2; ///< background
    TColorBox *ColorBox3; ///< grid lines
    TColorBox *ColorBox4; ///< fonts
    QComboBox *ComboBoxEx1; ///< line width
    QFrame *Panel7; ///< impedance panel
    QPushButton *BitBtn12; ///< "AC"
    QCustomPlot *Chart1; ///< diagram
    QCustomPlot *Chart2; ///< report histogram
    QCustomPlot *Chart3; ///< impedance
    QCustomPlot *Chart4;
    QRadioButton *RadioButton11;
    QRadioButton *RadioButton12;
    QLabel *Label47; ///< automatic potential unit mark
    QLabel *Label23; ///< automatic current unit mark
};

} // namespace ovalis::ui
