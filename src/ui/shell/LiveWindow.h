#pragma once

#include "core/control/RunControls.h"

#include <QColor>
#include <QString>

#include <cstdint>

class QWidget;

namespace ovalis::control {
struct ColumnTexts;
} // namespace ovalis::control

namespace ovalis::ui {

/// What the main window asks of the measurement window: its views, its copies of the main
/// window's readouts and run buttons, and its redraw.
class LiveWindow
{
public:
    virtual QWidget &window() = 0;

    /// Rebuilds everything the window shows from the live store.
    virtual void RedrawDiagram() = 0;
    virtual bool redrawBusy() const = 0;
    /// Lets the next redraw run after one that never finished.
    virtual void clearRedrawBusy() = 0;
    virtual void resetPointCounters() = 0;
    virtual void ApplyActiveChannelOnly() = 0;

    /// The impedance view: its panel and chart, AC mode on, a redraw asked for.
    virtual void showImpedanceView() = 0;
    /// The DC view of the chosen diagram, AC mode off, a redraw asked for.
    virtual void showDcView() = 0;
    /// Back to the first DC diagram; `impedanceButton` shows the switch to the impedance view.
    virtual void showFirstDcDiagram(bool impedanceButton) = 0;
    /// The "DC"/"AC" first title lines of an instrument with an impedance module, else none.
    virtual void setImpedanceTitles(bool impedance) = 0;

    /// The marks of automatically chosen units.
    virtual void setAutomaticUnitMarks(bool visible) = 0;
    virtual void setChannelChoiceVisible(bool visible) = 0;
    virtual void showActiveChannelOnly() = 0;
    virtual void setChannelPresent(int channel, bool present) = 0;
    /// The twin of a main-window run button, where the window has one.
    virtual void setRunControlEnabled(control::RunControl which, bool enabled) = 0;
    virtual void setSaveEnabled(bool enabled) = 0;
    /// The active channel's summary table and readouts, as the channel table's column has them.
    virtual void showColumnTexts(const control::ColumnTexts &texts) = 0;
    /// The readouts of the main window, mirrored: units and values of potential and current.
    virtual void mirrorReadouts(const QString &potentialUnit, const QString &currentUnit,
            const QString &potential, const QString &current) = 0;
    /// The cycle and step fields that follow the running channel, where their boxes are ticked.
    virtual void followRun(std::int32_t cycle, std::int32_t step) = 0;
    /// The diagram's background, or no colour while it paints none.
    virtual QColor diagramBackground() const = 0;

protected:
    ~LiveWindow() = default;
};

} // namespace ovalis::ui
