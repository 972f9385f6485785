/*
 * Runs the channel table of the main window: which channel is active, which columns show, what the
 * cells hold and how they are painted. RefreshChannelTable settles the active channel first, then
 * lays out the columns, and then applies the rules for each channel's controls, which may take the
 * active role away again. FillChannelColumn writes the values into the cells, and
 * StringGrid1DrawCell later paints them in the channel's colour. The click handlers change one
 * value in the shared state or the view flag and, for the view and step buttons, run the refresh.
 * The editor and live windows must have been handed over before a refresh.
 */
#include "core/control/ChannelTableRules.h"
#include "core/control/RunControls.h"
#include "core/device/Analyser.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/TColorBox.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace mainform {

    void ChannelCellDelegate::paint(
            QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        // The form gets the first chance at each cell; the standard painting runs just for those
        // it declines, so nothing is drawn over its own background.
        if (!m_form.StringGrid1DrawCell(index.column(), index.row(), option.rect, *painter))
            QStyledItemDelegate::paint(painter, option, index);
    }

} // namespace mainform

namespace {

    void makeReadOnly(QTableWidget *grid, int row, int column)
    {
        if (QTableWidgetItem *item = grid->item(row, column))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }

} // namespace

QColor TMainForm::channelColour(int channel) const
{
    const settings::PaletteEntry colour = m_run.colour(channel);
    return {colour.Red, colour.Green, colour.Blue};
}

void TMainForm::showExperimentNameCell(int channel)
{
    setTableCell(StringGrid1, 17, channel, fromUtf8(m_run.experimentName(channel)));
}

void TMainForm::StringGrid1ItemChanged(QTableWidgetItem *item)
{
    // Writes by the program to other rows are ignored here. toStdString gives UTF-8, the form
    // showExperimentNameCell reads back.
    if (item->row() == 17 && instrument::isChannel(item->column()))
        m_run.ExperimentNames[item->column()] = item->text().toStdString();
}

void TMainForm::RefreshChannelTable()
{
    try {
        device::SharedState &state = m_core.State;
        const instrument::DeviceConfig &config = m_core.Config;
        // A stored number outside the channels counts as no active channel.
        if (!instrument::isChannel(state.ActiveChannel.load()))
            state.ActiveChannel.store(0);

        bool several = config.ChannelCount >= 2;
        m_peers.Editor->showActiveChannel(several, state.ActiveChannel.load());
        // With one channel there is nothing to choose: channel 1 is forced active, so the search
        // below is skipped.
        if (config.ChannelCount == 1) {
            state.ActiveChannel.store(1);
            SingleChannelView = 1;
        }
        // The lowest channel that has a board and is switched on takes the free role. With channel
        // 1 off and channels 3 and 5 fitted and on, channel 3 becomes active.
        if (state.ActiveChannel.load() == 0) {
            for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
                if (state.ChannelBoardType[ch].load() != 0
                        && state.ChannelEnabled[ch].load() == 1) {
                    state.ActiveChannel.store(static_cast<std::uint8_t>(ch));
                    RadioButton[ch]->setChecked(true);
                    break;
                }
            }
        }
        int active = state.ActiveChannel.load();
        if (active != 0) {
            Label25->setText(QString::number(active));
            setTextColour(Label25, Qt::blue);
            Label28->setText(QString::number(active));
        } else {
            // The single-channel view has no column to show without an active channel, so the view
            // falls back to all channels.
            SingleChannelView = 0;
            Label28->setText(u"-"_s);
            Label25->setText(u"не выбран! Включите хотябы один канал"_s);
            setTextColour(Label25, Qt::red);
        }

        // A channel whose state matches no text keeps the one its cell shows.
        auto stateText = [&](int ch) {
            return fromUtf8(control::RefreshStateText(
                    control::readChannelView(state, ch), cellText(StringGrid1, 1, ch)));
        };
        if (SingleChannelView == 1) {
            Panel4->show();
            Panel4->raise();
            for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
                // Hidden columns take no width, so the active channel's column stands first and
                // its controls must move there. With channel 4 active, its controls go to
                // controlLeft(1) while those of channel 5 stay at controlLeft(5).
                int left = ch == active ? mainform::controlLeft(1) : mainform::controlLeft(ch);
                for (QWidget *control : {static_cast<QWidget *>(CheckBox[ch]),
                             static_cast<QWidget *>(RadioButton[ch]),
                             static_cast<QWidget *>(ColorBox[ch])}) {
                    control->move(left, control->y());
                    // Channel 1's own place is the one the active channel's controls take, so its
                    // controls would share that spot with them unless hidden.
                    if (ch == 1)
                        control->setVisible(active == 1);
                    // The controls of the hidden columns lie under the oscillograms.
                    if (ch == active)
                        control->raise();
                }
                StringGrid1->setColumnHidden(ch, ch != active);
                StringGrid1->setColumnWidth(ch, mainform::ColumnPitch);
            }
            if (active != 0)
                setTableCell(StringGrid1, 1, active, stateText(active));
        } else {
            for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
                for (QWidget *control : {static_cast<QWidget *>(CheckBox[ch]),
                             static_cast<QWidget *>(RadioButton[ch]),
                             static_cast<QWidget *>(ColorBox[ch])}) {
                    // Undoes the single-channel layout: the active channel's controls return to
                    // their own column, and those of channel 1 are shown again.
                    control->move(mainform::controlLeft(ch), control->y());
                    control->show();
                    control->raise();
                }
                StringGrid1->setColumnHidden(ch, false);
                StringGrid1->setColumnWidth(ch, mainform::ColumnPitch);
                setTableCell(StringGrid1, 1, ch, stateText(ch));
            }
            Panel4->hide();
        }

        placeChannelTable();
        applyChannelControlRules();
        // The rules just applied can clear the active channel, so the view flag is checked a
        // second time; the next refresh then lays out the columns to match.
        if (state.ActiveChannel.load() == 0)
            SingleChannelView = 0;
        m_peers.Live->ApplyActiveChannelOnly();
        // The views raised above must not hide the instruments found: the program has no way
        // on but through that list.
        if (Panel6->isVisible())
            Panel6->raise();
    } catch (const std::exception &) {
        // What was already written stays; the next tick refreshes again.
    }
}

void TMainForm::applyChannelControlRules()
{
    device::SharedState &state = m_core.State;
    // This branch sets fixed values and returns, so the per-channel rules below apply to
    // instruments with two or more channels.
    if (m_core.Config.ChannelCount < 2) {
        RadioButton[1]->setChecked(true);
        CheckBox[1]->setChecked(true);
        CheckBox[1]->setEnabled(false);
        RadioButton[1]->setEnabled(false);
        ColorBox[1]->setEnabled(true);
        state.ActiveChannel.store(1);
        SingleChannelView = 1;
        return;
    }
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        std::optional<control::ChannelControlSetting> setting =
                control::ChannelControlRule(control::readChannelView(state, ch));
        // No setting means the controls stay as they are; likewise, each unset field below leaves
        // its own property alone.
        if (!setting)
            continue;
        // The tick first: a box still enabled copies its new tick into the channel's switch.
        if (setting->CheckTicked)
            CheckBox[ch]->setChecked(*setting->CheckTicked);
        if (setting->CheckEnabled)
            CheckBox[ch]->setEnabled(*setting->CheckEnabled);
        if (setting->RadioTicked)
            RadioButton[ch]->setChecked(*setting->RadioTicked);
        if (setting->RadioEnabled)
            RadioButton[ch]->setEnabled(*setting->RadioEnabled);
        if (setting->ColourEnabled)
            ColorBox[ch]->setEnabled(*setting->ColourEnabled);
        // Clears the role just when this channel still holds it, so a rule for one channel can't
        // deselect another.
        if (setting->LosesActiveRole && state.ActiveChannel.load() == ch)
            state.ActiveChannel.store(0);
    }
}

// Collects the inputs first, lets BuildChannelColumn turn them into texts, then writes the cells.
// The column is passed apart from the channel, so the two need not be equal.
void TMainForm::FillChannelColumn(int channel, int column)
{
    try {
        device::SharedState &state = m_core.State;
        if (!instrument::isChannel(channel))
            return;
        control::ColumnInputs in;
        in.Status = state.channelStatus(channel);
        in.Channel = control::readChannelView(state, channel);
        in.ImpedanceModule = m_core.Config.ImpedanceModulePresent == 1;
        in.ResultFrequency = m_core.Analyser.readings().Frequency;
        in.Last = m_core.Live.lastPoint();
        in.Units = Setup.Units;
        in.AutoUnits = Setup.AutoUnits == 1;
        in.Separator = regionalDecimalSeparator();

        if (state.AcMode.load() == 0)
            ShowDcView();
        else
            ShowImpedanceView();

        control::ColumnTexts texts = control::BuildChannelColumn(in);
        // The unit chosen automatically is kept in the display settings, and the next call passes
        // it back in through in.Units.
        if (in.AutoUnits)
            Setup.Units.ImpedanceUnit = texts.ImpedanceUnit;
        // Row 0 is left alone. Column 0 is shared by all channels, so a caption given here
        // replaces the one written with an earlier column.
        for (int row = 1; row < control::ColumnTexts::Rows; ++row) {
            auto k = static_cast<std::size_t>(row);
            setTableCell(StringGrid1, row, column, fromUtf8(texts.Cells[k]));
            if (texts.Captions[k])
                setTableCell(StringGrid1, row, 0, fromUtf8(*texts.Captions[k]));
        }
        // Outside work state 2 the channel's pickup figure is zeroed and the bar reset, so an
        // earlier reading doesn't linger.
        if (in.Channel.WorkState != 2) {
            state.MainsPickup[channel].store(0.0);
            resetMainsBar();
        }
        m_peers.Live->showColumnTexts(texts);
        // Repeated on every fill because a newly created table item is editable by default. Row
        // 17, the experiment name, is left out so that the user can type in it.
        for (int row = 0; row < 17; ++row)
            makeReadOnly(StringGrid1, row, column);
    } catch (const std::exception &) {
        // What was already written stays.
    }
}

bool TMainForm::StringGrid1DrawCell(int column, int row, const QRect &rect, QPainter &painter) const
{
    // Only rows 5 to 16 of the channel columns are painted here. The start-up test also stands
    // before the use of m_peers.Live, which is null until the windows are handed over.
    if (StartupComplete <= 0 || column < 1 || column > instrument::MaxChannels || row < 5
            || row > 16)
        return false;
    bool on = CheckBox[column]->isChecked();
    // The diagram's background; a diagram that paints none shows white.
    QColor diagram = m_peers.Live->diagramBackground();
    // A switched-off channel's cells are painted here too, in the button colour and without
    // stripes.
    QColor background = !on      ? palette().color(QPalette::Button)
            : !diagram.isValid() ? QColor(Qt::white)
                                 : diagram;
    if (on && row % 2 == 0) {
        // Shifts a colour component by 10 towards the middle, so it stays within 0 to 255: white
        // 255 becomes 245, black 0 becomes 10.
        auto stripe = [](int component) {
            return component <= 100 ? component + 10 : component - 10;
        };
        background = QColor(
                stripe(background.red()), stripe(background.green()), stripe(background.blue()));
    }
    painter.fillRect(rect, background);
    painter.setPen(channelColour(column));
    const QTableWidgetItem *item = StringGrid1->item(row, column);
    // The background is already painted, so an empty cell counts as done; false would let the
    // standard painting cover it.
    if (item == nullptr)
        return true;
    const QRect room = rect.adjusted(2, 2, 0, 0);
    const QString text = item->text();
    // A long value, such as a small current in amperes with its range, is written smaller
    // rather than cut at the column's edge.
    const int width = painter.fontMetrics().horizontalAdvance(text);
    painter.save();
    // A font set in pixels reports a point size of -1 and can't be scaled this way, so it is left
    // as it is.
    if (width > room.width() && painter.font().pointSizeF() > 0) {
        QFont smaller = painter.font();
        // Scales by the room available, but not below 5 points. At 9 points, a text 120 wide in a
        // room of 90 gets 6.75; one 200 wide would need 4.05 and gets 5, so its end may still be
        // cut.
        smaller.setPointSizeF(std::max(5.0, smaller.pointSizeF() * room.width() / width));
        painter.setFont(smaller);
    }
    painter.drawText(room, Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
    return true;
}

void TMainForm::BitBtn48Click()
{
    // This is a request: the refresh goes back to all channels when no channel can be active.
    SingleChannelView = 1;
    RefreshChannelTable();
}

void TMainForm::BitBtn49Click()
{
    // On a one-channel instrument the refresh sets the single-channel view again.
    SingleChannelView = 0;
    RefreshChannelTable();
}

namespace {

    // The same test as the search in RefreshChannelTable; the two must agree on which channels may
    // become active.
    bool canBeActive(const device::SharedState &state, int ch)
    {
        return state.ChannelBoardType[ch].load() != 0 && state.ChannelEnabled[ch].load() == 1;
    }

} // namespace

void TMainForm::activeChannelStepped()
{
    device::SharedState &state = m_core.State;
    // The number is tested before it is used as an index, since stepping may leave it at 0 when no
    // channel qualifies.
    if (instrument::isChannel(state.ActiveChannel.load()))
        RadioButton[state.ActiveChannel.load()]->setChecked(true);
    m_peers.Live->ApplyActiveChannelOnly();
    RefreshChannelTable();
    state.Signals.RedrawRequested.store(1);
}

void TMainForm::BitBtn50Click()
{
    device::SharedState &state = m_core.State;
    int active = state.ActiveChannel.load();
    // Skips channels that can't be active and doesn't wrap round: from 3, with 4 off and 5 on, it
    // goes to 5; from 8 the choice stays. With no active channel the search starts at 1.
    for (int ch = active + 1; ch <= instrument::MaxChannels; ++ch) {
        if (canBeActive(state, ch)) {
            state.ActiveChannel.store(static_cast<std::uint8_t>(ch));
            break;
        }
    }
    activeChannelStepped();
}

void TMainForm::BitBtn51Click()
{
    device::SharedState &state = m_core.State;
    int active = state.ActiveChannel.load();
    // The mirror of the step forward, stopping at channel 1. With no active channel the loop
    // doesn't run, and the choice is left to the refresh.
    for (int ch = active - 1; ch >= 1; --ch) {
        if (canBeActive(state, ch)) {
            state.ActiveChannel.store(static_cast<std::uint8_t>(ch));
            break;
        }
    }
    activeChannelStepped();
}

void TMainForm::RadioButtonClick(int channel)
{
    // One active channel: the other choices go off without running their handlers.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        if (ch != channel && RadioButton[ch]->isChecked()) {
            QSignalBlocker quiet(RadioButton[ch]);
            RadioButton[ch]->setChecked(false);
        }
    }
    // The calls below take no channel number, so the shared state must hold the new choice before
    // they run.
    m_core.State.ActiveChannel.store(static_cast<std::uint8_t>(channel));
    DisableChannelControls();
    m_peers.Live->ApplyActiveChannelOnly();
}

void TMainForm::CheckBoxClick(int channel)
{
    // A disabled box just displays what the rules set, so its tick isn't copied into the channel's
    // switch.
    if (CheckBox[channel]->isEnabled())
        m_core.State.ChannelEnabled[channel].store(CheckBox[channel]->isChecked() ? 1 : 0);
    // The cell painting reads the tick for its background, and no cell text changes here, so the
    // repaint must be asked for.
    StringGrid1->viewport()->update();
}

} // namespace ovalis::ui
