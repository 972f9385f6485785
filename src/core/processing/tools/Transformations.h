#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ProcessingScope.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::processing::tools {

/// The data kinds the transformations' lists name, with their values, abscissa and count.
enum class DataKind {
    E, ///< "E(t)": E over t, DC count
    I, ///< "I(t)": I over t, DC count
    X, ///< "X(F)": the X(F) values over their F, X(F) count
    T, ///< "t в E(t), I(t)": the time stamps, DC count
    XfF, ///< "F в X(F)": the X(F) abscissas, X(F) count
    Re, ///< "Re(F)": Re over the AC F, AC count
    Im, ///< "Im(F)": Im over the AC F, AC count
};

/// One data kind of a step: arrays used from index 1, abscissa null for T and XfF.
struct DataKindArrays
{
    std::vector<double> *Values = nullptr;
    std::vector<double> *Abscissa = nullptr;
    std::int32_t *Count = nullptr;
};

/// The arrays of `kind` in a step and its X(F) entry.
DataKindArrays DataKindOf(data::StepRecord &step, data::SpectrumEntry &spectrum, DataKind kind);

/// The points a kind really holds: its count, never more than its arrays carry.
int KindPoints(const DataKindArrays &kind);

/// The item lists of the tab's kind boxes.
enum class KindList {
    AllKinds, ///< ComboBox29, 40, 41, 42: "E(t)" "I(t)" "X(F)" "t в E(t), I(t)" "F в X(F)" "Re(F)"
              ///< "Im(F)"
    CopySource, ///< ComboBox26: "E(t)" "I(t)" "X(F)" "Re(F)" "Im(F)"
    CopyTarget, ///< ComboBox27: "E(t)" "I(t)" "X(F)" "Re(F)"
    Spectra, ///< ComboBox43, 44: "Re(F)" "Im(F)" "X(F)"
    References, ///< ComboBox34, 45: "X(F)" "Re(F)" "E(t)" "I(t)"
    Powers, ///< ComboBox28: "E(t)" "I(t)" "X(F)"
    Capacitance, ///< ComboBox35: "X(F)" "Re(F)"
};

/// The kind of item `index` (0-based) of a list; the list's first item for an index outside it.
DataKind KindOfItem(KindList list, int index);

/// The twenty transformations, in the order of the tab's list.
enum class Transformation {
    Copy, ///< RadioButton119 "Скопировать данные из"
    Log10, ///< RadioButton121
    Divide, ///< RadioButton132
    Add, ///< RadioButton133
    Nyquist, ///< RadioButton129
    Schottky, ///< RadioButton130
    AverageFrequencies, ///< RadioButton135
    SubtractReferenceStep, ///< RadioButton134
    Power, ///< RadioButton120
    ConvolutionHighPass, ///< RadioButton122
    RecursiveHighPass, ///< RadioButton128
    SubtractCapacitance, ///< RadioButton136
    KramersKronig, ///< RadioButton137
    Power10, ///< RadioButton138
    AverageEAndI, ///< RadioButton139
    SetActivePoint, ///< RadioButton140
    FilterOutliers, ///< RadioButton141
    SubtractReferenceCycle, ///< RadioButton142
    ZeroStep, ///< RadioButton143
    ZeroActiveCycle, ///< RadioButton144
};

/// The tab's controls, typed numbers already converted (Edit47 and Edit60 as plain integers).
struct TransformSettings
{
    Transformation Method = Transformation::Copy;
    DataKind CopySource = DataKind::E; ///< ComboBox26: E I X Re Im
    DataKind CopyTarget = DataKind::E; ///< ComboBox27: E I X Re
    DataKind LogKind = DataKind::Im; ///< ComboBox29
    DataKind DivideKind = DataKind::Re; ///< ComboBox44: Re Im X
    double Divisor = 0.0; ///< Edit56
    DataKind AddKind = DataKind::Re; ///< ComboBox43: Re Im X
    double Addend = 0.0; ///< Edit57
    double AverageK = 3.0; ///< Edit58
    double TolerancePercent = 3.0; ///< Edit64
    DataKind ReferenceStepKind = DataKind::X; ///< ComboBox34: X Re E I
    DataKind PowerKind = DataKind::E; ///< ComboBox28: E I X
    double Power = 2.0; ///< Edit44, -4..4
    int ConvolutionPoints = 0; ///< Edit47 N
    double RecursivePoints = 1.0; ///< Edit50 d, 1..10000
    double CapacitancePf = 1000.0; ///< Edit59
    DataKind CapacitanceKind = DataKind::X; ///< ComboBox35: X Re
    int HilbertValue = 10; ///< Edit60, read but not used by the transform
    DataKind Power10Kind = DataKind::Im; ///< ComboBox40
    DataKind ActivePointKind = DataKind::Im; ///< ComboBox41
    double PointValue = 0.0; ///< Edit62
    DataKind OutlierKind = DataKind::Im; ///< ComboBox42
    double OutlierWindow = 5.0; ///< Edit63
    DataKind ReferenceCycleKind = DataKind::X; ///< ComboBox45: X Re E I
    int ZeroStepNumber = 3; ///< ComboBox46
};

/// The strict integer conversion of Edit47 and Edit60; throws common::ConversionError.
int PlainInteger(std::string_view text);

/// The run's clamps of p (Edit44, -4..4) and d (Edit50, 1..10000); the window writes them back.
TransformSettings ClampTransformSettings(TransformSettings settings);

/// Why the run must not start (shown by the window, nothing changed, no snapshot), or empty.
std::string TransformRefusal(const data::OpenDataStore &store, const TransformSettings &settings);

/// The selected transformation on one step; returns at once for numbers out of range or a step
/// without DC points. Appends its log lines to `memo`.
void TransformStep(data::OpenDataStore &store, const TransformSettings &settings,
        const data::DataSelection &active, int block, int cycle, int step,
        std::vector<std::string> &memo);

/// The run after the snapshot: each visited step with DC points gets its log line and the
/// transformation. Returns the lines to append to the analysis log.
std::vector<std::string> RunTransformation(data::OpenDataStore &store,
        const TransformSettings &settings, const ScopeWalk &forEachStep);

} // namespace ovalis::processing::tools
