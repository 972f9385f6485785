#pragma once

#include <string>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::device { } // namespace ovalis::device

namespace ovalis::catalogue {

/// The lines of the capabilities window for the loaded model: its identity, speeds and ranges
/// while an instrument is connected, only "Не подключен" for a virtual model, and the impedance
/// module's frequencies and amplitudes when the model has one. Numbers are written by the
/// general number-to-text conversion with the regional `separator`. Range counts beyond the
/// capability record's tables list only the ranges the tables hold.
std::vector<std::string> CapabilityText(
        const instrument::DeviceConfig &config, bool linkUp, char separator);

} // namespace ovalis::catalogue
