#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <string>

namespace ovalis::settings {
struct DisplaySettings;
} // namespace ovalis::settings

namespace ovalis::ui {

/// The folders the file dialogs of the data windows start in, each remembered apart.
enum class LastFolder : std::uint8_t {
    Import = 0,
    NavigatorSave = 1,
    Export = 2,
    SaveWindow = 3,
};

/// What any window may ask of the program: the message window and the status line, the help
/// feed, the program folder and display settings, the last folders, the job caption, the
/// channel controls and the start-up state. The main window implements it; the program's
/// assembly hands it to every other window.
class ProgramShell
{
public:
    ProgramShell() = default;
    ProgramShell(const ProgramShell &) = delete;
    ProgramShell &operator=(const ProgramShell &) = delete;

    /// Replaces the message window's text by one line, centres the window and shows it.
    virtual void ShowMessageWindow(const QString &text) = 0;
    /// Adds one line to the message window's text, centres the window and shows it.
    virtual void AppendMessageWindow(const QString &text) = 0;
    /// Empties the message window without showing it.
    virtual void clearMessageWindow() = 0;
    /// Empties the message window, centres it and shows it.
    virtual void showClearedMessageWindow() = 0;
    virtual void closeMessageWindow() = 0;
    virtual bool messageWindowShown() const = 0;
    /// Paints the message window now, before a long operation keeps the event loop away.
    virtual void repaintMessageWindow() = 0;
    /// Text into the first status panel, with toMemo 1 also a new line of the main memo.
    virtual void ShowStatusMessage(const QString &text, int toMemo) = 0;
    /// A new line of the main window's memo only.
    virtual void appendMemoLine(const QString &line) = 0;

    // The help feed of the mouse-over texts.
    virtual void HelpBegin(const QString &text) = 0;
    virtual void HelpAddLine(const QString &text) = 0;
    virtual void HelpEnd() = 0;
    virtual void ShowHelp(const QStringList &lines) = 0;

    virtual const std::filesystem::path &programFolder() const = 0;
    /// The display units in memory, as "Setup.txt" last gave them.
    virtual const settings::DisplaySettings &displaySettings() const = 0;
    virtual std::filesystem::path setupFilePath() const = 0;
    /// Reads "Setup.txt" again into the display settings and the windows that show them.
    virtual void LoadSetupFile() = 0;
    virtual void showSettingsWindow() = 0;
    virtual void closeSettingsWindow() = 0;
    /// The service access code as typed in the settings window, read at each use.
    virtual std::string accessCode() const = 0;
    virtual std::filesystem::path &lastFolder(LastFolder which) = 0;

    /// The work-program caption of the main window, blue for a program ready to run.
    virtual void setJobCaption(const QString &text, bool blue) = 0;
    /// The main window's start button of the active channel.
    virtual void setStartEnabled(bool enabled) = 0;
    virtual void DisableChannelControls() = 0;
    /// Sets the work type from the main window's list and shows its editor.
    virtual void SelectWorkType() = 0;
    /// The live readouts of the active channel, after a change of units or values.
    virtual void UpdateLiveValues() = 0;
    /// The colour channel `channel`'s values and curves are drawn in.
    virtual QColor channelColour(int channel) const = 0;
    /// The index of that colour in the colour list, as data files store it; -1 for none.
    virtual int channelColourIndex(int channel) const = 0;
    /// Channel `channel`'s experiment name, as typed in the channel table or confirmed at the
    /// start of its run; empty for a number outside 1..8.
    virtual QString experimentName(int channel) const = 0;
    /// 1 once the deferred start-up has finished.
    virtual std::int32_t startupComplete() const = 0;

protected:
    ~ProgramShell() = default;
};

} // namespace ovalis::ui
