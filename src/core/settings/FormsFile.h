#pragma once

#include "core/common/Result.h"
#include "core/settings/FormsState.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovalis::settings {

/// ProgramFolder/CfgFiles/Forms.txt
std::filesystem::path formsFilePath(const std::filesystem::path &programFolder);

/// What the reading needs of the screen and the program.
struct FormsEnvironment
{
    int WorkAreaWidth = 0; ///< the screen without the task bar, pixels
    int WorkAreaHeight = 0;
    std::filesystem::path ProgramFolder; ///< where the fallback "WorkFiles" folder lives
};

/// The message shown once when the file cannot be read whole.
inline constexpr std::string_view FormsReadFailedText = "Прочитать настройки программы не удалось";
/// The message box of a save that did not happen.
inline constexpr std::string_view FormsWriteFailedText =
        "Ошибка, не смог открыть файл конфигурации программы";

/// What reading did beyond the state: the steps the windows take, in the file's order, and
/// the reports for the status line and the message memo.
struct FormsReadOutcome
{
    std::vector<std::pair<int, FormsHook>> Hooks; ///< (line, step) of every line applied
    std::vector<std::string> Reports; ///< each shown on the status line and added to the memo
    int LinesApplied = 0; ///< the lines applied before the end or the failure
    std::optional<std::string> Failure; ///< the file, the line and why, when reading stopped
    bool AutosaveFolderFellBack = false; ///< Label5 shows "WorkFiles" instead, in red
    bool DataFolderFellBack = false; ///< Label11 shows "WorkFiles" instead, in red
};

/// Called after each line is applied to the state and its step taken, with the outcome so far,
/// so that the windows show the line before the next one is read.
using FormsLineApplied = std::function<void(const FormsLine &line, const FormsReadOutcome &)>;

/// Reads `bytes` line by line into `state`, each line applied at once with the clamps and
/// conventions of its row and followed by its step. A line that does not read stops the
/// reading there: the lines before it stay applied, and FormsReadFailedText is reported once.
FormsReadOutcome ReadFormsBytes(std::string bytes, FormsState &state,
        const FormsEnvironment &environment, const FormsLineApplied &applied = {});

/// ReadFormsBytes of the file at `path`; an unreadable file is a failure at line 1. A missing
/// one (a first start) is none: the state is kept, but for the standard "WorkFiles" folders,
/// whose two lines alone are applied and reported to `applied`.
FormsReadOutcome ReadFormsFile(const std::filesystem::path &path, FormsState &state,
        const FormsEnvironment &environment, const FormsLineApplied &applied = {});

/// The 353 lines of `state`, cp1251, CR LF; an error when a field does not convert.
Result<std::string> FormsFileBytes(const FormsState &state);

/// Writes the whole file through a temporary, so a failed save leaves the previous file whole.
/// The programmer's number fields are converted first and any that does not convert stops the
/// save. The error is FormsWriteFailedText.
Status WriteFormsFile(const std::filesystem::path &path, const FormsState &state);

/// The low-screen rule, taken after reading whether it succeeded or not: when the work area is
/// lower than the main window or the screen is under 900 pixels high, the main window goes to
/// (0, 0) in the compact view and the editor to the top right corner of the work area. Returns
/// whether it applied; the window then clears its current oscillogram's second and third series,
/// lays itself out and reports FormsLowScreenText.
bool ApplyLowScreenRule(FormsState &state, const FormsEnvironment &environment, int screenHeight);

/// The message of the low-screen rule.
inline constexpr std::string_view FormsLowScreenText = "Очень низкое разрешение экрана. Для "
                                                       "комфортной работы рекомендуется монитор с "
                                                       "бОльшим разрешением";

} // namespace ovalis::settings
