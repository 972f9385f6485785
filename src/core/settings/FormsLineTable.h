#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::settings {

/// The windows whose state "Forms.txt" keeps, by their documented classes.
enum class FormsWindow : std::uint8_t {
    None, ///< reserved lines and the program's own variables
    TMainForm,
    TNavigatorForm,
    Tdiagramform, ///< the live measurement window
    TDiagramForm2, ///< the processing window
    TServiceForm,
    TWorkForm, ///< the single-mode editor
    TDefenceForm,
    TPROGForm,
    TSetupForm,
    TExportForm,
    TImportform,
    TSaveForm,
    TFreport, ///< the analyser message list
    TPlanForm,
};

/// How a line is stored: integers plain, reals in the 23-character form, texts as they stand.
enum class FormsKind : std::uint8_t {
    Integer, ///< read as a real and rounded, halves to even
    IntegerToken, ///< an integer token: "3.0" is refused
    Real,
    Text,
};

/// How a value read from the file reaches its control or variable, and how it is written back.
enum class FormsRule : std::uint8_t {
    Left, ///< below 0 or beyond the work area minus the width: 0
    Top, ///< below 0 or beyond the work area minus the height: 0
    Width, ///< below 0: 0; beyond the work area: 500
    Height, ///< below 0: 0; beyond the work area: 500
    LeftUpperOnly, ///< only the upper clamp of Left
    TopUpperOnly, ///< only the upper clamp of Top
    FileListWidth, ///< at least 100; beyond the window's width: 500
    GeometryAsRead,
    BoxAt1, ///< checked at 1 only
    BoxUnless0, ///< checked unless 0
    OptionsFrom1, ///< value k checks option k; other values change nothing
    OptionsFrom0, ///< value k checks option k + 1
    TitleSource, ///< ignored on reading (the first option is checked), written as the position
    TwoWayZeroFirst, ///< rounded 0 checks the first option, anything else the second
    TwoWayExactZeroFirst, ///< the value as read, unrounded, compared with 0
    TwoWayOneFirst, ///< rounded 1 checks the first option, anything else the second
    Index, ///< the selected index as read
    IndexMin0, ///< the selected index; a negative value becomes 0
    RealField, ///< the number shown in a field; written from the field's text
    RealMaximum, ///< a real field, the upper bound of a pair
    RealMinimum, ///< a real field; at or above the maximum of the line before, 1 and -1 are shown
    IntegerField, ///< rounded and shown as decimal text; written as an integer from the text
    IntegerFieldAsReal, ///< as IntegerField, but written as a real
    Text,
    ByteVariable, ///< the value modulo 256
    Int32Variable,
    Reserved, ///< written as 0, ignored on reading
    KeptAsRead, ///< a 32-bit value that no control holds, written back as read
    RepeatOfPrevious, ///< written as the line before, ignored on reading
};

/// The program variables that "Forms.txt" fills; a line names one element of one of them.
enum class FormsVariable : std::uint8_t {
    None,
    SavedChannelEnabled, ///< 8 bytes; written from ChannelEnabled
    SavedActiveChannel, ///< written from ActiveChannel
    FullMainView,
    ModelCode,
    LiveReportColumnFlags, ///< 20 bytes
    ReportColumnFlags, ///< 50 bytes
    OscillogramMode,
    RangeLabelsShown,
    DiagramAxisOffsets, ///< 2 pixel values: bottom axis, left axis
    ProcessingAxisOffsets, ///< 2 pixel values: horizontal, vertical
    LastFolders, ///< 4 texts: import, export, navigator, save dialog
};

/// The step that follows a line, taken as soon as the line is applied.
enum class FormsHook : std::uint8_t {
    None,
    ArrangeNavigatorLayout,
    AutosaveFolder, ///< the folder of TMainForm's Label5 checked, the fallback created
    ChannelFlags, ///< ChannelEnabled and TMainForm's CheckBox1..8 from SavedChannelEnabled
    ActiveChannel, ///< ActiveChannel and TMainForm's RadioButton1..8 from SavedActiveChannel
    ArrangeMainLayout,
    LiveReportColumns, ///< Tdiagramform's report column boxes from LiveReportColumnFlags
    ProcessingReportColumns, ///< TDiagramForm2's report column boxes, CheckBox42 always on
    OscillogramLabels, ///< TMainForm's Label31 and Label39 from OscillogramMode
    DataFolder, ///< the folder of TNavigatorForm's Label11 checked, the fallback created
    ExportSeparatorDefault, ///< TExportForm's RadioButton10 checked before its group is read
    ExportScopeDefault, ///< TExportForm's RadioButton11 checked before its group is read
};

/// One line of "Forms.txt": what it holds and how it is read and written. The reader and the
/// writer both walk the table, so a line is added or moved in one row.
struct FormsLine
{
    int Number = 0; ///< 1..353
    FormsKind Kind = FormsKind::Integer;
    FormsRule Rule = FormsRule::Reserved;
    FormsWindow Window = FormsWindow::None;
    /// The component by its documented name ("CheckBox1", "ComboBoxEx1", "Edit5", "Label5",
    /// "StringGrid1[3,17]"), a geometry property ("Left", "Top", "Width", "Height",
    /// "ListBox1.Width"), "PageControl1" for its active page; empty for an option group and a
    /// variable.
    std::string_view Control;
    /// An option group's buttons in value order (a two-way group: the first option, the other).
    std::span<const std::string_view> Options;
    FormsVariable Variable = FormsVariable::None;
    int Element = 0; ///< the variable's element, from 1
    FormsHook Hook = FormsHook::None;
};

inline constexpr int FormsLineCount = 353;

/// The 353 lines in file order.
std::span<const FormsLine> FormsLineTable();

/// The line with number `number` (1..353).
const FormsLine &formsLine(int number);

/// The option group that `window`'s radio button `button` belongs to, or nullptr.
const FormsLine *formsOptionGroup(FormsWindow window, std::string_view button);

/// The report column boxes of the live window that LiveReportColumnFlags 1..14 drive.
std::span<const std::string_view> LiveReportColumnBoxes();

/// The processing window's report column box of ReportColumnFlags 1..50, empty for the flags
/// that drive none.
std::span<const std::string_view> ProcessingReportColumnBoxes();

/// The controls whose state the step of `hook` sets, and their window, for the window to show
/// them once the step is taken; no controls for a step that sets none.
struct FormsHookControls
{
    FormsWindow Window = FormsWindow::None;
    std::vector<std::string> Controls;
};

FormsHookControls formsHookControls(FormsHook hook);

} // namespace ovalis::settings
