/*
 * Moves a work mode's parameters between the editor's widgets, the mode files and the shared job
 * state. Widget values are collected into EditorFields, the techniques functions check or change
 * them, and the result is shown in the widgets again. Applying may first wait for a potential
 * measurement, which a timer polls; a finished wait then stores the mode. Range lists and panels
 * must be set up for a kind before that kind's fields are shown. Checks and forecasts feed one
 * display path, which also writes the duration and memory share of the edited step into the job
 * state.
 */
#include "core/common/NumericHelpers.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/ProtectiveLimitsCache.h"
#include "core/techniques/EditorApply.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/JobSelection.h"
#include "ui/shell/ProgramShell.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/StatusBar.h"

#include <QFileDialog>

#include <system_error>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using techniques::EditorFields;
using techniques::ModeKind;

namespace {

    // The length is passed along because a string_view need not end in a null character.
    QString text(std::string_view utf8)
    {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }

    QString pathText(const std::filesystem::path &path)
    {
        return QString::fromStdString(path.string());
    }

    // Sets two palette roles because text fields and lists draw their background from Base, while
    // buttons use Button. One call thus works for a mode's entry and for a range list alike.
    void paintBase(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
        widget->setPalette(palette);
    }

    void setFontColour(QLabel *label, const QColor &colour)
    {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }

    // White is the resting background, SkyBlue marks the entry of the chosen mode, and Red marks a
    // range that did not fit or a potential that was not measured.
    const QColor White(255, 255, 255);
    const QColor SkyBlue(166, 202, 240);
    const QColor Red(255, 0, 0);
    const QString WorkFileFilter = u"Varnak work files (*.vwf)"_s;

} // namespace

std::filesystem::path TWorkForm::programFolder() const
{
    return m_shell.programFolder();
}

std::filesystem::path TWorkForm::workSetupFolder() const
{
    return programFolder() / "WorkSetupFiles";
}

char TWorkForm::separator() const
{
    return regionalDecimalSeparator();
}

// Fills in just the four unit choices and leaves the other fields at their defaults. It must run
// before a division by one of the factors whenever a unit list may have changed, as finishOcpWait
// does before it uses PotentialFactor.
void TWorkForm::deriveFactors()
{
    // The factors follow the unit lists alone.
    EditorFields units;
    units.ComboBox27 = ComboBox27->currentIndex();
    units.ComboBox31 = ComboBox31->currentIndex();
    units.ComboBox32 = ComboBox32->currentIndex();
    units.ComboBox33 = ComboBox33->currentIndex();
    setFactors(techniques::editorFactors(units));
}

void TWorkForm::setFactors(const techniques::EditorFactors &factors)
{
    PotentialFactor = factors.potential;
    CurrentFactor = factors.current;
    TimeFactor = factors.time;
    ChargeFactor = factors.charge;
}

void TWorkForm::setJobLabel(const QString &name, bool blue)
{
    m_shell.setJobCaption(name, blue);
}

// Hides the mode panels first and then shows the one that belongs to the kind, so two can't stay
// visible together. When modePanel gives null for a kind, they all stay hidden.
void TWorkForm::showOnlyPanel(techniques::ModeKind kind)
{
    for (QFrame *p : {Panel5, Panel6, Panel7, Panel8, Panel9, Panel10, Panel19})
        p->hide();
    Label73->hide();
    if (QFrame *p = modePanel(kind))
        p->show();
}

void TWorkForm::fillRangeLists(techniques::ModeKind kind)
{
    const instrument::DeviceConfig &config = m_core.Config;
    // Ranges are numbered from 1 in the configuration, while list positions start at 0, so the
    // item at position 0 is range 1. The count is capped at MaxCurrentRanges, so a larger
    // configured count does not ask for a range beyond that limit.
    auto labels = [&config](int count, bool impedanceLabels) {
        QStringList items;
        for (int n = 1; n <= std::min(count, instrument::DeviceConfig::MaxCurrentRanges); ++n) {
            const instrument::CurrentRangeSpec &range = config.currentRange(n);
            items.append(
                    text(range.Label) + (impedanceLabels ? text(range.ImpedanceLabel) : QString()));
        }
        return items;
    };
    // Refilling keeps the user's position where it can. With position 6 and four new items the
    // choice becomes 3, the last one; with no earlier choice it becomes 0. An empty list gives
    // min(0, -1) = -1, which Qt takes as no selection.
    auto refill = [](QComboBox *list, const QStringList &items) {
        const int position = list->currentIndex();
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(std::min(std::max(position, 0), static_cast<int>(items.size()) - 1));
    };
    // For impedance the two lists differ in length: ComboBox2 follows ImpedanceRangeCount and
    // ComboBox5 follows CurrentRangeCount, and both add the impedance label to the current label.
    if (kind == ModeKind::Impedance) {
        refill(ComboBox2, labels(config.ImpedanceRangeCount, true));
        refill(ComboBox5, labels(config.CurrentRangeCount, true));
    } else {
        refill(ComboBox2, labels(config.CurrentRangeCount, false));
        refill(ComboBox5, labels(config.CurrentRangeCount, false));
        if (kind == ModeKind::PulseSweep || kind == ModeKind::ArbitraryPulse)
            refill(ComboBox2, labels(config.ImpedanceRangeCount, false));
    }
}

// Adapts the shared controls to the kind. The rate controls disappear for impedance, and the two
// arbitrary kinds also get their own time units, shortest step and table length. Callers run it
// before showing a file's fields, because it rebuilds ComboBox11.
void TWorkForm::setupTableForKind(techniques::ModeKind kind)
{
    const bool rateShown = kind != ModeKind::Impedance;
    Edit1->setVisible(rateShown);
    Label63->setVisible(rateShown);
    ComboBox3->setVisible(rateShown);
    const instrument::DeviceConfig &config = m_core.Config;
    if (kind == ModeKind::ArbitraryChrono || kind == ModeKind::ArbitraryPulse) {
        const bool chrono = kind == ModeKind::ArbitraryChrono;
        // The position is saved because clear() drops it. Keeping it means a choice of the second
        // unit stays on the second unit when the kind changes, although the unit itself differs:
        // milliseconds for one kind, microseconds for the other.
        const int position = ComboBox11->currentIndex();
        ComboBox11->clear();
        ComboBox11->addItems(
                chrono ? QStringList{u"c."_s, u"мc."_s} : QStringList{u"мс."_s, u"мкc."_s});
        ComboBox11->setCurrentIndex(std::max(position, 0));
        Label76->setText(chrono
                        ? text(common::FloatToText(config.MinChronoStep, separator())) + u" мс."_s
                        : QString::number(config.MinPulseStep) + u" мкс."_s);
        // The extra row is row 0, which holds the column captions that FormShow writes as ordinary
        // cells.
        StringGrid1->setRowCount(
                chrono ? techniques::ChronoTableRows + 1 : techniques::PulseTableRows + 1);
        // The table keeps the height of its panel, so every row stays reachable; the enlarge
        // button gives both the tall size.
        StringGrid1->setFixedHeight(Panel9->height() - 36);
    }
    Panel3->show();
    Panel4->show();
}

// RadioButton3 is available just when no mode is chosen or the mode is Stationary. For another
// kind a checked RadioButton3 hands over to RadioButton4, so a disabled button doesn't remain the
// active choice.
void TWorkForm::applyVoltmeterRule(techniques::ModeKind kind)
{
    const bool allowed = kind == ModeKind::None || kind == ModeKind::Stationary;
    RadioButton3->setEnabled(allowed);
    if (!allowed && RadioButton3->isChecked())
        RadioButton4->setChecked(true);
}

// Rebuilds the editor from the job state when the window appears. A filled programmer step
// supplies the kind first; otherwise it comes from SelectedModeKind. A kind that the device lacks
// is cleared before its file is read, so the reading at the end deals with a mode the device
// offers.
void TWorkForm::FormShow()
{
    rememberUnits();
    StringGridAnalytical->setHorizontalHeaderLabels(
            {u"Высота импульса"_s, u"Длительность импульса"_s, u"Рост каждого следующего"_s});
    const techniques::JobState job = m_core.Jobs.state();
    const techniques::EditorJob editor = techniques::editorJob(job);
    // True when the editor works on a programmer step that already has a mode. The later blocks
    // test it so that the panel and list setup done here is not repeated.
    const bool stepFilled = editor.editsStep() && editor.stepKind != ModeKind::None;
    if (stepFilled) {
        const ModeKind kind = editor.stepKind;
        BitBtn1->setEnabled(true);
        setSelectedModeKind(kind);
        Label44->setText(text(techniques::modeKindCaption(kind)));
        StatusBar1->setPanelText(0, Label44->text());
        whitealllabels();
        paintBase(modeEntry(kind), SkyBlue);
        showOnlyPanel(kind);
        fillRangeLists(kind);
        setupTableForKind(kind);
        UpdateModeCaptions();
        LayoutEditorPanels();
        applyVoltmeterRule(kind);
    }
    StringGrid1->item(0, 0)->setText(u"Потенциал, мВ"_s);
    StringGrid1->item(0, 1)->setText(u"Длительность, мкс"_s);
    if (!stepFilled)
        setSelectedModeKind(static_cast<ModeKind>(job.SelectedModeKind));

    // Taken from m_selectedKind after both sources have had their turn. ClearMode then runs for a
    // single mode with no kind, and for a programmer step that has no mode yet.
    const auto kind = static_cast<ModeKind>(m_selectedKind);
    if ((job.ProgrammerMode == 0 && kind == ModeKind::None)
            || (job.ProgrammerMode == 1 && !stepFilled))
        ClearMode();
    if (m_selectedKind != 0 && !techniques::modeAvailable(m_core.Config, kind)) {
        if (job.ProgrammerMode == 1)
            ShowEditorWarning(u"Режим шага "_s + QString::number(job.EditedStep)
                            + u" не поддерживается подключенным прибором, шаг удален из "
                              u"программатора. При необходимости создайте его заново или "
                              u"откройте другую программу"_s,
                    1);
        else
            ShowEditorWarning(u"Этот режим не поддерживается подключенным прибором, рабочая "
                              u"программа обнулена. Создайте или откройте другой рабочий режим"_s,
                    1);
        ClearMode();
    }
    // A model's range lists start without a choice; a technique always names a range.
    for (QComboBox *range : {ComboBox1, ComboBox2, ComboBox5})
        if (range->currentIndex() < 0 && range->count() > 0)
            range->setCurrentIndex(0);
    LayoutEditorPanels();
    deriveFactors();

    // Read again rather than reusing kind, because ClearMode may have run since that was taken.
    // The job state is fetched anew for the file path for the same reason.
    const auto shown = static_cast<ModeKind>(m_selectedKind);
    if (shown != ModeKind::None) {
        if (!stepFilled) {
            showOnlyPanel(shown);
            fillRangeLists(shown);
            setupTableForKind(shown);
            Label44->setText(text(techniques::modeKindCaption(shown)));
            BitBtn1->setEnabled(true);
        }
        whitealllabels();
        paintBase(modeEntry(shown), SkyBlue);
        const Status read = ReadModeFile(techniques::selectionFile(
                programFolder(), techniques::editorJob(m_core.Jobs.state()), shown));
        if (!read)
            ShowEditorWarning(text(read.message()), 2);
        // The editor now shows the applied file again, which a start runs.
        noteShownModeApplied(read.ok());
    }
    LayoutEditorPanels();
    stopBlink();
}

// Switches the editor to the kind already held in m_selectedKind; the name passed in serves as
// caption only. The caller must therefore set the kind first. Panels, lists and table are prepared
// before ReadModeFile fills them.
void TWorkForm::SelectMode(const QString &name)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
                 ComboBox1, ComboBox2, ComboBox3, ComboBox25, ComboBox4, Edit2, Edit34, Edit35})
        paintBase(w, White);
    const techniques::JobState job = m_core.Jobs.state();
    const auto kind = static_cast<ModeKind>(m_selectedKind);
    if (job.ProgrammerMode == 0) {
        Label37->setText(u"Единичный режим"_s);
        if (kind == ModeKind::None)
            Chart1->setFixedHeight(32);
    }
    Label44->setText(name);
    if (job.ProgrammerMode == 0)
        setJobLabel(name, true);
    showOnlyPanel(kind);
    fillRangeLists(kind);
    // Edit33 and Label71 have two meanings. For MulticycleSweep the number says how many cycles
    // are skipped between saved ones, so 0 saves them all and 1 saves every second one. For the
    // other kinds it counts idle cycles run before the working ones.
    if (kind == ModeKind::MulticycleSweep) {
        Label71->setText(u"Пропускать при сохранении"_s);
        const QString cycles = u"Общее количество циклов развертки. Максимально для этого ежима 1 "
                               u"миллион"_s;
        const QString skipped = u"Сколько циклов будет пропускаться при сохранении (при нуле будут "
                                u"сохраняться все, при 1 будет сохраняться каждый второй и тд)"_s;
        Edit19->setToolTip(cycles);
        Label26->setToolTip(cycles);
        Edit33->setToolTip(skipped);
        Label71->setToolTip(skipped);
    } else {
        Label71->setText(u"Количество холостых циклов"_s);
        const QString cycles = u"Количество рабочих циклов развертки, которые будут выполнены и "
                               u"сохранены в памяти, максимально 100, в программаторе - 1"_s;
        const QString idle = u"Количество циклов развертки, которые будут выполнены ПЕРЕД "
                             u"основными циклами в качестве ПОДГОТОВИТЕЛЬНЫХ и сохранены НЕ будут. "
                             u"Рабочие циклы будут нумероваться с 1 и будут выполнены после "
                             u"окончания всех холостых. Максимально 32000"_s;
        Edit19->setToolTip(cycles);
        Label26->setToolTip(cycles);
        Edit33->setToolTip(idle);
        Label71->setToolTip(idle);
    }
    setupTableForKind(kind);
    if (kind != ModeKind::None) {
        const Status read = ReadModeFile(
                techniques::selectionFile(programFolder(), techniques::editorJob(job), kind));
        if (!read)
            ShowEditorWarning(text(read.message()), 2);
        // A start runs the chosen kind's last applied file, which the editor now shows.
        noteShownModeApplied(read.ok());
    }
    applyVoltmeterRule(kind);
    stopBlink();
    UpdateModeCaptions();
}

// Tells whether a measurement could be posted to the active channel right now. BitBtn1Click uses
// it before posting, and checkContext passes it on to the checks.
bool TWorkForm::activeChannelIdle() const
{
    const device::SharedState &state = m_core.State;
    const int ch = state.ActiveChannel.load();
    // The channel number indexes the per-channel state below, so a value outside 1 to 8 has to be
    // turned away before those lookups.
    if (ch < 1 || ch > 8)
        return false;
    // All the conditions must hold together: link and connection up, a board present, the channel
    // enabled and in work state 1, no request pending and no overheating. A pending request makes
    // the channel count as busy, so a new one doesn't replace it.
    return state.LinkUp.load() == 1 && state.ChannelBoardType[ch].load() > 0
            && state.ChannelEnabled[ch].load() == 1 && state.ChannelWorkState[ch].load() == 1
            && state.Requests.get(ch).Action == 0 && state.ChannelOverheat[ch].load() == 0
            && state.ConnectionReady.load() == 1;
}

void TWorkForm::setEditorButtonsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtn1, BitBtn7, BitBtn8, ListBox1, Edit101,
                 Edit102, Edit103, Edit104, Edit105, Edit106, Edit107, Edit108, Edit38, Edit39})
        w->setEnabled(enabled);
}

// Applies the edited mode. Without CheckBox19 it stores at once; with it, the click just starts
// the potential measurement and returns, and finishOcpWait stores the mode later. A click during a
// running wait is ignored.
void TWorkForm::BitBtn1Click()
{
    if (m_ocpWait.active())
        return;
    if (m_core.Config.SchedulerOption == 1) {
        // With this option on, each reference pair's relative flag is set from its list choice:
        // choice 1 means relative, another value does not. The fields are shown again so that the
        // widgets agree with the flags before anything is applied.
        EditorFields fields = collectFields();
        for (techniques::ReferenceField *pair :
                {&fields.Reference7, &fields.Reference8, &fields.Reference9, &fields.Reference10,
                        &fields.Reference11, &fields.Reference12, &fields.Reference13,
                        &fields.Reference14, &fields.Reference15, &fields.Reference16,
                        &fields.Reference17, &fields.Reference18})
            pair->relative = pair->choice == 1;
        showFields(fields);
    }
    // Cleared on both paths, so a value measured for an earlier apply can't enter the checks of
    // this one.
    m_core.State.OcpValue = 0.0;
    if (!CheckBox19->isChecked()) {
        OcpMeasured = false;
        Label109->setText(u"не измерял"_s);
        setFontColour(Label109, Qt::black);
        StoreAppliedMode();
        StringGrid1->viewport()->update();
        return;
    }
    ShowEditorWarning(u"Проверяю потенциал РЦ"_s, 0);
    OcpWaitActive = 1;
    m_shell.DisableChannelControls();
    // The channel is remembered because the active channel may change during the wait; polling and
    // a stop after a timeout must address the channel that was asked.
    m_ocpChannel = m_core.State.ActiveChannel.load();
    const bool posted = activeChannelIdle();
    // The failure flag is cleared before the request goes out, otherwise a failure left from an
    // earlier measurement would be taken for this one. When the channel is not idle nothing is
    // posted, and the wait is told so through posted.
    if (posted) {
        m_core.State.OcpFailed = 0;
        m_core.State.Requests.post(m_ocpChannel, device::Action::MeasureOcp);
    }
    m_ocpWait.start(techniques::OcpWait::Clock::now(), posted);
    Timer2->start();
    // The wait runs from a timer: the editor's buttons rest until it ends, and no nested event
    // loop lets a second Apply start inside the first.
    setEditorButtonsEnabled(false);
    m_ocpPoll->start();
    // Polls once immediately, so an outcome that is already known needs no timer tick. This has to
    // come last: finishOcpWait stops the timer and enables the buttons, and starting or disabling
    // them afterwards would undo that.
    pollOcpWait();
}

// Gives the wait the current time, the channel's pending action and the failure flag. Nothing
// happens while the answer is Waiting; another outcome ends the wait through finishOcpWait.
void TWorkForm::pollOcpWait()
{
    const device::SharedState &state = m_core.State;
    const auto outcome = m_ocpWait.poll(techniques::OcpWait::Clock::now(),
            state.Requests.get(m_ocpChannel).Action, state.OcpFailed.load() == 1);
    if (outcome != techniques::OcpWait::Outcome::Waiting)
        finishOcpWait(outcome);
}

// Drops the OcpWaitActive mark without ending the wait itself, which goes on in m_ocpWait until a
// poll returns an outcome.
void TWorkForm::Timer2Timer()
{
    OcpWaitActive = 0;
    Timer2->stop();
}

// Ends the measurement step and carries on with the apply that BitBtn1Click put off. The mode is
// stored after a failed measurement too; the check then works with OcpMeasured set and whatever
// OcpValue holds.
void TWorkForm::finishOcpWait(techniques::OcpWait::Outcome outcome)
{
    using Outcome = techniques::OcpWait::Outcome;
    m_ocpPoll->stop();
    OcpWaitActive = 0;
    // The replacement by Stop names the MeasureOcp request it expects to find, rather than
    // overwriting the channel's request unconditionally.
    if (outcome == Outcome::TimedOut)
        (void)m_core.State.Requests.setIf(m_ocpChannel,
                device::ChannelRequest{device::Action::MeasureOcp, 0},
                device::ChannelRequest{device::Action::Stop, 1});
    setEditorButtonsEnabled(true);
    deriveFactors();
    // A measurement that failed still counts as made: Label109 then says so in red.
    OcpMeasured = true;
    if (outcome == Outcome::Failed) {
        Label109->setText(u"не измерен"_s);
        setFontColour(Label109, Red);
    } else {
        // Converts the stored value into the unit chosen in ComboBox27 and rounds it to three
        // significant digits. For example, a value of 250 with a factor of 1000 is shown as 0.25.
        const double shown =
                common::RoundSignificant3(m_core.State.OcpValue.load() / PotentialFactor);
        Label109->setText(
                text(common::FloatToText(shown, separator())) + u" "_s + ComboBox27->currentText());
        setFontColour(Label109, Qt::black);
    }
    StoreAppliedMode();
    StringGrid1->viewport()->update();
}

// Stores the shown mode in the file a start reads, and records the success in the job or the
// programmer. With no mode chosen it just resets the warnings and colours and stops the blink.
void TWorkForm::StoreAppliedMode()
{
    // Reset before the check runs, so that a warning raised by applyFields stays on view
    // afterwards.
    ShowEditorWarning(u"Предупреждений нет"_s, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{
                 ComboBox1, ComboBox2, ComboBox3, ComboBox25, ComboBox4, Edit2, Edit34, Edit35})
        paintBase(w, White);
    const auto kind = static_cast<ModeKind>(m_selectedKind);
    if (kind != ModeKind::None) {
        const techniques::JobState job = m_core.Jobs.state();
        const techniques::EditorJob editor = techniques::editorJob(job);
        const std::filesystem::path file = techniques::applyFile(programFolder(), editor, kind);
        std::error_code ignored;
        // This overload reports through the error code instead of throwing, and an already
        // existing folder is no error.
        std::filesystem::create_directories(file.parent_path(), ignored);
        const techniques::EditorApplyReport applied = applyFields(file);
        if (!applied.ok()) {
            // Nothing was stored: the job, the programmer and the blink stay as they were, and
            // no start runs the older file in place of the refused values.
            ShowEditorWarning(text(applied.message), 2);
            noteShownModeApplied(false);
            return;
        }
        noteShownModeApplied(true);
        // A programmer step is recorded in the job state and then passed to the programmer with
        // its description. A single mode just needs its caption on the shell.
        if (editor.editsStep()) {
            m_core.Jobs.update(
                    [kind](techniques::JobState &j) { techniques::recordApplied(j, kind); });
            m_programmer->stepApplied(editor.editedStep, text(applied.stepDescription));
        } else {
            setJobLabel(text(techniques::modeKindCaption(kind)), true);
        }
    }
    stopBlink();
}

// Runs the same check and correction as an apply but writes to a path of the caller's choice. It
// neither notes the mode as applied nor stops the blink, so saving a work file doesn't count as
// applying it.
Status TWorkForm::WriteModeFile(const std::filesystem::path &path)
{
    const techniques::EditorApplyReport applied = applyFields(path);
    if (!applied.ok())
        return Error{applied.message};
    return Status::success();
}

// The common route for applying, saving and rechecking. ReadModeFile calls it with an empty path
// because it wants the check of the shown values. The report goes back to the caller, who decides
// what a failure means.
techniques::EditorApplyReport TWorkForm::applyFields(const std::filesystem::path &file)
{
    LayoutEditorPanels();
    EditorFields fields = collectFields();
    const techniques::JobState job = m_core.Jobs.state();
    // The duration and memory share come from the edited step as they stood before this check;
    // showCheck may replace them in the job state afterwards.
    const techniques::EditorApplyReport report = techniques::applyEditor(fields,
            {captionContext(), checkContext(), file, job.JobDuration[job.EditedStep],
                    job.JobMemoryPercent[job.EditedStep]});
    // The fields are shown before showCheck runs. That call may put a refused text back to its
    // last accepted one, and showing the fields later would overwrite the restored text.
    showFields(fields);
    applyCaptions(report.captions);
    LayoutEditorPanels();
    // A check stopped by a text that is no number is reported through the outcome.
    (void)showCheck(report.check);
    setFactors(report.factors);
    return report;
}

// Loads a mode file into the editor and checks the result. A missing file counts as a fresh start
// and not as an error, while an unreadable one is reported after the values still on screen have
// been checked.
Status TWorkForm::ReadModeFile(const std::filesystem::path &path)
{
    // Clears red marks left by an earlier file; showRangeFit below paints them again if this
    // file's ranges don't fit either.
    for (QWidget *w : std::initializer_list<QWidget *>{Edit28, ComboBox1, ComboBox2, ComboBox5})
        paintBase(w, White);
    deriveFactors();
    Status result = Status::success();
    // A technique never applied on this computer has no file yet: the editor then starts from
    // the values it shows.
    const bool fresh = m_selectedKind != 0 && !std::filesystem::exists(path);
    if (m_selectedKind != 0 && !fresh) {
        Result<techniques::ModeParameters> parameters = techniques::ModeParameterFile::read(path);
        if (!parameters) {
            result = Error{parameters.message()};
        } else {
            const techniques::ReadFields read = techniques::parametersToFields(
                    *parameters, collectFields(), m_core.Config, separator());
            showFields(read.fields);
            if (!read.fit.warning.empty()) {
                ShowEditorWarning(text(read.fit.warning), 2);
                showRangeFit(read.fit);
            }
            StringGrid1->item(0, 1)->setText(u"Длительность, "_s + ComboBox11->currentText());
        }
    }
    techniques::EditorApplyReport checked = applyFields({});
    // Those values the model cannot run were just moved within its limits; checked again, they
    // are the defaults it offers, not corrections of what the user typed.
    if (fresh && !checked.check.error)
        checked = applyFields({});
    BitBtn7->setEnabled(true);
    // A reading error takes precedence over a check error, since the check then concerned the old
    // values and not those of the file.
    if (!result)
        return result;
    if (checked.check.error)
        return Error{*checked.check.error};
    return Status::success();
}

void TWorkForm::showRangeFit(const techniques::RangeFit &fit)
{
    ShowInstrumentOptions();
    if (fit.potentialRange)
        paintBase(ComboBox1, Red);
    if (fit.currentRange)
        paintBase(ComboBox2, Red);
    if (fit.finestCurrentRange)
        paintBase(ComboBox5, Red);
    LayoutEditorPanels();
}

// Gathers what the checks need besides the fields. It is built afresh for each check because
// channel state, job and measured potential can change between two of them. The constants are
// passed by pointer, so the context must not outlive m_core.
techniques::CheckContext TWorkForm::checkContext() const
{
    const techniques::JobState job = m_core.Jobs.state();
    techniques::CheckContext context{m_core.Config,
            m_core.LimitsCache.limits(instrument::protectiveLimitsPath(programFolder().string()))};
    context.ocpValue = m_core.State.OcpValue.load();
    context.ocpCheck = CheckBox19->isChecked();
    context.ocpMeasured = OcpMeasured;
    context.activeChannelIdle = activeChannelIdle();
    context.programmerMode = job.ProgrammerMode == 1;
    context.editedStep = job.EditedStep;
    context.separator = separator();
    context.constants = &m_core.Constants;
    // Limits are kept per pair of ranges, numbered from 1: list positions 0 and 2 look up the key
    // {1, 3}. A pair without an entry gives 0.0 until showCheck stores a default for it.
    const auto limit =
            m_rangeLimits.find({ComboBox1->currentIndex() + 1, ComboBox2->currentIndex() + 1});
    context.rangeLimit = limit == m_rangeLimits.end() ? 0.0 : limit->second;
    context.workOnly = CheckBox6->isChecked();
    context.messageWindowHidden = !m_shell.messageWindowShown();
    return context;
}

// Checks the shown values without writing a file. Corrections made by the check appear in the
// widgets before the report does.
Status TWorkForm::ValidateMode()
{
    EditorFields fields = collectFields();
    const techniques::CheckReport report = techniques::Validate(fields, checkContext());
    showFields(fields);
    return showCheck(report);
}

// Shows a check report in the editor and turns it into a status. An error in the check ends it
// early; otherwise the forecast is shown as well, and an error there is returned in its place.
Status TWorkForm::showCheck(const techniques::CheckReport &report)
{
    // All four marks are hidden first. Shape1 and Shape2 are set again by showForecast, so they
    // stay hidden when the check stops at an error.
    for (QFrame *frame : {Shape1, Shape2, Shape3, Shape6})
        frame->hide();
    m_tableMarks = report.marks;
    StringGrid1->viewport()->update();
    applyColours(report.colours);
    Shape3->setVisible(report.ocpBeforeRequired);
    Shape6->setVisible(report.ocpCheckAdvised);
    setFontColour(Label109, report.ocpUnmeasured ? Red : QColor(0, 0, 0));
    if (report.startFinishCorrected) {
        Panel4->setFixedHeight(278);
        LayoutEditorPanels();
    }
    if (report.irResistanceShare)
        ProgressBar2->setValue(*report.irResistanceShare);
    // Uses the same key as checkContext, so the next check of this pair of ranges finds the
    // default given here.
    if (report.rangeLimitDefault)
        m_rangeLimits[{ComboBox1->currentIndex() + 1, ComboBox2->currentIndex() + 1}] =
                *report.rangeLimitDefault;
    if (report.stepHeight)
        applyLabels({*report.stepHeight});
    if (report.clearMessageWindow)
        m_shell.clearMessageWindow();
    if (report.warning)
        ShowEditorWarning(text(report.warning->text), report.warning->level);
    // The check stops only at a text that is no number: that field gets its last accepted text
    // back; every other check that ran through has accepted the texts it read.
    if (report.error) {
        m_typedFields.restoreRefused();
        return Error{*report.error};
    }
    m_typedFields.acceptAll();
    // The validation's last step is the forecast; it is shown as a forecast of its own would be.
    showForecast(report.forecast);
    if (report.forecast.error)
        return Error{*report.forecast.error};
    return Status::success();
}

// Forecasts from the shown values without validating them first. Unlike showCheck, it neither
// accepts nor restores typed texts.
Status TWorkForm::ForecastMode()
{
    EditorFields fields = collectFields();
    const techniques::ForecastReport report = techniques::Forecast(fields, checkContext());
    showFields(fields);
    showForecast(report);
    if (report.error)
        return Error{*report.error};
    return Status::success();
}

void TWorkForm::showForecast(const techniques::ForecastReport &report)
{
    applyColours(report.colours);
    applyLabels(report.labels);
    const std::uint8_t step = m_core.Jobs.state().EditedStep;
    // Without an estimate the step's stored duration and memory share stay as they were, and so do
    // the three status texts.
    if (report.estimated) {
        m_core.Jobs.update([&report, step](techniques::JobState &j) {
            j.JobDuration[step] = report.duration;
            j.JobMemoryPercent[step] = report.memoryPercent;
        });
        for (int n = 0; n < 3; ++n)
            StatusBar1->setPanelText(n, text(report.statusTexts[static_cast<std::size_t>(n)]));
    }
    if (report.amplitudeShare)
        ProgressBar1->setValue(*report.amplitudeShare);
    Shape1->setVisible(report.cellLeftOn);
    Shape2->setVisible(report.precisionAdvised);
    drawForecast(report);
    if (report.warning)
        ShowEditorWarning(text(report.warning->text), report.warning->level);
    // The state is fetched again after the update above, so the two forecast members receive the
    // new numbers, or the step's earlier ones when there was no estimate.
    const techniques::JobState job = m_core.Jobs.state();
    ForecastDuration = job.JobDuration[step];
    ForecastMemoryPercent = job.JobMemoryPercent[step];
}

void TWorkForm::BitBtn7Click()
{
    std::error_code ignored;
    // The folder is created before the dialog opens, so that the dialog can start there. A failure
    // is ignored and doesn't stop the user from choosing another place.
    std::filesystem::create_directories(workSetupFolder(), ignored);
    if (m_selectedKind == 0)
        return;
    const QString chosen =
            askSaveFileName(this, QString(), WorkFileFilter, u"vwf"_s, pathText(workSetupFolder()));
    if (!chosen.isEmpty())
        SaveWorkFile(chosen.toStdString());
}

// Tests the chosen kind itself, so it doesn't depend on the button's handler having done so. The
// success text is written after the save because the forecast inside it sets the same status
// panel.
void TWorkForm::SaveWorkFile(const std::filesystem::path &path)
{
    if (m_selectedKind == 0)
        return;
    const Status written = WriteModeFile(path);
    if (!written) {
        ShowEditorWarning(text(written.message()), 2);
        return;
    }
    StatusBar1->setPanelText(0, u"Рабочие параметры сохранены в файл "_s + pathText(path));
}

void TWorkForm::BitBtn8Click()
{
    std::error_code ignored;
    std::filesystem::create_directories(workSetupFolder(), ignored);
    const QString chosen = QFileDialog::getOpenFileName(
            this, QString(), pathText(workSetupFolder()), WorkFileFilter);
    // A cancelled dialog passes on an empty path instead of returning, so OpenWorkFile still stops
    // the blink and validates the shown values.
    OpenWorkFile(chosen.isEmpty() ? std::filesystem::path()
                                  : std::filesystem::path(chosen.toStdString()));
}

// Shows a saved work file in the editor without applying it. The file is read before anything
// changes, and the kind it contains replaces the selected one. Stopping the blink and validating
// happen on each path, including an empty path and a refused file.
void TWorkForm::OpenWorkFile(const std::filesystem::path &path)
{
    if (!path.empty()) {
        Result<techniques::ModeParameters> opened = techniques::readWorkFile(path, m_core.Config);
        if (!opened) {
            // A file the editor cannot take leaves the technique shown as it was.
            ShowEditorWarning(text(opened.message()), 2);
        } else {
            const ModeKind kind = opened->kind;
            const techniques::ReadFields read = techniques::parametersToFields(
                    *opened, collectFields(), m_core.Config, separator());
            const techniques::JobState job = m_core.Jobs.state();
            setSelectedModeKind(kind);
            whitealllabels();
            showOnlyPanel(kind);
            fillRangeLists(kind);
            setupTableForKind(kind);
            // Must follow the list and table setup: refilling clears the lists and limits their
            // positions to the old choice, so range and unit choices from the file would be lost
            // if shown earlier.
            showFields(read.fields);
            if (!read.fit.warning.empty())
                showRangeFit(read.fit);
            if (Chart1->height() < 30)
                Chart1->setFixedHeight(32);
            paintBase(modeEntry(kind), SkyBlue);
            const QString name = text(techniques::modeKindCaption(kind));
            if (job.ProgrammerMode == 0)
                Label37->setText(u"Единичный режим"_s);
            Label44->setText(name);
            if (job.ProgrammerMode == 0)
                setJobLabel(name, true);
            UpdateModeCaptions();
            BitBtn1->setEnabled(true);
            BitBtn7->setEnabled(true);
            StringGrid1->item(0, 1)->setText(u"Длительность, "_s + ComboBox11->currentText());
            ShowEditorWarning(u"Успешно открыт файл с параметрами режима: "_s + name, 0);
            // Opening stores nothing: until it is applied, a start would run an older file.
            noteShownModeApplied(false);
            // The range warning is shown after the success message because the later message is
            // the one left for the user; in the other order the misfit would be covered.
            if (!read.fit.warning.empty())
                ShowEditorWarning(text(read.fit.warning), 2);
            applyVoltmeterRule(kind);
        }
    }
    stopBlink();
    // Validation comes last, when kind, lists, fields and radio buttons agree with each other, and
    // its failure goes to reportFailure.
    reportFailure(ValidateMode());
}

} // namespace ovalis::ui
