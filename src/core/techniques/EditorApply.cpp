/*
 * Takes the editor's fields through the caption rules, the check, the conversion to parameters and
 * the file write, and returns at the first stage that ends the pass. The report fills up on the
 * way, so even an early return carries captions, check and factors.
 */
#include "core/techniques/EditorApply.h"

#include "core/techniques/ModeParameterFile.h"

namespace ovalis::techniques {

EditorApplyReport applyEditor(EditorFields &fields, const EditorApplyContext &context)
{
    EditorApplyReport report;
    // Must precede the check: the rules replace leftover texts, such as a stop value whose box is
    // clear, with "0".
    report.captions = applyCaptionRules(fields, context.captions);
    report.check = Validate(fields, context.checks);
    report.factors = editorFactors(fields);
    // Tested before the check's error, so without a technique the outcome stays Checked whatever
    // the check found.
    if (fields.kind == ModeKind::None)
        return report;
    if (report.check.error) {
        report.outcome = EditorApplyOutcome::Refused;
        report.message = *report.check.error;
        return report;
    }
    if (context.file.empty())
        return report;
    const ForecastReport &forecast = report.check.forecast;
    const Result<ModeParameters> parameters = fieldsToParameters(fields, context.checks.config,
            context.checks.separator, forecast.estimated ? forecast.duration : context.lastDuration,
            forecast.estimated ? forecast.memoryPercent : context.lastMemoryPercent);
    if (!parameters) {
        report.outcome = EditorApplyOutcome::WriteFailed;
        report.message = parameters.message();
        return report;
    }
    const Status written = ModeParameterFile::write(context.file, *parameters);
    if (!written) {
        report.outcome = EditorApplyOutcome::WriteFailed;
        report.message = written.message();
        return report;
    }
    // Reached only after a successful write, so a failed one leaves the cycle count unnoted.
    noteWrittenCycles(fields, *parameters);
    report.outcome = EditorApplyOutcome::Written;
    report.stepDescription = stepDescription(fields);
    return report;
}

} // namespace ovalis::techniques
