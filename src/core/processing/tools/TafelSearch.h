#pragma once

#include "core/data/DataBlock.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/tools/TafelSettings.h"
#include "core/processing/tools/ToolControl.h"

#include <functional>
#include <string>
#include <vector>

namespace ovalis::processing::tools {

/// The polarisation curve the search works on: a copy of the step's potential and current, so
/// that a change of the selection or of the data while it runs reads nothing else.
struct TafelCurve
{
    std::vector<double> E; ///< V, points 1..PointCount
    std::vector<double> I; ///< A, points 1..PointCount
    int PointCount = 0;
};

/// Copies the DC points of `step` that its arrays hold.
TafelCurve CopyTafelCurve(const data::StepRecord &step);

/// The point ranges of the two lines (Edit32, Edit33 and Edit34, Edit35).
struct TafelRanges
{
    int First1 = 0;
    int Last1 = 0;
    int First2 = 0;
    int Last2 = 0;

    bool operator==(const TafelRanges &) const = default;
};

/// The two lines E = intercept + slope · lg|I| of an accepted pair and where they cross.
struct TafelLines
{
    double Slope1 = 0.0; ///< V per decade
    double Intercept1 = 0.0; ///< V
    double RSquared1 = 0.0;
    double Slope2 = 0.0;
    double Intercept2 = 0.0;
    double RSquared2 = 0.0;
    double CrossLogCurrent = 0.0; ///< lg of the corrosion current in A
    double CrossPotential = 0.0; ///< V, the corrosion potential
};

/// A message-window text: the first line replaces what the window shows, the others follow it.
using TafelMessage = std::vector<std::string>;

/// Why the search did not look for lines.
enum class TafelRefusal {
    None,
    ZeroCurrent, ///< every current is zero
    TooShort, ///< no more points than the offset and the length need
    MinimumAtEdge, ///< the current minimum lies too near an end of the search window
};

/// A point of the preview frame: lg|I| horizontally, the potential in the display unit vertically.
struct TafelPreviewPoint
{
    double LogCurrent = 0.0;
    double Potential = 0.0;
};

/// What the search found before trying lines: the window around the current minimum, the report
/// lines and the preview frame, with the copy it searches.
struct TafelSearchPlan
{
    TafelRefusal Refusal = TafelRefusal::None;
    TafelSettings Settings; ///< as clamped
    int WindowStart = 0; ///< A, the last point before the minimum W millivolts from it
    int Minimum = 0; ///< G, the point of the least |I|
    int WindowEnd = 0; ///< Z, the first point after the minimum W millivolts from it
    double MinimumCurrent = 0.0; ///< A, |I| at G (1e-12 for a zero current)
    double MinimumPotential = 0.0; ///< V, E at G
    std::vector<std::string> MemoLines; ///< the report's lines while the search runs
    std::vector<TafelPreviewPoint> Preview; ///< the frame around the window, when asked for
    std::vector<double> E; ///< V, the copy searched
    std::vector<double> LogCurrent; ///< lg|I| at points WindowStart..WindowEnd
    std::vector<TafelMessage> Messages; ///< shown before any line is tried
};

/// How long the preview frame stays on screen before the search starts.
constexpr int TafelPreviewPauseMs = 250;

/// Finds the current minimum and the search window of `curve`. `potentialFactor` scales the
/// preview's potentials to the display unit; `preview` asks for the frame ("Показать на
/// диаграмме"); `separator` is the decimal separator of the report's numbers.
TafelSearchPlan PlanTafelSearch(TafelCurve curve, const TafelSettings &settings,
        double potentialFactor, bool preview, char separator);

/// The outcome of a search.
struct TafelSearchOutcome
{
    bool Found = false; ///< an acceptable pair was found
    TafelRanges Ranges; ///< the best pair, when found
    TafelLines Lines; ///< its lines
    double BestRSquared = 0.0; ///< R1 · R2 of the best pair
    bool Stopped = false; ///< the user stopped the search
    /// The search ran to its end (also after a stop or a failure): the settings panel closes,
    /// the lines are shown again and the diagram turns to E(log(I)) in mode "DC".
    bool Finished = false;
    std::vector<TafelMessage> Messages; ///< in the order shown
    bool Tried = false; ///< at least one pair of lines was fitted
    double LastIntercept = 0.0; ///< of the last second line fitted
    double LastSlope = 0.0;
    double LastRSquared = 0.0; ///< R1 · R2 of the last pair fitted

    /// Leaves the last trial in the fit results, as the search's fits do.
    void applyLastTrial(FitResults &fit) const;
};

/// Tries every pair of lines of the plan: the first through a1..b1 before the minimum, the second
/// through a2..b2 after it, each offset from the minimum and at least MinLength + 1 points long,
/// and keeps the pair with the largest R1 · R2 whose lines cross within the tolerance of the
/// minimum's potential at a current above the minimum current (the first such pair in the order
/// a1, b1, a2, b2 on ties). Reports its progress once per a1; when stopped, keeps the best pair
/// found so far. `accepted` is told of each improvement as it is found.
TafelSearchOutcome RunTafelSearch(const TafelSearchPlan &plan, const ToolControl &control,
        const std::function<void(const TafelRanges &)> &accepted = {});

} // namespace ovalis::processing::tools
