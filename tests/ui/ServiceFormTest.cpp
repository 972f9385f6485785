/*
 * Works the service window by its buttons against a simulated one-channel instrument, and checks
 * both what the window shows and what reached the instrument. Each test builds its own
 * ServiceWindow, so no state passes from one to the next. A manual check or a verification takes
 * ServiceLock and has to give it back however it ends, by its stop button or by closing the
 * window. Readings arrive while events run and are waited for with OVALIS_WAIT_FOR; what a click
 * does itself is checked at once.
 */
#include "Instrument.h"
#include "ProgramFixture.h"
#include "ServiceModel.h"
#include "core/catalogue/ModelCatalogue.h"
#include "ui/service/TServiceForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"

#include <QClipboard>
#include <QtTest>

#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// The program connected to a simulated one-channel instrument that answers the service
/// configurations, its capability record loaded from the catalogue, the service window shown.
struct ServiceWindow
{
    // The order matters: OVALIS_PORTS names the simulator's port before OpenPort(1) is called, and
    // the capabilities are filled in before ApplyDeviceConfig. The catalogue entry is dereferenced
    // unchecked, so it has to exist; its 25 is the one the instrument is set up with.
    ServiceWindow()
    {
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        instrument.setServiceModel(sim::ServiceModel{});
        ui::ProgramCore &c = program.core;
        catalogue::ModelCatalogue models(c.Config, c.State, program.main());
        models.FillModelCapabilities(*catalogue::entryForChassis(25, 2));
        program.main().ApplyDeviceConfig();
        c.Config.ChannelCount = 1;
        c.Config.InstrumentFamily = 2;
        c.Config.BaudMultiplier = 8;
        c.Link.OpenPort(1);
        // Set by hand, after the port is open. With LinkUp at 0 a self-test does not start, as the
        // last test shows.
        c.State.LinkUp = 1;
        c.State.ConnectionReady = 1;
        // Starts at 1 so that a test can see a check switch polling off and back on.
        c.State.PollingEnabled = 1;
        window().show();
    }

    // The body runs while both members are still alive. The variable belongs to the process, not
    // to this object, and would otherwise outlast it.
    ~ServiceWindow()
    {
        window().hide();
        ::unsetenv("OVALIS_PORTS");
    }

    ui::TServiceForm &window() { return *program.windows.ServiceForm; }

    device::SharedState &state() { return program.core.State; }

    /// The set value of the last channel configuration the instrument received.
    double lastSetValue() const
    {
        // -1 stands for no configuration received; no test expects it as a set value.
        auto frame = instrument.channel(1).ChannelConfig;
        if (!frame)
            return -1.0;
        // Bytes 6 to 13 hold the value, most significant first.
        std::uint64_t code = 0;
        for (std::size_t i = 6; i < 14; ++i)
            code = (code << 8) | (*frame)[i];
        // The value is sent raised by 4e18, which keeps negative ones above zero. For -2 mA the
        // code is 3999999998000000000; the unsigned subtraction wraps round and the signed cast
        // turns it into -2e9.
        return static_cast<double>(static_cast<std::int64_t>(code - 4'000'000'000'000'000'000ull));
    }

    QString memo() { return window().Memo1->toPlainText(); }

    // Declared before `instrument`, so it is built first and destroyed last.
    Program program;
    sim::Instrument instrument{sim::InstrumentSetup::oneChannel(25)};
};

// Sends real mouse events, so a disabled button ignores it, as it would a user. The button's
// handler has run by the time this returns.
void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class ServiceFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void manualCheckOfACurrentShowsItsReadingsAndStops()
    {
        ServiceWindow s;
        ui::TServiceForm &w = s.window();
        QCOMPARE(w.ComboBox5->currentText(), u"100 Ом"_s);
        // Chooses another channel button on purpose, for the check of ServiceChannel below.
        w.RadioButton[3]->setChecked(true);
        w.RadioButton10->setChecked(true);
        QCOMPARE(w.Label2->text(), u"мА"_s);
        w.Edit1->setText(u"5"_s);
        click(w.BitBtn1);
        QCOMPARE(s.state().ServiceLock.load(), 1);
        QCOMPARE(s.state().PollingEnabled.load(), 0);
        // One channel: channel 1 whatever button is chosen.
        QCOMPARE(w.ServiceChannel, 1);
        // Currents are sent in picoamperes: 5 mA is 5e9.
        QCOMPARE(s.lastSetValue(), 5e9);
        QVERIFY(w.BitBtn2->isEnabled());
        QVERIFY(!w.BitBtn4->isEnabled());
        QVERIFY(!w.BitBtn7->isEnabled());
        // 5 mA through the 100 Ohm equivalent.
        OVALIS_WAIT_FOR(w.Label6->text() == u"5"_s, w.Label6->text());
        // 5 mA x 100 Ohm = 500 mV, and 500 / 5 gives back the 100 Ohm below. Both are read without
        // a wait, so they have to be filled in by the time Label6 shows its 5.
        QCOMPARE(w.Label5->text(), u"500"_s);
        QCOMPARE(w.Label10->text(), u"100"_s);

        click(w.BitBtn2);
        // Nothing is waited for from here on: stopping has to be complete when the click returns,
        // with the cell off at the instrument too.
        QCOMPARE(w.ServiceLoopRunning, 0);
        QCOMPARE(s.state().ServiceLock.load(), 0);
        QCOMPARE(s.state().PollingEnabled.load(), 1);
        QCOMPARE(w.Label5->text(), u"0"_s);
        QCOMPARE(s.instrument.channel(1).CellOn, 0);
        QVERIFY(w.BitBtn4->isEnabled());
        QVERIFY(w.BitBtn1->isEnabled());
        QVERIFY(!w.BitBtn2->isEnabled());
    }

    // Resistance is voltage over current, which has no value at zero current, so the window shows
    // 99999.
    void noCurrentShowsTheResistanceAs99999()
    {
        ServiceWindow s;
        ui::TServiceForm &w = s.window();
        w.Edit1->setText(u"0"_s);
        click(w.BitBtn1);
        OVALIS_WAIT_FOR(w.Label10->text() == u"99999"_s, w.Label10->text());
        // Closed with the check still running, which has to release the lock just as the stop
        // button does.
        w.close();
        QCOMPARE(s.state().ServiceLock.load(), 0);
        QVERIFY(w.BitBtn1->isEnabled());
    }

    void valueThatDoesNotConvertSendsNothing()
    {
        ServiceWindow s;
        ui::TServiceForm &w = s.window();
        // Drops whatever the instrument received earlier, so that a single frame sent by the click
        // would be noticed.
        s.instrument.simulator().clearReceived();
        w.Edit1->setText(u"1-2"_s);
        click(w.BitBtn1);
        QVERIFY(s.instrument.simulator().received().empty());
        QCOMPARE(s.state().ServiceLock.load(), 0);
        QVERIFY(w.BitBtn1->isEnabled());
        QVERIFY(!w.BitBtn2->isEnabled());
        QVERIFY(s.program.windows.MessageForm->lines().join(u' ').contains(u"1-2"_s));
    }

    void verificationClampsAndClosingTheWindowEndsIt()
    {
        ServiceWindow s;
        ui::TServiceForm &w = s.window();
        QCOMPARE(w.ComboBox3->currentText(), u"12 В"_s);
        QCOMPARE(w.Label19->text(), u"В"_s);
        w.Edit2->setText(u"20"_s);
        click(w.BitBtn5);
        // The 12 V range reaches 13 V: the value is clamped there and shown as sent.
        QCOMPARE(w.Edit2->text(), u"13"_s);
        // Voltages are sent in microvolts, unlike currents: 13 V is 13e6.
        QCOMPARE(s.lastSetValue(), 13e6);
        QVERIFY(w.BitBtn6->isEnabled());
        // Each check has its own stop button: BitBtn6 ends the verification, BitBtn2 the manual
        // check.
        QVERIFY(!w.BitBtn2->isEnabled());
        OVALIS_WAIT_FOR(w.Edit3->text() == u"13"_s, w.Edit3->text());
        // The main window's readouts see the external cell polarised.
        OVALIS_WAIT_FOR(!w.Label7->isHidden(), u"Label7 hidden"_s);
        w.close();
        QVERIFY(w.Label7->isHidden());
        QCOMPARE(s.state().ServiceLock.load(), 0);
        QCOMPARE(s.instrument.channel(1).CellOn, 0);
        QVERIFY(w.BitBtn5->isEnabled());
        QVERIFY(w.BitBtn4->isEnabled());

        // -5 mA on the 2000 µA range becomes -2 mA.
        w.show();
        // Current is chosen first; the two indexes set after it then stand for the 2000 µA range.
        w.RadioButton12->setChecked(true);
        QCOMPARE(w.ComboBox4->count(), 4);
        w.ComboBox3->setCurrentIndex(3);
        w.ComboBox4->setCurrentIndex(1);
        w.Edit2->setText(u"-5"_s);
        click(w.BitBtn5);
        // The limit here is the range itself, 2000 µA = 2 mA, with no margin such as the 12 V
        // range has, and the sign is kept.
        QCOMPARE(w.Edit2->text(), u"-2"_s);
        QCOMPARE(s.lastSetValue(), -2e9);
        click(w.BitBtn6);
        QCOMPARE(s.state().ServiceLock.load(), 0);
    }

    void selfTestWritesItsReportAndVerdict()
    {
        ServiceWindow s;
        ui::TServiceForm &w = s.window();
        s.program.windows.SetupForm->Edit1->setText(u"40718"_s);
        click(w.BitBtn7);
        // Has to be checked before the wait below, which takes BitBtn7 being enabled as the end of
        // the test and would otherwise pass at once.
        QVERIFY(!w.BitBtn7->isEnabled());
        QVERIFY(!w.BitBtn1->isEnabled());
        OVALIS_WAIT_FOR(w.BitBtn7->isEnabled(), u"BitBtn7 disabled; Label6 "_s + w.Label6->text());
        const QStringList lines = w.Memo1->toPlainText().split(u'\n');
        // Whole lines are compared, so the texts have to match the report letter for letter.
        QVERIFY(lines.contains(u"Проверка потенциалала, диап 12 В, задаю 4 В"_s));
        QVERIFY(lines.contains(u"Всего ошибок: 0"_s));
        QVERIFY(lines.contains(u"Ваш прибор исправен!"_s));
        QVERIFY(lines.contains(u"Оценки теста:"_s));
        // The verdict is not the end of the report: the estimates follow it, and no line break
        // comes after the last of them.
        QVERIFY(lines.last().startsWith(u"Дискрет диапазона 1 В"_s));
        QCOMPARE(s.state().ServiceLock.load(), 0);
        QVERIFY(!w.BitBtn2->isEnabled());
        QVERIFY(!w.BitBtn6->isEnabled());

        click(w.BitBtn4);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.endsWith(u"\r\n"_s));
        // Every line ends in "\r\n", the last one too. Were it only put between the lines, the
        // count would be one less than lines.size().
        QCOMPARE(copied.count(u"\r\n"_s), lines.size());
        QVERIFY(copied.contains(u"Ваш прибор исправен!\r\n"_s));
    }

    void selfTestWithTheLinkDownLeavesTheMemoEmpty()
    {
        ServiceWindow s;
        ui::TServiceForm &w = s.window();
        // Old text is put in first, so that an empty memo proves it was cleared and not just never
        // filled.
        w.Memo1->setPlainText(u"прежний отчет"_s);
        s.state().LinkUp = 0;
        click(w.BitBtn7);
        QVERIFY(w.Memo1->toPlainText().isEmpty());
        QVERIFY(w.BitBtn7->isEnabled());
        QVERIFY(w.BitBtn1->isEnabled());
    }
};

QTEST_MAIN(ServiceFormTest)
#include "ServiceFormTest.moc"
