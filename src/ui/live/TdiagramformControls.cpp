/*
 * Turns clicks and edits in the measurement window into channel commands, view changes and unit
 * settings. connectRunControls ties the widgets to the handlers, which draw nothing themselves:
 * they change fields, panels or shared state and raise RedrawRequested, and the drawing follows
 * later from the main window's poll. Stop and monitoring post their command directly, while start
 * hands the question to the start window. Unit choices go through the setup file, which is then
 * loaded again. The handlers use the peer windows without a null check, so setPeers has to come
 * before the first click.
 */
#include "core/common/NumericHelpers.h"
#include "core/control/ChannelCommands.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/settings/SetupFile.h"
#include "core/techniques/JobSelection.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/MainWindowView.h"
#include "ui/shell/ProgramShell.h"
#include "ui/shell/StartWindow.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/TPopupform.h"

#include <QCursor>
#include <QLineEdit>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace { } // namespace

// Needs the widgets to exist already and should run once: a second run would connect the lambdas
// again, and one click on an arrow would then step its field twice.
void Tdiagramform::connectRunControls()
{
    connect(BitBtn28, &QPushButton::clicked, this, &Tdiagramform::BitBtn28Click);
    connect(BitBtn29, &QPushButton::clicked, this, &Tdiagramform::BitBtn29Click);
    connect(BitBtn31, &QPushButton::clicked, this, &Tdiagramform::BitBtn31Click);
    connect(BitBtn30, &QPushButton::clicked, this, &Tdiagramform::BitBtn30Click);
    connect(BitBtn32, &QPushButton::clicked, this, &Tdiagramform::BitBtn32Click);
    connect(BitBtn12, &QPushButton::clicked, this, &Tdiagramform::BitBtn12Click);
    connect(BitBtn13, &QPushButton::clicked, this, &Tdiagramform::BitBtn13Click);
    connect(SpeedButton15, &QToolButton::clicked, this, [this] {
        // Opens the information panel just far enough to show the whole table, with 6 pixels below
        // it. The button connected next folds it back to a fixed 33 pixels.
        Panel10->resize(Panel10->width(), StringGrid2->y() + StringGrid2->height() + 6);
    });
    connect(BitBtn27, &QPushButton::clicked, this,
            [this] { Panel10->resize(Panel10->width(), 33); });
    // Cycle fields stop at 100 and step fields at 10. The flag is the direction, true for up.
    const std::tuple<QToolButton *, QLineEdit *, int, bool> arrows[] = {
            {SpeedButton9, Edit1, 100, true}, {SpeedButton10, Edit1, 100, false},
            {SpeedButton11, Edit2, 10, true}, {SpeedButton12, Edit2, 10, false},
            {SpeedButton23, Edit3, 100, true}, {SpeedButton24, Edit3, 100, false},
            {SpeedButton25, Edit4, 10, true}, {SpeedButton26, Edit4, 10, false}};
    // The init-captures copy the row's values into each lambda, because the loop variables are
    // gone by the time a button is clicked.
    for (auto [button, field, limit, up] : arrows)
        connect(button, &QToolButton::clicked, this,
                [this, field = field, limit = limit, up = up] { stepField(field, limit, up); });
    for (auto [button, tick] : {std::pair{SpeedButton13, true}, std::pair{SpeedButton14, false}})
        connect(button, &QToolButton::clicked, this, [this, tick = tick] {
            // While the window is restricted to the active channel, showing or clearing all
            // channels at once is ignored and the boxes keep their ticks.
            if (CheckBox27->isChecked())
                return;
            for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
                CheckBox[ch]->setChecked(tick);
        });
    // Each chart's four margin buttons in order: left axis narrower, wider, bottom axis
    // narrower, wider.
    for (int first : {1, 5, 16})
        for (int k = 0; k < 4; ++k)
            connect(SpeedButtons[first + k], &QToolButton::clicked, this,
                    [this, k] { changeMargin(k < 2 ? 1 : 0, k % 2 == 1); });
    // These four buttons widen diagram 2 by moving the border left; button 21 is the one that
    // moves it right. Each passes itself along so that moveSplit can keep the mouse pointer on it.
    for (int number : {20, 22, 27, 28})
        connect(SpeedButtons[number], &QToolButton::clicked, this,
                [this, number] { moveSplit(true, SpeedButtons[number]); });
    connect(SpeedButtons[21], &QToolButton::clicked, this,
            [this] { moveSplit(false, SpeedButtons[21]); });
    // toggled also fires when code changes the tick, so BitBtn36Click reaches CheckBox28Click
    // through its setChecked.
    connect(CheckBox28, &QCheckBox::toggled, this, &Tdiagramform::CheckBox28Click);
    connect(BitBtn36, &QPushButton::clicked, this, &Tdiagramform::BitBtn36Click);
    for (auto [button, box] : {std::pair{BitBtn21, CheckBox14}, std::pair{BitBtn20, CheckBox11}})
        connect(button, &QPushButton::clicked, this, [this, box = box] {
            box->setChecked(!box->isChecked());
            ArrangePanels();
            ArrangeToolbar();
            // Stored directly instead of through requestRedraw, so the request is also recorded
            // while a redraw is running.
            m_core.State.Signals.RedrawRequested.store(1);
        });

    // The unit caption is watched through eventFilter, and its list reports through activated,
    // which Qt emits for a user's choice but not for setCurrentIndex. Setting a list from code
    // therefore does not write the setup file.
    auto quick = [this](QLabel *caption, QComboBox *list) {
        caption->installEventFilter(this);
        connect(list, &QComboBox::activated, this, [this, list, caption] {
            quickUnitChosen(list, caption,
                    list == ComboBox8 ? settings::SetupLine::PotentialUnit
                                      : settings::SetupLine::CurrentUnit);
        });
    };
    quick(Label17, ComboBox8);
    quick(Label18, ComboBox6);
    const std::pair<QComboBox *, std::size_t> units[] = {
            {ComboBox7, settings::SetupLine::PotentialUnit},
            {ComboBox9, settings::SetupLine::CurrentUnit},
            {ComboBox10, settings::SetupLine::TimeUnit},
            {ComboBox11, settings::SetupLine::ChargeUnit},
            {ComboBox12, settings::SetupLine::ImpedanceUnit}};
    for (auto [list, line] : units)
        connect(list, &QComboBox::activated, this,
                [this, list = list, line = line] { settingsUnitChosen(list, line); });
    connect(Timer1, &QTimer::timeout, this, &Tdiagramform::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &Tdiagramform::Timer2Timer);

    // The report table's own controls.
    connect(CheckBox38, &QCheckBox::toggled, this, [this](bool whole) {
        // Calculating over the whole time makes the interval limits meaningless, so both fields
        // are locked while the box is ticked.
        Edit5->setEnabled(!whole);
        Edit6->setEnabled(!whole);
        m_core.State.Signals.RedrawRequested.store(1);
    });
    for (QLineEdit *edit : {Edit5, Edit6})
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &typed) {
            // Typing in either field clears the colour of both, since together they form one
            // interval.
            setFieldColour(Edit5, Qt::white);
            setFieldColour(Edit6, Qt::white);
            // An entry still being typed asks for no redraw.
            for (const char16_t *partial : {u"0", u"", u"  ", u".", u",", u"-"})
                if (typed == QString::fromUtf16(partial))
                    return;
            try {
                common::CleanStrToFloat(typed.toStdString(), regionalDecimalSeparator());
            } catch (const std::exception &) { }
            m_core.State.Signals.RedrawRequested.store(1);
        });
    static const QString hints[] = {
            u"Вывести в отчетную таблицу сами расчитанные значения параметров синего цвета без изменений"_s,
            u"Вывести в отчетную таблицу на сколько % отличается значение для каждого цикла от значения предыдущего для него цикла. Например, для заряда 2-го цикла: 100%*(Q2-Q1)/Q2"_s,
            u"Вывести в отчетную таблицу какой % составляет значение каждого цикла от максимального значения среди всех циклов. Абсолютные значения. Например, для заряда 2-го цикла: 100%*Q2/Qmax"_s};
    ComboBox13->setToolTip(hints[0]);
    connect(ComboBox13, &QComboBox::activated, this, [this](int item) {
        // The clamp keeps the index inside the three hints, even for an item number outside 0 to
        // 2.
        ComboBox13->setToolTip(hints[std::clamp(item, 0, 2)]);
        m_core.State.Signals.RedrawRequested.store(1);
    });
}

// The channel number is checked before it indexes the plan rows. The analyser's messages belong to
// no particular channel here and are cleared even when the number is not valid.
void Tdiagramform::forgetPlanRowAndAnalyserMessages(int ch)
{
    if (instrument::isChannel(ch))
        m_core.Blocks.PlanRowRunning[ch] = 0;
    m_peers.Main->clearAnalyserMessages();
}

// Prepares a start but does not post it. The active channel is read once, so all later steps
// concern the same channel even if the selection changes meanwhile. Plan row, analyser messages
// and open service windows are dealt with before the checks, so they stay cleared or closed when
// the start is then refused.
void Tdiagramform::BitBtn28Click()
{
    device::SharedState &state = m_core.State;
    const int ch = state.ActiveChannel.load();
    forgetPlanRowAndAnalyserMessages(ch);
    for (QWidget *service : {m_peers.Service, m_peers.Calibration})
        if (service->isVisible())
            service->close();
    m_shell.DisableChannelControls();
    if (techniques::ProgramCount(m_core.Jobs.state()) <= 0 || state.LinkUp.load() != 1) {
        m_shell.ShowMessageWindow(
                u"Невозможно запустить работу, тк не выбрана рабочая программа"_s);
        return;
    }
    // isChannel must come first: the short-circuit keeps readChannelView from being called with an
    // invalid number. A refusal here is silent.
    if (!instrument::isChannel(ch)
            || !control::commandAllowed(control::ChannelCommand::Start,
                    control::readChannelView(state, ch), true, state.ConnectionReady.load() == 1))
        return;
    if (!m_peers.Main->mayOfferStart(ch))
        return;
    m_peers.Main->setOscillogramMode(true);
    // The start window writes the request when its "Запустить" is pressed.
    m_peers.Start->askToStart(ch, m_shell.experimentName(ch).left(24),
            m_core.Config.ChannelCount > 1
                    ? u"Запустить работу в канале "_s + QString::number(ch) + u" ?"_s
                    : u"Запустить работу ?"_s);
}

// Clears the channel's running plan row before posting Stop. Unlike start and monitoring, it
// leaves the analyser's messages in place.
void Tdiagramform::BitBtn29Click()
{
    const int ch = m_core.State.ActiveChannel.load();
    if (instrument::isChannel(ch))
        m_core.Blocks.PlanRowRunning[ch] = 0;
    m_shell.DisableChannelControls();
    if (instrument::isChannel(ch))
        control::postChannelCommand(m_core.State, ch, control::ChannelCommand::Stop);
}

void Tdiagramform::BitBtn31Click()
{
    const int ch = m_core.State.ActiveChannel.load();
    forgetPlanRowAndAnalyserMessages(ch);
    m_shell.DisableChannelControls();
    // Oscillogram mode is switched off only when the monitoring command was accepted. The return
    // to the DC view below happens either way.
    if (instrument::isChannel(ch)
            && control::postChannelCommand(m_core.State, ch, control::ChannelCommand::Monitor))
        m_peers.Main->setOscillogramMode(false);
    BitBtn13Click();
}

void Tdiagramform::BitBtn30Click()
{
    m_shell.SelectWorkType();
}

void Tdiagramform::BitBtn32Click()
{
    QWidget &save = *m_peers.Save;
    centreOnPrimaryScreen(save);
    save.show();
    save.raise();
}

void Tdiagramform::BitBtn12Click()
{
    Panel7->show();
    Chart3->show();
    BitBtn12->hide();
    Chart1->hide();
    Chart2->hide();
    // The mode is stored before the redraw is requested, so the redraw that follows finds the new
    // value.
    m_core.State.AcMode.store(1);
    PlaceChartButtons();
    requestRedraw();
}

void Tdiagramform::BitBtn13Click()
{
    Panel7->hide();
    BitBtn12->show();
    Chart1->show();
    Chart2->hide();
    Chart3->hide();
    m_core.State.AcMode.store(0);
    // Chart2 was just hidden, so the choice between diagram and histogram is put back to the
    // ordinary diagram to match.
    RadioButton11->setChecked(true);
    PlaceChartButtons();
    requestRedraw();
}

// Reads the field, rounds it and moves it by one, writing a whole number back. Text that cannot be
// read counts as 0, so either arrow then gives 1. With limit 10, up from 10 stays at 10, and down
// from 1 stays at 1.
void Tdiagramform::stepField(QLineEdit *field, int limit, bool up)
{
    double typed = 0.0;
    try {
        typed = common::CleanStrToFloat(field->text().toStdString(), regionalDecimalSeparator());
    } catch (const std::exception &) { }
    const double rounded = std::nearbyint(typed);
    // Converting a NaN, an infinity or a huge number to int would be undefined, so such input is
    // replaced first: large positive values become the limit, everything else 1. The 1e9 bound
    // also keeps value + 1 from overflowing.
    const int value = std::isfinite(rounded) && std::fabs(rounded) < 1e9
            ? static_cast<int>(rounded)
            : (rounded > 0 ? limit : 1);
    field->setText(QString::number(up ? std::min(value + 1, limit) : (value >= 2 ? value - 1 : 1)));
    requestRedraw();
}

// Changes the offset in small steps near zero and large ones beyond, keeping it within 0 to 200.
// Repeated narrowing from 48 gives 28, 8, 4, 0.
void Tdiagramform::changeMargin(int axis, bool wider)
{
    std::int32_t &v = DiagramAxisOffsets[static_cast<std::size_t>(axis)];
    if (wider) {
        if (v < 6)
            v += 4;
        // Tests the value already raised above, so both additions can apply in one click: 0
        // becomes 4, but 4 becomes 8 and then 28. From there it grows by 20, and 188 ends at 200
        // through the cap.
        if (v >= 6)
            v += 20;
        if (v > 200)
            v = 200;
    } else {
        if (v < 12)
            v -= 4;
        if (v >= 12)
            v -= 20;
        if (v < 0)
            v = 0;
    }
    requestRedraw();
}

// Does its work only while diagram 2 has a width. The diagram about to shrink must be more than
// 230 pixels wider than its quick panel, which leaves over 200 pixels beside that panel after a
// 30-pixel step.
void Tdiagramform::moveSplit(bool left, QWidget *button)
{
    if (Panel101->width() > 0) {
        if (left) {
            if (Panel100->width() > Panel8->width() + 230) {
                m_panel101Width += 30;
                ArrangeToolbar();
                m_core.State.Signals.RedrawRequested.store(1);
            }
        } else if (Panel101->width() > Panel13->width() + 230) {
            m_panel101Width -= 30;
            ArrangeToolbar();
            m_core.State.Signals.RedrawRequested.store(1);
        }
        alignPanels();
    }
    // The button may have moved with the border, so the pointer is put back on its centre and
    // repeated clicks keep hitting it. This comes after alignPanels, because the button's final
    // position is needed.
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
}

void Tdiagramform::CheckBox28Click()
{
    // Showing diagram 2 starts it at half of the free width, discarding any earlier border
    // position; a width of 0 stands for a hidden diagram.
    m_panel101Width = CheckBox28->isChecked() ? halfWidth() : 0;
    alignPanels();
    ArrangeToolbar();
    ArrangeToolbar();
}

void Tdiagramform::BitBtn36Click()
{
    // If the box was ticked, this already runs CheckBox28Click. If it was not, Qt emits no signal,
    // and the lines below still bring the width and layout into the hidden state.
    CheckBox28->setChecked(false);
    m_panel101Width = 0;
    ArrangePanels();
    ArrangeToolbar();
}

// Writes the chosen list index, not the unit's text, so the order of the list entries must match
// the numbering used in the setup file. The final false leaves the automatic units setting alone,
// whereas settingsUnitChosen passes true to switch it off.
void Tdiagramform::quickUnitChosen(QComboBox *list, QLabel *caption, std::size_t line)
{
    caption->setText(list->currentText());
    const Status written =
            settings::RewriteSetupLine(m_shell.setupFilePath(), line, list->currentIndex(), false);
    if (!written)
        m_shell.ShowMessageWindow(QString::fromStdString(written.message()));
    else
        QTimer::singleShot(1, this, [this] { m_shell.LoadSetupFile(); });
    list->hide();
}

void Tdiagramform::settingsUnitChosen(QComboBox *list, std::size_t line)
{
    m_shell.closeSettingsWindow();
    const Status written =
            settings::RewriteSetupLine(m_shell.setupFilePath(), line, list->currentIndex(), true);
    if (!written)
        m_shell.ShowMessageWindow(QString::fromStdString(written.message()));
    else
        QTimer::singleShot(1, this, [this] { m_shell.LoadSetupFile(); });
}

// Puts away both quick unit lists when no choice was made in time; quickUnitChosen hides its own
// list after a choice.
void Tdiagramform::Timer1Timer()
{
    for (QComboBox *list : {ComboBox6, ComboBox8}) {
        list->hidePopup();
        list->hide();
    }
}

void Tdiagramform::Timer2Timer()
{
    // Stopping the timer makes it act once per start. It ends any colouring of the interval
    // fields, which typing in either field ends sooner.
    Timer2->stop();
    setFieldColour(Edit5, Qt::white);
    setFieldColour(Edit6, Qt::white);
}

} // namespace ovalis::ui
