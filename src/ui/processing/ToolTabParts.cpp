/*
 * Lays out captions and stepper arrows and turns range edits and message lists into calls on the
 * host. The arrows come back unconnected, so the caller wires them, for instance to stepRangeEdit.
 */
#include "ui/processing/ToolTabParts.h"

#include "core/common/NumericHelpers.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

int captionBefore(QWidget *parent, const QString &text, int left, int top)
{
    // The width of 10 is provisional: adjustSize replaces it. With left 100 and a fitted width of
    // 30, the next control starts at 134.
    QLabel *label = caption(parent, text, left, top, 10);
    label->adjustSize();
    return left + label->width() + 4;
}

std::pair<QPushButton *, QPushButton *> stepperPair(
        QWidget *parent, const QString &upName, const QString &downName, QPoint place)
{
    auto *up =
            placedControl<QPushButton>(parent, upName, u"▲"_s, QRect(place.x(), place.y(), 18, 11));
    auto *down = placedControl<QPushButton>(
            parent, downName, u"▼"_s, QRect(place.x(), place.y() + 11, 18, 11));
    for (QPushButton *arrow : {up, down}) {
        QFont small = arrow->font();
        small.setPointSize(5);
        arrow->setFont(small);
    }
    return {up, down};
}

// Unlike stepPointRange, this sends no event to the fit.
void stepRangeEdit(ToolHost &host, QLineEdit *edit, int delta, int min, int max)
{
    if (host.stepTypedCount(edit, delta, min, max))
        host.requestRedraw(data::RedrawCause::View);
}

bool rangeTextAsksRedraw(const QString &text)
{
    // The comparison is exact: "0" stops here, while "0.5" goes on to the conversion, which
    // follows the regional decimal separator.
    for (const QString &partial : {u"0"_s, QString(), u"  "_s, u"."_s, u","_s, u"-"_s})
        if (text == partial)
            return false;
    try {
        common::TypedStrToFloat(text.toStdString(), regionalDecimalSeparator());
        return true;
    } catch (const common::ConversionError &) {
        return false;
    }
}

void showMessageLines(ToolHost &host, const QStringList &lines)
{
    // An empty list leaves the message window as it is.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == 0)
            host.showMessage(lines[i]);
        else
            host.appendMessage(lines[i]);
    }
}

} // namespace ovalis::ui
