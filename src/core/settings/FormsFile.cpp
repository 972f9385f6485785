/*
 * Moves window settings between a line-by-line text file and a FormsState, with the rows of
 * FormsLineTable saying what each line means. Reading takes a row at a time: readLine parses,
 * Applier::apply clamps and stores, runHook takes the row's follow-up step, then the caller's
 * callback runs. Clamps and steps use what the state already holds, so the order of the rows
 * matters. Saving walks the same table through writeLine and builds the whole text before the file
 * is touched. ApplyLowScreenRule comes after a read and overrides positions the read has set.
 */
#include "core/settings/FormsFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"

#include <cmath>
#include <system_error>
#include <type_traits>

namespace ovalis::settings {

namespace {

    using common::PositionalReader;

    /// A line as read: the value unrounded, rounded, or the text.
    struct LineValue
    {
        double Real = 0.0;
        // Stays 0 when the number was read unrounded, so a rule that works on such a line has to
        // look at Real.
        std::int32_t Integer = 0;
        std::string Text;
    };

    // Parses one line by the row's kind and leaves the state alone, so a line that fails to read
    // changes no setting. The reader's message is handed on unchanged.
    Result<LineValue> readLine(PositionalReader &reader, const FormsLine &line)
    {
        LineValue value;
        switch (line.Kind) {
        case FormsKind::Text: {
            Result<std::string> text = reader.readText();
            if (!text)
                return Error{text.message()};
            value.Text = std::move(text).value();
            return value;
        }
        case FormsKind::IntegerToken: {
            Result<std::int32_t> n = reader.readIntegerToken();
            if (!n)
                return Error{n.message()};
            value.Integer = *n;
            // Both members are filled for a whole number, so a rule may use either one.
            value.Real = *n;
            return value;
        }
        case FormsKind::Integer:
        case FormsKind::Real:
            break;
        }
        // The rule can override the kind. An integer line is rounded except under
        // TwoWayExactZeroFirst, which must tell 0.4 from 0: rounded, 0.4 would become 0 and pick
        // the first option instead of the second. A real line is rounded only when the field
        // behind it holds an integer.
        const bool rounded = line.Kind == FormsKind::Integer
                ? line.Rule != FormsRule::TwoWayExactZeroFirst
                : line.Rule == FormsRule::IntegerFieldAsReal;
        if (rounded) {
            Result<std::int32_t> n = reader.readInteger();
            if (!n)
                return Error{n.message()};
            value.Integer = *n;
            value.Real = *n;
        } else {
            Result<double> x = reader.readReal();
            if (!x)
                return Error{x.message()};
            value.Real = *x;
        }
        return value;
    }

    // Rows count elements from 1, so element 1 is position 0. An Element of 0 would wrap to a huge
    // index, which the bounds check of at refuses.
    template <typename Array> auto &element(Array &values, int index)
    {
        return values.at(static_cast<std::size_t>(index - 1));
    }

    /// Calls `visit` with the element of the variable that `line` holds.
    template <typename Variables, typename Visit>
    void visitVariable(Variables &v, const FormsLine &line, Visit visit)
    {
        switch (line.Variable) {
        case FormsVariable::SavedChannelEnabled:
            return visit(element(v.SavedChannelEnabled, line.Element));
        case FormsVariable::SavedActiveChannel:
            return visit(v.SavedActiveChannel);
        case FormsVariable::FullMainView:
            return visit(v.FullMainView);
        case FormsVariable::ModelCode:
            return visit(v.ModelCode);
        case FormsVariable::LiveReportColumnFlags:
            return visit(element(v.LiveReportColumnFlags, line.Element));
        case FormsVariable::ReportColumnFlags:
            return visit(element(v.ReportColumnFlags, line.Element));
        case FormsVariable::OscillogramMode:
            return visit(v.OscillogramMode);
        case FormsVariable::RangeLabelsShown:
            return visit(v.RangeLabelsShown);
        case FormsVariable::DiagramAxisOffsets:
            return visit(element(v.DiagramAxisOffsets, line.Element));
        case FormsVariable::ProcessingAxisOffsets:
            return visit(element(v.ProcessingAxisOffsets, line.Element));
        case FormsVariable::LastFolders:
        case FormsVariable::None:
            // The visitor is not called here. The folders are text and go through lastFolder or
            // writeLine instead; a row without a variable stores nothing and is written as 0.
            return;
        }
    }

    void storeVariable(FormsVariables &v, const FormsLine &line, std::int32_t value)
    {
        visitVariable(v, line, [value](auto &target) {
            // A byte takes the value modulo 256, as the program's byte variables do.
            target = static_cast<std::remove_reference_t<decltype(target)>>(
                    sizeof target == 1 ? value & 0xFF : value);
        });
    }

    /// The channel flags and the active channel are written from the program's own, not from
    /// what was read.
    std::int32_t writtenVariable(const FormsVariables &v, const FormsLine &line)
    {
        if (line.Variable == FormsVariable::SavedChannelEnabled)
            return element(v.ChannelEnabled, line.Element);
        if (line.Variable == FormsVariable::SavedActiveChannel)
            return v.ActiveChannel;
        std::int32_t value = 0;
        visitVariable(v, line, [&value](const auto &source) { value = source; });
        return value;
    }

    std::string &lastFolder(FormsVariables &v, const FormsLine &line)
    {
        return v.LastFolders.at(static_cast<std::size_t>(line.Element - 1));
    }

    /// Checks the option of value `position` (1-based); any other value changes nothing.
    void checkOption(FormsState &state, const FormsLine &line, std::int64_t position)
    {
        if (position >= 1 && position <= static_cast<std::int64_t>(line.Options.size()))
            state.setChecked(
                    line.Window, line.Options[static_cast<std::size_t>(position - 1)], true);
    }

    /// The 1-based position of the checked option, 0 when none is.
    std::int32_t checkedOption(const FormsState &state, const FormsLine &line)
    {
        for (std::size_t i = 0; i < line.Options.size(); ++i)
            if (state.checked(line.Window, line.Options[i]))
                return static_cast<std::int32_t>(i + 1);
        return 0;
    }

    // Uses the state's own decimal separator, the same one writeLine passes when it converts the
    // text back to a number.
    std::string fieldText(const FormsState &state, double value)
    {
        return common::FloatToText(value, state.decimalSeparator());
    }

    // Applies rows to the state one after another. A single instance has to serve a whole read,
    // because a maximum met on one row is compared with the minimum on a later one. It holds
    // references, so the state, the environment and the outcome must outlive it.
    class Applier
    {
    public:
        Applier(FormsState &state, const FormsEnvironment &environment, FormsReadOutcome &outcome)
            : m_state(state),
              m_environment(environment),
              m_outcome(outcome)
        { }

        void apply(const FormsLine &line, const LineValue &value);
        void runHook(const FormsLine &line);

    private:
        // A position beyond what the work area shows puts the window back at the edge.
        std::int32_t clampPosition(
                std::int32_t value, std::int32_t area, std::int32_t size, bool lowerClamp) const
        {
            // The rules named UpperOnly skip this test, so a window placed at -50, left of or
            // above the work area, can stay there.
            if (lowerClamp && value < 0)
                return 0;
            // With an area of 1920 and a size of 800, 1120 still fits and is kept, while 1121
            // gives 0. A window larger than the area makes the difference negative, so a position
            // of 0 or more ends at 0.
            return value > area - size ? 0 : value;
        }

        static std::int32_t clampSize(std::int32_t value, std::int32_t limit)
        {
            if (value < 0)
                return 0;
            // A size beyond the limit becomes 500, not the limit itself: 3000 on a work area of
            // 1920 gives 500, while 1920 is kept.
            return value > limit ? 500 : value;
        }

        /// The folder of `caption` or, when it does not exist, the fallback; then the folder
        /// in the caption is created when missing. Returns whether it fell back.
        bool checkFolder(FormsWindow window, std::string_view caption,
                const std::filesystem::path &fallback, std::string_view missingText,
                std::string_view createdText);

        FormsState &m_state;
        const FormsEnvironment &m_environment;
        FormsReadOutcome &m_outcome;
        // Carries the value of a RealMaximum row to the RealMinimum row that follows it.
        double m_lastMaximum = 0.0;
    };

    // Stores one parsed value under the row's rule. The rules must stay in step with writtenNumber
    // and writeLine, which turn the same controls back into file values.
    void Applier::apply(const FormsLine &line, const LineValue &value)
    {
        const FormsWindow w = line.Window;
        const std::int32_t n = value.Integer;
        switch (line.Rule) {
        case FormsRule::Left:
        case FormsRule::LeftUpperOnly:
            // The width is the one the state holds at this moment. If the window's width row came
            // later in the table, the position would be checked against the earlier width.
            m_state.setNumber(w, line.Control,
                    clampPosition(n, m_environment.WorkAreaWidth, m_state.number(w, "Width"),
                            line.Rule == FormsRule::Left));
            break;
        case FormsRule::Top:
        case FormsRule::TopUpperOnly:
            m_state.setNumber(w, line.Control,
                    clampPosition(n, m_environment.WorkAreaHeight, m_state.number(w, "Height"),
                            line.Rule == FormsRule::Top));
            break;
        case FormsRule::Width:
            m_state.setNumber(w, line.Control, clampSize(n, m_environment.WorkAreaWidth));
            break;
        case FormsRule::Height:
            m_state.setNumber(w, line.Control, clampSize(n, m_environment.WorkAreaHeight));
            break;
        case FormsRule::FileListWidth:
            // In a window 900 wide, 60 becomes 100, 900 is kept and 950 becomes 500.
            m_state.setNumber(
                    w, line.Control, n < 100 ? 100 : (n > m_state.number(w, "Width") ? 500 : n));
            break;
        case FormsRule::GeometryAsRead:
        case FormsRule::Index:
            m_state.setNumber(w, line.Control, n);
            break;
        case FormsRule::IndexMin0:
            m_state.setNumber(w, line.Control, n < 0 ? 0 : n);
            break;
        case FormsRule::BoxAt1:
            // Differs from BoxUnless0 for values other than 0 and 1: a 2 leaves this box unchecked
            // but checks the other kind. Both are saved as 0 or 1.
            m_state.setChecked(w, line.Control, n == 1);
            break;
        case FormsRule::BoxUnless0:
            m_state.setChecked(w, line.Control, n != 0);
            break;
        case FormsRule::OptionsFrom1:
            checkOption(m_state, line, n);
            break;
        case FormsRule::OptionsFrom0:
            // The widening comes before the addition, since 2147483647 + 1 does not fit in 32
            // bits. A stored -1 becomes position 0 and checks nothing.
            checkOption(m_state, line, static_cast<std::int64_t>(n) + 1);
            break;
        case FormsRule::TitleSource:
            // The number read has no say here: the first option is checked whatever the line
            // holds.
            checkOption(m_state, line, 1);
            break;
        case FormsRule::TwoWayZeroFirst:
            checkOption(m_state, line, n == 0 ? 1 : 2);
            break;
        case FormsRule::TwoWayExactZeroFirst:
            checkOption(m_state, line, value.Real == 0.0 ? 1 : 2);
            break;
        case FormsRule::TwoWayOneFirst:
            checkOption(m_state, line, n == 1 ? 1 : 2);
            break;
        case FormsRule::RealField:
            m_state.setText(w, line.Control, fieldText(m_state, value.Real));
            break;
        case FormsRule::RealMaximum:
            m_lastMaximum = value.Real;
            m_state.setText(w, line.Control, fieldText(m_state, value.Real));
            break;
        case FormsRule::RealMinimum:
            m_state.setText(w, line.Control, fieldText(m_state, value.Real));
            // Written as a negated comparison so that equal limits and a NaN are caught as well as
            // reversed ones. A maximum of 5 with a minimum of 5 resets the pair to 1 and -1; 5
            // with -3 is kept. The maximum's field was already filled by its own row, so it is
            // written again, which requires that row to stand directly before this one.
            if (!(m_lastMaximum > value.Real)) {
                const FormsLine &maximum = formsLine(line.Number - 1);
                m_state.setText(w, maximum.Control, fieldText(m_state, 1.0));
                m_state.setText(w, line.Control, fieldText(m_state, -1.0));
            }
            break;
        case FormsRule::IntegerField:
        case FormsRule::IntegerFieldAsReal:
            m_state.setText(w, line.Control, std::to_string(n));
            break;
        case FormsRule::Text:
            if (line.Variable == FormsVariable::LastFolders)
                lastFolder(m_state.Variables, line) = value.Text;
            else
                m_state.setText(w, line.Control, value.Text);
            break;
        case FormsRule::ByteVariable:
        case FormsRule::Int32Variable:
            storeVariable(m_state.Variables, line, n);
            break;
        case FormsRule::KeptAsRead:
            // The program puts the number back unchanged on the next save, so its value survives a
            // read and a write.
            m_state.Variables.ReservedValue = n;
            break;
        case FormsRule::Reserved:
        case FormsRule::RepeatOfPrevious:
            // The line is still read, to keep the reader in step with the table, but its value is
            // dropped. On saving, a reserved line is written as 0 and a repeat takes the number of
            // the row before it.
            break;
        }
    }

    // Works on the caption already in the state, so the row's text must be stored before its hook
    // runs. The error_code overloads are used so that a path that cannot be examined counts as
    // missing instead of throwing.
    bool Applier::checkFolder(FormsWindow window, std::string_view control,
            const std::filesystem::path &fallback, std::string_view missingText,
            std::string_view createdText)
    {
        std::error_code error;
        bool fellBack = false;
        std::string caption = m_state.text(window, control);
        if (caption.empty() || !std::filesystem::is_directory(caption, error)) {
            caption = fallback.string();
            fellBack = true;
            m_outcome.Reports.emplace_back(missingText);
        }
        // The caption is stored before the folder is made, so it shows the fallback even if
        // creation fails. create_directory makes one level only, so the program folder must
        // already exist.
        m_state.setText(window, control, caption);
        // Only a folder that was made is reported as made.
        if (!std::filesystem::is_directory(caption, error)
                && std::filesystem::create_directory(caption, error))
            m_outcome.Reports.emplace_back(createdText);
        return fellBack;
    }

    // Takes the step tied to a row once that row is stored. Steps that gather several variables,
    // such as the channel flags or report columns, see only the rows applied so far, so they
    // belong after the last row they use.
    void Applier::runHook(const FormsLine &line)
    {
        FormsVariables &v = m_state.Variables;
        const std::filesystem::path workFiles = m_environment.ProgramFolder / "WorkFiles";
        switch (line.Hook) {
        case FormsHook::None:
            return;
        case FormsHook::AutosaveFolder:
            m_outcome.AutosaveFolderFellBack =
                    checkFolder(FormsWindow::TMainForm, "Label5", workFiles,
                            "Открыть папку для автосохранения не удалось, загружена стандартная "
                            "\"Workfiles\" в папке программы",
                            "Создана стандартная папка для автосохранения \"Workfiles\" в папке "
                            "программы");
            break;
        case FormsHook::DataFolder:
            m_outcome.DataFolderFellBack = checkFolder(FormsWindow::TNavigatorForm, "Label11",
                    workFiles / "",
                    "Открыть папку с данными не удалось, загружена стандартная \"Workfiles\" в "
                    "папке программы",
                    "Создана стандартная папка \"Workfiles\" в папке программы");
            break;
        case FormsHook::ChannelFlags:
            // The live flags replace the program's own before the boxes are set from them. Only a
            // value of exactly 1 checks a box.
            v.ChannelEnabled = v.SavedChannelEnabled;
            for (std::size_t i = 0; i < v.ChannelEnabled.size(); ++i)
                m_state.setChecked(FormsWindow::TMainForm, "CheckBox" + std::to_string(i + 1),
                        v.ChannelEnabled[i] == 1);
            break;
        case FormsHook::ActiveChannel:
            // A channel beyond the eight would index past every per-channel table.
            if (v.SavedActiveChannel > 8) {
                v.SavedActiveChannel = 0;
                v.ActiveChannel = 0;
            }
            // A stored 3 checks RadioButton3 and unchecks the other seven. A stored 0 leaves the
            // buttons and the live channel as they were.
            if (v.SavedActiveChannel > 0) {
                v.ActiveChannel = v.SavedActiveChannel;
                for (int channel = 1; channel <= 8; ++channel)
                    m_state.setChecked(FormsWindow::TMainForm,
                            "RadioButton" + std::to_string(channel),
                            channel == v.SavedActiveChannel);
            }
            break;
        case FormsHook::LiveReportColumns: {
            // Boxes and flags are matched by position, so the two lists must keep the same order
            // and there must be a flag for each box.
            const auto boxes = LiveReportColumnBoxes();
            for (std::size_t i = 0; i < boxes.size(); ++i)
                m_state.setChecked(
                        FormsWindow::Tdiagramform, boxes[i], v.LiveReportColumnFlags[i] == 1);
            break;
        }
        case FormsHook::ProcessingReportColumns: {
            const auto boxes = ProcessingReportColumnBoxes();
            // A position with an empty name has no box. It is skipped but still counted, so that
            // later names keep their own flags.
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (!boxes[i].empty())
                    m_state.setChecked(
                            FormsWindow::TDiagramForm2, boxes[i], v.ReportColumnFlags[i] == 1);
            // Set after the loop so that it ends checked whatever flag the loop may have given it.
            m_state.setChecked(FormsWindow::TDiagramForm2, "CheckBox42", true);
            break;
        }
        case FormsHook::ExportSeparatorDefault:
            m_state.setChecked(FormsWindow::TExportForm, "RadioButton10", true);
            break;
        case FormsHook::ExportScopeDefault:
            m_state.setChecked(FormsWindow::TExportForm, "RadioButton11", true);
            break;
        case FormsHook::ArrangeNavigatorLayout:
        case FormsHook::ArrangeMainLayout:
        case FormsHook::OscillogramLabels:
            break; // the window's own steps
        }
        // Recorded after the state has been changed, including for steps that do nothing here, so
        // the windows can carry them out later. Rows without a step returned earlier and add no
        // entry.
        m_outcome.Hooks.emplace_back(line.Number, line.Hook);
    }

    /// A field that no window shows and no file filled holds no text at all: it saves 0
    /// rather than stopping every save for want of digits.
    std::int32_t integerFieldValue(const FormsState &state, const FormsLine &line)
    {
        if (!state.contains(line.Window, line.Control))
            return 0;
        // A control that exists must hold text that converts. A ConversionError from here ends the
        // save in FormsFileBytes.
        return common::CleanStrToInt(state.text(line.Window, line.Control));
    }

    /// The integer a line is written as.
    std::int32_t writtenNumber(const FormsState &state, const FormsLine &line)
    {
        switch (line.Rule) {
        case FormsRule::BoxAt1:
        case FormsRule::BoxUnless0:
            return state.checked(line.Window, line.Control) ? 1 : 0;
        case FormsRule::OptionsFrom1:
        case FormsRule::TitleSource:
            return checkedOption(state, line);
        case FormsRule::OptionsFrom0:
            // With no option checked this gives -1, which checks nothing when read back.
            return checkedOption(state, line) - 1;
        case FormsRule::TwoWayZeroFirst:
        case FormsRule::TwoWayExactZeroFirst:
            // Anything but the first option is written as 1, even when none is checked, so such a
            // group comes back with its second option checked.
            return checkedOption(state, line) == 1 ? 0 : 1;
        case FormsRule::TwoWayOneFirst:
            return checkedOption(state, line) == 1 ? 1 : 0;
        case FormsRule::ByteVariable:
        case FormsRule::Int32Variable:
            return writtenVariable(state.Variables, line);
        case FormsRule::KeptAsRead:
            return state.Variables.ReservedValue;
        case FormsRule::Reserved:
            return 0;
        case FormsRule::RepeatOfPrevious:
            // Recurses, so a run of repeats resolves to the row that started it. The first row of
            // the table cannot be a repeat, and the row repeated must be one written as an
            // integer.
            return writtenNumber(state, formsLine(line.Number - 1));
        case FormsRule::IntegerField:
            return integerFieldValue(state, line);
        default:
            // Geometry and index rows end here and are written as the state holds them, after any
            // clamping done on reading.
            return state.number(line.Window, line.Control);
        }
    }

    void writeLine(common::PositionalWriter &writer, const FormsState &state, const FormsLine &line)
    {
        switch (line.Rule) {
        case FormsRule::Text: {
            // A copy, so removing line breaks below alters only what is written and the state
            // keeps its text.
            std::string text = line.Variable == FormsVariable::LastFolders
                    ? state.Variables.LastFolders.at(static_cast<std::size_t>(line.Element - 1))
                    : state.text(line.Window, line.Control);
            // A line cannot hold a line break; one read from a damaged file or typed into a
            // name must not stop every later save.
            std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
            writer.addText(text);
            return;
        }
        case FormsRule::RealField:
        case FormsRule::RealMaximum:
        case FormsRule::RealMinimum:
            writer.addReal(common::CleanStrToFloat(
                    state.text(line.Window, line.Control), state.decimalSeparator()));
            return;
        case FormsRule::IntegerFieldAsReal:
            // An integer field stored on a line of real format. readLine rounds it again on the
            // way back, so the field shows no decimals.
            writer.addReal(integerFieldValue(state, line));
            return;
        default:
            writer.addInteger(writtenNumber(state, line));
            return;
        }
    }

} // namespace

std::filesystem::path formsFilePath(const std::filesystem::path &programFolder)
{
    return programFolder / "CfgFiles" / "Forms.txt";
}

FormsReadOutcome ReadFormsBytes(std::string bytes, FormsState &state,
        const FormsEnvironment &environment, const FormsLineApplied &applied)
{
    FormsReadOutcome outcome;
    PositionalReader reader(std::move(bytes), "Forms.txt", common::EndOfFile::ReadsAsZero);
    // Created once outside the loop so that a maximum is still known when its minimum arrives.
    Applier applier(state, environment, outcome);
    for (const FormsLine &line : FormsLineTable()) {
        Result<LineValue> value = readLine(reader, line);
        if (!value) {
            outcome.Failure = value.message();
            outcome.Reports.emplace_back(FormsReadFailedText);
            return outcome;
        }
        // The order is fixed: the step needs the stored value, and the callback needs the step's
        // result in the outcome. The count rises only after both, so a failure on the tenth row
        // leaves it at 9.
        applier.apply(line, *value);
        applier.runHook(line);
        ++outcome.LinesApplied;
        // The callback is optional, and calling an empty std::function would throw.
        if (applied)
            applied(line, outcome);
    }
    return outcome;
}

FormsReadOutcome ReadFormsFile(const std::filesystem::path &path, FormsState &state,
        const FormsEnvironment &environment, const FormsLineApplied &applied)
{
    std::error_code error;
    // exists returns false both for a missing file and for a failed query. Only the first counts
    // as a first start; with an error set, control goes on to the read below, which can report the
    // failure.
    if (!std::filesystem::exists(path, error) && !error) {
        // A first start: nothing failed. The windows keep their first state and take the
        // standard folders as a file naming them would give them, so that they are used and
        // stored, and the next start has no fallback to report.
        FormsReadOutcome outcome;
        Applier applier(state, environment, outcome);
        // If the folder cannot be made, the hooks below find it missing and report it as they
        // would for a stored folder.
        const std::filesystem::path workFiles = environment.ProgramFolder / "WorkFiles";
        // Made here, without a word: a new installation has no folder to miss.
        std::filesystem::create_directories(workFiles, error);
        state.setText(FormsWindow::TMainForm, "Label5", workFiles.string());
        // Joining with an empty part ends the path in a separator, the same form the DataFolder
        // step uses for its fallback.
        state.setText(FormsWindow::TNavigatorForm, "Label11", (workFiles / "").string());
        for (const FormsLine &line : FormsLineTable()) {
            // Only the two folder steps run here. They find the captions set above, and
            // LinesApplied stays 0 because no line was read.
            if (line.Hook != FormsHook::AutosaveFolder && line.Hook != FormsHook::DataFolder)
                continue;
            applier.runHook(line);
            if (applied)
                applied(line, outcome);
        }
        return outcome;
    }
    Result<std::string> bytes = common::readWholeFile(path);
    if (!bytes) {
        FormsReadOutcome outcome;
        outcome.Failure = bytes.message();
        outcome.Reports.emplace_back(FormsReadFailedText);
        return outcome;
    }
    return ReadFormsBytes(std::move(bytes).value(), state, environment, applied);
}

Result<std::string> FormsFileBytes(const FormsState &state)
{
    common::PositionalWriter writer;
    // Only conversion errors become a failed result; other exceptions pass through to the caller.
    try {
        for (const FormsLine &line : FormsLineTable())
            writeLine(writer, state, line);
    } catch (const common::ConversionError &) {
        return Error{std::string(FormsWriteFailedText)};
    }
    std::string bytes = writer.bytes();
    // Empty output counts as a failure, so it can never replace an existing file.
    if (bytes.empty())
        return Error{std::string(FormsWriteFailedText)};
    return bytes;
}

Status WriteFormsFile(const std::filesystem::path &path, const FormsState &state)
{
    // Every field is converted before a byte is written, so a field that does not convert
    // (the programmer's first among them) leaves the previous file as it was.
    Result<std::string> bytes = FormsFileBytes(state);
    if (!bytes)
        return Error{bytes.message()};
    std::error_code ignored;
    // The error is ignored because a folder that is still missing makes the write below fail, and
    // that failure is returned.
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!common::writeFileAtomically(path, *bytes))
        return Error{std::string(FormsWriteFailedText)};
    return Status::success();
}

bool ApplyLowScreenRule(FormsState &state, const FormsEnvironment &environment, int screenHeight)
{
    // Both conditions must hold to leave the layout alone. With a work area of 860 and a window
    // 800 high, a screen of 900 changes nothing, while one of 899 applies the rule.
    if (environment.WorkAreaHeight >= state.number(FormsWindow::TMainForm, "Height")
            && screenHeight >= 900)
        return false;
    state.setNumber(FormsWindow::TMainForm, "Left", 0);
    state.setNumber(FormsWindow::TMainForm, "Top", 0);
    state.Variables.FullMainView = 0;
    state.setNumber(FormsWindow::TWorkForm, "Top", 0);
    // With an area 1366 wide and an editor 400 wide this gives 966. No clamp follows, so an editor
    // wider than the area gets a negative position.
    state.setNumber(FormsWindow::TWorkForm, "Left",
            environment.WorkAreaWidth - state.number(FormsWindow::TWorkForm, "Width"));
    return true;
}

} // namespace ovalis::settings
