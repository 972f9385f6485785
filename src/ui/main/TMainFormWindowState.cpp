/*
 * Carries window and view state between the forms file and the live windows. Loading fills a state
 * object from the windows' present values, then reads the file over it; each line goes to its
 * control, its variable and its hook through a callback. Saving puts the windows' current values
 * back onto that same member state and writes it out. Windows take part as entries: one with a
 * holder object is collected through the holder, one without is handled by its named controls
 * alone. The low-screen rule runs last in loading, because it may override what the file has just
 * set.
 */
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/settings/FormsFile.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/EditorWindow.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/FormsControls.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace ovalis::ui {

using namespace Qt::StringLiterals;
using settings::FormsHook;
using settings::FormsWindow;

namespace {

    /// The order of the folders in the file: import, export, navigator, save window.
    constexpr LastFolder FileFolderOrder[] = {LastFolder::Import, LastFolder::Export,
            LastFolder::NavigatorSave, LastFolder::SaveWindow};

    // Without a primary screen the work area keeps the defaults of the structure, so a caller gets
    // a usable object either way.
    settings::FormsEnvironment formsEnvironment(const std::filesystem::path &programFolder)
    {
        settings::FormsEnvironment environment;
        environment.ProgramFolder = programFolder;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            environment.WorkAreaWidth = screen->availableGeometry().width();
            environment.WorkAreaHeight = screen->availableGeometry().height();
        }
        return environment;
    }

    // Returns the first match as a pointer into the caller's vector, so the vector must outlive
    // the pointer and stay unchanged meanwhile. A window with no entry gives nullptr, which
    // callers take as "skip this window".
    const FormsWindowEntry *entryOf(
            const std::vector<FormsWindowEntry> &entries, FormsWindow window)
    {
        for (const FormsWindowEntry &entry : entries)
            if (entry.Window == window)
                return &entry;
        return nullptr;
    }

    /// A control of the file from the state: through the window's holder when it keeps the
    /// value otherwise, else the control of that name.
    void takeControl(const FormsWindowEntry &entry, std::string_view control,
            const settings::FormsState &state)
    {
        if (entry.Holder == nullptr || !entry.Holder->takeFormsControl(control, state))
            takeFormsControl(*entry.Widget, entry.Window, control, state);
    }

} // namespace

// Built anew on each call, with the main window first as both widget and holder. Loops over the
// result therefore serve the main window before the peers.
std::vector<FormsWindowEntry> TMainForm::formsWindows()
{
    std::vector<FormsWindowEntry> entries{{FormsWindow::TMainForm, this, this}};
    entries.insert(entries.end(), m_peers.FormsWindows.begin(), m_peers.FormsWindows.end());
    return entries;
}

void TMainForm::putFormsState(settings::FormsState &state) const
{
    putFormsControls(*this, FormsWindow::TMainForm, state);
    // Set after the general pass over the controls, so the folder from the run settings wins over
    // anything that pass put under the same name.
    state.setText(FormsWindow::TMainForm, "Label5", m_run.AutosaveFolder);
    settings::FormsVariables &v = state.Variables;
    // Channels count from 1 and the file's flags from 0: channel 1 goes to element 0.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        v.ChannelEnabled[static_cast<std::size_t>(ch - 1)] = m_core.State.ChannelEnabled[ch].load();
    v.SavedChannelEnabled = SavedChannelEnabled;
    v.ActiveChannel = m_core.State.ActiveChannel.load();
    v.SavedActiveChannel = SavedActiveChannel;
    v.FullMainView = FullMainView;
    v.ModelCode = m_core.Config.ModelCode;
    v.OscillogramMode = OscillogramMode;
    v.RangeLabelsShown = RangeLabelsShown;
    // Position k in the file is not the enumerator's own index, so both directions go through
    // FileFolderOrder. The loop in takeFormsVariable must mirror this one, or folders would change
    // places at each load and save.
    for (std::size_t k = 0; k < std::size(FileFolderOrder); ++k)
        v.LastFolders[k] = LastFolders[static_cast<std::size_t>(FileFolderOrder[k])].string();
}

// Copies just the variable whose line has been read and leaves the other members as they are. The
// channel flags and the active channel are not taken here: they are applied in runFormsHook, after
// the controls belonging to the hook.
void TMainForm::takeFormsVariable(const settings::FormsVariables &v, settings::FormsVariable which)
{
    using settings::FormsVariable;
    switch (which) {
    case FormsVariable::SavedChannelEnabled:
        SavedChannelEnabled = v.SavedChannelEnabled;
        break;
    case FormsVariable::SavedActiveChannel:
        SavedActiveChannel = v.SavedActiveChannel;
        break;
    case FormsVariable::FullMainView:
        FullMainView = v.FullMainView;
        break;
    case FormsVariable::ModelCode:
        m_core.Config.ModelCode = v.ModelCode;
        break;
    case FormsVariable::OscillogramMode:
        OscillogramMode = v.OscillogramMode;
        break;
    case FormsVariable::RangeLabelsShown:
        RangeLabelsShown = v.RangeLabelsShown;
        break;
    case FormsVariable::LastFolders:
        for (std::size_t k = 0; k < std::size(FileFolderOrder); ++k)
            LastFolders[static_cast<std::size_t>(FileFolderOrder[k])] = v.LastFolders[k];
        break;
    default:
        break;
    }
}

void TMainForm::runFormsHook(FormsHook hook, const settings::FormsState &state,
        const settings::FormsReadOutcome &outcome)
{
    const settings::FormsVariables &v = state.Variables;
    switch (hook) {
    case FormsHook::AutosaveFolder:
        m_run.AutosaveFolder = state.text(FormsWindow::TMainForm, "Label5");
        // The outcome is the one reached so far in the reading, so the fallback must already be
        // recorded in it when this hook runs.
        m_run.AutosaveFolderFrom = outcome.AutosaveFolderFellBack
                ? settings::AutosaveFolderOrigin::FellBack
                : settings::AutosaveFolderOrigin::Confirmed;
        showAutosaveFolder();
        break;
    case FormsHook::ChannelFlags:
        // After the boxes: their handlers must not overwrite the flags the file holds.
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            m_core.State.ChannelEnabled[ch].store(
                    v.ChannelEnabled[static_cast<std::size_t>(ch - 1)]);
        break;
    case FormsHook::ActiveChannel:
        // A saved channel of zero or less leaves the present active channel alone. With a saved
        // value of 2 and an active value of 3, channel 3 becomes active.
        if (v.SavedActiveChannel > 0)
            m_core.State.ActiveChannel.store(static_cast<std::uint8_t>(v.ActiveChannel));
        break;
    case FormsHook::ArrangeMainLayout:
        ArrangeMainLayout();
        break;
    case FormsHook::OscillogramLabels:
        showOscillogramMode();
        break;
    default:
        break;
    }
}

void TMainForm::LoadFormsState()
{
    const std::vector<FormsWindowEntry> entries = formsWindows();
    // A fresh state drops whatever an earlier load left. It is filled from the windows before
    // reading, so an entry the file does not supply starts from the value on screen and not from
    // an empty one.
    m_formsState = settings::FormsState(m_core.State.DecimalSeparator);
    settings::FormsState &state = m_formsState;
    for (const FormsWindowEntry &entry : entries)
        if (entry.Holder != nullptr)
            entry.Holder->putFormsState(state);
        else
            putFormsControls(*entry.Widget, entry.Window, state);

    // Each line reaches its window before the next is read, as the windows' change handlers
    // and the steps between lines expect.
    const auto show = [&](const settings::FormsLine &line,
                              const settings::FormsReadOutcome &sofar) {
        // A line whose window has no entry changes no control, yet its variable and hook below are
        // still handled.
        if (const FormsWindowEntry *entry = entryOf(entries, line.Window)) {
            // A minimum not below its maximum sets the maximum too.
            if (line.Rule == settings::FormsRule::RealMinimum)
                takeControl(*entry, settings::formsLine(line.Number - 1).Control, state);
            // A line that names no control but lists options is applied to the widget directly,
            // without asking the holder.
            if (!line.Control.empty())
                takeControl(*entry, line.Control, state);
            else if (!line.Options.empty())
                takeFormsLine(*entry->Widget, line, state);
        }
        // Offered to every holder, not just that of the line's window; a holder ignores variables
        // it does not keep, as the default branch of takeFormsVariable does.
        if (line.Variable != settings::FormsVariable::None)
            for (const FormsWindowEntry &entry : entries)
                if (entry.Holder != nullptr)
                    entry.Holder->takeFormsVariable(state.Variables, line.Variable);
        if (line.Hook == FormsHook::None)
            return;
        // The hook's controls are brought up to date before any holder runs the hook, so hook code
        // can rely on them and can overwrite what their change handlers did.
        const settings::FormsHookControls set = settings::formsHookControls(line.Hook);
        if (const FormsWindowEntry *entry = entryOf(entries, set.Window))
            for (const std::string &control : set.Controls)
                takeControl(*entry, control, state);
        for (const FormsWindowEntry &entry : entries)
            if (entry.Holder != nullptr)
                entry.Holder->runFormsHook(line.Hook, state, sofar);
    };
    // The callback holds references to the local entries and to the member state, so it must not
    // be kept beyond this function.
    const settings::FormsReadOutcome outcome = settings::ReadFormsFile(
            settings::formsFilePath(ProgramFolder), state, formsEnvironment(ProgramFolder), show);

    // Where reading stopped goes to the memo beside the report, so a damaged file can be found.
    if (outcome.Failure)
        appendMemoLine(fromUtf8(*outcome.Failure));
    for (const std::string &report : outcome.Reports)
        ShowStatusMessage(fromUtf8(report), 1);

    StringGrid1->viewport()->update();
    Label33->setText(RangeLabelsShown == 1 ? u"R"_s : QString());
    fitLowScreen();
}

// Lets the settings rule decide on the state, then copies its decision to the widgets. It needs
// the state that LoadFormsState has just filled.
void TMainForm::fitLowScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const FormsWindowEntry *editor = entryOf(m_peers.FormsWindows, FormsWindow::TWorkForm);
    settings::FormsState &state = m_formsState;
    // The real sizes replace those in the state, since the rule has to judge the windows as they
    // now stand.
    state.setNumber(FormsWindow::TMainForm, "Height", height());
    if (editor != nullptr)
        state.setNumber(FormsWindow::TWorkForm, "Width", editor->Widget->width());
    // The full screen height is passed here, while the environment carries the work area without
    // task bars and the like. When the rule does not apply, no window is moved.
    if (!settings::ApplyLowScreenRule(
                state, formsEnvironment(ProgramFolder), screen->geometry().height()))
        return;
    move(0, 0);
    FullMainView = state.Variables.FullMainView;
    if (editor != nullptr)
        editor->Widget->move(state.number(FormsWindow::TWorkForm, "Left"),
                state.number(FormsWindow::TWorkForm, "Top"));
    // As the compact-view button leaves the current oscillogram.
    Chart2->graph(2)->data()->clear();
    Chart2->graph(3)->data()->clear();
    Chart2->replot();
    ArrangeMainLayout();
    ShowStatusMessage(fromUtf8(settings::FormsLowScreenText), 1);
}

// Called from FormClose once the instrument is disconnected. A failed write shows a modal warning
// and returns normally, so it does not stop the program from closing.
void TMainForm::SaveFormsState()
{
    // Onto the state as read, so that a line no window holds goes back as it came.
    settings::FormsState &state = m_formsState;
    for (const FormsWindowEntry &entry : formsWindows())
        if (entry.Holder != nullptr)
            entry.Holder->putFormsState(state);
        else
            putFormsControls(*entry.Widget, entry.Window, state);
    const Status written = settings::WriteFormsFile(settings::formsFilePath(ProgramFolder), state);
    if (!written)
        QMessageBox::warning(this, windowTitle(), fromUtf8(written.message()));
}

// Mode 0 shows a red "a" and any other value a blue "s". Both labels are set together so that they
// cannot disagree.
void TMainForm::showOscillogramMode()
{
    for (QLabel *mode : {Label31, Label39}) {
        mode->setText(OscillogramMode == 0 ? u"a"_s : u"s"_s);
        setTextColour(mode, OscillogramMode == 0 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    }
}

} // namespace ovalis::ui
