#pragma once

#include "ui/shell/CoreObjects.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QComboBox>

#include <cstdint>

namespace ovalis::ui {

class ProgramShell;

/// The processing window: DC, impedance and histogram diagrams of the opened data.
class TDiagramForm2 : public ProgramWindow, public DeviceConfigView
{
    Q_OBJECT

public:
    TDiagramForm2(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// The colour lists; the first stays hidden.
    void fillColourBoxes();
    /// What the first showing of the program resets: the display mode and the line width.
    void resetForStartup();
    /// The axis line-width lists.
    void applyDeviceConfig(const instrument::DeviceConfig &config) override;

    std::uint8_t ProcessingDisplayMode = 0;

    TColorBox *ColorBox1;
    TColorBox *ColorBox2;
    TColorBox *ColorBox3;
    TColorBox *ColorBox4;
    TColorBox *ColorBox5; ///< colour of the special calculated result
    QComboBox *ComboBoxEx3; ///< axis line width
    QComboBox *ComboBoxEx4; ///< axis line width
    QComboBox *ComboBoxEx5; ///< line width

private:
    CoreObjects m_core;
    ProgramShell &m_shell;
};

} // namespace ovalis::ui
