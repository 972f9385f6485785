#pragma once

#include "core/processing/tools/TypedInput.h"
#include "ui/widgets/SaveFileName.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace ovalis::ui {

class ToolHost;

/// The unit lists of the simulation tabs, by item index 0..4.
QStringList resistanceUnits();
QStringList capacitanceUnits();
QStringList currentUnits();

/// One element of a simulation tab: caption, edit, optional unit list and the arrow pair.
struct SimulationElement
{
    QLineEdit *edit = nullptr;
    QComboBox *unit = nullptr;
    QPushButton *multiply = nullptr;
    QPushButton *divide = nullptr;
};

/// Where an element goes and how its controls are named; an empty unit name gives no list.
struct SimulationElementPlace
{
    QString caption;
    QString editName;
    QString text;
    QString unitName;
    QStringList units;
    int unitIndex = 0;
    QString multiplyName;
    QString divideName;
    int left = 0;
    int top = 0;
};

/// Builds an element's controls on the page at its place.
SimulationElement placeSimulationElement(QWidget *page, const SimulationElementPlace &place);

/// A parameter arrow: the edit's value multiplied or divided by the factor, written back in the
/// general form; false, with the message shown and the edit untouched, when a text is no number.
bool applyArrow(ToolHost &host, const QString &factorText, QLineEdit *edit,
        processing::tools::ArrowDirection direction);
/// The same with a fixed factor.
bool applyArrow(ToolHost &host, double factor, QLineEdit *edit,
        processing::tools::ArrowDirection direction);

} // namespace ovalis::ui
