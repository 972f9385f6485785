/*
 * Builds the main window's run panels and keeps their buttons in step with the instrument.
 * UpdateRunButtons copies the shared state into a plain input structure, has PlanRunControls turn
 * that into a plan, and applies the plan through setRunControl, which also passes each change to
 * the measurement window. DisableChannelControls takes the same route to switch the controls off.
 * buildRunPanels must have run before the other methods, since they use its widget pointers
 * without a test.
 */
#include "core/control/RunControls.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/shell/TSetupForm.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using control::RunControl;

void TMainForm::buildRunPanels(QWidget *central)
{
    auto panel = [central](const QString &name, QRect geometry) {
        auto *frame = namedChild<QFrame>(central, name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setGeometry(geometry);
        return frame;
    };
    // Every button starts on the same 33 by 33 square at (8, 8), so buttons that share a panel
    // need positions of their own afterwards.
    auto runButton = [](QFrame *parent, const QString &name, const QString &text,
                             const QString &hint) {
        QPushButton *widget = namedButton(parent, name, text, QRect(8, 8, 33, 33));
        widget->setToolTip(hint);
        return widget;
    };
    Panel2 = panel(u"Panel2"_s, QRect(8, 462, 129, 113));
    Label2 = namedLabel(Panel2, u"Label2"_s, u"Активный канал"_s, QRect(8, 3, 115, 15));
    Label28 = namedLabel(Panel2, u"Label28"_s, u"-"_s, QRect(8, 18, 115, 15));
    Label28->setAlignment(Qt::AlignHCenter);
    BitBtn11 = runButton(Panel2, u"BitBtn11"_s, u"▶"_s,
            u"Запустить работу в активном канале (номер канала указан выше)"_s);
    BitBtn15 = runButton(Panel2, u"BitBtn15"_s, u"■"_s,
            u"Остановить работу активного канала (номер канала указан выше)"_s);
    BitBtn12 = runButton(Panel2, u"BitBtn12"_s, u"⇩"_s,
            u"Загрузить данные из активного канала (номер канала указан выше)"_s);
    BitBtn43 = runButton(Panel2, u"BitBtn43"_s, u"M"_s,
            u"Запустить мониторинг потенциала и тока в активном канале"_s);
    BitBtn14 = runButton(Panel2, u"BitBtn14"_s, u"||"_s,
            u"Поставить/отменить паузу в активном канале (номер канала указан выше)"_s);
    BitBtn13 = runButton(Panel2, u"BitBtn13"_s, u">|"_s,
            u"Перейти к следующему этапу работы в активном канале"_s);

    Panel1 = panel(u"Panel1"_s, QRect(141, 462, 99, 113));
    Label1 = namedLabel(Panel1, u"Label1"_s, u"Все каналы"_s, QRect(8, 3, 85, 15));
    // Starts empty and one pixel wide; UpdateRunButtons fills in the channel list, fits the width
    // to it and centres it.
    Label29 = namedLabel(Panel1, u"Label29"_s, QString(), QRect(8, 18, 1, 15));
    BitBtn6 = runButton(Panel1, u"BitBtn6"_s, u"■"_s,
            u"Немедленно остановить работу по всем возможным каналам (номера каналов указаны "
            u"выше)"_s);
    BitBtn7 = runButton(Panel1, u"BitBtn7"_s, u"⇩"_s,
            u"Загрузить данные со всех включенных каналов (номера каналов указаны выше)"_s);
    // Stacks the two buttons: the upper one covers 37 to 69 and the lower one 74 to 106, so both
    // fit the panel's height of 113.
    BitBtn6->move(8, 74);
    BitBtn7->move(8, 37);

    // The on-the-fly panel; the layouts place it beside the run panels.
    Panel3 = panel(u"Panel3"_s, QRect(8, 462, 150, 113));
    Label45 = namedLabel(Panel3, u"Label45"_s, u"Управление прибором"_s, QRect(4, 2, 142, 15));
    Edit12 = namedChild<QLineEdit>(Panel3, u"Edit12"_s);
    Edit12->setGeometry(4, 19, 90, 20);
    m_typedFields.watch(Edit12);
    Label49 = namedLabel(Panel3, u"Label49"_s, u"мВ"_s, QRect(98, 21, 48, 15));
    BitBtn42 = namedButton(Panel3, u"BitBtn42"_s, u"Задать пот-л"_s, QRect(4, 42, 142, 22));
    BitBtn19 = namedButton(Panel3, u"BitBtn19"_s, u"Реверс развертки"_s, QRect(4, 66, 142, 22));
    BitBtn20 = namedButton(Panel3, u"BitBtn20"_s, u"Завершить циклом"_s, QRect(4, 89, 142, 21));
    Panel3->hide();

    N12 = new QAction(u"Калибровки"_s, this);
    N12->setObjectName(u"N12"_s);
    N22 = new QAction(u"Обслуживание прибора"_s, this);
    N22->setObjectName(u"N22"_s);
}

void TMainForm::setRunControl(int controlIndex, bool enabled)
{
    // The measurement window's twins follow once it is built; its first showing catches up.
    if (m_peers.Live != nullptr)
        m_peers.Live->setRunControlEnabled(static_cast<RunControl>(controlIndex), enabled);
    // There is no default branch, so a value without a case changes nothing in this window. A new
    // RunControl needs a case here, or its widget will not follow the plan.
    switch (static_cast<RunControl>(controlIndex)) {
    case RunControl::Start:
        BitBtn11->setEnabled(enabled);
        break;
    case RunControl::Stop:
        BitBtn15->setEnabled(enabled);
        break;
    case RunControl::Load:
        BitBtn12->setEnabled(enabled);
        break;
    case RunControl::Monitor:
        BitBtn43->setEnabled(enabled);
        break;
    case RunControl::Pause:
        BitBtn14->setEnabled(enabled);
        break;
    case RunControl::Next:
        BitBtn13->setEnabled(enabled);
        break;
    case RunControl::StopAll:
        BitBtn6->setEnabled(enabled);
        break;
    case RunControl::LoadAll:
        BitBtn7->setEnabled(enabled);
        break;
    case RunControl::Calibrations:
        N12->setEnabled(enabled);
        break;
    case RunControl::Service:
        N22->setEnabled(enabled);
        break;
    case RunControl::Reverse:
        BitBtn19->setEnabled(enabled);
        break;
    case RunControl::SetValue:
        // One control stands for the field, its button and both labels, so they grey out together.
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (QWidget *widget : {static_cast<QWidget *>(BitBtn42), static_cast<QWidget *>(Edit12),
                     static_cast<QWidget *>(Label49), static_cast<QWidget *>(Label45)})
            widget->setEnabled(enabled);
        break;
    case RunControl::FinishCycle:
        BitBtn20->setEnabled(enabled);
        break;
    }
}

// Goes through setRunControl, so the measurement window's twins are switched off too. Click
// handlers call it before they post a request, which keeps a second click from acting on outdated
// button states; UpdateRunButtons can then enable controls again from a fresh plan.
void TMainForm::DisableChannelControls()
{
    for (int control = 0; control < static_cast<int>(control::RunControlCount); ++control)
        setRunControl(control, false);
}

void TMainForm::UpdateRunButtons()
{
    try {
        device::SharedState &state = m_core.State;
        int a = state.ActiveChannel.load();
        // The number indexes RadioButton, so it is checked first; without a valid channel the
        // earlier choice stays marked.
        if (instrument::isChannel(a))
            RadioButton[a]->setChecked(true);

        control::RunControlInputs in;
        in.ActiveChannel = state.ActiveChannel.load();
        in.LinkUp = state.LinkUp.load() == 1;
        in.ConnectionReady = state.ConnectionReady.load() == 1;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            in.Channels[ch] = control::readChannelView(state, ch);
        if (instrument::isChannel(in.ActiveChannel))
            in.RunningModeKind = state.channelStatus(in.ActiveChannel).RunningModeKind;
        in.WorkProgramPresent = techniques::WorkProgramPresent(m_core.Jobs.state());
        in.ServiceWindowShown = serviceWindowShown();
        in.AccessCode = accessCode();

        control::RunControlPlan plan = control::PlanRunControls(in);
        // The general switch-off has to precede the single entries, or it would undo them. An
        // entry without a value leaves its control alone: after a switch-off, a plan that holds
        // true for Start and nothing else ends with Start as the only enabled control.
        if (plan.DisableAllFirst)
            DisableChannelControls();
        for (std::size_t k = 0; k < plan.Enabled.size(); ++k)
            if (plan.Enabled[k])
                setRunControl(static_cast<int>(k), *plan.Enabled[k]);
        if (plan.StartStopAllTimer)
            Timer6->start();
        Label29->setText(QString::fromStdString(plan.ChannelList));
        // The label must take its new width before it is centred: at 41 pixels in a panel of 99 it
        // lands at (99 - 41) / 2 = 29.
        Label29->adjustSize();
        Label29->move((Panel1->width() - Label29->width()) / 2, Label29->y());
    } catch (const std::exception &) {
        // The controls keep the states set so far.
    }
}

} // namespace ovalis::ui
