#pragma once

#include "core/catalogue/CatalogueEntry.h"
#include "core/catalogue/ModelLoadSink.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::device {
class SharedState;
} // namespace ovalis::device

namespace ovalis::catalogue {

/// Typed into the settings window's password field, it opens the service functions and lowers
/// the smallest impedance frequency the editor accepts.
inline constexpr std::string_view ServiceAccessCode = "40718";
inline constexpr double ServiceMinImpedanceFrequency = 2e-5; ///< Hz

/// MinImpedanceFrequency := 2e-5 Hz when `passwordText` is exactly the service access code;
/// otherwise nothing changes.
void applyServiceAccessCode(instrument::DeviceConfig &config, std::string_view passwordText);

/// The entry that an instrument's chassis type code selects, with the board type of channel 1
/// for the eight-channel chassis (codes 8 and 17); empty for a code no entry knows.
std::optional<EntryId> entryForChassis(std::int32_t chassisTypeCode, std::uint8_t channel1Board);

/// Turns an instrument's identity into one catalogue entry and loads it into the capability
/// record. Runs on the user-interface thread, while the device thread is not running.
class ModelCatalogue
{
public:
    ModelCatalogue(
            instrument::DeviceConfig &config, device::SharedState &state, ModelLoadSink &sink);

    /// Loads the entry that the connected instrument's ChassisTypeCode (and channel 1's board
    /// type) selects; an unknown instrument loads nothing and is reported in the device event log.
    /// In every case the main window is arranged again and the caption turns blue.
    std::optional<EntryId> SelectModelByChassisCode();

    /// Loads one entry. Fields the entry does not set keep their values.
    void FillModelCapabilities(EntryId id);

    instrument::DeviceConfig &config() { return m_config; }

    device::SharedState &state() { return m_state; }

    ModelLoadSink &sink() { return m_sink; }

private:
    void applyLayout(const CatalogueEntry &entry);
    void setScalars(const CatalogueEntry &entry);
    void setTechniques(const CatalogueEntry &entry);
    void fillRanges(const CatalogueEntry &entry);
    void applySerialOverride(const CatalogueEntry &entry);
    void labelRangeIndicators(const CatalogueEntry &entry);

    instrument::DeviceConfig &m_config;
    device::SharedState &m_state;
    ModelLoadSink &m_sink;
};

} // namespace ovalis::catalogue
