#pragma once

#include "core/common/NumericHelpers.h"
#include "core/techniques/ModeCheckTools.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovalis::techniques::checks {

inline constexpr double MemoryBytes = 4100000.0; ///< the instrument's data memory
inline constexpr double BytesPerPoint = 5.5; ///< one stored DC point

/// A "no estimate" stop: a value the estimate would divide by is zero or not finite.
struct NoEstimate
{ };

/// One forecast: the fields, what it reads, and the estimate's working values. The impedance
/// spectrum's estimate has a file of its own.
class ForecastRun : private CheckRun<ForecastReport>
{
public:
    ForecastRun(EditorFields &fields, const CheckContext &context, ForecastReport &report)
        : CheckRun(fields, context, report)
    { }

    void run();

private:
    double typed(const std::string &text) const
    {
        return common::CleanStrToFloat(text, ctx.separator);
    }

    /// A set value with the open-circuit potential added where its box asks for it.
    double value(const std::string &text, const ReferenceField &box) const
    {
        double v = typed(text);
        if (box.relative && !current && ctx.ocpCheck)
            v += ctx.ocpValue / fac.potential;
        return v;
    }

    /// A failed check is plain unless one of `boxes` is relative and the open-circuit check is
    /// off: then its values are not known here.
    bool plain(std::initializer_list<const ReferenceField *> boxes) const
    {
        if (ctx.ocpCheck)
            return true;
        return std::none_of(
                boxes.begin(), boxes.end(), [](const ReferenceField *b) { return b->relative; });
    }

    double setFactor() const { return current ? fac.current : fac.potential; }

    RangeView range() const
    {
        return current ? currentRange(cfg, f.ComboBox2 + 1) : potentialRange(cfg, f.ComboBox1 + 1);
    }

    double registrationRate(double workSeconds, bool sweep, double sweepRate, double span);
    void publish(double points, double memory, double duration, std::string pointsText);
    void sweepStepLabel(std::string_view component, double rate, bool pulse);

    void stationary();
    void steps();
    void linearSweep();
    void cyclicSweep();
    void chrono();
    /// The sweep limit checks of the cyclic kinds; true when the start was replaced.
    bool cyclicChecks(bool pulse, double &start, double high, double low);
    void pulseSweep();
    void arbitraryPulse();
    void pulses(double seconds, double offsetSeconds, std::string_view few, std::string_view many);
    void impedance();
    /// The rows of the value/duration table that take part: seconds and value.
    std::vector<std::pair<double, double>> tableRows(int rows, double secondsPerUnit) const;
    void drawTable(const std::vector<std::pair<double, double>> &rows);
    void auxiliaryPhases();

    EditorFactors fac;
    bool current = false;
    double settling = 0.0; ///< S, s
    double ocpTotal = 0.0; ///< O, s
    double firstValue = 0.0;
    double workEnd = 0.0; ///< editor time units
    bool replaced = false;
};

} // namespace ovalis::techniques::checks
