#pragma once

#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QComboBox>

#include <cstdint>

namespace ovalis::ui {

/// The processing window: DC, impedance and histogram diagrams of the opened data.
class TDiagramForm2 : public ProgramWindow
{
    Q_OBJECT

public:
    explicit TDiagramForm2(QWidget *parent = nullptr);

    std::uint8_t ProcessingDisplayMode = 0;

    TColorBox *ColorBox1;
    TColorBox *ColorBox2;
    TColorBox *ColorBox3;
    TColorBox *ColorBox4;
    TColorBox *ColorBox5; ///< colour of the special calculated result
    QComboBox *ComboBoxEx3; ///< axis line width
    QComboBox *ComboBoxEx4; ///< axis line width
    QComboBox *ComboBoxEx5; ///< line width
};

} // namespace ovalis::ui
