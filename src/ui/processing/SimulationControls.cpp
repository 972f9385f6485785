/*
 * Lays out one parameter row of a simulation page and steps its value with the arrow buttons. Both
 * applyArrow overloads compute the new text with ArrowStep and pass the result to writeArrow,
 * which alone touches the edit or shows the message.
 */
#include "ui/processing/SimulationControls.h"

#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    QPushButton *arrowButton(QWidget *page, const QString &name, const QString &text, QRect place)
    {
        auto *button = placedControl<QPushButton>(page, name, text, place);
        // The arrows are narrower than a button's usual padding.
        button->setStyleSheet(u"padding: 0px"_s);
        return button;
    }

    // The edit is written only after a successful step, so a refused text stays visible for the
    // user to correct.
    bool writeArrow(ToolHost &host, QLineEdit *edit, const Result<std::string> &stepped)
    {
        if (!stepped) {
            host.showMessage(fromUtf8(stepped.message()));
            return false;
        }
        edit->setText(fromUtf8(*stepped));
        return true;
    }

} // namespace

// The item order is a contract with unitIndex. Neighbouring items differ by a factor of 1000,
// upwards here and downwards in the other two lists: index 2 means 10^6 ohm here but 10^-6 farad
// or ampere there.
QStringList resistanceUnits()
{
    return {u"Ом"_s, u"КОм"_s, u"МОм"_s, u"ГОм"_s, u"ТОм"_s};
}

QStringList capacitanceUnits()
{
    return {u"Ф"_s, u"мФ"_s, u"мкФ"_s, u"нФ"_s, u"пФ"_s};
}

QStringList currentUnits()
{
    return {u"А"_s, u"мА"_s, u"мкА"_s, u"нА"_s, u"пА"_s};
}

SimulationElement placeSimulationElement(QWidget *page, const SimulationElementPlace &place)
{
    SimulationElement element;
    caption(page, place.caption, place.left, place.top + 3, 40);
    element.edit = placedWidget<QLineEdit>(
            page, place.editName, QRect(place.left + 42, place.top, 62, 22));
    element.edit->setText(place.text);
    // The variable right is the next free x. With left 10 the edit spans 52 to 114, a unit list
    // 116 to 174 and the arrows start at 176; without a list the arrows move up to 116.
    int right = place.left + 106;
    if (!place.unitName.isEmpty()) {
        element.unit =
                placedWidget<QComboBox>(page, place.unitName, QRect(right, place.top, 58, 22));
        element.unit->addItems(place.units);
        element.unit->setCurrentIndex(place.unitIndex);
        right += 60;
    }
    // The multiply name decides for both arrows. Without it the two pointers stay null, as unit
    // does without a unit name, so callers must test them.
    if (!place.multiplyName.isEmpty()) {
        element.multiply =
                arrowButton(page, place.multiplyName, u"▲"_s, QRect(right, place.top, 18, 11));
        element.divide =
                arrowButton(page, place.divideName, u"▼"_s, QRect(right, place.top + 11, 18, 11));
    }
    return element;
}

bool applyArrow(ToolHost &host, const QString &factorText, QLineEdit *edit,
        processing::tools::ArrowDirection direction)
{
    return writeArrow(host, edit,
            processing::tools::ArrowStep(factorText.toStdString(), edit->text().toStdString(),
                    direction, regionalDecimalSeparator()));
}

bool applyArrow(
        ToolHost &host, double factor, QLineEdit *edit, processing::tools::ArrowDirection direction)
{
    return writeArrow(host, edit,
            processing::tools::ArrowStep(
                    factor, edit->text().toStdString(), direction, regionalDecimalSeparator()));
}

} // namespace ovalis::ui
