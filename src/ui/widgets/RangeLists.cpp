/*
 * Turns the numbered tables of a device configuration into caption lists and loads such a list
 * into a combo box. The tables count from 1 and the lists from 0, so row 0 holds entry 1. Each
 * count is capped at a maximum of the configuration, and a count of zero gives an empty list,
 * except for the shunts, which run one further.
 */
#include "ui/widgets/RangeLists.h"

#include "core/instrument/DeviceConfig.h"
#include "ui/widgets/FormControls.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

QStringList potentialRangeLabels(const instrument::DeviceConfig &config)
{
    QStringList labels;
    for (int n = 1;
            n <= std::min(config.PotentialRangeCount, instrument::DeviceConfig::MaxPotentialRanges);
            ++n)
        labels.append(fromUtf8(config.potentialRange(n).Label));
    return labels;
}

QStringList currentRangeLabels(const instrument::DeviceConfig &config)
{
    QStringList labels;
    for (int n = 1;
            n <= std::min(config.CurrentRangeCount, instrument::DeviceConfig::MaxCurrentRanges);
            ++n)
        labels.append(fromUtf8(config.currentRange(n).Label));
    return labels;
}

QStringList referenceResistorLabels(const instrument::DeviceConfig &config)
{
    QStringList labels;
    for (int n = 1; n <= std::min(config.ReferenceResistorCount,
                            instrument::DeviceConfig::MaxReferenceResistors);
            ++n)
        labels.append(fromUtf8(config.referenceResistor(n).Label));
    return labels;
}

QStringList impedanceShuntLabels(const instrument::DeviceConfig &config)
{
    QStringList shunts;
    // One range more than the count is listed: a count of 4 gives ranges 1 to 5, if the current
    // range maximum allows.
    for (int n = 1; n
            <= std::min(config.ImpedanceRangeCount + 1, instrument::DeviceConfig::MaxCurrentRanges);
            ++n) {
        const instrument::CurrentRangeSpec &range = config.currentRange(n);
        shunts.append(fromUtf8(range.Label) + u" "_s + fromUtf8(range.ImpedanceLabel));
    }
    return shunts;
}

void fillRangeList(QComboBox *list, const QStringList &labels, bool selectFirst)
{
    list->clear();
    list->addItems(labels);
    list->setMaxVisibleItems(std::max<int>(1, static_cast<int>(labels.size())));
    // Qt selects the first item itself when items enter an empty list, so "none" has to be set
    // after the filling.
    list->setCurrentIndex(selectFirst && !labels.isEmpty() ? 0 : -1);
}

} // namespace ovalis::ui
