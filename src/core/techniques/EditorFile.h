#pragma once

#include "core/common/Result.h"
#include "core/techniques/EditorFields.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ovalis::instrument {
struct DeviceConfig;
} // namespace ovalis::instrument

namespace ovalis::techniques {

/// The SI value of one editor unit of each quantity, from the four unit lists. A list without a
/// selection gives 0.
struct EditorFactors
{
    double potential = 1.0;
    double current = 1.0;
    double time = 1.0;
    double charge = 1.0;
};

EditorFactors editorFactors(const EditorFields &fields);
/// The factor of set values, amplitudes and sweep rates under the fields' control kind.
double setValueFactor(const EditorFields &fields, const EditorFactors &factors);

/// What the editor writes: the fields turned into SI values, each typed number read with
/// CleanStrToFloat. A text that is no number is refused with its message and nothing is built.
/// `forecastDuration` and `forecastMemoryPercent` go to lines 111 and 112, the model's code to
/// line 113.
Result<ModeParameters> fieldsToParameters(const EditorFields &fields,
        const instrument::DeviceConfig &config, char separator, double forecastDuration,
        double forecastMemoryPercent);

/// After a successful write the rounded cycle count is shown in its field.
void noteWrittenCycles(EditorFields &fields, const ModeParameters &written);

/// A file read into the editor: the new fields and which range lists the instrument lacked.
struct ReadFields
{
    EditorFields fields;
    RangeFit fit;
};

/// The editor's reading of a file: the parameters shown in the editor units of `current`, whose
/// unit lists and fields outside the file are kept. Range numbers beyond the instrument's are
/// lowered with the fit's warning.
ReadFields parametersToFields(const ModeParameters &parameters, const EditorFields &current,
        const instrument::DeviceConfig &config, char separator);

inline constexpr std::string_view WorkFileRefused = "Файл парамтеров единичного режима не открыт "
                                                    "так как не подходит для подключенного прибора";

/// A work file to open: read whole, and refused with WorkFileRefused when its kind is outside
/// 1..10 or the instrument does not offer it. A file that cannot be read gives the reader's
/// message naming the file and line.
Result<ModeParameters> readWorkFile(
        const std::filesystem::path &path, const instrument::DeviceConfig &config);

/// True when the instrument offers `kind`.
bool modeAvailable(const instrument::DeviceConfig &config, ModeKind kind);

/// What the editor edits: the single mode, or programmer step `editedStep` whose kind is
/// `stepKind`.
struct EditorJob
{
    bool programmerMode = false;
    int editedStep = 0; ///< 1..10 while the programmer edits a step
    ModeKind stepKind = ModeKind::None; ///< StepModeKinds at editedStep

    bool editsStep() const { return programmerMode && editedStep >= 1 && editedStep <= 10; }
};

EditorJob editorJob(const JobState &job);

/// The file the editor reads when `kind` is chosen or shown: a filled programmer step reads its
/// step file, anything else the kind's last applied single mode, so a new step starts from it.
std::filesystem::path selectionFile(
        const std::filesystem::path &programFolder, const EditorJob &job, ModeKind kind);

/// The file "Применить" writes: the edited step's file in the programmer, else the kind's mode
/// file.
std::filesystem::path applyFile(
        const std::filesystem::path &programFolder, const EditorJob &job, ModeKind kind);

/// The job after a successful Apply of `kind`: in the programmer the edited step takes the kind.
void recordApplied(JobState &job, ModeKind kind);

/// The description of a programmer step as its grid cell shows it, from the fields as typed.
std::string stepDescription(const EditorFields &fields);

} // namespace ovalis::techniques
