/*
 * Drives the technique editor of a started program through clicks and field edits, then checks
 * what reaches its labels, the files in the program folder, the main form and the shared device
 * state. Each test builds its own Program and must see start() succeed before it touches a form,
 * so no choice or applied file is handed from one test to the next through the fixture object. The
 * usual path is to show the editor, choose a technique, fill its fields and press BitBtn1, which
 * validates them and writes the technique's file. Expected files and forecasts are computed by
 * calling the core on the editor's own fields, so the two sides are compared without fixed copies
 * of the output.
 */
#include "ProgramFixture.h"
#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeChecks.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/StatusBar.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;
using techniques::ModeKind;

namespace {

// A failed read gives an empty string, so two unreadable files would compare equal. A caller
// comparing two files has to establish first that they were written.
std::string fileBytes(const std::filesystem::path &path)
{
    Result<std::string> bytes = common::readWholeFile(path);
    return bytes ? *bytes : std::string();
}

// Clicks the technique's entry as a user would, so a refusal by the editor is exercised too: after
// the call the technique may still not be selected. Callers show the editor first.
void choose(ui::TWorkForm &editor, ModeKind kind)
{
    QTest::mouseClick(editor.modeEntry(kind), Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots one after another as separate tests. A failed QVERIFY or QCOMPARE
// returns from its slot at once, so later steps may rely on the earlier checks.
class WorkFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // Applies every technique the configuration offers and compares its file byte for byte with
    // one the core writes from the same fields.
    void everyOfferedKindAppliesTheFileTheCoreWriterWrites()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        // Before a choice there is nothing to apply: the label reads "not chosen" and the apply
        // button is off.
        QCOMPARE(editor.Label44->text(), u"Не выбран"_s);
        QVERIFY(!editor.BitBtn1->isEnabled());
        const instrument::DeviceConfig &config = program.core.Config;
        int applied = 0;
        // Kinds are numbered from 1; SelectedModeKind() uses 0 for no choice. A kind the
        // configuration lacks is skipped.
        for (int k = 1; k <= techniques::ModeKindCount; ++k) {
            const auto kind = static_cast<ModeKind>(k);
            if (!techniques::modeAvailable(config, kind))
                continue;
            const QString name = QString::fromUtf8(techniques::modeKindCaption(kind).data());
            choose(editor, kind);
            QCOMPARE(editor.Label44->text(), name);
            QVERIFY(editor.modePanel(kind)->isVisible());
            // Never applied: the defaults offered are values the model runs, none marked red.
            for (QLineEdit *edit : editor.modePanel(kind)->findChildren<QLineEdit *>())
                QVERIFY2(edit->palette().color(QPalette::Base) != QColor(255, 0, 0),
                        qPrintable(name + u' ' + edit->objectName() + u' ' + edit->text()));
            // The untouched defaults have to be enough for applying, before any field is edited.
            QVERIFY(editor.BitBtn1->isEnabled());
            // Typed with a decimal comma whatever the regional separator is.
            editor.Edit1->setText(u"12,5"_s);
            editor.BitBtn1->click();
            const std::filesystem::path file =
                    techniques::ModeParameterFile::modePath(program.programFolder(), kind);
            QVERIFY2(std::filesystem::exists(file), file.c_str());
            // The fields are collected after the click, so any correction made while applying is
            // in both files. The forecast duration and memory share are taken from the editor
            // because they are inputs of the conversion. The comparison therefore tests what is
            // written, not whether the validation was right.
            Result<techniques::ModeParameters> expected = techniques::fieldsToParameters(
                    editor.collectFields(), config, ui::regionalDecimalSeparator(),
                    editor.ForecastDuration, editor.ForecastMemoryPercent);
            QVERIFY(expected);
            // The same reference file is written again for each kind; checking the result of
            // write() keeps a failed write from leaving the previous kind's bytes to compare with.
            const std::filesystem::path reference = program.programFolder() / "reference.txt";
            QVERIFY(techniques::ModeParameterFile::write(reference, *expected));
            QCOMPARE(fileBytes(file), fileBytes(reference));
            QCOMPARE(program.main().Label26->text(), name);
            QCOMPARE(program.main().Label26->palette().color(QPalette::WindowText),
                    QColor(0, 0, 255));
            // Applying leaves no timer pending, whereas an edit through the table button starts
            // Timer1.
            QVERIFY(!editor.Timer1->isActive());
            // For these three kinds a picture of the editor with its sections opened is saved
            // beside the test executable, for instance editor-kind-1.png when k is 1. The outcome
            // of save() does not affect the test.
            if (kind == ModeKind::Stationary || kind == ModeKind::CyclicSweep
                    || kind == ModeKind::ArbitraryChrono) {
                for (QPushButton *expand : {editor.BitBtn4, editor.BitBtn6, editor.BitBtn10})
                    expand->click();
                editor.grab().save(
                        QCoreApplication::applicationDirPath() + u"/editor-kind-%1.png"_s.arg(k));
                // Closes the sections again so that the next kind is tried on the form in its
                // usual layout.
                for (QPushButton *collapse : {editor.BitBtn3, editor.BitBtn5, editor.BitBtn9})
                    collapse->click();
            }
            ++applied;
        }
        // Since unavailable kinds are skipped, a configuration offering nothing would otherwise
        // pass without a single file being compared.
        QVERIFY(applied >= 3);
    }

    // In programmer mode the same apply button writes the edited step's file and leaves the
    // technique's own file alone.
    void aStepAppliedInTheProgrammerGoesToItsStepFile()
    {
        Program program;
        QVERIFY(program.start());
        // Has to come before the first choice, because the mode decides which techniques the
        // editor accepts and where applying writes.
        program.core.Jobs.update([](techniques::JobState &job) {
            job.ProgrammerMode = 1;
            job.EditedStep = 3;
        });
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        choose(editor, ModeKind::Steps);
        // A technique made of steps cannot itself be a step: the click is answered in the status
        // bar and the selection stays at 0.
        QCOMPARE(editor.StatusBar1->panelText(0), u"Невозможно использовать в программаторе"_s);
        QCOMPARE(editor.SelectedModeKind(), 0);
        choose(editor, ModeKind::Stationary);
        editor.RadioButton3->setChecked(true);
        editor.Edit7->setText(u"10"_s);
        editor.BitBtn1->click();
        const std::filesystem::path folder = program.programFolder() / "CfgFiles";
        QVERIFY(std::filesystem::exists(folder / "step3.txt"));
        QVERIFY(!std::filesystem::exists(folder / "Stationary.txt"));
        // The step number is used as the index without a shift: step 3 is element 3 of
        // StepModeKinds and row 3 of the grid. The row's text is built from the fields, so the 10
        // typed in Edit7 appears as 10 hours.
        QCOMPARE(program.core.Jobs.state().StepModeKinds[3], 1);
        QCOMPARE(program.windows.PROGForm->StringGrid2->item(3, 1)->text(),
                u"Стационарный режим,  вольтметр, 10 Час."_s);
        QVERIFY(program.windows.PROGForm->BitBtn9->isEnabled());
    }

    // Follows the applied state through a refused edit, a corrected one, an opened work file and a
    // new choice, asking after each whether a start would be turned away.
    void aStartRunsOnlyTheTechniqueTheEditorShowsAsApplied()
    {
        Program program;
        QVERIFY(program.start());
        program.core.State.LinkUp = 1;
        ui::TWorkForm &editor = *program.windows.WorkForm;
        ui::TMessageForm &messages = *program.windows.MessageForm;
        const QString refusal = u"Невозможно запустить работу, тк не выбрана рабочая программа"_s;
        // Calls the main form's start handler and looks for this one refusal. The memo is cleared
        // first so that text from an earlier attempt cannot match. False means only that a
        // technique was found, not that a run began.
        auto startRefused = [&] {
            messages.Memo1->clear();
            program.main().BitBtn11Click();
            return messages.Memo1->toPlainText().contains(refusal);
        };
        editor.show();
        choose(editor, ModeKind::Stationary);
        editor.RadioButton3->setChecked(true);
        editor.Edit7->setText(u"10"_s);
        editor.BitBtn1->click();
        QVERIFY(!startRefused());

        // Refused values are never run, nor the older file in their place.
        editor.Edit7->setText(u"abc"_s);
        // A valid file from the first apply is still on disk here, so the refusal must come from
        // the editor's state and not from a missing file.
        editor.BitBtn1->click();
        QCOMPARE(editor.WarningLevel, 2);
        QVERIFY(startRefused());
        editor.Edit7->setText(u"20"_s);
        editor.BitBtn1->click();
        QVERIFY(!startRefused());

        // An opened work file is not what the start would run until it is applied.
        const std::filesystem::path work = program.programFolder() / "job.vwf";
        editor.SaveWorkFile(work);
        editor.OpenWorkFile(work);
        QVERIFY(startRefused());
        editor.BitBtn1->click();
        QVERIFY(!startRefused());
        // Opening the file once more withdraws the applied state, so that the choice below is what
        // restores it.
        editor.OpenWorkFile(work);
        QVERIFY(startRefused());
        // Choosing the technique again shows its applied file, which the start runs.
        choose(editor, ModeKind::Stationary);
        QVERIFY(!startRefused());
    }

    // Takes one work file through saving, reopening and a damaged copy, then saves through the
    // dialog with a name already in use and with a name containing a dot.
    void aWorkFileSavesAndReopensAndABadOneChangesNothing()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        choose(editor, ModeKind::Stationary);
        editor.Edit3->setText(u"0,25"_s);
        // Protective limits and an automatic rate: the validation after opening has nothing to
        // say, so the line keeps the opening's report.
        std::filesystem::create_directories(program.programFolder() / "CfgFiles");
        QVERIFY(common::writeFileAtomically(
                program.programFolder() / "CfgFiles" / "Def.txt", "10\r\n-10\r\n1\r\n-1\r\n"));
        editor.ComboBox3->setCurrentIndex(1);
        const std::filesystem::path work = program.programFolder() / "job.vwf";
        editor.SaveWorkFile(work);
        QVERIFY(editor.StatusBar1->panelText(0).startsWith(
                u"Рабочие параметры сохранены в файл"_s));
        // Saving a work file is not applying: the technique's own file must not appear.
        QVERIFY(!std::filesystem::exists(techniques::ModeParameterFile::modePath(
                program.programFolder(), ModeKind::Stationary)));
        // A different value is put in first, since otherwise an opening that did nothing would
        // pass. The 0,25 typed earlier comes back with the regional separator, so it may read
        // 0.25.
        editor.Edit3->setText(u"5"_s);
        editor.OpenWorkFile(work);
        QCOMPARE(editor.Edit3->text(),
                u"0"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"25"_s);
        QCOMPARE(editor.Label110->text(),
                u"Успешно открыт файл с параметрами режима: Стационарные"_s);

        const std::string bytes = fileBytes(work);
        // Keeps the first 300 bytes. The saved file must be longer than that, because substr
        // returns a shorter string whole and the file would then still be good.
        QVERIFY(common::writeFileAtomically(work, bytes.substr(0, 300)));
        editor.Edit3->setText(u"5"_s);
        editor.OpenWorkFile(work);
        // The failed opening leaves the 5 and the selected technique as they were; only the
        // warning level and the message naming the file tell of it.
        QCOMPARE(editor.Edit3->text(), u"5"_s);
        QCOMPARE(editor.SelectedModeKind(), 1);
        QCOMPARE(editor.WarningLevel, 2);
        QVERIFY(editor.Label110->text().contains(u"job.vwf"_s));

        // "Сохранить" writes the name typed in its dialog whole with ".vwf" added, and replaces
        // a file only when the user says so.
        editor.Edit3->setText(u"0"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"25"_s);
        const std::filesystem::path folder = program.programFolder() / "WorkSetupFiles";
        std::filesystem::create_directories(folder);
        // Recognisable contents, so that a replacement made despite the answer No would show.
        QVERIFY(common::writeFileAtomically(folder / "job.vwf", "kept"));
        auto typed = [&](const char *name) {
            return QString::fromStdString((folder / name).string());
        };
        {
            // The answer has to exist before the click, as the dialog is opened and finished
            // within it. The name "job" becomes job.vwf, which exists, so exactly one question is
            // expected.
            test::SaveDialogAnswer answer(typed("job"), QString(), QMessageBox::No);
            QTest::mouseClick(editor.BitBtn7, Qt::LeftButton);
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
            QCOMPARE(answer.questions(),
                    QStringList{u"Файл «job.vwf» уже существует. Заменить его?"_s});
        }
        QCOMPARE(fileBytes(folder / "job.vwf"), "kept");
        {
            // The dot must not be taken for the start of an extension: "job 1.5 V" has to become
            // "job 1.5 V.vwf", neither cut at the dot nor left without the suffix. No such file
            // exists yet, so no question may appear.
            test::SaveDialogAnswer answer(typed("job 1.5 V"));
            QTest::mouseClick(editor.BitBtn7, Qt::LeftButton);
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
            QVERIFY(answer.questions().isEmpty());
        }
        editor.Edit3->setText(u"5"_s);
        editor.OpenWorkFile(folder / "job 1.5 V.vwf");
        QCOMPARE(editor.Edit3->text(),
                u"0"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"25"_s);
    }

    // Applying with the open-circuit check on is tried without an instrument, with one that stays
    // silent and with one that answers. The apply button is off while a request is pending, and
    // its return marks the end.
    void theOpenCircuitCheckNeverBlocksAndWithdrawsAnUnansweredRequest()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        choose(editor, ModeKind::Stationary);
        editor.CheckBox19->setChecked(true);
        // No instrument: the wait ends at once and shows the zero.
        editor.BitBtn1->click();
        QCOMPARE(editor.Label109->text(), u"0 В"_s);
        QVERIFY(editor.BitBtn1->isEnabled());

        // With this state set for channel 1, the next click posts a request instead of ending at
        // once. The test then plays the instrument's part, or leaves the request lying.
        device::SharedState &state = program.core.State;
        state.LinkUp = 1;
        state.ConnectionReady = 1;
        state.ChannelBoardType[1] = 1;
        state.ChannelEnabled[1] = 1;
        state.ChannelWorkState[1] = 1;
        editor.BitBtn1->click();
        QCOMPARE(state.Requests.get(1), (device::ChannelRequest{device::Action::MeasureOcp, 0}));
        // The click has already returned while the request is still in the slot, which shows that
        // the wait does not hold up the window.
        QVERIFY(!editor.BitBtn1->isEnabled());
        OVALIS_WAIT_FOR(editor.BitBtn1->isEnabled(), program.seen());
        // Once the editor gives up, its MeasureOcp is no longer in the slot, so it cannot be
        // carried out late.
        QCOMPARE(state.Requests.get(1), (device::ChannelRequest{device::Action::Stop, 1}));
        QVERIFY(std::filesystem::exists(techniques::ModeParameterFile::modePath(
                program.programFolder(), ModeKind::Stationary)));

        // An answer: the thread writes the potential, then frees the slot.
        editor.BitBtn1->click();
        // The value must be in place before the slot is freed, because the freed slot is what
        // tells the editor to read it. The 0.1234 is then shown with three decimals, as 0.123.
        state.OcpValue = 0.1234;
        state.Requests.take(1, device::Action::Stop);
        OVALIS_WAIT_FOR(editor.BitBtn1->isEnabled(), program.seen());
        QCOMPARE(editor.Label109->text(),
                u"0"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"123 В"_s);
    }

    void aUnitChangeRescalesTheFields()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        choose(editor, ModeKind::Stationary);
        editor.Edit3->setText(u"1.5"_s);
        editor.ComboBox27->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
        // test emits it by hand. The 1.5 V then becomes 1500 mV.
        Q_EMIT editor.ComboBox27->activated(1);
        QCOMPARE(editor.Edit3->text(), u"1500"_s);
        QCOMPARE(editor.Label67->text(), u"мВ"_s);
        // "7-2" is no number and cannot be rescaled, so the change of unit is refused and the list
        // returns to millivolts; otherwise the same text would stand under another unit.
        editor.Edit3->setText(u"7-2"_s);
        editor.ComboBox27->setCurrentIndex(0);
        Q_EMIT editor.ComboBox27->activated(0);
        QCOMPARE(editor.ComboBox27->currentIndex(), 1);
        QCOMPARE(editor.WarningLevel, 2);
    }

    void eachDescriptionOpensWithItsFirstLine()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        ui::TMessageForm &messages = *program.windows.MessageForm;
        editor.show();
        // Pairs each technique with its description button and the exact first line expected,
        // spelling included.
        const std::tuple<ModeKind, QPushButton *, QString> cases[] = {
                {ModeKind::Stationary, editor.BitBtn26,
                        u"Простой стационарный режим при постоянном токе, потенциале или "
                        u"измерение ЭДС (потенциал разомкунтой цепи, вольтметр)."_s},
                {ModeKind::Steps, editor.BitBtn27,
                        u"Сложный режим, состоящий из нескольких (до ста) стационарных режимов - "
                        u"ступеней."_s},
                {ModeKind::LinearSweep, editor.BitBtn28,
                        u"Линейная развертка выполняется с линейным (постоянным) измененим "
                        u"потенциала или тока во времени, которое ограничено значениями "
                        u"максимума и минимума."_s},
                {ModeKind::CyclicSweep, editor.BitBtn25,
                        u"Циклическая развертка выполняется с линейным (постоянным) измененим "
                        u"потенциала или тока во времени, которое ограничено значениями "
                        u"максимума и минимума."_s},
                {ModeKind::ArbitraryChrono, editor.BitBtn30,
                        u"Произвольный хроно режим представляет собой набор (до 30 штук) "
                        u"последовательно отрабатываемых значений потенциала или тока."_s},
        };
        for (const auto &[kind, button, first] : cases) {
            if (!techniques::modeAvailable(program.core.Config, kind))
                continue;
            choose(editor, kind);
            button->click();
            QVERIFY(messages.isVisible());
            // Only the text before the first line break is compared; the rest of a description may
            // change freely.
            QCOMPARE(messages.Memo1->toPlainText().split(u'\n').front(), first);
        }
        editor.BitBtn13->click();
        // Splitting counts line breaks plus one, so nine parts mean eight breaks; a trailing break
        // would count as another line.
        QCOMPARE(messages.Memo1->toPlainText().split(u'\n').size(), 9);
    }

    // Covers the edits made by buttons and lists instead of typing: the table's set and clear
    // buttons, the spin buttons at their limits, and the reference list that drives a check box.
    void tableButtonsSpinsAndReferencesEditTheFields()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        choose(editor, ModeKind::ArbitraryChrono);
        // Edit36 holds the row and Edit37 the value: 25 goes into row 3, and row 4 stays 0 to show
        // that nothing else was filled.
        editor.Edit36->setText(u"3"_s);
        editor.Edit37->setText(u"25"_s);
        editor.BitBtn36->click();
        QCOMPARE(editor.StringGrid1->item(3, 1)->text(), u"25"_s);
        QCOMPARE(editor.StringGrid1->item(4, 1)->text(), u"0"_s);
        QVERIFY(editor.Timer1->isActive());
        // Without a row number the button must write nowhere. The 8 placed in row 5 serves as a
        // witness, and the warning level reports the refusal.
        editor.Edit36->setText(QString());
        editor.StringGrid1->item(5, 1)->setText(u"8"_s);
        editor.BitBtn36->click();
        QCOMPARE(editor.StringGrid1->item(5, 1)->text(), u"8"_s);
        QCOMPARE(editor.WarningLevel, 2);
        editor.BitBtn35->click();
        QCOMPARE(editor.StringGrid1->item(1, 1)->text(), u"0"_s);
        QCOMPARE(editor.StringGrid1->item(5, 1)->text(), u"0"_s);
        // Row 30 is the last: the spin button leaves the number at 30 but still moves the grid to
        // that row.
        editor.Edit36->setText(u"30"_s);
        editor.SpeedButton[11]->click();
        QCOMPARE(editor.Edit36->text(), u"30"_s);
        QCOMPARE(editor.StringGrid1->currentRow(), 30);

        choose(editor, ModeKind::LinearSweep);
        // At the lower limit the down button leaves 1, while the up button goes on to 2.
        editor.Edit27->setText(u"1"_s);
        editor.SpeedButton[4]->click();
        QCOMPARE(editor.Edit27->text(), u"1"_s);
        editor.SpeedButton[3]->click();
        QCOMPARE(editor.Edit27->text(), u"2"_s);

        // Index 1 of the list ticks the check box and index 0 clears it; activated() is again
        // emitted by hand.
        editor.ComboBox14->setCurrentIndex(1);
        Q_EMIT editor.ComboBox14->activated(1);
        QVERIFY(editor.CheckBox10->isChecked());
        editor.ComboBox14->setCurrentIndex(0);
        Q_EMIT editor.ComboBox14->activated(0);
        QVERIFY(!editor.CheckBox10->isChecked());
    }

    // First corrects a value beyond the range and compares the resulting forecast with the core's,
    // then types texts that cannot be corrected and checks that no file is written.
    void anOutOfRangeFieldIsCorrectedMarkedAndForecast()
    {
        Program program;
        QVERIFY(program.start());
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        choose(editor, ModeKind::Stationary);
        const instrument::DeviceConfig &config = program.core.Config;
        // The list counts from 0 and the potential ranges from 1, hence the added 1.
        const double fullScale =
                config.potentialRange(editor.ComboBox1->currentIndex() + 1).FullScale;
        // Index 0 is volts, so the field can be compared with the full scale directly. With a full
        // scale of 5, for example, 10 is typed and 5 must come back.
        editor.ComboBox27->setCurrentIndex(0);
        editor.RadioButton4->setChecked(true);
        editor.Edit3->setText(QString::number(fullScale * 2));
        // 18 s in hours: the longest duration text of the status bar.
        editor.ComboBox32->setCurrentIndex(0);
        editor.Edit7->setText(
                u"0"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"005"_s);
        // A corrected value is not a failure: validation succeeds, and the red field is what tells
        // the user of the change.
        QVERIFY(editor.ValidateMode().ok());
        QCOMPARE(editor.Edit3->text(), QString::number(fullScale));
        QCOMPARE(editor.Edit3->palette().color(QPalette::Base), QColor(255, 0, 0));

        // The chart holds the series the core forecast for the same fields.
        techniques::EditorFields fields = editor.collectFields();
        // The context repeats what the editor works from: the same configuration, the limits read
        // from the program folder and the regional separator. The fields were collected after the
        // correction, so the core sees the full scale and not its double.
        techniques::CheckContext context{config,
                instrument::readProtectiveLimits(
                        instrument::protectiveLimitsPath(program.programFolder().string()))};
        context.separator = ui::regionalDecimalSeparator();
        const techniques::ForecastReport expected = techniques::Forecast(fields, context);
        int drawn = 0;
        for (int n = 0; n < editor.Chart1->plottableCount(); ++n) {
            // The chart may hold other plottables and empty curves; only curves with points count,
            // and there must be exactly one.
            const auto *series = qobject_cast<QCPCurve *>(editor.Chart1->plottable(n));
            if (series && series->data()->size() > 0)
                ++drawn;
        }
        QCOMPARE(drawn, 1);
        // Each forecast text shows whole in its panel, the duration in hours too.
        QCoreApplication::processEvents(); // the status bar's layout
        for (int n = 0; n < 3; ++n) {
            const QString text =
                    QString::fromStdString(expected.statusTexts[static_cast<std::size_t>(n)]);
            QCOMPARE(editor.StatusBar1->panelText(n), text);
            // Relies on the labels being children of the status bar in panel order; another label
            // created before them would shift the index.
            const QLabel *panel = editor.StatusBar1->findChildren<QLabel *>().at(n);
            QVERIFY2(panel->fontMetrics().horizontalAdvance(text) <= panel->contentsRect().width(),
                    qPrintable(u"\"%1\" in %2 px"_s.arg(text).arg(panel->contentsRect().width())));
        }

        // A text that is no number, or holds no digit at all, stops the write: the field is
        // red, and nothing is written; a text without a digit gives way to the last accepted.
        const QString accepted = editor.Edit7->text();
        // "5-3" stays as typed, while "abc" and "xyz В" are replaced by the accepted text. All
        // three leave the field red. The file check works because this test has not applied
        // successfully before.
        for (const QString &typed : {u"5-3"_s, u"abc"_s, u"xyz В"_s}) {
            editor.Edit7->setText(typed);
            editor.BitBtn1->click();
            QCOMPARE(editor.Edit7->text(), typed == u"5-3"_s ? typed : accepted);
            QCOMPARE(editor.Edit7->palette().color(QPalette::Base), QColor(255, 0, 0));
            QCOMPARE(editor.WarningLevel, 2);
            QVERIFY(!std::filesystem::exists(techniques::ModeParameterFile::modePath(
                    program.programFolder(), ModeKind::Stationary)));
        }
        // The same for a cyclic sweep's scan rate.
        choose(editor, ModeKind::CyclicSweep);
        // The field has not been edited yet, so its default is the last accepted text that must
        // come back.
        const QString rate = editor.Edit18->text();
        editor.Edit18->setText(u"abc"_s);
        editor.BitBtn1->click();
        QCOMPARE(editor.Edit18->text(), rate);
        QCOMPARE(editor.WarningLevel, 2);
        QVERIFY(!std::filesystem::exists(techniques::ModeParameterFile::modePath(
                program.programFolder(), ModeKind::CyclicSweep)));
    }
};

// The forms are widgets and need the application object this main creates. The moc file is
// included after the class because Q_OBJECT is used in a source file, and its generated code needs
// the full definition.
QTEST_MAIN(WorkFormTest)
#include "WorkFormTest.moc"
