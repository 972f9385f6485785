#pragma once

#include "techniques/EditorFields.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::techniques {

/// A line for the editor's warning strip: 0 neutral, 1 warning, 2 error, 3 notice.
struct EditorWarning
{
    std::string text;
    int level = 0;

    bool operator==(const EditorWarning &) const = default;
};

/// The colour a check gives a component of the editor, named by its component name.
struct FieldColour
{
    enum class Colour : std::uint8_t { White, Red, Orange, Lime, SkyBlue };

    std::string component;
    Colour colour = Colour::White;
};

/// What the checks read besides the fields.
struct CheckContext
{
    const instrument::DeviceConfig &config;
    std::filesystem::path programFolder; ///< where "CfgFiles" and "Def.txt" are
    double ocpValue = 0.0; ///< V, the last measured open-circuit potential
    bool ocpCheck = false; ///< "Включить проверку E РЦ"
    bool ocpMeasured = false; ///< the label beside "E РЦ:" holds a measurement
    bool activeChannelIdle = false;
    bool programmerMode = false;
    int editedStep = 0;
    char separator = '.';
};

/// What a validation found: corrected fields are corrected in place.
struct CheckReport
{
    std::optional<EditorWarning> warning; ///< the last problem found; none leaves the line
    std::vector<FieldColour> colours;
};

/// What a forecast found; when `estimated` is false the job keeps its last estimate.
struct ForecastReport
{
    bool estimated = false;
    double duration = 0.0; ///< s
    double memoryPercent = 0.0;
    std::array<std::string, 3> statusTexts{}; ///< memory, points, duration
    std::optional<EditorWarning> warning;
    std::vector<FieldColour> colours;
};

/// Checks and corrects the fields against the instrument and the protective limits.
CheckReport Validate(EditorFields &fields, const CheckContext &context);

/// Estimates the duration and memory of the technique the fields describe.
ForecastReport Forecast(EditorFields &fields, const CheckContext &context);

} // namespace ovalis::techniques
