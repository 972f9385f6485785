#pragma once

#include "core/control/RunControls.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/settings/DisplayUnits.h"

#include <array>
#include <optional>
#include <string>

namespace ovalis::control {

/// The experiment name of a run header as the channel table shows it: the characters a file name
/// may carry, of the 24 the instrument keeps.
std::string experimentNameFromHeader(const device::ExperimentInfo &info);

/// The name the channel table keeps for a run: the name the user typed while the header holds
/// that name as the instrument stores it (Cyrillic letters and blanks do not survive there),
/// else the header's own name (after a restart of the program during a run, the header is the
/// only source).
std::string keptExperimentName(const std::string &typed, const device::ExperimentInfo &info);

/// The state of a channel whose run the program lost the link to.
inline constexpr const char *LinkCutOffText = "Нет связи";

/// A channel's state text as the refresh of the whole table words it; `previous` stays when no
/// condition matches.
std::string RefreshStateText(const ChannelView &channel, std::string previous);
/// The same as a column refill words it (its own spellings, and "Загрузка").
std::string FillStateText(const ChannelView &channel);

/// How one channel's on/off box, active-channel choice and colour box are set; a field without a
/// value is left as it is. The tick is set before the enabling.
struct ChannelControlSetting
{
    std::optional<bool> CheckTicked;
    std::optional<bool> CheckEnabled;
    std::optional<bool> RadioTicked;
    std::optional<bool> RadioEnabled;
    std::optional<bool> ColourEnabled;
    bool LosesActiveRole = false;
};

/// The setting of a channel of a multichannel instrument: absent or overheating channels go off,
/// a busy channel cannot be switched off, an idle one can, and only switched-on ones can be
/// made active. No value when no rule applies.
std::optional<ChannelControlSetting> ChannelControlRule(const ChannelView &channel);

// Automatic units: the index of the unit a value of this size is shown in.
std::int32_t AutoCurrentUnit(double fullScale);
std::int32_t AutoPotentialUnit(double fullScale);
std::int32_t AutoChargeUnit(double charge);
std::int32_t AutoTimeUnit(double seconds);
std::int32_t AutoImpedanceUnit(double modulus);

/// The factor an SI value is multiplied by to show it in unit `index` of `kind`; the standard
/// unit's factor for an index outside the table.
double UnitFactor(settings::UnitKind kind, std::int32_t index);

/// A frequency as the table and the oscillograms show it: scaled value and unit.
struct ScaledFrequency
{
    double Value = 0.0;
    std::string Unit;
};

ScaledFrequency ScaleFrequency(double hertz);

/// The value shown beside the instrument's range flag, "1,5 & 3".
std::string ValueAndRange(double value, std::int32_t range, char separator);

/// What a column refill of the channel table reads.
struct ColumnInputs
{
    device::ChannelStatus Status;
    ChannelView Channel;
    bool ImpedanceModule = false;
    double ResultFrequency = 0.0; ///< of the analyser's latest result, Hz
    device::LastPoint Last;
    settings::DisplayUnits Units;
    bool AutoUnits = false;
    char Separator = ',';
};

/// One column of the channel table as a refill writes it, and the measurement window's summary.
struct ColumnTexts
{
    static constexpr int Rows = 17; ///< rows 0..16; the name row stays untouched
    std::array<std::string, Rows> Cells{};
    std::array<std::optional<std::string>, Rows> Captions{}; ///< column 0, where rewritten
    std::array<std::string, 9> Summary{}; ///< the summary grid's column 1, rows 0..8
    std::array<std::optional<std::string>, 9> SummaryCaptions{};
    std::optional<std::string> PotentialValue; ///< the measurement window's value labels
    std::optional<std::string> CurrentValue;
    std::string PotentialUnit; ///< "В", "мВ", "мкВ"
    std::string CurrentUnit; ///< "А" .. "пА"
    std::int32_t ImpedanceUnit = 0; ///< chosen again while units are automatic
};

/// The column of one channel built from one copy of its status.
ColumnTexts BuildChannelColumn(const ColumnInputs &in);

} // namespace ovalis::control
