/*
 * Writes steps of the open data store as a text file, as one .z file per impedance step, or as a
 * workbook. All three take their steps from forEachExportedStep, which applies the chosen scope
 * and counts only points the series really hold. For a workbook the row estimate is checked first;
 * then WriteWorkbook owns the target and the library's workbook and lends a sink, through which
 * ExportWorkbookRows sends rows in rising order. The text file and the workbook are committed as
 * the last step, after their writers have been flushed or closed.
 */
#include "core/data/DataExport.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/common/FileSuffix.h"
#include "core/common/NumericHelpers.h"
#include "core/data/ChannelDataFileWriter.h"
#include "core/data/StepWalk.h"
#include "core/data/TextFileLines.h"
#include "core/data/WorkbookLibrary.h"
#include "core/data/WorkbookNumberRows.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <optional>
#include <set>

namespace ovalis::data {

namespace fs = std::filesystem;

namespace {

    const std::string Blanks16(16, ' ');

    std::string number(double x, const ExportOptions &options)
    {
        return common::FloatToStrSep(options.SeparatorMode, x, options.RegionalSeparator);
    }

    /// An attribute's value: its text in the text file, and the number a workbook holds.
    struct AttributeValue
    {
        std::string Text;
        std::optional<double> Number;

        WorkbookCell cell() const { return Number ? WorkbookCell::number(*Number) : Text; }
    };

    // Text follows the separator options, while Number keeps the plain double, so a workbook cell
    // stays a number whatever separator is chosen.
    AttributeValue numberAttribute(double x, const ExportOptions &options)
    {
        return {number(x, options), x};
    }

    AttributeValue countAttribute(std::int32_t n)
    {
        return {std::to_string(n), static_cast<double>(n)};
    }

    // Exactly 0.0 stands for a missing measurement, so a workbook cell gets these words as text
    // and not the number 0.
    AttributeValue notMeasured(double x, const ExportOptions &options)
    {
        return x == 0.0 ? AttributeValue{"не измерялся", std::nullopt}
                        : numberAttribute(x, options);
    }

    std::string controlText(std::uint8_t control)
    {
        static constexpr const char *names[] = {
                "Вольтметр", "Потенциостат", "Гальваностат", "Источник напряжения"};
        return control <= 3 ? names[control] : "";
    }

    std::string rateUnit(std::uint8_t control)
    {
        return control == 2 ? "A/с." : control <= 3 ? "В/с." : "";
    }

    bool inScope(const OpenDataStore &store, ExportScope scope, int b, int c, int s,
            const StepRecord &step)
    {
        const DataSelection &sel = store.Selection;
        switch (scope) {
        case ExportScope::All:
            return true;
        case ExportScope::Shown:
            return step.Shown == 1;
        case ExportScope::Active:
            return b == sel.ActiveBlock && c == sel.ActiveCycle && s == sel.ActiveStep;
        }
        return false;
    }

    /// The points a step can give without reading past its series.
    std::size_t dcPoints(const StepRecord &st)
    {
        // The shortest series decides, less the unused index 0: with DcCount 5 and lengths 6, 6
        // and 4 the result is 3. A negative count or an empty series gives 0.
        std::size_t held = std::min({st.T.size(), st.E.size(), st.I.size()});
        return std::min(static_cast<std::size_t>(std::max(st.DcCount, 0)), held ? held - 1 : 0);
    }

    std::size_t acPoints(const StepRecord &st)
    {
        std::size_t held = std::min({st.F.size(), st.Re.size(), st.Im.size()});
        return std::min(static_cast<std::size_t>(std::max(st.AcCount, 0)), held ? held - 1 : 0);
    }

    /// The six block attributes: label and value.
    std::array<std::pair<std::string, AttributeValue>, 6> blockAttributes(const DataBlockHeader &h)
    {
        return {{{"Название блока данных:    ", {h.Name, {}}},
                {"Дата регистрации данных:  ", {h.StartDate, {}}},
                {"Время регистрации данных: ", {h.StartTime, {}}},
                {"Комментарий пользователя: ", {h.Description, {}}},
                {"Прибор:       ", {h.Instrument, {}}},
                {"Номер канала: ", countAttribute(h.Channel)}}};
    }

    /// The ten step attributes: label (without its trailing blank) and value.
    std::array<std::pair<std::string, AttributeValue>, 10> stepAttributes(
            const CycleRecord &cycle, const StepRecord &st, const ExportOptions &options)
    {
        // Both writers find the scan rate by comparing with the label "Скорость развертки:", so a
        // change of that label here must be made there too, or the unit is lost.
        return {{{"Физический номер цикла:", countAttribute(cycle.PhysicalCycle)},
                {"Комментарий пользователя к шагу данных:", {st.UserComment, {}}},
                {"Приборный комментарий:", {st.DeviceComment, {}}},
                {"Тип работы:", {controlText(st.Control), {}}},
                {"Потенциал РЦ \"До\" (Вольт)     :", notMeasured(st.OcpBefore, options)},
                {"Потенциал РЦ \"После\" (Вольт)  :", notMeasured(st.OcpAfter, options)},
                {"Потенциал установления (Вольт):", notMeasured(st.SettlingPotential, options)},
                {"Ток установления (Ампер)      :", notMeasured(st.SettlingCurrent, options)},
                {"Скорость развертки:", numberAttribute(st.ScanRate, options)},
                {"Количество точек данных:", countAttribute(st.DcCount)}}};
    }

    std::string stepTitle(int c, int s)
    {
        return "Цикл " + std::to_string(c) + ", Шаг " + std::to_string(s);
    }

    const std::string Gap19(19, ' ');

    /// The "C" locale on the calling thread for as long as it lives. The workbook library prints
    /// its numbers (cells, column widths, margins) with printf, which follows the locale the
    /// window library takes from the environment: a Russian one writes "0,5", and no
    /// spreadsheet opens the file.
    class CNumbers
    {
    public:
        CNumbers() : m_previous(::uselocale(cLocale())) { }

        ~CNumbers() { ::uselocale(m_previous); }

        CNumbers(const CNumbers &) = delete;
        CNumbers &operator=(const CNumbers &) = delete;

    private:
        static locale_t cLocale()
        {
            // Made once and never freed, as a thread may still use it. If it cannot be made, the
            // global locale stands in, because a null argument would make uselocale only report
            // the current locale.
            static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
            return c ? c : LC_GLOBAL_LOCALE;
        }

        locale_t m_previous;
    };

    /// Calls visit(file, step) for every step an impedance export to `target` writes, with the
    /// name of its file.
    void forEachImpedanceZFile(const OpenDataStore &store, const ExportOptions &options,
            const fs::path &target,
            const std::function<void(const fs::path &, const StepRecord &)> &visit)
    {
        // Different block names can become equal as file names: "a/b" and "a_b" both give "a_b",
        // so block 2 takes "a_b_2" and does not overwrite the files of block 1. All blocks are
        // named before the walk, so the scope does not change a block's file name.
        std::set<std::string> usedNames;
        std::vector<std::string> names(static_cast<std::size_t>(store.BlockCount()) + 1);
        for (int b = 1; b <= store.BlockCount(); ++b) {
            std::string name = fileNamePart(store.block(b).Header.Name);
            if (!usedNames.insert(name).second) {
                name += "_" + std::to_string(b);
                usedNames.insert(name);
            }
            names[static_cast<std::size_t>(b)] = name;
        }
        // A dot in the name chosen is part of it: only its ".z" goes.
        const fs::path base = common::withoutFileSuffix(target.string(), {".z"});
        forEachExportedStep(
                store, options.Scope, true, [&](int b, int c, int s, const StepRecord &st) {
                    fs::path file = base;
                    // For the target "run.z", block name "Test", cycle 2 and step 3 this gives
                    // "run_Test_Cy-2_St-3.z".
                    file += "_" + names[static_cast<std::size_t>(b)] + "_Cy-" + std::to_string(c)
                            + "_St-" + std::to_string(s) + ".z";
                    visit(file, st);
                });
    }

} // namespace

const std::string &WorkbookCell::text() const
{
    static const std::string none;
    const std::string *text = std::get_if<std::string>(&m_value);
    return text ? *text : none;
}

// Text becomes a number only when all of it reads as one: "1,5" gives 1.5, while "abc", "12 V" and
// an empty text stay as typed, with their own commas.
WorkbookCell WorkbookCell::fromTyped(const std::string &text)
{
    std::string plain = text;
    std::replace(plain.begin(), plain.end(), ',', '.');
    if (plain.empty() || plain.find_first_of("0123456789") == std::string::npos
            || plain.find_first_not_of("0123456789.+-eE") != std::string::npos)
        return text;
    double x = 0.0;
    auto [end, code] = std::from_chars(plain.data(), plain.data() + plain.size(), x);
    // from_chars stops at the first character it cannot use, so "1.2.3" passes the character check
    // above but ends early and stays text; "1e999" is out of range and stays text too.
    if (code != std::errc() || end != plain.data() + plain.size() || !std::isfinite(x))
        return text;
    WorkbookCell cell = number(x);
    cell.m_shown = true;
    return cell;
}

void forEachExportedStep(const OpenDataStore &store, ExportScope scope, bool impedance,
        const std::function<void(int, int, int, const StepRecord &)> &visit)
{
    forEachStep(store, [&](int b, int c, int s, const StepRecord &st) {
        // The counts are limited to what the series hold, so a visited step has at least one point
        // and its last index is valid for the visitor. A step with impedance points alone is
        // passed over when impedance is false.
        bool counted = impedance ? acPoints(st) > 0 : dcPoints(st) > 0;
        if (counted && inScope(store, scope, b, c, s, st))
            visit(b, c, s, st);
    });
}

Status WriteExportTextFile(
        const OpenDataStore &store, const ExportOptions &options, const fs::path &file)
{
    common::AtomicFileWriter out(file);
    TextFileLines lines([&out](std::string_view bytes) { out.write(bytes); });
    // Lives outside the block loop, so with TimesRunOn the times run on from block to block as
    // well as from step to step.
    double offset = 0.0;
    for (int b = 1; b <= store.BlockCount(); ++b) {
        const DataBlock &blk = store.block(b);
        lines.line("u");
        lines.line("");
        lines.line("Блок " + std::to_string(b) + blk.Header.Name);
        if (options.Attributes) {
            for (const auto &[label, value] : blockAttributes(blk.Header))
                lines.line(label + " " + value.Text);
        }
        // The walk covers the whole store each time, and the visitor lets only block b through.
        // The block's own lines are already out, so a block without steps in scope still gets its
        // heading.
        forEachExportedStep(
                store, options.Scope, false, [&](int sb, int c, int s, const StepRecord &st) {
                    if (sb != b)
                        return;
                    if (!options.TimesRunOn)
                        offset = 0.0;
                    lines.line("");
                    lines.line(stepTitle(c, s));
                    if (options.Attributes) {
                        for (const auto &[label, value] :
                                stepAttributes(blk.cycle(c), st, options)) {
                            std::string unit = label == "Скорость развертки:"
                                    ? " " + rateUnit(st.Control)
                                    : "";
                            lines.line(label + " " + value.Text + unit);
                        }
                    }
                    lines.line("Время, с.," + Gap19 + "Потенциал, В," + Gap19 + "Ток, А");
                    std::size_t dc = dcPoints(st);
                    for (std::size_t i = 1; i <= dc; ++i) {
                        lines.asciiLine(number(offset + st.T[i], options) + Blanks16
                                + number(st.E[i], options) + Blanks16 + number(st.I[i], options)
                                + Blanks16);
                    }
                    // With TimesRunOn, a step ending at 10 s makes a point at 2 s in the next step
                    // appear as 12.
                    offset += st.T[dc];
                    std::size_t ac = acPoints(st);
                    if (ac == 0)
                        return;
                    lines.line("");
                    lines.line("Частота, Гц," + Gap19 + "Re, Ом," + Gap19 + "Im, Ом");
                    for (std::size_t i = 1; i <= ac; ++i) {
                        lines.asciiLine(number(st.F[i], options) + Blanks16
                                + number(st.Re[i], options) + Blanks16 + number(st.Im[i], options)
                                + Blanks16);
                    }
                });
    }
    // Lines still held must reach the writer before commit completes the file.
    lines.flush();
    return out.commit();
}

std::string ImpedanceZText(const StepRecord &step, const ExportOptions &options)
{
    std::string text;
    std::size_t ac = acPoints(step);
    for (std::size_t i = 1; i <= ac; ++i) {
        // The sign of Im is turned here, unlike in the text file and the workbook: -5 is written
        // as 5.
        text += number(step.F[i], options) + Blanks16 + number(step.Re[i], options) + Blanks16
                + number(-step.Im[i], options) + Blanks16 + "\r\n";
    }
    return text;
}

// Runs the same walk as WriteImpedanceZFiles, so for the same store, options and target the names
// are those that call would write; nothing is created here.
std::vector<fs::path> ImpedanceZFileNames(
        const OpenDataStore &store, const ExportOptions &options, const fs::path &target)
{
    std::vector<fs::path> files;
    forEachImpedanceZFile(store, options, target,
            [&files](const fs::path &file, const StepRecord &) { files.push_back(file); });
    return files;
}

Result<std::vector<fs::path>> WriteImpedanceZFiles(
        const OpenDataStore &store, const ExportOptions &options, const fs::path &target)
{
    std::vector<fs::path> written;
    std::optional<Error> failure;
    forEachImpedanceZFile(store, options, target, [&](const fs::path &file, const StepRecord &st) {
        // The walk cannot be broken off, so after the first failure the remaining steps are
        // skipped here. Files already written stay, though the caller gets only the error.
        if (failure)
            return;
        Status status = common::writeFileAtomically(file, ImpedanceZText(st, options));
        if (!status)
            failure = Error{status.message()};
        else
            written.push_back(file);
    });
    if (failure)
        return *failure;
    return written;
}

Result<std::int64_t> WorkbookRowBudget(const OpenDataStore &store, const ExportOptions &options)
{
    // These allowances must cover what ExportWorkbookRows puts out: a block needs at most 9 of its
    // 12 rows and a step, besides its points, at most 15 of its 20. One block with one step of
    // 1000 DC and 50 AC points gives 10 + 12 + 20 + 1000 + 50 = 1092.
    std::int64_t budget = 10 + 12 * static_cast<std::int64_t>(store.BlockCount());
    forEachExportedStep(store, options.Scope, false, [&](int, int, int, const StepRecord &st) {
        budget += 20 + static_cast<std::int64_t>(st.DcCount) + std::max(st.AcCount, 0);
    });
    if (budget + 5000 > 64000)
        return Error{"Экспорт в Excel невозможен, слишком большой объем данных. Попробуйте "
                     "экспортировать в текстовый файл."};
    return budget;
}

Result<WorkbookReport> ExportWorkbookRows(
        const OpenDataStore &store, const ExportOptions &options, const WorkbookSink &sink)
{
    auto reported = WorkbookRowBudget(store, options);
    if (!reported)
        return Error{reported.message()};
    WorkbookReport report;
    report.ReportedRows = *reported;
    const std::int64_t budget = *reported + 5000;

    std::int32_t row = 1;
    // Rows count from 1 and strictly rise, which the sink of WriteWorkbook requires; skip leaves a
    // blank row by moving the number on without calling the sink.
    auto put = [&](WorkbookRow cells) { sink(row++, cells); };
    auto skip = [&] { ++row; };
    auto rounded = [](double x) { return WorkbookCell::number(common::RoundSignificant5(x)); };
    double offset = 0.0;
    for (int b = 1; b <= store.BlockCount(); ++b) {
        const DataBlock &blk = store.block(b);
        if (options.Attributes) {
            for (const auto &[label, value] : blockAttributes(blk.Header))
                put({label, "", value.cell()});
        }
        skip();
        skip();
        put({"Блок " + std::to_string(b) + blk.Header.Name, "", ""});
        forEachExportedStep(
                store, options.Scope, false, [&](int sb, int c, int s, const StepRecord &st) {
                    if (sb != b)
                        return;
                    // Later steps are dropped whole from here on, and Cut tells the caller that
                    // the workbook is incomplete.
                    if (row >= 60000) {
                        report.Cut = true;
                        return;
                    }
                    skip();
                    if (!options.TimesRunOn)
                        offset = 0.0;
                    put({stepTitle(c, s), "", ""});
                    if (options.Attributes) {
                        for (const auto &[label, value] :
                                stepAttributes(blk.cycle(c), st, options)) {
                            std::string caption = label + " ";
                            // The unit goes into the caption, so the value cell can stay a number;
                            // a control code above 3 gets no empty brackets.
                            if (label == "Скорость развертки:" && st.Control <= 3)
                                caption += "(" + rateUnit(st.Control) + ")";
                            put({caption, "", value.cell()});
                        }
                    }
                    put({"Время, с.", "Потенциал, В", "Ток, А"});
                    std::size_t dc = dcPoints(st);
                    for (std::size_t i = 1; i <= dc; ++i) {
                        if (row >= budget) {
                            report.Cut = true;
                            break;
                        }
                        // The offset is added before rounding and itself stays unrounded, so
                        // rounding errors do not pile up from step to step.
                        put({rounded(offset + st.T[i]), rounded(st.E[i]), rounded(st.I[i])});
                    }
                    offset += st.T[dc];
                    std::size_t ac = acPoints(st);
                    if (ac == 0)
                        return;
                    skip();
                    put({"Частота, Гц", "Re, Ом", "Im, Ом"});
                    for (std::size_t i = 1; i <= ac; ++i) {
                        if (row >= budget) {
                            report.Cut = true;
                            break;
                        }
                        put({rounded(st.F[i]), rounded(st.Re[i]), rounded(st.Im[i])});
                    }
                });
    }
    return report;
}

// Calls fill at most once, between creating and closing the workbook, and not at all if the target
// path, the library or the workbook is unavailable.
Status WriteWorkbook(const fs::path &file, const std::function<void(const WorkbookSink &)> &fill)
{
    common::AtomicPathWriter target(file);
    Error failure{"Не удалось записать файл " + file.string()};
    if (target.path().empty())
        return failure;
    const WorkbookLibrary *xlsx = WorkbookLibrary::get();
    if (!xlsx) {
        failure.message += std::string(": нет библиотеки ") + WorkbookLibrary::fileName();
        return failure;
    }
    // Must live past workbook_close, which still prints the column widths.
    const CNumbers numbers;
    // The library's temporary files go into the target's folder, or the current one for a bare
    // file name. The option takes a char pointer, hence a modifiable string.
    std::string tmpdir = file.has_parent_path() ? file.parent_path().string() : ".";
    lxw_workbook_options settings{};
    settings.constant_memory = LXW_TRUE;
    settings.tmpdir = tmpdir.data();
    std::string name = target.path().string();
    lxw_workbook *workbook = xlsx->workbook_new_opt(name.c_str(), &settings);
    if (!workbook)
        return failure;
    lxw_worksheet *sheet = xlsx->workbook_add_worksheet(workbook, nullptr);
    // Without a sheet the error is set at once: the sink then ignores its rows and the workbook is
    // still closed below.
    lxw_error error = sheet ? xlsx->worksheet_set_column(sheet, 0, 2, 22, nullptr)
                            : LXW_ERROR_MEMORY_MALLOC_FAILED;
    std::optional<WorkbookNumberRows> numberRows;
    if (sheet && WorkbookNumberRows::fits(*xlsx))
        numberRows.emplace(*xlsx, sheet);
    std::int32_t lastRow = 0;
    std::size_t lastColumn = 0;
    // The sink returns nothing to fill, so the first error is kept here and later rows are
    // ignored.
    fill([&](std::int32_t row, const WorkbookRow &cells) {
        if (error != LXW_NO_ERROR)
            return;
        if (row <= lastRow) {
            // A row comes once and after the rows before it: the sheet is written as it goes.
            error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            return;
        }
        lastRow = row;
        // Searches from the right and stops at the widest column known so far. After a row of 3
        // filled cells, a row of 5 with only the last one empty sets lastColumn to 3.
        for (std::size_t col = cells.size(); col-- > lastColumn;)
            if (!cells[col].empty())
                lastColumn = col;
        const auto r = static_cast<lxw_row_t>(row - 1);
        if (numberRows && WorkbookNumberRows::takes(cells)) {
            error = numberRows->write(r, cells);
            return;
        }
        // Number rows still waiting must go out before the library writes this row, or the sheet's
        // rows would be out of order. If the flush fails, the cell loop below does not run.
        if (numberRows) {
            error = numberRows->flush();
            numberRows->libraryWroteRow();
        }
        for (std::size_t col = 0; col < cells.size() && error == LXW_NO_ERROR; ++col) {
            const WorkbookCell &cell = cells[col];
            const auto c = static_cast<lxw_col_t>(col);
            if (cell.isNumber())
                error = xlsx->worksheet_write_number(sheet, r, c, cell.value(), nullptr);
            else if (!cell.empty())
                error = xlsx->worksheet_write_string(sheet, r, c, cell.text().c_str(), nullptr);
        }
    });
    if (numberRows && error == LXW_NO_ERROR)
        error = numberRows->flush();
    // A column beyond the usual three is as wide as they are; the library writes the widths
    // when it closes the sheet.
    if (error == LXW_NO_ERROR && lastColumn > 2)
        error = xlsx->worksheet_set_column(
                sheet, 3, static_cast<lxw_col_t>(lastColumn), 22, nullptr);
    // Called after an error as well, since it also frees the workbook; an earlier error is kept
    // over the one from closing.
    lxw_error closed = xlsx->workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        failure.message += std::string(": ") + xlsx->lxw_strerror(error);
        return failure;
    }
    return target.commit();
}

Result<WorkbookReport> WriteExportWorkbook(
        const OpenDataStore &store, const ExportOptions &options, const fs::path &file)
{
    // An export that is too large returns here, before WriteWorkbook has touched the target.
    auto budget = WorkbookRowBudget(store, options);
    if (!budget)
        return Error{budget.message()};
    std::optional<Result<WorkbookReport>> report;
    Status written = WriteWorkbook(file,
            [&](const WorkbookSink &sink) { report = ExportWorkbookRows(store, options, sink); });
    // report is empty when WriteWorkbook failed before calling fill. Past both checks it is set,
    // since WriteWorkbook succeeds only after fill has run.
    if (report && !*report)
        return *report;
    if (!written)
        return Error{written.message()};
    return *report;
}

} // namespace ovalis::data
