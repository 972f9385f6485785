#pragma once

#include <QComboBox>
#include <QStringList>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::ui {

/// The captions of the loaded model's potential ranges, 1 to their count.
QStringList potentialRangeLabels(const instrument::DeviceConfig &config);
/// The captions of the loaded model's current ranges, 1 to their count.
QStringList currentRangeLabels(const instrument::DeviceConfig &config);
/// The captions of the loaded model's reference resistors, 1 to their count.
QStringList referenceResistorLabels(const instrument::DeviceConfig &config);
/// The current ranges of the impedance analyser, each with its shunt caption.
QStringList impedanceShuntLabels(const instrument::DeviceConfig &config);

/// Replaces a list's items; `selectFirst` selects the first, else none is selected.
void fillRangeList(QComboBox *list, const QStringList &labels, bool selectFirst);

} // namespace ovalis::ui
