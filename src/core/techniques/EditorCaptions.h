#pragma once

#include "core/common/Result.h"
#include "core/techniques/EditorFields.h"

#include <string>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::techniques {

/// The unit texts the editor's labels show for the fields' units and control kind.
struct EditorUnitTexts
{
    std::string value; ///< U: the potential list's text, the current list's under the galvanostat
    std::string rate; ///< U followed by "/c"
    std::string potential; ///< the potential list's text
    std::string current;
    std::string charge;
    std::string timeList; ///< the time list's own text, "Час." ..
    std::string timeWord; ///< "час.", "мин.", "с.", "мс.", "мкс."
};

EditorUnitTexts editorUnitTexts(const EditorFields &fields);

/// What the editor's captions, unit labels and row visibility are for the chosen technique, the
/// control kind, the units and the instrument's options. Fields the rules reset (a stop value
/// whose box is clear, hidden open-circuit times, iR on a model without it, references outside
/// the potentiostat, the stationary settling) are reset in the fields themselves.
struct EditorCaptions
{
    bool pulseKind = false; ///< kinds 6 and 7: pulse counts instead of cycles and rate
    std::string startFinishTitle; ///< the start/finish title button
    std::string cyclicTitle;
    std::string chronoTitle;
    bool rateVisible = true; ///< Edit1, its unit and the automatic-rate list
    std::string rateCaption; ///< Label4
    std::string rateUnit; ///< Label63
    std::string tableHint;
    bool channelVisible = false;
    int activeChannel = 1;
    bool voltageSourceEnabled = false;
    EditorUnitTexts units;
    std::string tableValueHeader; ///< "Потенциал, " or "Ток, " and U
    bool autoRangeEnabled = true; ///< ComboBox25
    bool stopPotentialRow = false; ///< the comparison and value of each stop condition
    bool stopCurrentRow = false;
    bool stopChargeRow = false;
    bool ocpBeforeShown = false; ///< the fields of the phase, otherwise covered
    bool ocpAfterShown = false;
    bool irEnabled = false;
    bool irValueVisible = false; ///< field, gauge and unit
    bool analogSpeedEnabled = true;
    bool voltmeter = false; ///< current and charge stops and the stationary value disabled
    bool finestRangeEnabled = false;
    bool referenceListsVisible = false;
    bool referenceBoxesVisible = false;
    std::string upperCaption; ///< "Максимум потенциала" or "Максимум тока"
    std::string lowerCaption;
    bool settlingVisible = true;
    bool voltmeterEnabled = false; ///< "Вольтметр" may be chosen: no kind or stationary
};

/// The instrument facts the caption rules read.
struct CaptionContext
{
    const instrument::DeviceConfig &config;
    int activeChannel = 1;
};

/// Applies the caption rules: returns what the window shows and resets the fields the rules
/// reset.
EditorCaptions applyCaptionRules(EditorFields &fields, const CaptionContext &context);

/// The heights that decide the editor's arrangement, in pixels.
struct PanelHeights
{
    int panel1 = 57; ///< header
    int panel2 = 71; ///< footer
    int panel3 = 32; ///< device settings
    int panel4 = 32; ///< start and finish
    int panel9 = 205; ///< the technique region
    int chart = 32;
    int panel11 = 100; ///< editor units
};

/// Where the editor's panels go; tops are in the window's coordinates.
struct EditorLayout
{
    int windowHeight = 0;
    int panel3Top = 0;
    int panel4Top = 0;
    int chartTop = 0;
    int listHeight = 0;
    int panel11Top = 0;
    bool chartAxes = false;
};

inline constexpr int TechniqueRegionTop = 64;

/// The window height from its panels' heights, the panels stacked 8 px apart under the technique
/// region, and the list filling what the chart and the footer leave.
EditorLayout layoutEditor(const PanelHeights &heights);

/// Device settings panel heights of the instrument's options.
int instrumentOptionsHeight(const instrument::DeviceConfig &config);

/// The editor's unit lists.
enum class UnitQuantity { Potential, Current, Time, Charge };

/// Chooses `newPosition` in the quantity's unit list, rescaling every field that follows the
/// unit so that its physical value stays. Every field is converted before any is changed: a
/// text that is no number refuses the change with its message and leaves the fields as they
/// were.
Status changeEditorUnit(
        EditorFields &fields, UnitQuantity quantity, int newPosition, char separator);

} // namespace ovalis::techniques
