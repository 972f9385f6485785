#include "AnalyserModel.h"
#include "Instrument.h"
#include "ProgramFixture.h"
#include "SaveDialogAnswer.h"
#include "app/ProgramWindows.h"
#include "ui/service/TCLForm.h"
#include "ui/service/TClDiagram.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/widgets/CustomPlot.h"

#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

long writesOf(const sim::Instrument &instrument)
{
    long n = 0;
    for (const auto &served : instrument.served())
        n += served.command == 9 ? 1 : 0;
    return n;
}

/// The program connected to a simulated one-channel instrument, with the calibration window.
struct CalibrationProgram
{
    CalibrationProgram()
    {
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        instrument.update(1, [](sim::SimChannel &c) { c.Converters.emplace(); });
        instrument::DeviceConfig &config = program.core.Config;
        config.BaudMultiplier = 8;
        config.ChannelCount = 1;
        config.InstrumentFamily = 2;
        config.PotentialRangeCount = 4;
        config.CurrentRangeCount = 9;
        program.core.Link.OpenPort(1);
        program.core.State.LinkUp = 1;
        program.core.State.PollingEnabled = 1;
    }

    ~CalibrationProgram() { ::unsetenv("OVALIS_PORTS"); }

    ui::TCLForm &form() { return *program.windows.CLForm; }

    QString cell(QTableWidget *grid, int row, int column = 1)
    {
        QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    void setCell(QTableWidget *grid, int row, const QString &text, int column = 1)
    {
        if (!grid->item(row, column))
            grid->setItem(row, column, new QTableWidgetItem);
        grid->item(row, column)->setText(text);
    }

    /// Answers every prompt of a procedure with `value` (no prefix), checking on the way that
    /// the other procedure buttons are disabled while it waits; with an empty value it cancels.
    void answerPrompts(const QString &value)
    {
        delete answerer;
        auto *timer = new QTimer(&form());
        answerer = timer;
        // The window's wait for the operator may run this timer more than once before it looks
        // at the cancel, so a prompt once cancelled is not counted again while it closes.
        auto cancelled = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, &form(), [this, value, cancelled] {
            if (!form().CancelPrompt->isEnabled()) {
                *cancelled = false;
                return;
            }
            // Waits for a prompt that is still unanswered.
            if (form().OperatorConfirmed == 1 || *cancelled)
                return;
            buttonsDisabledDuringPrompt = buttonsDisabledDuringPrompt
                    && !form().BitBtn3->isEnabled() && !form().BitBtn2->isEnabled();
            ++promptsSeen;
            if (value.isEmpty()) {
                *cancelled = true;
                form().CancelPrompt->click();
                return;
            }
            form().Edit2->setText(value);
            form().ComboBox1->setCurrentIndex(0);
            form().BitBtn4->click();
        });
        timer->start(20);
    }

    /// Reads the constants and runs the zero calibration that the gain calibrations start from,
    /// again when it stopped: a reply that a busy machine delays past its deadline stops it,
    /// which is not what the test looks at, and would be taken for the reply of the next command.
    /// The late reply is given the longest reply wait to come and thrown away before the next try.
    /// False when it stopped five times.
    bool calibrateZero()
    {
        ui::TMessageForm &messages = *program.windows.MessageForm;
        for (int attempt = 0; attempt < 5; ++attempt) {
            messages.clear();
            form().BitBtn1->click();
            form().BitBtn3->click();
            if (messages.lines().filter(u"Калибровка остановлена"_s).isEmpty())
                return true;
            QTest::qWait(300);
            program.core.Link.purgeInput();
        }
        return false;
    }

    /// Reads the constants and leaves a test spectrum of 27 points, from 100 kHz down by a
    /// factor of 1.3, ready to start on the analyser `analyser`.
    void prepareTestSpectrum(sim::AnalyserModel &analyser)
    {
        analyser.install(instrument.simulator());
        form().show();
        form().BitBtn1->click();
        form().ComboBox2->addItems({u"1 мА"_s, u"100 мкА"_s});
        form().ComboBox2->setCurrentIndex(1);
        form().ComboBox7->addItems({u"1 В"_s});
        form().Edit13->setText(u"100"_s);
        form().Edit14->setText(u"1"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"3"_s);
    }

    /// What the program showed, and the last bytes the instrument received, with their times.
    QString seen()
    {
        const std::vector<std::uint8_t> bytes = instrument.simulator().received();
        const auto times = instrument.simulator().receivedAt();
        QString text = program.seen() + u"\n  Label4 "_s + form().Label4->text()
                + u"\n  last bytes received (ms before the last):"_s;
        const std::size_t from = bytes.size() > 40 ? bytes.size() - 40 : 0;
        for (std::size_t k = from; k < bytes.size() && k < times.size(); ++k)
            text += u" %1@%2"_s.arg(bytes[k]).arg(
                    std::chrono::duration_cast<std::chrono::milliseconds>(times.back() - times[k])
                            .count());
        return text;
    }

    Program program;
    sim::Instrument instrument;
    QPointer<QTimer> answerer;
    bool buttonsDisabledDuringPrompt = true;
    int promptsSeen = 0;
};

} // namespace

class CLFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void theServiceEntriesOpenAtTheNextCheckAfterTheCodeIsTyped()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QVERIFY2(program.connect(), qPrintable(program.seen()));
        // The service window needs only an idle instrument, which the next poll sees; the
        // calibrations need the code.
        OVALIS_WAIT_FOR(main.N22->isEnabled(), program.seen());
        QVERIFY(!main.N12->isEnabled());

        // As the README tells: "Настройки" - "Общее", the service code, then "Измерение".
        main.N11->trigger();
        QVERIFY(program.windows.SetupForm->isVisible());
        QTest::keyClicks(program.windows.SetupForm->Edit1, u"40718"_s);
        program.windows.SetupForm->close();
        QVERIFY(!main.N12->isEnabled());
        main.BitBtn1Click();
        QVERIFY2(main.N12->isEnabled(), qPrintable(program.seen()));
        main.N12->trigger();
        QVERIFY(program.windows.CLForm->isVisible());
        program.windows.CLForm->close();
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void showTakesThePortAndCloseGivesItBack()
    {
        CalibrationProgram p;
        p.form().show();
        QCOMPARE(p.program.core.State.PollingEnabled.load(), 0);
        QCOMPARE(p.cell(p.form().StringGrid1, 9, 0), u"I Offset"_s);
        QCOMPARE(p.cell(p.form().StringGrid2, 18, 0), u"I Gain 9"_s);
        QCOMPARE(p.cell(p.form().StringGrid3, 0, 8), u"External 4"_s);
        p.form().close();
        QCOMPARE(p.program.core.State.PollingEnabled.load(), 1);
    }

    void readEditWriteReadShowsTheCell()
    {
        CalibrationProgram p;
        p.form().show();
        // Without a read nothing is written, and the user is told why.
        p.form().BitBtn2->click();
        QCOMPARE(writesOf(p.instrument), 0L);
        QVERIFY(p.program.windows.MessageForm->isVisible());

        p.form().BitBtn1->click();
        QCOMPARE(p.form().Label4->text(), u"0"_s);
        QCOMPARE(
                p.cell(p.form().StringGrid1, 1), QString::number(p.instrument.constantsWord(1, 1)));
        QCOMPARE(p.form().Edit1->text(), QString::number(p.instrument.constantsWord(1, 0)));
        QVERIFY(p.form().CheckBox1->isChecked());
        QVERIFY(p.form().GroupBox1->isVisibleTo(&p.form()));

        p.setCell(p.form().StringGrid1, 5, u"123456"_s);
        p.form().BitBtn2->click();
        QCOMPARE(p.form().Label4->text(), u"0"_s);
        QCOMPARE(p.instrument.constantsWord(1, 5), 123456);

        p.setCell(p.form().StringGrid1, 5, u"1"_s);
        p.form().BitBtn1->click();
        QCOMPARE(p.cell(p.form().StringGrid1, 5), u"123456"_s);

        // A cell that is no integer sends nothing.
        const long writes = writesOf(p.instrument);
        p.setCell(p.form().StringGrid2, 3, u"12a"_s);
        p.form().BitBtn2->click();
        QCOMPARE(writesOf(p.instrument), writes);
    }

    void backupFileRoundTrip()
    {
        CalibrationProgram p;
        p.form().show();
        p.form().BitBtn1->click();
        p.form().Edit3->setText(u"2100"_s);
        const QString path = p.program.folder.filePath(u"backup.txt"_s);
        p.form().chooseFile = [&](const QString &, bool) { return path; };
        p.form().BitBtn22->click();
        QVERIFY(QFile::exists(path));
        const QString before = p.cell(p.form().StringGrid2, 4);
        p.setCell(p.form().StringGrid2, 4, u"7"_s);
        p.form().Edit3->setText(u"2048"_s);
        p.form().BitBtn23->click();
        QCOMPARE(p.cell(p.form().StringGrid2, 4), before);
        // The file's shift offsets are centred on 2048, the instrument's on 32768.
        QCOMPARE(p.form().Edit3->text(), u"2100"_s);
        QCOMPARE(p.form().TrackBar1->value(), 2100 - 2048 + 750);

        // Through the save dialog the name typed is written whole with ".txt" added, and a
        // file there is replaced only when the user says so.
        p.form().chooseFile = nullptr;
        const QByteArray saved = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        {
            test::SaveDialogAnswer answer(
                    p.program.folder.filePath(u"backup"_s), QString(), QMessageBox::No);
            p.setCell(p.form().StringGrid2, 4, u"7"_s);
            p.form().BitBtn22->click();
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
            QCOMPARE(answer.questions(),
                    QStringList{u"Файл «backup.txt» уже существует. Заменить его?"_s});
        }
        {
            test::SaveDialogAnswer answer(p.program.folder.filePath(u"backup 1.5"_s));
            p.form().BitBtn22->click();
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        }
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), saved);
        QVERIFY(QFile::exists(p.program.folder.filePath(u"backup 1.5.txt"_s)));
    }

    void potentialCalibrationWithTheOperatorAndACancelledCurrentCalibration()
    {
        CalibrationProgram p;
        p.form().show();
        QVERIFY2(p.calibrateZero(), qPrintable(p.seen())); // first: the converters' offsets
        const sim::ConverterModel m;
        QCOMPARE(p.cell(p.form().StringGrid2, 1), QString::number(m.DacPotentialOffset[0]));

        p.answerPrompts(u"1"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"6"_s);
        p.form().BitBtn5->click();
        QVERIFY2(p.promptsSeen == 4, qPrintable(u"%1 prompts; "_s.arg(p.promptsSeen) + p.seen()));
        QVERIFY(p.buttonsDisabledDuringPrompt);
        QVERIFY(p.form().BitBtn3->isEnabled());
        QCOMPARE(p.instrument.constantsWord(1, 5), 1'000'000);
        QCOMPARE(p.cell(p.form().StringGrid1, 5), u"1000000"_s);

        const long writes = writesOf(p.instrument);
        p.promptsSeen = 0;
        p.answerPrompts(QString());
        p.form().BitBtn6->click();
        QCOMPARE(p.promptsSeen, 1);
        QCOMPARE(writesOf(p.instrument), writes);
    }

    void modelSpectrumAndTypicalValues()
    {
        CalibrationProgram p;
        p.form().show();
        p.form().Edit13->setText(u"100"_s);
        p.form().Edit14->setText(
                u"1"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"3"_s);
        p.form().BitBtn24->click();
        QCOMPARE(p.program.windows.ClDiagram->Series4->dataCount(), 27);
        QVERIFY(p.program.windows.ClDiagram->isVisible());
        p.form().BitBtn25->click();
        QCOMPARE(p.program.windows.ClDiagram->Series4->dataCount(), 0);
        // A step factor of 1 would never end: refused.
        p.form().Edit14->setText(u"1"_s);
        p.form().BitBtn24->click();
        QCOMPARE(p.program.windows.ClDiagram->Series4->dataCount(), 0);
        QVERIFY(p.program.windows.MessageForm->isVisible());

        p.setCell(p.form().StringGrid3, 7, u"55"_s, 1);
        p.form().BitBtn15->click();
        QCOMPARE(p.form().Edit3->text(), u"2048"_s);
        QCOMPARE(p.form().Edit6->text(), u"3200"_s);
        QCOMPARE(p.cell(p.form().StringGrid3, 2, 1), u"-154000"_s);
        QCOMPARE(p.cell(p.form().StringGrid3, 6, 4), u"374"_s);
        QCOMPARE(p.cell(p.form().StringGrid3, 7, 1), u"55"_s);
    }

    void testSpectrumReferenceAdjustmentSineArraysAndTestValue()
    {
        CalibrationProgram p;
        sim::AnalyserModel analyser;
        p.prepareTestSpectrum(analyser);
        const QString sep(QChar::fromLatin1(ui::regionalDecimalSeparator()));
        p.form().BitBtn19->click();
        QVERIFY2(p.form().TestSpectrumTable.size() == 27,
                qPrintable(
                        u"%1 frequencies; "_s.arg(p.form().TestSpectrumTable.size()) + p.seen()));
        QCOMPARE(p.program.windows.ClDiagram->Series1->dataCount(), 27);
        QVERIFY(p.form().BitBtn19->isEnabled());
        QVERIFY(!p.form().Label30->text().isEmpty());

        // "+" beside "Внутренний" on the pair (potential range 1, current range 2) changes only
        // column 1 row 2 and redraws the stored spectrum with the new reference.
        std::vector<QString> before;
        for (int column = 1; column <= 8; ++column)
            for (int row = 1; row <= 9; ++row)
                before.push_back(p.cell(p.form().StringGrid3, row, column));
        p.form().Edit15->setText(u"5"_s);
        p.form().SpeedButton1->click();
        std::size_t n = 0;
        for (int column = 1; column <= 8; ++column)
            for (int row = 1; row <= 9; ++row, ++n) {
                QString expected = column == 1 && row == 2
                        ? QString::number(before[n].toDouble() + 5.0)
                        : before[n];
                QCOMPARE(p.cell(p.form().StringGrid3, row, column), expected);
            }
        QCOMPARE(p.program.windows.ClDiagram->Series2->dataCount(), 27);

        p.form().BitBtn21->click();
        QCOMPARE(static_cast<int>(p.form().FullSineFirst.size()), 8000);
        QCOMPARE(p.form().FullSineFirst[0], sim::AnalyserModel::arraySample(1, false));
        QCOMPARE(p.form().FullSineSecond[7999], sim::AnalyserModel::arraySample(8000, true));
        const QString path = p.program.folder.filePath(u"sine.txt"_s);
        p.form().chooseFile = [&](const QString &, bool) { return path; };
        p.form().Button1->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 8001);
        QCOMPARE(lines[0],
                QByteArray::number(sim::AnalyserModel::arraySample(1, true)) + QByteArray(21, ' ')
                        + QByteArray::number(sim::AnalyserModel::arraySample(1, false)) + '\r');
        p.form().chooseFile = nullptr;
        {
            test::SaveDialogAnswer answer(p.program.folder.filePath(u"sine 0.5"_s));
            p.form().Button1->click();
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        }
        QFile typed(p.program.folder.filePath(u"sine 0.5.txt"_s));
        QVERIFY(typed.open(QIODevice::ReadOnly));
        QCOMPARE(typed.readAll().split('\n'), lines);

        p.form().BitBtn26->click();
        QCOMPARE(p.form().Memo1->toPlainText(), u"-1234"_s + sep + u"567"_s);
    }

    // A command the instrument does not answer ends the test spectrum, the sine arrays and the
    // test value, each saying so: nothing earlier or empty is shown as what was read.
    void aFailedAnalyserCommandEndsAndSaysSo()
    {
        CalibrationProgram p;
        sim::AnalyserModel analyser;
        p.prepareTestSpectrum(analyser);
        const QString noAnswer = u": прибор не ответил или ответ искажен"_s;

        // The sweep takes events once a point: the instrument falls silent after the third.
        QTimer silence;
        QObject::connect(&silence, &QTimer::timeout, [&] {
            if (p.form().TestSpectrumTable.size() < 3)
                return;
            silence.stop();
            p.instrument.simulator().injectFault(sim::Fault::Silence);
        });
        silence.start(0);
        p.form().BitBtn19->click();
        const QStringList memo = p.program.memoLines(p.program.main().Memo1);
        QVERIFY2(p.form().TestSpectrumTable.size() == 3, qPrintable(p.seen()));
        QCOMPARE(p.program.windows.ClDiagram->Series1->dataCount(), 3);
        QVERIFY2(memo.last().startsWith(u"Тест-спектр остановлен на частоте "_s)
                        && memo.last().endsWith(u" Гц"_s + noAnswer),
                qPrintable(memo.last()));
        QVERIFY(p.form().BitBtn19->isEnabled());

        p.instrument.simulator().injectFault(sim::Fault::Silence);
        p.form().BitBtn21->click();
        QVERIFY(p.form().FullSineFirst.empty());
        QCOMPARE(p.form().Memo1->toPlainText(),
                u"Массивы не прочитаны: на запрос блока 2 прибор не ответил или ответ искажен"_s);

        p.instrument.simulator().injectFault(sim::Fault::Silence);
        p.form().BitBtn26->click();
        QCOMPARE(p.form().Memo1->toPlainText(), u"Тестовое значение не прочитано"_s + noAnswer);
    }

    void directSetUpsAndGainSteppers()
    {
        CalibrationProgram p;
        sim::AnalyserModel analyser;
        analyser.install(p.instrument.simulator());
        p.form().show();
        p.form().ComboBox2->addItems({u"1 мА"_s, u"100 мкА"_s, u"10 мкА"_s});
        p.form().ComboBox2->setCurrentIndex(2);
        p.form().Edit8->setText(u"1000"_s);
        p.form().ComboBox5->setCurrentIndex(1);
        p.form().CheckBox3->setChecked(true);
        p.form().Edit21->setText(u"7"_s);
        p.form().BitBtn14->click();
        QCOMPARE(p.form().Label4->text(), u"0"_s);
        auto config = p.instrument.channel(1).ChannelConfig;
        QVERIFY(config.has_value());
        QCOMPARE(int((*config)[0]) * 256 + (*config)[1], 1000);
        QCOMPARE(int((*config)[2]), 3); // current range
        QCOMPARE(int((*config)[5]), 1); // cell on
        QCOMPARE(int((*config)[16]), 2); // internal equivalent
        QCOMPARE(int((*config)[18]), 1); // iR compensation on
        QCOMPARE(int((*config)[19]), 7);

        p.form().Edit10->setText(u"42"_s);
        p.form().Edit9->setText(u"250"_s);
        p.form().CheckBox12->setChecked(true);
        p.form().BitBtn16->click();
        auto setups = analyser.setupFrames();
        QVERIFY(!setups.empty());
        QCOMPARE(int(setups.back()[8]), 42);
        QCOMPARE(int(setups.back()[15]), 2);

        // U "\/" with 3200 and a step of 1100 gives 3520; "/\" brings it back.
        p.form().Edit5->setText(u"3200"_s);
        p.form().Edit6->setText(u"3200"_s);
        p.form().BitBtn9->click();
        QCOMPARE(p.form().Edit5->text(), u"3520"_s);
        QCOMPARE(p.form().Label4->text(), u"0"_s);
        QCOMPARE(p.program.core.State.Signals.ImpedanceProgress.load(), 1);
        p.form().BitBtn10->click();
        QCOMPARE(p.form().Edit5->text(), u"3200"_s);
        QCOMPARE(static_cast<int>(analyser.valueFrames().size()), 2);
        QCOMPARE(analyser.triggerCount(), 2);
    }
};

QTEST_MAIN(CLFormTest)
#include "CLFormTest.moc"
