#pragma once

#include "core/techniques/EditorFile.h"
#include "core/techniques/EditorUnits.h"
#include "core/techniques/ModeChecks.h"

#include <string>
#include <string_view>
#include <vector>

namespace ovalis::techniques::checks {

using Colour = FieldColour::Colour;

/// One range of the model as the checks read it; a range the model lacks reads as zeros.
struct RangeView
{
    double fullScale = 0.0;
    double resolution = 0.0;
    double sweepMax = 0.0;
    double sweepMin = 0.0;
    double pulseMax = 0.0;
    double pulseMin = 0.0;
    double acMax = 0.0;
    double acMin = 0.0;
    double frequencyMax = 0.0;
};

RangeView potentialRange(const instrument::DeviceConfig &config, int n);
RangeView currentRange(const instrument::DeviceConfig &config, int n);

/// The strict conversions of the window system: the whole text, blanks around it allowed, with
/// the regional decimal mark. Throw common::ConversionError.
double strictFloat(std::string_view text, char separator);
int strictInt(std::string_view text);

/// The general number-to-text conversion with the context's separator.
std::string numberText(double x, char separator);

/// Rounds to the nearest integer, halves to even; a value that is not finite or beyond the
/// range of long long is refused with the conversion message of `text`.
long long roundChecked(double x, std::string_view text);

/// The editor unit factors with a list left without a selection read as the SI unit, so no
/// check divides by zero.
EditorFactors checkFactors(const EditorFields &fields);

/// "Отн. Е РЦ" boxes of the kind's set values, in the editor's order.
std::vector<const ReferenceField *> relativeBoxes(const EditorFields &fields);

/// What a check and a forecast share: the fields they correct, what they read, and the report
/// whose warning line and component colours they set.
template <typename Report> class CheckRun
{
protected:
    CheckRun(EditorFields &fields, const CheckContext &context, Report &report)
        : f(fields),
          ctx(context),
          rep(report),
          cfg(context.config)
    { }

    /// The warning line: a later problem takes it over.
    void warn(std::string_view text, int level) { rep.warning = {std::string(text), level}; }

    void paint(std::string_view component, Colour colour)
    {
        rep.colours.push_back({std::string(component), colour});
    }

    std::string show(double v) const { return numberText(v, ctx.separator); }

    EditorFields &f;
    const CheckContext &ctx;
    Report &rep;
    const instrument::DeviceConfig &cfg;
};

} // namespace ovalis::techniques::checks
