/*
 * Checks the programmer, which strings up to ten measuring steps into one repeated program, and
 * the plan that queues work and programmer files. The tests act through the real forms: a step is
 * edited in the work form, its parameters land in a step file in the program folder, and its kind,
 * duration and memory share in the job state. Saving gathers these into one file and opening
 * spreads them out again, so most checks compare form, job state and disk with one another. Each
 * test starts its own program in a new folder and chooses the programmer work type before using
 * that form.
 */
#include "core/techniques/Programmer.h"

#include "ProgramFixture.h"
#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "core/techniques/Plan.h"
#include "ui/shell/TMessageForm.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TPlanForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/StatusBar.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;
using techniques::ModeKind;

namespace {

// A file that cannot be read gives an empty string, the same as an empty file, which keeps the
// byte comparisons below short.
std::string fileBytes(const std::filesystem::path &path)
{
    Result<std::string> bytes = common::readWholeFile(path);
    return bytes ? *bytes : std::string();
}

/// Chooses the programmer work type in the main window.
void chooseProgrammer(Program &program)
{
    // SelectWorkType() is called outright, so the helper does not depend on the change of index
    // alone bringing the programmer form up.
    program.main().ComboBox5->setCurrentIndex(1);
    program.main().SelectWorkType();
}

/// Edits step `step` through the programmer: opens the editor on it, picks `kind`, types the
/// duration field when there is one and applies.
void editStep(Program &program, int step, ModeKind kind)
{
    // The checks in this helper return from the helper and not from the test: after a failure the
    // test is marked failed but its next lines still run.
    ui::TPROGForm &prog = *program.windows.PROGForm;
    ui::TWorkForm &editor = *program.windows.WorkForm;
    // Calls the grid's double-click handler with the step number, which is also the row number, as
    // row 0 is not a step.
    prog.StringGrid2DblClick(step);
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.Label37->text(), u"Шаг программатора N "_s + QString::number(step));
    // Picking the entry sets the mode, and BitBtn1 then applies the step with the values the
    // editor holds at that moment.
    QTest::mouseClick(editor.modeEntry(kind), Qt::LeftButton);
    editor.BitBtn1->click();
}

// Messages pile up in the memo, so most tests look for a piece of text; a check that a message is
// absent needs the memo cleared first.
QString memoText(Program &program)
{
    return program.windows.MessageForm->Memo1->toPlainText();
}

} // namespace

// Every test calls start() before touching a form, so that the start-up's timers cannot close a
// window in the middle of it.
class ProgrammerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void threeStepProgramIsAppliedSavedAndReopened()
    {
        Program program;
        QVERIFY(program.start());
        chooseProgrammer(program);
        ui::TPROGForm &prog = *program.windows.PROGForm;
        QVERIFY(prog.isVisible());
        // With no step defined there is nothing to apply, so the button stays disabled until the
        // first edit.
        QVERIFY(!prog.BitBtn1->isEnabled());

        editStep(program, 1, ModeKind::Stationary);
        editStep(program, 2, ModeKind::LinearSweep);
        // Step 3 is left out on purpose: a program may have gaps, and the checks below follow the
        // empty step through the job state and the grid.
        editStep(program, 4, ModeKind::Stationary);
        // A copy taken now; later changes do not show in it, which is why the state is fetched
        // again after each action.
        const techniques::JobState job = program.core.Jobs.state();
        // The kinds are stored as numbers: 1 for stationary, 3 for the linear sweep, and 0 for a
        // step that is empty.
        QCOMPARE(int(job.StepModeKinds[1]), 1);
        QCOMPARE(int(job.StepModeKinds[2]), 3);
        QCOMPARE(int(job.StepModeKinds[3]), 0);
        QCOMPARE(int(job.StepModeKinds[4]), 1);
        QVERIFY(!prog.StringGrid2->item(2, 1)->text().isEmpty());
        // Timer1 runs while there are edits that have not been applied, and stops once BitBtn1
        // applies them.
        QVERIFY(prog.Timer1->isActive());
        QVERIFY(prog.BitBtn1->isEnabled());

        prog.Edit1->setText(u"1000"_s);
        // A skip of 0 is not accepted for 1000 cycles: applying writes 10 into the field and into
        // the job state, so both are checked.
        prog.Edit2->setText(u"0"_s);
        prog.BitBtn1->click();
        QCOMPARE(prog.Edit2->text(), u"10"_s);
        techniques::JobState applied = program.core.Jobs.state();
        QCOMPARE(applied.ProgrammerCycles, 1000);
        QCOMPARE(applied.ProgrammerSkip, 10);
        QCOMPARE(program.main().Label26->text(), u"Программатор"_s);
        QVERIFY(!prog.Timer1->isActive());
        // The last argument, 90, equals 1000 / (10 + 1) rounded down, with the skip of 10 set
        // above. The form has to arrive at the same total.
        const techniques::ProgramTotals totals = techniques::programTotals(applied, 1000, 90);
        // Index 0 holds the total of the whole program; the steps have their own entries from
        // index 1 on.
        QCOMPARE(applied.JobDuration[0], totals.duration);
        QVERIFY(totals.duration > 0.0);
        QCOMPARE(prog.StatusBar1->panelText(0),
                QString::fromStdString(techniques::ProgramTotalsText(
                        totals.memoryPercent, totals.duration, ui::regionalDecimalSeparator())));
        QVERIFY(!prog.StringGrid2->item(1, 2)->text().isEmpty());
        QVERIFY(prog.StringGrid2->item(3, 2)->text().isEmpty());

        const std::filesystem::path file = program.programFolder() / "three.vpf";
        prog.SaveProgram(file);
        QCOMPARE(prog.StatusBar1->panelText(0),
                u"Рабочие параметры сохранены в файл "_s + QString::fromStdString(file.string()));
        // "Сохранить" writes the name typed in its dialog whole, with ".vpf" added.
        const std::filesystem::path typed =
                program.programFolder() / "WorkSetupFiles" / "three 1.5 V";
        {
            // Must exist before the click, because the dialog is modal and the click does not
            // return until the dialog has been answered.
            test::SaveDialogAnswer answer(QString::fromStdString(typed.string()));
            QTest::mouseClick(prog.BitBtn3, Qt::LeftButton);
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        }
        QCOMPARE(fileBytes(typed.string() + ".vpf"), fileBytes(file));
        // Eleven entries so that the step number is the index; entry 0 stays empty. The bytes are
        // kept now because clearing and reopening the program changes the files they are compared
        // with.
        std::array<std::string, 11> steps;
        for (int n = 1; n <= 10; ++n)
            steps[static_cast<std::size_t>(n)] =
                    fileBytes(techniques::ModeParameterFile::stepPath(program.programFolder(), n));
        const QString description2 = prog.StringGrid2->item(2, 1)->text();

        // Clears the whole program, so that what is found after OpenProgram() can have come from
        // the file alone.
        prog.BitBtn14->click();
        QCOMPARE(program.core.Jobs.state().ProgrammerCycles, 0);
        QVERIFY(prog.StringGrid2->item(2, 1)->text().isEmpty());
        QCOMPARE(prog.Edit1->text(), u"1"_s);

        prog.OpenProgram(file);
        const techniques::JobState opened = program.core.Jobs.state();
        QCOMPARE(int(opened.StepModeKinds[2]), 3);
        QCOMPARE(int(opened.StepModeKinds[4]), 1);
        // Opening fills the fields and the total duration but does not apply the program: the
        // cycle count in the job state stays 0 until BitBtn1 is pressed, although Edit1 already
        // shows 1000.
        QCOMPARE(opened.ProgrammerCycles, 0);
        QCOMPARE(prog.StringGrid2->item(2, 1)->text(), description2);
        QCOMPARE(prog.Edit1->text(), u"1000"_s);
        QCOMPARE(prog.Edit2->text(), u"10"_s);
        QVERIFY(memoText(program).contains(u"Файл успешно открыт."_s));
        QCOMPARE(opened.JobDuration[0], totals.duration);
        // The step files come back as the first 100 lines of what was saved.
        for (int n : {1, 2, 4}) {
            const std::string now =
                    fileBytes(techniques::ModeParameterFile::stepPath(program.programFolder(), n));
            // The reopened file may be shorter than the saved one, so it has to be a beginning of
            // it, exactly 100 lines long, rather than equal.
            QVERIFY(steps[static_cast<std::size_t>(n)].starts_with(now));
            QCOMPARE(std::count(now.begin(), now.end(), '\n'), 100);
        }
        prog.grab().save(QCoreApplication::applicationDirPath() + u"/programmer.png"_s);
    }

    void stepsAreCopiedPastedAndDeleted()
    {
        Program program;
        QVERIFY(program.start());
        chooseProgrammer(program);
        ui::TPROGForm &prog = *program.windows.PROGForm;
        editStep(program, 1, ModeKind::Stationary);
        // selectRow() moves the selection but sends no mouse click, so the click handler is called
        // after it with the same row.
        prog.StringGrid2->selectRow(3);
        prog.StringGrid2Click(3);
        QVERIFY(!prog.BitBtn5->isEnabled());
        // The button is disabled for an empty step and a click on it would do nothing; calling the
        // handler directly reaches the refusal behind it.
        prog.BitBtn5Click();
        QCOMPARE(memoText(program), u"Невозможно скопировать пустой шаг"_s);

        prog.StringGrid2->selectRow(1);
        prog.StringGrid2Click(1);
        prog.BitBtn5->click();
        QCOMPARE(prog.StatusBar1->panelText(0), u"Копируемый шаг N 1"_s);
        prog.StringGrid2->selectRow(5);
        prog.StringGrid2Click(5);
        QVERIFY(prog.BitBtn6->isEnabled());
        // Pasting carries over three things, each checked: the kind in the job state, the step
        // file byte for byte, and the description in the grid. Steps 2 to 4 stay empty.
        prog.BitBtn6->click();
        QCOMPARE(prog.StatusBar1->panelText(0), u"Шаг 1 скопирован в шаг 5"_s);
        QCOMPARE(int(program.core.Jobs.state().StepModeKinds[5]), 1);
        QCOMPARE(fileBytes(techniques::ModeParameterFile::stepPath(program.programFolder(), 5)),
                fileBytes(techniques::ModeParameterFile::stepPath(program.programFolder(), 1)));
        QCOMPARE(prog.StringGrid2->item(5, 1)->text(), prog.StringGrid2->item(1, 1)->text());

        // Deleting the copy source forgets it; deleting the last step resets the program.
        prog.StringGrid2->selectRow(1);
        prog.StringGrid2Click(1);
        prog.BitBtn9->click();
        QCOMPARE(int(program.core.Jobs.state().CopySourceStep), 0);
        QVERIFY(prog.Timer1->isActive());
        // Set to 7 so that the reset can be seen: the field goes back to 1 only if deleting the
        // last remaining step clears the program's settings too.
        prog.Edit1->setText(u"7"_s);
        prog.StringGrid2->selectRow(5);
        prog.StringGrid2Click(5);
        prog.BitBtn9->click();
        QCOMPARE(prog.Edit1->text(), u"1"_s);
        QCOMPARE(program.main().Label26->text(), u"Не задана"_s);
        // An empty program cannot be saved either.
        QVERIFY(!prog.BitBtn3->isEnabled());
    }

    void refusedFilesChangeNothingOrResetTheProgram()
    {
        Program program;
        QVERIFY(program.start());
        chooseProgrammer(program);
        ui::TPROGForm &prog = *program.windows.PROGForm;
        editStep(program, 1, ModeKind::Stationary);
        const std::filesystem::path good = program.programFolder() / "good.vpf";
        prog.SaveProgram(good);
        // Kept before any file is refused, as the step file is the one thing a refused program may
        // still rewrite.
        const std::string step1 =
                fileBytes(techniques::ModeParameterFile::stepPath(program.programFolder(), 1));

        const std::filesystem::path bad = program.programFolder() / "bad.vpf";
        std::string bytes = fileBytes(good);
        // Half of a good file breaks off in the middle, which is noticed while reading, before
        // anything is taken over; step 1 therefore survives.
        QVERIFY(common::writeFileAtomically(bad, bytes.substr(0, bytes.size() / 2)));
        prog.OpenProgram(bad);
        QCOMPARE(int(program.core.Jobs.state().StepModeKinds[1]), 1);
        QVERIFY(memoText(program).contains(u"файл короче"_s));

        // Another model's program is refused as a whole after it was read.
        const std::size_t last = bytes.rfind("\r\n", bytes.size() - 3);
        const std::string other = bytes.substr(0, last + 2) + "999\r\n";
        QVERIFY(common::writeFileAtomically(bad, other));
        prog.OpenProgram(bad);
        // Unlike the broken file, this one is found unfit after its contents were taken over, so
        // the program is emptied and the earlier step is gone as well.
        QCOMPARE(int(program.core.Jobs.state().StepModeKinds[1]), 0);
        QVERIFY(memoText(program).contains(u"Программа не открыта"_s));
        QVERIFY(prog.StringGrid2->item(1, 1)->text().isEmpty());
        // The step file now comes from the refused program and may be cut to fewer lines, so it is
        // compared with the old bytes over its own length.
        QCOMPARE(fileBytes(techniques::ModeParameterFile::stepPath(program.programFolder(), 1)),
                step1.substr(0,
                        fileBytes(
                                techniques::ModeParameterFile::stepPath(program.programFolder(), 1))
                                .size()));
    }

    void templatesGenerateStepsThroughTheEditor()
    {
        Program program;
        QVERIFY(program.start());
        chooseProgrammer(program);
        ui::TPROGForm &prog = *program.windows.PROGForm;
        QTest::mouseClick(prog.Edit103, Qt::LeftButton);
        QVERIFY(prog.Panel4->isVisible());
        QVERIFY(!prog.Label45->isVisible());
        // The entries are partly wrong on purpose: a negative end rate and limits in reverse
        // order, which the generator has to put right.
        prog.Edit[15]->setText(u"100"_s);
        prog.Edit[16]->setText(u"-10"_s);
        prog.Edit[17]->setText(u"0"_s);
        prog.Edit[18]->setText(u"-200"_s);
        prog.Edit[19]->setText(u"300"_s);
        prog.Edit[20]->setText(u"3"_s);
        // Timer3 plays the same part for the template as Timer1 does for the program: it runs
        // while the entries wait to be used and stops when the steps are made.
        QVERIFY(prog.Timer3->isActive());
        prog.BitBtn8->click();
        QVERIFY(!prog.Timer3->isActive());
        QCOMPARE(prog.Edit[16]->text(), u"10"_s);
        // The field that held -200 now shows 300, the larger limit, which each step file stores as
        // 0.3.
        QCOMPARE(prog.Edit[18]->text(), u"300"_s);
        // The editor keeps five significant digits of a rate.
        const double expected[] = {0.1, 0.0316227766017, 0.01};
        for (int step = 1; step <= 3; ++step) {
            QCOMPARE(int(program.core.Jobs.state().StepModeKinds[step]), 4);
            Result<techniques::ModeParameters> file = techniques::ModeParameterFile::read(
                    techniques::ModeParameterFile::stepPath(program.programFolder(), step));
            QVERIFY2(file, file ? "" : file.message().c_str());
            // The tolerance is relative. Rounding 0.0316227766 to 0.031623 is off by about 7e-6 of
            // the value, well inside 1e-4.
            QVERIFY2(std::fabs(file->cyclicSweep.sweepRate - expected[step - 1])
                            < 1e-4 * expected[step - 1],
                    std::to_string(file->cyclicSweep.sweepRate).c_str());
            QCOMPARE(file->cyclicSweep.upperLimit, 0.3);
            QVERIFY(!prog.StringGrid2->item(step, 1)->text().isEmpty());
        }
        QCOMPARE(prog.Edit28->text(), u"3"_s);
        QVERIFY(prog.StatusBar1->panelText(0).startsWith(u"Создан режим ЦВА"_s));
        prog.grab().save(QCoreApplication::applicationDirPath() + u"/programmer-scan.png"_s);

        // The two template panels exclude each other: opening this one closes the scan panel.
        QTest::mouseClick(prog.Edit102, Qt::LeftButton);
        QVERIFY(prog.Panel1->isVisible());
        QVERIFY(!prog.Panel4->isVisible());
        // The buttons come before the boxes because the chosen control decides which units
        // ComboBox[2] offers; with the current controlled, its limit is a potential in mV.
        prog.RadioButton[2]->setChecked(true);
        prog.RadioButton[4]->setChecked(true);
        QCOMPARE(prog.ComboBox[2]->itemText(1), u"мВ"_s);
        prog.Edit[5]->setText(u"100"_s);
        prog.Edit[10]->setText(u"-100"_s);
        prog.ComboBox[1]->setCurrentIndex(0);
        prog.ComboBox[3]->setCurrentIndex(1);
        prog.ComboBox[2]->setCurrentIndex(1);
        prog.ComboBox[4]->setCurrentIndex(1);
        prog.Edit[6]->setText(u"1500"_s);
        prog.Edit[11]->setText(u"500"_s);
        prog.Edit1->setText(u"20"_s);
        // Cleared so that the search for a warning below sees the messages of this generation
        // alone.
        program.windows.MessageForm->Memo1->clear();
        prog.BitBtn7->click();
        QCOMPARE(prog.Edit1->text(), u"20"_s);
        QVERIFY(!memoText(program).contains(u"Внимание"_s));
        const techniques::JobState job = program.core.Jobs.state();
        QCOMPARE(int(job.StepModeKinds[1]), 1);
        QCOMPARE(int(job.StepModeKinds[2]), 1);
        // The scan had filled steps 1 to 3. The new template makes two steps and must empty the
        // third, or a leftover sweep would run after them.
        QCOMPARE(int(job.StepModeKinds[3]), 0);
        Result<techniques::ModeParameters> reverse = techniques::ModeParameterFile::read(
                techniques::ModeParameterFile::stepPath(program.programFolder(), 2));
        QVERIFY(reverse);
        QCOMPARE(reverse->control, techniques::ControlKind::Galvanostat);
        // The files hold base units: the entry -100 is stored as -0.1, and the limit of 500 mV as
        // 0.5.
        QCOMPARE(reverse->stationary.setValue, -0.1);
        QCOMPARE(reverse->stopPotential.enabled, 1);
        QCOMPARE(reverse->stopPotential.value, 0.5);
        prog.grab().save(QCoreApplication::applicationDirPath() + u"/programmer-cycler.png"_s);
    }

    void planTakesWorkAndProgrammerFiles()
    {
        Program program;
        QVERIFY(program.start());
        const instrument::DeviceConfig &config = program.core.Config;
        ui::TPlanForm &plan = *program.windows.PlanForm;
        plan.show();
        QCOMPARE(plan.StringGrid1->item(0, 2)->text(), u"Время, c."_s);

        // An empty plan has to start at row 1: choosing row 5 moves the selection back and says so
        // in the status line. Once row 1 is filled, a later row may be chosen, as row 3 is below.
        plan.StringGrid1->selectRow(5);
        plan.StringGrid1Click();
        QCOMPARE(plan.StringGrid1->currentRow(), 1);
        QCOMPARE(plan.StatusBar1->panelText(0),
                QString::fromUtf8(techniques::PlanFirstRowNotice.data()));

        techniques::ModeParameters work;
        work.kind = ModeKind::Stationary;
        work.ForecastDuration = 120.0;
        work.ForecastMemoryPercent = 2.5;
        // The code must match the connected configuration, or the plan refuses the file, as the
        // last part of this test shows.
        work.ModelCode = config.ModelCode;
        // The extension is in capitals here and in small letters further down; the plan has to
        // know the file type either way.
        const std::filesystem::path vwf = program.programFolder() / "one.VWF";
        QVERIFY(techniques::ModeParameterFile::write(vwf, work));
        plan.AddPlanFile(vwf);
        QCOMPARE(plan.StringGrid1->item(1, 1)->text(), QString::fromStdString(vwf.string()));
        QCOMPARE(plan.StringGrid1->item(1, 2)->text(), u"120"_s);
        QVERIFY(plan.BitBtn9->isEnabled());

        techniques::JobState job;
        // The step's share comes from the job, not from the work file beneath it: 3 s and 0.5 %
        // count here, not the 120 s forecast written for the first row.
        job.StepModeKinds[1] = 1;
        job.JobDuration[1] = 3.0;
        job.JobMemoryPercent[1] = 0.5;
        // A folder of its own, so that preparing the programmer file leaves the step files of the
        // running program alone.
        const std::filesystem::path folder = program.programFolder() / "p";
        std::filesystem::create_directories(folder / "CfgFiles");
        QVERIFY(techniques::ModeParameterFile::write(
                techniques::ModeParameterFile::stepPath(folder, 1), work));
        Result<techniques::ProgrammerFileContent> content =
                techniques::collectProgram(folder, job, {}, 150, 0, config.ModelCode);
        QVERIFY(content);
        const std::filesystem::path vpf = program.programFolder() / "two.vpf";
        QVERIFY(techniques::ProgrammerFile::write(vpf, *content));
        plan.StringGrid1->selectRow(3);
        plan.StringGrid1Click();
        plan.AddPlanFile(vpf);
        // 150 cycles of 3 s; 75 recorded cycles of 0.5 %.
        QCOMPARE(plan.StringGrid1->item(3, 2)->text(), u"450"_s);
        QCOMPARE(plan.StringGrid1->item(3, 3)->text(),
                u"37"_s + QChar::fromLatin1(ui::regionalDecimalSeparator()) + u"5"_s);
        // Both rows add up: 120 s + 450 s = 570 s, and 2.5 % + 37.5 % = 40 %.
        QCOMPARE(plan.StatusBar1->panelText(0),
                QString::fromStdString(techniques::ProgramTotalsText(
                        40.0, 570.0, ui::regionalDecimalSeparator())));
        // Rows 1 and 3 are filled at this point. Red is expected at 2, the gap between them, and
        // white at 4, beyond the last entry.
        QCOMPARE(plan.StringGrid1DrawCell(2, 1, 100).background, QColor(255, 0, 0));
        QCOMPARE(plan.StringGrid1DrawCell(4, 1, 100).background, QColor(Qt::white));

        // A file for another model leaves its row empty and the totals as they were.
        work.ModelCode = config.ModelCode + 1;
        const std::filesystem::path foreign = program.programFolder() / "foreign.vwf";
        QVERIFY(techniques::ModeParameterFile::write(foreign, work));
        plan.StringGrid1->selectRow(2);
        plan.StringGrid1Click();
        plan.AddPlanFile(foreign);
        QVERIFY(plan.StringGrid1->item(2, 1)->text().isEmpty());
        QVERIFY(memoText(program).contains(u"создана для прибора другого типа"_s));
        // Summed again from the job state, so a refused file that left its duration there without
        // showing in the grid would be caught.
        QVERIFY(techniques::planTotals(program.core.Jobs.state()).duration == 570.0);

        plan.grab().save(QCoreApplication::applicationDirPath() + u"/scheduler.png"_s);

        // Row 3 goes first and row 1 last. With the second deletion the plan is empty, and the
        // main window must show that no job is set.
        for (int row : {3, 1}) {
            plan.StringGrid1->selectRow(row);
            plan.StringGrid1Click();
            plan.BitBtn9->click();
        }
        QCOMPARE(plan.StatusBar1->panelText(0), u"Программа пуста"_s);
        QCOMPARE(program.main().Label26->text(), u"Не задана"_s);
    }
};

// Supplies main() with an application object and runs the tests one after another, which they
// need, since each program changes the current folder of the process.
QTEST_MAIN(ProgrammerTest)
#include "ProgrammerTest.moc"
