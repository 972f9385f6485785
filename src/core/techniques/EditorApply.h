#pragma once

#include "core/techniques/EditorCaptions.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/ModeChecks.h"

#include <filesystem>
#include <string>

namespace ovalis::techniques {

/// What one "Применить" or "Сохранить" of the editor reads besides its fields.
struct EditorApplyContext
{
    CaptionContext captions;
    CheckContext checks;
    /// The mode parameter file to write; its folder must exist. Empty: only checked.
    std::filesystem::path file;
    /// The edited step's last estimate, s and percent, written when this forecast makes none.
    double lastDuration = 0.0;
    double lastMemoryPercent = 0.0;
};

/// How one pass over the editor's fields ended.
enum class EditorApplyOutcome {
    Written, ///< the file holds the checked fields
    Checked, ///< no technique is chosen, or no file was asked for: nothing to write
    Refused, ///< a text that is no number stopped the check of a technique; nothing written
    WriteFailed ///< the fields made no parameters or the file was not written
};

/// What the editor shows after the pass; the fields themselves are corrected in place.
struct EditorApplyReport
{
    EditorCaptions captions; ///< as the caption rules left the fields, before the check
    CheckReport check;
    EditorFactors factors;
    EditorApplyOutcome outcome = EditorApplyOutcome::Checked;
    std::string message; ///< why nothing was written
    /// The written technique as a programmer step's cell describes it.
    std::string stepDescription;

    bool ok() const
    {
        return outcome == EditorApplyOutcome::Written || outcome == EditorApplyOutcome::Checked;
    }
};

/// The editor's whole Apply over its fields in one pass: the caption rules, the check with its
/// forecast, the parameters, the file write and the cycle count the file holds. A check or write
/// that fails leaves the file as it was.
EditorApplyReport applyEditor(EditorFields &fields, const EditorApplyContext &context);

} // namespace ovalis::techniques
