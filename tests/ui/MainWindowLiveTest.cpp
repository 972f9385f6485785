/*
 * Checks the main window as it behaves with an instrument connected, without having one. Connected
 * starts the program, loads a catalogue model and marks its channels and the link as ready in the
 * shared state. From there the tests work in two directions: they write channel states and
 * measured values into the shared state and call the window's refresh methods to see what is
 * displayed, or they call the click handlers and read the requests left in the shared state.
 * Layouts are checked for models with one and with eight channels.
 */
#include "ProgramFixture.h"
#include "core/catalogue/CatalogueEntry.h"
#include "core/control/ChannelTableRules.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

// Reads one cell of the channel table, row first. A cell without an item reads as an empty text,
// so tests that expect nothing need not tell the two cases apart.
QString cell(ui::TMainForm &main, int row, int column)
{
    QTableWidgetItem *item = main.StringGrid1->item(row, column);
    return item != nullptr ? item->text() : QString();
}

// Puts one channel into a given state. Board 0 is an absent channel; work state 1 with action 0 is
// idle, 1 with action 1 is monitoring, and 2 with action 2 is working. Channels are numbered from
// 1, and a channel is switched on unless the last argument says otherwise.
void setChannel(device::SharedState &state, int ch, std::uint8_t board, std::uint8_t work,
        std::int32_t action, std::uint8_t enabled = 1)
{
    state.ChannelBoardType[ch].store(board);
    state.ChannelWorkState[ch].store(work);
    state.ChannelEnabled[ch].store(enabled);
    // The request is stored as already taken. A handler that posts a new one leaves Taken at 0,
    // which is how the tests recognise a fresh request.
    state.Requests.set(ch, {action, 1});
}

/// The program started with a model of the catalogue loaded and the link up.
struct Connected
{
    explicit Connected(Program &program, catalogue::EntryId model) : p(program)
    {
        // The start has to come first: it sets LinkUp to 0, empties the request slots and loads
        // the virtual instrument, so a model or state set earlier would be lost.
        QVERIFY(p.start());
        p.main().Catalogue.FillModelCapabilities(model);
        device::SharedState &state = p.core.State;
        // Channels up to the model's count get a board and the idle state; those above it are
        // marked absent. With a one-channel model only channel 1 exists.
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            setChannel(state, ch, ch <= p.core.Config.ChannelCount ? 1 : 0,
                    ch <= p.core.Config.ChannelCount ? 1 : 0, 0);
        state.LinkUp.store(1);
        state.ConnectionReady.store(1);
    }

    // Held by reference, so the Program has to be declared before Connected and outlive it.
    Program &p;
};

} // namespace

// Each slot builds its own Program and Connected, so shared state changed in one test does not
// reach the next.
class MainWindowLiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // RefreshChannelTable writes the state row and the check boxes for the whole table, while
    // FillChannelColumn writes one channel's values. The test gives channels 2, 3 and 5 different
    // states and checks both methods.
    void channelTableShowsEachChannelsState()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::PoplarBoard3);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        // The test relies on an eight-channel model; with fewer channels the ones used below would
        // be absent.
        QCOMPARE(program.core.Config.ChannelCount, 8);
        setChannel(state, 2, 1, 2, 2);
        device::ChannelStatus working;
        // These values come back as text in the cells checked at the end, after conversion to the
        // chosen units.
        working.RunningModeKind = 1;
        working.StepNumber = 2;
        working.ProgramCycle = 1;
        working.PhysicalCycle = 1;
        working.Potential = 0.25;
        working.Current = 0.001;
        working.PotentialRangeNumber = 1;
        working.CurrentRangeNumber = 2;
        working.StatusBit1 = 1;
        state.setChannelStatus(2, working);
        setChannel(state, 3, 1, 1, 1);
        main.SingleChannelView = 0;
        main.RefreshChannelTable();
        // Makes sure the box starts out checked, so that the unchecked one below is the result of
        // the channel vanishing.
        QVERIFY(main.CheckBox[5]->isChecked());
        // An idle channel that vanishes is switched off.
        setChannel(state, 5, 0, 0, 0);
        main.RefreshChannelTable();
        for (int ch = 1; ch <= 8; ++ch)
            QVERIFY(!main.StringGrid1->isColumnHidden(ch));
        QCOMPARE(cell(main, 1, 1), u"Ожидание"_s);
        QCOMPARE(cell(main, 1, 2), u"Работаю"_s);
        QCOMPARE(cell(main, 1, 3), u"Мониторинг"_s);
        QCOMPARE(cell(main, 1, 5), u"Отсутствует"_s);
        // A working channel cannot be switched off; an absent one cannot be switched on.
        QVERIFY(main.CheckBox[2]->isChecked());
        QVERIFY(!main.CheckBox[2]->isEnabled());
        QVERIFY(!main.CheckBox[5]->isChecked());
        QVERIFY(!main.CheckBox[5]->isEnabled());
        // setChannel had left this at 1 for channel 5, so the 0 was written by the refresh. The
        // table does not only display here, it also changes the shared state.
        QCOMPARE(state.ChannelEnabled[5].load(), 0);
        QVERIFY(main.CheckBox[1]->isEnabled());

        // Unit 1 is the thousandth for both quantities. The values stay in volts and amperes in
        // the shared state and are converted only for display.
        main.Setup.Units.PotentialUnit = 1;
        main.Setup.Units.CurrentUnit = 1;
        main.FillChannelColumn(2, 2);
        QCOMPARE(cell(main, 5, 2), u"2"_s);
        // 0.25 V is shown as 250 mV and 0.001 A as 1 mA. The number after the ampersand is that of
        // the range, 1 for the potential and 2 for the current.
        QCOMPARE(cell(main, 7, 2), u"250 & 1"_s);
        QCOMPARE(cell(main, 8, 2), u"1 & 2"_s);
        QCOMPARE(cell(main, 7, 0), u"Потен-л, мВ"_s);
        QCOMPARE(cell(main, 13, 2), u"Стац. Пот."_s);
        main.FillChannelColumn(3, 3);
        QCOMPARE(cell(main, 1, 3), u"Мониторниг"_s);
        QCOMPARE(cell(main, 8, 3), QString());
        // Without an impedance module the impedance captions are empty.
        QCOMPARE(cell(main, 14, 0), QString());
    }

    // Starts from an active channel of 0 and the table view. The refresh has to correct both
    // itself, because a model with one channel leaves nothing to choose.
    void oneChannelModelActivatesChannelOne()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        QCOMPARE(program.core.Config.ChannelCount, 1);
        program.core.State.ActiveChannel.store(0);
        main.SingleChannelView = 0;
        main.RefreshChannelTable();
        QCOMPARE(program.core.State.ActiveChannel.load(), 1);
        QCOMPARE(main.SingleChannelView, 1);
        QVERIFY(main.RadioButton[1]->isChecked());
        // The only channel must stay switched on, so its box is locked.
        QVERIFY(!main.CheckBox[1]->isEnabled());
        QVERIFY(main.Panel4->isVisible());
        QVERIFY(!main.BitBtn50->isVisible());
        for (int ch = 2; ch <= 8; ++ch)
            QVERIFY(main.StringGrid1->isColumnHidden(ch));
    }

    // With every channel switched off the active channel stays unset and the window asks the user
    // to switch one on. The second half switches two back on and steps between them.
    void noChannelSwitchedOnShowsTheWarning()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::PoplarBoard3);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        for (int ch = 1; ch <= 8; ++ch)
            setChannel(state, ch, 1, 1, 0, 0);
        // 0 stands for no active channel, since channels count from 1.
        state.ActiveChannel.store(0);
        main.RefreshChannelTable();
        QCOMPARE(main.Label25->text(), u"не выбран! Включите хотябы один канал"_s);
        QCOMPARE(main.Label28->text(), u"-"_s);
        QCOMPARE(main.SingleChannelView, 0);

        // Next and previous search only switched-on channels and stop at the ends.
        setChannel(state, 3, 1, 1, 0, 1);
        setChannel(state, 6, 1, 1, 0, 1);
        state.ActiveChannel.store(3);
        // From 3 the search passes over 4 and 5, which are switched off, and stops at 6. A second
        // click finds nothing above 6 and does not wrap round to 3.
        main.BitBtn50Click();
        QCOMPARE(state.ActiveChannel.load(), 6);
        main.BitBtn50Click();
        QCOMPARE(state.ActiveChannel.load(), 6);
        main.BitBtn51Click();
        QCOMPARE(state.ActiveChannel.load(), 3);
        main.BitBtn51Click();
        QCOMPARE(state.ActiveChannel.load(), 3);
    }

    // Takes one channel through idle, monitoring and working and checks which run buttons are
    // offered in each state, then drops the link.
    void runControlsFollowTheChannelState()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        // A mode is chosen beforehand, so the cases below differ only in the state of the channel.
        program.core.Jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 1; });

        struct Case
        {
            std::uint8_t work;
            std::int32_t action;
            bool start, stop, load, monitor, pause, next;
        };

        // An idle channel can be started, loaded or monitored. A monitoring one can only be
        // stopped, and a working one can be stopped, paused or moved on to the next step.
        const Case cases[] = {
                {1, 0, true, false, true, true, false, false},
                {1, 1, false, true, false, false, false, false},
                {2, 2, false, true, false, false, true, true},
        };
        for (const Case &c : cases) {
            setChannel(state, 1, 1, c.work, c.action);
            // Everything is disabled first, so a button found enabled was enabled for this case
            // and is not left over from the one before.
            main.DisableChannelControls();
            main.UpdateRunButtons();
            QCOMPARE(main.BitBtn11->isEnabled(), c.start);
            QCOMPARE(main.BitBtn15->isEnabled(), c.stop);
            QCOMPARE(main.BitBtn12->isEnabled(), c.load);
            QCOMPARE(main.BitBtn43->isEnabled(), c.monitor);
            QCOMPARE(main.BitBtn14->isEnabled(), c.pause);
            QCOMPARE(main.BitBtn13->isEnabled(), c.next);
        }
        // The last case left the channel working. The idle state set next has to turn this around.
        QCOMPARE(main.N22->isEnabled(), false);
        setChannel(state, 1, 1, 1, 0);
        main.UpdateRunButtons();
        QCOMPARE(main.N22->isEnabled(), true);
        QCOMPARE(main.N12->isEnabled(), false);
        // The channel itself stays idle here, a state in which three of these buttons were
        // enabled, so it is the lost link alone that disables them.
        state.LinkUp.store(0);
        main.UpdateRunButtons();
        for (QWidget *run : {main.BitBtn11, main.BitBtn15, main.BitBtn12, main.BitBtn43})
            QVERIFY(!run->isEnabled());
        QVERIFY(!main.N22->isEnabled());
    }

    // Calls the click handlers directly, which works even for a disabled button. Each handler
    // therefore has to check the channel's state itself before it writes a request.
    void buttonsWriteTheirRequestsOnlyInTheirStates()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        using Click = void (ui::TMainForm::*)();

        struct Case
        {
            const char *name;
            Click click;
            std::uint8_t work;
            std::int32_t action;
            // Nothing written needs a value of its own, because 0 is a real result: it is the
            // action left by a stop.
            std::int32_t expected; ///< the slot's action afterwards; -1 = nothing written
        };

        const Case cases[] = {
                {"stop while working", &ui::TMainForm::BitBtn15Click, 2, 2, 0},
                {"stop while idle", &ui::TMainForm::BitBtn15Click, 1, 0, -1},
                {"load while idle", &ui::TMainForm::BitBtn12Click, 1, 0, 3},
                {"load while working", &ui::TMainForm::BitBtn12Click, 2, 2, -1},
                {"monitoring while idle", &ui::TMainForm::BitBtn43Click, 1, 0, 1},
                {"pause while working", &ui::TMainForm::BitBtn14Click, 2, 2, 4},
                {"pause while monitoring", &ui::TMainForm::BitBtn14Click, 1, 1, -1},
                {"next while working", &ui::TMainForm::BitBtn13Click, 2, 2, 5},
                {"reverse while monitoring", &ui::TMainForm::BitBtn19Click, 1, 1, 10},
                {"finish while working", &ui::TMainForm::BitBtn20Click, 2, 2, 12},
                {"finish while idle", &ui::TMainForm::BitBtn20Click, 1, 0, -1},
        };
        for (const Case &c : cases) {
            // Resets the slot before each click, so neither the action nor the Taken mark of the
            // previous case can decide the result.
            setChannel(state, 1, 1, c.work, c.action);
            state.ActiveChannel.store(1);
            (main.*c.click)();
            device::ChannelRequest request = state.Requests.get(1);
            if (c.expected < 0) {
                // Both parts are compared: a handler that wrongly wrote the same action again
                // would still be caught by Taken being 0.
                QVERIFY2(request.Taken == 1 && request.Action == c.action, c.name);
            } else {
                QVERIFY2(request.Action == c.expected && request.Taken == 0, c.name);
            }
        }

        // A set value without a digit is refused and nothing is sent.
        setChannel(state, 1, 1, 2, 2);
        main.Edit12->setText(u"abc"_s);
        main.BitBtn42Click();
        QCOMPARE(state.Requests.get(1), (device::ChannelRequest{2, 1}));
        // With millivolts chosen, the 250 typed in is sent as 0.25 V. Action 11 tells the device
        // side that a set value is waiting.
        main.Setup.Units.PotentialUnit = 1;
        main.Edit12->setText(u"250"_s);
        main.BitBtn42Click();
        QCOMPARE(state.Requests.get(1), (device::ChannelRequest{11, 0}));
        QCOMPARE(state.setValueRequest().Value, 0.25);
        // A refused text leaves the field with the value last sent.
        main.Edit12->selectAll();
        // Typed key by key over the selection, as a user would do it. setText() would not count as
        // editing, because it does not send textEdited.
        QTest::keyClicks(main.Edit12, u"zero"_s);
        main.BitBtn42Click();
        QCOMPARE(main.Edit12->text(), u"250"_s);
        QCOMPARE(state.setValueRequest().Value, 0.25);
    }

    // Feeds one channel with values around the end of its current range and then switches the cell
    // off. The labels for overload, mode and cell have to follow each new status.
    void readoutsChooseUnitsAndMarkOverload()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        instrument::DeviceConfig &config = program.core.Config;
        QVERIFY(config.CurrentRangeCount >= 2);
        // With automatic units the current unit is derived from the full scale of the active
        // range, not from the measured value.
        main.Setup.AutoUnits = 1;
        setChannel(state, 1, 1, 2, 2);
        device::ChannelStatus s;
        s.StatusBit1 = 1;
        s.StatusBit2 = 1;
        s.PotentialRangeNumber = 1;
        s.CurrentRangeNumber = 1;
        double fullScale = config.currentRange(1).FullScale;
        // 1.02 of full scale is not yet an overload and 1.03 is, so the limit lies between the
        // two. A change of the limit beyond either factor fails here.
        s.Current = 1.02 * fullScale;
        s.Potential = 0.1;
        state.setChannelStatus(1, s);
        main.UpdateLiveValues();
        QCOMPARE(main.Setup.Units.CurrentUnit, control::AutoCurrentUnit(fullScale));
        QVERIFY(main.Label44->isHidden());
        QCOMPARE(main.Label42->text(), u"Потен."_s);
        QVERIFY(!main.Label40->isHidden());

        s.Current = 1.03 * fullScale;
        state.setChannelStatus(1, s);
        main.UpdateLiveValues();
        QVERIFY(!main.Label44->isHidden());
        QCOMPARE(main.Label11->palette().color(QPalette::WindowText), QColor(Qt::red));

        // External cell connected, cell switched off: the current reads 0.
        s.StatusBit1 = 0;
        // The status still carries 1.03 of full scale as its current, so the 0 shown is put there
        // by the readout because StatusBit1 is off.
        state.setChannelStatus(1, s);
        main.UpdateLiveValues();
        QCOMPARE(main.Label11->text(), u"0"_s);
        QCOMPARE(main.Label42->text(), u"Вольтм."_s);
        QVERIFY(main.Label40->isHidden());
        QVERIFY(!main.Label41->isHidden());
    }

    // A value of many digits must not be rounded, cut off or turned into exponent form. The
    // readout uses smaller digits instead and returns to full size for a short value.
    void aSmallCurrentInAmperesReadsAsItsValueInFull()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        // Automatic units are off, or the refresh could replace the amperes set here by a smaller
        // unit and the long text would never arise.
        main.Setup.AutoUnits = 0;
        main.Setup.Units.CurrentUnit = 0; // А
        main.Setup.Units.PotentialUnit = 0; // В
        setChannel(state, 1, 1, 2, 2);
        device::ChannelStatus s;
        s.StatusBit1 = 1;
        s.PotentialRangeNumber = 1;
        s.CurrentRangeNumber = 2;
        s.Potential = 0.125;
        s.Current = -1.25e-4;
        state.setChannelStatus(1, s);
        main.UpdateLiveValues();
        // The separator is taken from the same function the program uses, so the expected text
        // holds under any regional setting.
        const QString sep(QChar::fromLatin1(ui::regionalDecimalSeparator()));
        QCOMPARE(main.Label13->text(), u"А"_s);
        // -1.25e-4 A written out in full: a sign and six decimals.
        QCOMPARE(main.Label11->text(), u"-0"_s + sep + u"000125"_s);
        // The whole value is in view, in digits smaller than a short value's.
        QVERIFY(QFontMetrics(main.Label11->font()).horizontalAdvance(main.Label11->text())
                <= main.Label11->contentsRect().width());
        // The potential of 0.125 V is short and keeps its full size, which makes its label the
        // measure for the smaller font here and for the restored one below.
        QVERIFY(main.Label11->font().pixelSize() < main.Label10->font().pixelSize());
        // The diagram window repeats the current, so its text has to match the main window's.
        QCOMPARE(program.windows.diagramform->Label20->text(), main.Label11->text());

        // A value that fits is shown in the readout's full size again.
        s.Current = 0.0;
        state.setChannelStatus(1, s);
        main.UpdateLiveValues();
        QCOMPARE(main.Label11->text(), u"0"_s);
        QCOMPARE(main.Label11->font().pixelSize(), main.Label10->font().pixelSize());
    }

    // Chooses units in the settings window and confirms them. The test makes no refresh call of
    // its own afterwards, so the confirmation itself has to bring the new units to the main
    // window.
    void unitChosenInTheSettingsShowsInTheReadouts()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        ui::TSetupForm &setup = *program.windows.SetupForm;
        setup.show();
        setup.CheckBox1->setChecked(false);
        setup.ComboBox4->setCurrentIndex(3); // нА
        setup.ComboBox3->setCurrentIndex(1); // мВ
        setup.BitBtn1Click();
        QCOMPARE(main.Label13->text(), u"нА"_s);
        QCOMPARE(main.Label12->text(), u"мВ"_s);
    }

    // Fills one ring of points for channel 1 and leaves the other empty, so the number of points
    // drawn tells which ring the charts are using.
    void oscillogramsPlotTheChosenRing()
    {
        Program program;
        Connected connected(program, catalogue::EntryId::Maple4);
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        device::ChannelStatus s;
        s.PotentialRangeNumber = 1;
        s.CurrentRangeNumber = 1;
        state.setChannelStatus(1, s);
        for (int k = 0; k < 37; ++k)
            state.appendStatusPoint(1, 0.001 * k, 0.0);
        main.OscillogramMode = 0;
        main.BitBtn26Click(); // the full view, which a screen under 900 pixels starts without
        main.UpdateOscillograms();
        QCOMPARE(main.Chart1->graph(0)->dataCount(), 37);
        // The axis keeps its width of 100 points although only 37 are there, so the curve does not
        // stretch while the ring fills.
        QCOMPARE(main.Chart1->xAxis->range().upper, 100.0);
        double scale = program.core.Config.currentRange(1).FullScale;
        // The axis reaches 1 % beyond full scale, which keeps a curve at full scale off the edge.
        // The first reference line lies at a twelfth of full scale.
        QCOMPARE(main.Chart2->yAxis->range().upper, 1.01 * scale);
        QCOMPARE(main.Chart2->graph(2)->data()->at(0)->value, scale / 12.0);

        // Switches to the other ring. Its letter and colour change at once, and the next update
        // draws no points because nothing was appended there.
        main.BitBtn56Click();
        QCOMPARE(main.Label31->text(), u"s"_s);
        QCOMPARE(main.Label39->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        main.UpdateOscillograms();
        QCOMPARE(main.Chart1->graph(0)->dataCount(), 0);
        main.BitBtn56Click();
        QCOMPARE(main.Label31->text(), u"a"_s);

        // The compact view draws no reference lines.
        main.BitBtn25Click();
        main.UpdateOscillograms();
        QCOMPARE(main.Chart2->graph(2)->dataCount(), 0);
    }

    // Four rows: two models, each in the full and the compact view. The model is passed as an int
    // to match the column type and cast back in the test. The row names also become file names for
    // the pictures.
    void layoutsOfOneAndEightChannels_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("full");
        QTest::newRow("one channel, full") << int(catalogue::EntryId::Maple4) << 1;
        QTest::newRow("one channel, compact") << int(catalogue::EntryId::Maple4) << 0;
        QTest::newRow("eight channels, full") << int(catalogue::EntryId::PoplarBoard3) << 1;
        QTest::newRow("eight channels, compact") << int(catalogue::EntryId::PoplarBoard3) << 0;
    }

    void layoutsOfOneAndEightChannels()
    {
        // The names and types here have to match the columns added above, or the test stops with a
        // message from Qt Test.
        QFETCH(int, model);
        QFETCH(int, full);
        Program program;
        Connected connected(program, static_cast<catalogue::EntryId>(model));
        ui::TMainForm &main = program.main();
        bool eight = program.core.Config.ChannelCount == 8;
        // Set by hand to suit the model before the view is chosen and the table refreshed, because
        // the arrangement of the panels depends on it.
        main.SingleChannelView = eight ? 0 : 1;
        if (full == 1)
            main.BitBtn26Click();
        else
            main.BitBtn25Click();
        main.RefreshChannelTable();
        // Lets the event loop run so that pending resizes and paints are done before positions are
        // read.
        QTest::qWait(50);

        int tableHeight = full == 1 ? 325 : 161;
        QCOMPARE(main.StringGrid1->height(), tableHeight);
        // The panels start 8 pixels below the table, whose offset is 129: 129 + 325 + 8 = 462 in
        // the full view and 129 + 161 + 8 = 298 in the compact one.
        int y = 129 + tableHeight + 8;
        QCOMPARE(main.Panel2->y(), y);
        QCOMPARE(main.Memo1->y(), y);
        QCOMPARE(main.height(), y + main.Panel1->height() + main.StatusBar1->height() + 55);
        // Equal limits mean the height is fixed and the user cannot drag it, so each change of
        // view has to move both limits.
        QCOMPARE(main.minimumHeight(), main.maximumHeight());
        // Gives 330 - 54 = 276 in the full view and 165 - 54 = 111 in the compact one.
        QCOMPARE(main.Chart2->height(), (full == 1 ? 330 : 165) - 54);
        QCOMPARE(main.Panel1->isVisible(), eight);
        QCOMPARE(main.BitBtn50->isVisible(), eight);
        QCOMPARE(main.Panel2->width(), eight ? 129 : 151);
        QCOMPARE(main.Memo1->x(), eight ? 248 : 167);
        // Nothing of the run panels reaches into the memo or under the status bar.
        QVERIFY(main.Panel2->geometry().right() < main.Memo1->x());
        QVERIFY(main.Memo1->geometry().bottom() < main.StatusBar1->y());
        QImage picture = main.grab().toImage();
        // Blanks and commas both become underscores, so the row "one channel, full" is saved as
        // layout_one_channel__full.png. The result of saving is not checked; the picture is only
        // for looking at.
        QString name = QString::fromLatin1(QTest::currentDataTag())
                               .replace(u' ', u'_')
                               .replace(u',', u'_');
        picture.save(QDir(QCoreApplication::applicationDirPath())
                             .filePath(u"layout_"_s + name + u".png"_s));
    }
};

// Gives this test class a main() of its own, so it is built as a program separate from the other
// test class.
QTEST_MAIN(MainWindowLiveTest)
#include "MainWindowLiveTest.moc"
