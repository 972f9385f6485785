/*
 * Builds the common starting point for checks of editor input: an instrument description and a
 * filled set of editor fields. Each function returns a fresh object by value, so a test can change
 * one setting or field without affecting another test. The two are built independently: the fields
 * are not derived from the ranges, and `kind` is only stored, the same values being filled in for
 * every kind.
 */
#pragma once

#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFields.h"

#include <string>

namespace ovalis::test {

/// A one-channel model with two potential ranges (10 V, 1 V) and three current ranges (1 A,
/// 100 mA, 10 mA), each resolving a ten-thousandth of its full scale.
inline instrument::DeviceConfig model()
{
    instrument::DeviceConfig c;
    c.ChannelCount = 1;
    c.PotentialRangeCount = 2;
    c.CurrentRangeCount = 3;
    c.ImpedanceRangeCount = 3;
    c.MaxRegistrationRate = 1000.0;
    c.MinRegistrationPeriod = 1.0;
    c.MaxTimeSetting = 4.1e8;
    c.MaxCurrent = 1.0;
    c.MinChronoStep = 1.0;
    c.MinPulseStep = 2;
    c.MinImpedanceFrequency = 0.001;
    for (int n = 1; n <= 2; ++n) {
        // Ranges count from 1, largest first; the reference makes the assignments below land in
        // `c` rather than in a copy.
        auto &r = c.potentialRange(n);
        r.FullScale = n == 1 ? 10.0 : 1.0;
        r.Resolution = r.FullScale / 1e4;
        r.SweepRateMax = 10.0;
        r.SweepRateMin = 1e-5;
        r.PulseRateMax = 5.0;
        r.PulseRateMin = 1e-4;
        r.AcAmplitudeMax = 1.0;
        r.AcAmplitudeMin = 1e-3;
        r.FrequencyMax = 1e6;
    }
    for (int n = 1; n <= 3; ++n) {
        auto &r = c.currentRange(n);
        r.FullScale = n == 1 ? 1.0 : (n == 2 ? 0.1 : 0.01);
        r.Resolution = r.FullScale / 1e4;
        r.SweepRateMax = 1.0;
        r.SweepRateMin = 1e-9;
        // Amplitude limits scale with the range: at 100 mA full scale the maximum is 50 mA and the
        // minimum 10 µA, equal to the resolution.
        r.AcAmplitudeMax = r.FullScale / 2;
        r.AcAmplitudeMin = r.FullScale / 1e4;
        r.FrequencyMax = 1e5;
    }
    return c;
}

/// Fields of `kind` in volts, amperes and seconds with every option off.
inline techniques::EditorFields fields(techniques::ModeKind kind)
{
    techniques::EditorFields f;
    f.kind = kind;
    f.control = techniques::ControlKind::Potentiostat;
    f.ComboBox32 = 2;
    f.ComboBox33 = 2;
    f.ComboBox3 = 1;
    for (std::string *zero : {&f.Edit2, &f.Edit29, &f.Edit30, &f.Edit31, &f.Edit32, &f.Edit4,
                 &f.Edit5, &f.Edit6, &f.Edit28, &f.Edit33, &f.Edit35})
        *zero = "0";
    f.Edit1 = "100";
    // Numbers are text as typed, with a decimal comma.
    f.Edit3 = "0,5";
    f.Edit7 = "10";
    f.Edit8 = "0";
    f.Edit9 = "1";
    f.Edit25 = "5";
    f.Edit26 = "1";
    f.Edit10 = "0";
    f.Edit11 = "0,5";
    f.Edit12 = "1";
    f.Edit13 = "-1";
    f.Edit14 = "0,1";
    f.Edit27 = "1";
    f.Edit15 = "0";
    f.Edit16 = "1";
    f.Edit17 = "-1";
    f.Edit18 = "0,1";
    f.Edit19 = "3";
    f.Edit34 = "1";
    f.Edit20 = "0";
    f.Edit21 = "100";
    f.Edit22 = "0,1";
    f.ComboBox6 = 1;
    f.ComboBox10 = 2;
    f.Edit23 = "61";
    f.Edit24 = "0,01";
    for (techniques::TableRowText &row : f.StringGrid1)
        row = {"0", "0"};
    return f;
}

} // namespace ovalis::test
