#pragma once

#include "core/common/NumericHelpers.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/techniques/ModeCheckTools.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ovalis::techniques::checks {

/// One validation: the fields, what it reads, and the working values of the checkers.
class Validation : private CheckRun<CheckReport>
{
public:
    Validation(EditorFields &fields, const CheckContext &context, CheckReport &report)
        : CheckRun(fields, context, report)
    { }

    void run();

private:
    static constexpr int Potential = 0; ///< the kind of a checked value
    static constexpr int Current = 1;

    // The value checkers, in editor units.
    double CheckRangeLimit(int kind, double value);
    double CheckProtectiveLimit(int kind, double value);
    double CheckSweepRate(int kind, double rate, bool pulse);

    /// The limits the context brings; without them those of "Отключить", and the line says so.
    void LoadProtectiveLimits();

    /// A typed real: the field is red while it is read, so a text that is no number leaves
    /// it red when the conversion error stops the validation. A field an earlier rule of
    /// this check corrected stays red when a later rule reads it again.
    double typed(const std::string &text, std::string_view component)
    {
        const bool corrected = lastColour(component) == Colour::Red;
        paint(component, Colour::Red);
        const double v = common::TypedStrToFloat(text, ctx.separator);
        paint(component, corrected ? Colour::Red : Colour::White);
        return v;
    }

    std::optional<Colour> lastColour(std::string_view component) const
    {
        for (auto it = rep.colours.rbegin(); it != rep.colours.rend(); ++it)
            if (it->component == component)
                return it->colour;
        return std::nullopt;
    }

    double setValue(std::string &text, std::string_view component, const ReferenceField &box);

    /// A relative value's sum with the measured open-circuit potential, held to the range
    /// and the protective limits.
    struct SumCheck
    {
        double value = 0.0;
        bool outOfRange = false;
        bool protectedValue = false;
    };

    SumCheck checkSum(double relative);

    bool relativeSum(const ReferenceField &box) const
    {
        return box.relative && ctx.ocpCheck && !setsCurrent && ctx.ocpValue != 0.0;
    }

    void finerPotential(bool fits, const std::string &text);
    void finerCurrent(bool fits, const std::string &text);
    void ocpOverload();
    void ocpAdvice();

    void expand(std::string_view component)
    {
        rep.startFinishCorrected = true;
        paint(component, Colour::Red);
    }

    /// Every step in order: those of all techniques, then the chosen technique's own rules.
    void checkAll();

    // The steps every technique takes.
    void unmeasuredOcp();
    void autoRangeFloor();
    void ocpBeforeForRelativeValues();
    void registrationRate();
    void irCompensation();
    void ocpPhases();
    void ocpTime(std::string &text, std::string_view component, bool box, bool measuring);
    void stopCriteria();
    void settling();

    /// The chosen technique's own rules.
    void techniqueRules();
    void workTime(std::string &text, std::string_view component, bool stationary);
    void stepCount();
    void cycles(bool multicycle);
    void idleCycles(bool multicycle);
    void storedCycles();
    void passes();
    void programmerPulses();
    void frequencyCount();
    void frequency(std::string &text, std::string_view component, int unit);
    void amplitude();
    void sweepRate(std::string &text, std::string_view component, bool pulse);
    /// The table rules; true when a row called for the finer potential (current) range.
    std::pair<bool, bool> table(int rows, bool pulse);

    const RangeView P(int n) const { return potentialRange(cfg, n); }

    const RangeView C(int n) const { return currentRange(cfg, n); }

    double factor(int kind) const { return kind == Potential ? fac.potential : fac.current; }

    EditorFactors fac;
    int p = 1;
    int c = 1;
    bool setsCurrent = false;
    bool suppressFiner = false;
    bool ValueFlagged = false;
    bool RateFlagged = false;
    instrument::ProtectiveLimits limits;
};

} // namespace ovalis::techniques::checks
