/*
 * Carries out the programmer's actions: editing, deleting, copying, applying, saving and opening
 * the ten steps. A step exists in three places that have to agree: its entries in the job state,
 * its step file in the program folder and its grid row. In the job arrays, indexes 1 to 10 are the
 * steps, and index 0 of the memory and duration arrays holds the totals of the whole program. A
 * step whose mode kind is 0 is empty, whatever its file contains. Handlers change the job state
 * first and then derive button states, forecasts and totals from it, and they close the step
 * editor before touching a step.
 */
#include "core/common/AtomicFile.h"
#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "core/techniques/Programmer.h"
#include "ui/shell/ProgramShell.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/StatusBar.h"

#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    const QString ProgrammerFileFilter = u"Varnak programmer files (*.vpf)"_s;

    QString pathText(const std::filesystem::path &path)
    {
        return QString::fromStdString(path.string());
    }

    // Rounding is for display only; the job state keeps the unrounded number.
    QString shown(double value)
    {
        return fromUtf8(
                common::FloatToText(common::RoundSignificant5(value), regionalDecimalSeparator()));
    }

} // namespace

// Looks at the mode kinds alone, so a single step in row 7 already makes a program, and gaps
// between steps do not matter.
bool TPROGForm::programFilled() const
{
    const techniques::JobState job = m_core.Jobs.state();
    for (int n = 1; n <= techniques::ProgrammerSteps; ++n)
        if (job.StepModeKinds[n] != 0)
            return true;
    return false;
}

void TPROGForm::showStepForecasts()
{
    const techniques::JobState job = m_core.Jobs.state();
    for (int n = 1; n <= techniques::ProgrammerSteps; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // Without a positive duration there is no forecast, so both cells stay blank instead of
        // showing zeros; the memory figure depends on the duration here too.
        const bool known = job.JobDuration[i] > 0.0;
        setCell(n, 2, known ? shown(job.JobDuration[i]) : QString());
        setCell(n, 3, known ? shown(job.JobMemoryPercent[i]) : QString());
    }
}

// Also used when the last step is deleted and when opening a file fails. It clears the status
// text, so a caller that wants to report something there must write it afterwards. The message
// window is not touched.
void TPROGForm::ResetProgrammer()
{
    m_core.Jobs.ResetProgrammer();
    // Starts at column 1, as column 0 holds the step numbers written by FormShow().
    for (int n = 1; n <= techniques::ProgrammerSteps; ++n)
        for (int column = 1; column <= 3; ++column)
            setCell(n, column, QString());
    Edit1->setText(u"1"_s);
    setJobLabel(u"Не задана"_s, false);
    StatusBar1->setPanelText(0, QString());
    closeEditor();
    // Has to follow the change of Edit1 above: a text other than "1" being replaced emits
    // textChanged, which starts the blink.
    stopApplyBlink();
    BitBtn1->setEnabled(false);
    BitBtn3->setEnabled(false);
    BitBtn14->setEnabled(false);
    m_shell.setStartEnabled(false);
}

// Makes the clicked row the step that edit and delete work on, and offers only the actions that
// suit it: delete and copy need a filled step, paste needs a source other than this row.
void TPROGForm::StringGrid2Click(int row)
{
    Edit28->setText(QString::number(row));
    const techniques::JobState job = m_core.Jobs.state();
    const bool filled = job.StepModeKinds[row] != 0;
    BitBtn9->setEnabled(filled);
    BitBtn5->setEnabled(filled);
    BitBtn6->setEnabled(job.CopySourceStep != 0 && job.CopySourceStep != row);
    clearMessageWindow();
}

void TPROGForm::StringGrid2DblClick(int row)
{
    Edit28->setText(QString::number(row));
    BitBtn10Click();
}

// Opens the step named in Edit28, empty or not. The number is clamped, so 0 would become 1 and 15
// would become 10, which keeps it a valid array index. EditedStep is stored before the editor is
// started.
void TPROGForm::BitBtn10Click()
{
    closeEditor();
    const int step = std::clamp(
            common::CleanStrToInt(Edit28->text().toStdString()), 1, techniques::ProgrammerSteps);
    m_core.Jobs.update([step](techniques::JobState &job) {
        job.EditedStep = static_cast<std::uint8_t>(step);
    });
    m_editor->editProgrammerStep(step);
}

void TPROGForm::BitBtn9Click()
{
    // Taken before the deletion, so it can be true for the last step; ResetProgrammer() below then
    // switches the button off.
    BitBtn14->setEnabled(programFilled());
    closeEditor();
    const int step = std::clamp(
            common::CleanStrToInt(Edit28->text().toStdString()), 1, techniques::ProgrammerSteps);
    std::uint8_t copySource = 0;
    // Emptying the entries is what deletes the step; its step file is not touched here. The copy
    // source is noted before it is cleared, so that the paste button can be handled after the
    // update. A deleted step must not remain the source, or a paste would bring back an empty one.
    m_core.Jobs.update([step, &copySource](techniques::JobState &job) {
        job.StepModeKinds[step] = 0;
        job.JobMemoryPercent[static_cast<std::size_t>(step)] = 0.0;
        job.JobDuration[static_cast<std::size_t>(step)] = 0.0;
        copySource = job.CopySourceStep;
        if (job.CopySourceStep == step)
            job.CopySourceStep = 0;
    });
    for (int column = 1; column <= 3; ++column)
        setCell(step, column, QString());
    const bool filled = programFilled();
    BitBtn1->setEnabled(filled);
    if (!filled)
        ResetProgrammer();
    BitBtn9->setEnabled(false);
    BitBtn5->setEnabled(false);
    if (copySource == step)
        BitBtn6->setEnabled(false);
    // Written after the possible ResetProgrammer(), which would wipe it.
    StatusBar1->setPanelText(0, u"Шаг удален"_s);
    if (!filled)
        BitBtn3->setEnabled(false);
    else
        startApplyBlink();
}

// Only remembers the step number. The contents are read at paste time, so edits applied to the
// source in between are included in the copy.
void TPROGForm::BitBtn5Click()
{
    closeEditor();
    const int row = selectedRow();
    if (m_core.Jobs.state().StepModeKinds[row] == 0) {
        showMessage(u"Невозможно скопировать пустой шаг"_s);
        return;
    }
    m_core.Jobs.update([row](techniques::JobState &job) {
        job.CopySourceStep = static_cast<std::uint8_t>(row);
    });
    StatusBar1->setPanelText(0, u"Копируемый шаг N "_s + QString::number(row));
    // The selected row is now the source itself; choosing another row enables pasting again.
    BitBtn6->setEnabled(false);
}

// Copies the step file first and changes the grid and the job state only once that has worked, so
// a failed copy does not leave a step marked as filled without its file. CopySourceStep is kept,
// which lets one source be pasted into several rows in turn.
void TPROGForm::BitBtn6Click()
{
    BitBtn14->setEnabled(programFilled());
    closeEditor();
    const int destination = selectedRow();
    const techniques::JobState job = m_core.Jobs.state();
    const int source = job.CopySourceStep;
    if (source == 0 || source == destination) {
        QMessageBox::warning(this, windowTitle(),
                source == 0 ? u"Не выбран исходный шаг для копирования"_s
                            : u"Невозможно скопировать шаг сам в себя"_s);
        return;
    }
    Result<std::string> bytes =
            common::readWholeFile(techniques::ModeParameterFile::stepPath(programFolder(), source));
    // A failed read is turned into a failed status, so one check below covers both reading and
    // writing.
    Status copied = bytes
            ? common::writeFileAtomically(
                    techniques::ModeParameterFile::stepPath(programFolder(), destination), *bytes)
            : Status(Error{bytes.message()});
    if (!copied) {
        // The destination keeps what it held.
        showMessage(fromUtf8(copied.message()));
        return;
    }
    setCell(destination, 1, cell(source, 1));
    m_core.Jobs.update([source, destination](techniques::JobState &j) {
        j.StepModeKinds[destination] = j.StepModeKinds[source];
        const auto s = static_cast<std::size_t>(source);
        const auto d = static_cast<std::size_t>(destination);
        j.JobMemoryPercent[d] = j.JobMemoryPercent[s];
        j.JobDuration[d] = j.JobDuration[s];
    });
    // The state is fetched again because the copy taken at the top predates the update.
    const techniques::JobState after = m_core.Jobs.state();
    const auto d = static_cast<std::size_t>(destination);
    setCell(destination, 2, shown(after.JobDuration[d]));
    setCell(destination, 3, shown(after.JobMemoryPercent[d]));
    BitBtn6->setEnabled(false);
    BitBtn9->setEnabled(true);
    BitBtn5->setEnabled(true);
    startApplyBlink();
    StatusBar1->setPanelText(0,
            u"Шаг "_s + QString::number(source) + u" скопирован в шаг "_s
                    + QString::number(destination));
    if (!programFilled()) {
        BitBtn1->setEnabled(false);
        setJobLabel(u"Не задана"_s, false);
    } else {
        BitBtn1->setEnabled(true);
    }
}

// Makes the typed counts and the current steps the program to run. Counts that cannot be converted
// end the method before anything is stored, and the blink goes on as a reminder.
void TPROGForm::BitBtn1Click()
{
    const bool filled = programFilled();
    BitBtn14->setEnabled(filled);
    techniques::ProgramCounts counts;
    try {
        counts = techniques::applyProgramCounts(Edit1->text().toStdString(),
                Edit2->text().toStdString(), regionalDecimalSeparator());
    } catch (const common::ConversionError &error) {
        showMessage(fromUtf8(error.what()));
        return;
    }
    // The fields show the counts as they were accepted. A changed text restarts the blink, which
    // is why stopApplyBlink() stands at the very end.
    Edit1->setText(fromUtf8(counts.cycleText));
    Edit2->setText(fromUtf8(counts.skipText));
    if (!filled) {
        showMessage(u"Необходимо заполнить хотя бы один шаг программатора!"_s);
    } else {
        m_core.Jobs.update([&counts](techniques::JobState &job) {
            job.ProgrammerCycles = counts.cycles;
            job.ProgrammerSkip = counts.skip;
        });
        setJobLabel(u"Программатор"_s, true);
    }
    techniques::ProgramTotals totals;
    // Totals are computed and stored inside one update, so they belong to the same steps. Index 0
    // is the slot for the whole program.
    m_core.Jobs.update([&counts, &totals](techniques::JobState &job) {
        totals = techniques::programTotals(job, counts.cycles, counts.recorded);
        job.JobMemoryPercent[0] = totals.memoryPercent;
        job.JobDuration[0] = totals.duration;
    });
    showStepForecasts();
    StatusBar1->setPanelText(0,
            fromUtf8(techniques::ProgramTotalsText(
                    totals.memoryPercent, totals.duration, regionalDecimalSeparator())));
    // This only informs the user; the counts have already been stored. Exactly 100 percent still
    // fits.
    if (totals.memoryPercent > 100.0)
        showMessage(u"Ошибка! Для выполнения программы не хватит памяти"_s);
    stopApplyBlink();
}

void TPROGForm::BitBtn14Click()
{
    ResetProgrammer();
}

void TPROGForm::BitBtn2Click()
{
    closeEditor();
    close();
}

void TPROGForm::BitBtn3Click()
{
    closeEditor();
    std::error_code ignored;
    // With an error code the call does not throw, and a folder that could not be created does not
    // stop the dialog from opening.
    std::filesystem::create_directories(workSetupFolder(), ignored);
    if (!programFilled())
        return;
    const QString chosen = askSaveFileName(
            this, QString(), ProgrammerFileFilter, u"vpf"_s, pathText(workSetupFolder()));
    if (!chosen.isEmpty())
        SaveProgram(chosen.toStdString());
}

// Saves the counts as they stand in the fields, even if Apply has not been pressed, together with
// the steps of the job state and the descriptions shown in the grid.
void TPROGForm::SaveProgram(const std::filesystem::path &path)
{
    closeEditor();
    if (!programFilled())
        return;
    std::int32_t cycles = 0;
    std::int32_t skip = 0;
    try {
        cycles = common::CleanStrToInt(Edit1->text().toStdString());
        skip = common::CleanStrToInt(Edit2->text().toStdString());
    } catch (const common::ConversionError &error) {
        showMessage(fromUtf8(error.what()));
        return;
    }
    std::array<std::string, techniques::ProgrammerSteps> descriptions;
    for (int n = 1; n <= techniques::ProgrammerSteps; ++n)
        descriptions[static_cast<std::size_t>(n - 1)] = cell(n, 1).toStdString();
    Result<techniques::ProgrammerFileContent> program = techniques::collectProgram(programFolder(),
            m_core.Jobs.state(), descriptions, cycles, skip, m_core.Config.ModelCode);
    // If collecting the program fails, no file is written and its message takes the same path as a
    // write error.
    Status written = program ? techniques::ProgrammerFile::write(path, *program)
                             : Status(Error{program.message()});
    if (!written) {
        showMessage(fromUtf8(written.message()));
        return;
    }
    StatusBar1->setPanelText(0, u"Рабочие параметры сохранены в файл "_s + pathText(path));
}

void TPROGForm::BitBtn4Click()
{
    closeEditor();
    std::error_code ignored;
    std::filesystem::create_directories(workSetupFolder(), ignored);
    const QString chosen = QFileDialog::getOpenFileName(
            this, QString(), pathText(workSetupFolder()), ProgrammerFileFilter);
    if (chosen.isEmpty())
        return;
    OpenProgram(chosen.toStdString());
}

// Replaces the current program with the one in the file. Once the file has been read, the old
// program is dropped, the step files are restored, and then the fields, job state, grid and totals
// are filled in that order. If a later stage reports errors, the window ends with an empty program
// rather than a partial one.
void TPROGForm::OpenProgram(const std::filesystem::path &path)
{
    closeEditor();
    // The file is read whole first: one that cannot be read changes nothing.
    Result<techniques::ProgrammerFileContent> content = techniques::ProgrammerFile::read(path);
    if (!content) {
        showMessage(fromUtf8(content.message()));
        return;
    }
    ResetProgrammer();
    showMessage(u"Открываю файл программатора "_s + pathText(path));
    if (Status restored = techniques::restoreStepFiles(programFolder(), *content); !restored) {
        appendMessage(fromUtf8(restored.message()));
        ResetProgrammer();
        return;
    }
    const techniques::OpenedProgram opened = techniques::openProgram(*content, m_core.Config);
    Edit1->setText(QString::number(content->cycles));
    Edit2->setText(QString::number(content->skip));
    // Moves the opened steps from indexes 0 to 9 to the job's 1 to 10. ProgrammerCycles and
    // ProgrammerSkip are not set here; BitBtn1Click() stores them, hence the message asking the
    // user to press Apply.
    m_core.Jobs.update([&opened](techniques::JobState &job) {
        for (int n = 1; n <= techniques::ProgrammerSteps; ++n) {
            const auto i = static_cast<std::size_t>(n - 1);
            job.StepModeKinds[n] = opened.kinds[i];
            job.JobMemoryPercent[i + 1] = opened.memoryPercent[i];
            job.JobDuration[i + 1] = opened.duration[i];
        }
        // Kind 0 means that the file names no mode, and the current selection is then kept.
        if (opened.selectedModeKind != 0)
            job.SelectedModeKind = opened.selectedModeKind;
    });
    for (int n = 1; n <= techniques::ProgrammerSteps; ++n)
        setCell(n, 1, fromUtf8(opened.descriptions[static_cast<std::size_t>(n - 1)]));
    for (const std::string &message : opened.unavailableMessages)
        appendMessage(fromUtf8(message));
    showStepForecasts();
    if (opened.errorCount == 0) {
        appendMessage(u"Файл успешно открыт."_s);
        appendMessage(u"Убедитесь в достоверности открытых параметров и не забудьте нажать "
                      u"кнопку \"Применить\"."_s);
    }
    BitBtn1->setEnabled(true);
    BitBtn3->setEnabled(true);
    BitBtn14->setEnabled(programFilled());
    Edit2->setText(QString::number(opened.skip));
    // One cycle is kept out of each skip + 1, in whole numbers: 1000 cycles with a skip of 9 give
    // 1000 / 10 = 100, and 1005 cycles give 100 as well.
    const std::int32_t recorded = opened.cycles / (opened.skip + 1);
    techniques::ProgramTotals totals;
    m_core.Jobs.update([&opened, recorded, &totals](techniques::JobState &job) {
        totals = techniques::programTotals(job, opened.cycles, recorded);
        job.JobMemoryPercent[0] = totals.memoryPercent;
        job.JobDuration[0] = totals.duration;
    });
    StatusBar1->setPanelText(0,
            fromUtf8(techniques::ProgramTotalsText(
                    totals.memoryPercent, totals.duration, regionalDecimalSeparator())));
    if (totals.memoryPercent > 100.0)
        appendMessage(u"Ошибка! Для выполнения программы не хватит памяти"_s);
    // Comes last so that messages about the individual steps are listed first. The reset undoes
    // the buttons and totals set above but leaves those messages readable.
    if (opened.errorCount > 0) {
        appendMessage(fromUtf8(techniques::ProgramRefused) + u"."_s);
        ResetProgrammer();
    }
    closeEditor();
}

} // namespace ovalis::ui
