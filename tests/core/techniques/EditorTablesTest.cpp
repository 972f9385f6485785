/*
 * Checks the table and text helpers behind an editor of measurement techniques. The table cases
 * start from a form whose rows all hold the same text, apply one operation, then look at rows
 * inside and outside the range it names. The spinner cases feed typed text through one step up or
 * down and compare the resulting text. The description cases compare line counts and opening
 * lines, because the wording depends on both the panel and the technique kind. Cases sit in local
 * arrays, and SCOPED_TRACE names the running one when an expectation fails.
 */
#include "core/techniques/EditorTables.h"

#include "core/techniques/EditorTexts.h"

#include <gtest/gtest.h>

#include <string>

using namespace ovalis;
using namespace ovalis::techniques;

namespace {

// Gives each row the value "1" and the same duration, so a row that an operation touched stands
// out against its neighbours.
EditorFields table(const std::string &duration)
{
    EditorFields f;
    for (TableRowText &row : f.StringGrid1)
        row = {"1", duration};
    return f;
}

} // namespace

TEST(EditorTables, OperationsChangeTheRowsTheyName)
{
    struct Case
    {
        const char *name;
        int dataRows;
        const char *rowsText;
        const char *duration;
        // Counts from the top of the table, so 3 means indexes 0 to 2. Zero is a successful call
        // that changes nothing, which differs from -1, where the call must fail.
        int changedRows; ///< rows 1..changedRows get the duration; -1: refused
    };

    // The typed count is clamped to the range from 0 to dataRows: 40 with 28 data rows fills 28,
    // and -4 fills none. Text that cannot be read as a number is refused instead of being taken as
    // zero, whether it is the count or the duration.
    const Case cases[] = {
            {"some rows", 30, "3", "2,5", 3},
            {"more rows than the pulse table has", 28, "40", "7", 28},
            {"every chrono row", 30, "30", "1", 30},
            {"no rows", 30, "0", "7", 0},
            {"a negative count", 30, "-4", "7", 0},
            {"an empty count", 30, "", "7", -1},
            {"a count that is no number", 30, "шт", "7", -1},
            {"a duration that is no number", 30, "2", "7-2", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorFields f = table("9");
        // The copy proves that a refusal leaves the entire form alone, not just the duration
        // column.
        const EditorFields before = f;
        const Status status = setTableDurations(f, c.dataRows, c.rowsText, c.duration, ',');
        if (c.changedRows < 0) {
            EXPECT_FALSE(status);
            EXPECT_EQ(f, before);
            continue;
        }
        ASSERT_TRUE(status);
        // Runs over all chrono rows even when the case allows only 28, so the rows past the pulse
        // table are also shown to keep "9".
        for (int r = 0; r < ChronoTableRows; ++r)
            EXPECT_EQ(f.StringGrid1[static_cast<std::size_t>(r)].duration,
                    r < c.changedRows ? c.duration : "9")
                    << "row " << r + 1;
    }

    // Clearing takes a row count and works from the top. Index 27 is row 28, the last one cleared,
    // and index 28 is the first row that must survive with its old texts.
    EditorFields f = table("9");
    clearTable(f, PulseTableRows);
    EXPECT_EQ(f.StringGrid1[27], (TableRowText{"0", "0"}));
    EXPECT_EQ(f.StringGrid1[28], (TableRowText{"1", "9"}));
    EXPECT_EQ(tableDataRows(ModeKind::ArbitraryChrono), 30);
    EXPECT_EQ(tableDataRows(ModeKind::ArbitraryPulse), 28);
    // A technique without a table reports zero rows instead of failing.
    EXPECT_EQ(tableDataRows(ModeKind::Stationary), 0);
}

TEST(EditorTables, SpinArrowsStopAtTheirLimits)
{
    struct Case
    {
        CountField field;
        const char *text;
        bool up;
        // Matters for Edit36 alone in these cases, where it is the upper limit; the other fields
        // pass 0 and still reach their own limits.
        int dataRows;
        const char *expected;
    };

    // The text is rounded to a whole number, stepped by one, then held to the field's limits. For
    // example, "31999,6" rounds to 32000, steps to 32001 and is brought back to 32000. Empty text
    // behaves as zero: one step up gives 1, and one step down gives -1, which is raised to the
    // minimum of 1.
    const Case cases[] = {
            {CountField::Edit25, "2", false, 0, "2"},
            {CountField::Edit25, "31999,6", true, 0, "32000"},
            {CountField::Edit25, "32000", true, 0, "32000"},
            {CountField::Edit23, "2", false, 0, "2"},
            {CountField::Edit23, "2,5", true, 0, "3"}, // 2.5 rounds to 2, the even neighbour
            {CountField::Edit33, "0", false, 0, "0"},
            {CountField::Edit19, "100", true, 0, "100"},
            {CountField::Edit19, "500", false, 0, "499"}, // a typed count stays until stepped
            {CountField::Edit27, "", false, 0, "1"},
            {CountField::Edit27, "", true, 0, "1"},
            {CountField::Edit36, "28", true, 28, "28"},
            {CountField::Edit36, "1", false, 28, "1"},
            {CountField::Edit36, "40", false, 28, "28"}, // never a row outside the table
            {CountField::Edit36, "-5", true, 30, "1"},
    };
    // The trace joins text and direction, since the same text appears in the list with both
    // arrows.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.up ? " up" : " down"));
        Result<std::string> stepped = spinCount(c.text, c.field, c.up, c.dataRows, ',');
        ASSERT_TRUE(stepped) << stepped.message();
        EXPECT_EQ(*stepped, c.expected);
    }
    // Empty text can be stepped, but text that is no number is an error, so the caller gets no
    // replacement text.
    EXPECT_FALSE(spinCount("7-2", CountField::Edit25, true, 0, ','));
}

TEST(EditorTexts, DescriptionsStartWithTheirFirstLines)
{
    struct Case
    {
        DescriptionPanel panel;
        ModeKind kind;
        std::size_t lines;
        std::string first;
    };

    // Shared by the cyclic and multicycle rows below, which must open with the same sentence. The
    // pulse sweep uses the same panel but has its own opening, so the panel alone does not select
    // the text.
    const std::string cyclic = "Циклическая развертка выполняется с линейным (постоянным) "
                               "измененим потенциала или тока во времени, которое ограничено "
                               "значениями максимума и минимума.";
    const Case cases[] = {
            {DescriptionPanel::Stationary, ModeKind::Stationary, 7,
                    "Простой стационарный режим при постоянном токе, потенциале или измерение "
                    "ЭДС (потенциал разомкунтой цепи, вольтметр)."},
            {DescriptionPanel::Steps, ModeKind::Steps, 8,
                    "Сложный режим, состоящий из нескольких (до ста) стационарных режимов - "
                    "ступеней."},
            {DescriptionPanel::LinearSweep, ModeKind::LinearSweep, 9,
                    "Линейная развертка выполняется с линейным (постоянным) измененим потенциала "
                    "или тока во времени, которое ограничено значениями максимума и минимума."},
            {DescriptionPanel::CyclicSweeps, ModeKind::CyclicSweep, 10, cyclic},
            {DescriptionPanel::CyclicSweeps, ModeKind::PulseSweep, 12,
                    "Импульсная циклическая развертка выполняется с линейным (постоянным) "
                    "измененим потенциала или тока во времени, которое ограничено значениями "
                    "максимума и минимума."},
            {DescriptionPanel::CyclicSweeps, ModeKind::MulticycleSweep, 10, cyclic},
            {DescriptionPanel::Table, ModeKind::ArbitraryChrono, 8,
                    "Произвольный хроно режим представляет собой набор (до 30 штук) "
                    "последовательно отрабатываемых значений потенциала или тока."},
            {DescriptionPanel::Table, ModeKind::ArbitraryPulse, 11,
                    "Произвольный импульсный режим представляет собой набор (до 28 штук) "
                    "последовательно отрабатываемых значений потенциала или тока."},
            {DescriptionPanel::Impedance, ModeKind::Impedance, 8,
                    "Метод электрохимического импеданса на переменном токе."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(modeKindCaption(c.kind)));
        // The last argument is 1 here; only the closing lines of the table descriptions are
        // compared for a different value, further down.
        const std::vector<std::string> lines = techniqueDescription(c.panel, c.kind, 1);
        // Has to be an assertion that stops the test, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.front(), c.first);
    }
    EXPECT_EQ(techniqueDescription(DescriptionPanel::CyclicSweeps, ModeKind::CyclicSweep, 1).back(),
            "Максимальное количество циклов - 100");
    // A panel paired with a kind that does not belong to it yields an empty list, so callers must
    // be ready for no lines at all.
    EXPECT_TRUE(techniqueDescription(DescriptionPanel::Table, ModeKind::Stationary, 1).empty());
    const std::string tail = "в программаторе занимает до 10 миллисекунд.";
    // back() refers into a temporary vector, so the line is copied into a string that outlives it.
    const std::string oneChannel =
            techniqueDescription(DescriptionPanel::Table, ModeKind::ArbitraryPulse, 1).back();
    // Compares only the end of the line. The line must be at least as long as the tail, otherwise
    // the unsigned subtraction wraps and substr throws.
    EXPECT_EQ(oneChannel.substr(oneChannel.size() - tail.size()), tail);
    // With 8 as the last argument the quoted time falls from 10 to 5 milliseconds, so the text is
    // put together from that argument and is not fixed.
    const std::string eight =
            techniqueDescription(DescriptionPanel::Table, ModeKind::ArbitraryChrono, 8).back();
    EXPECT_NE(eight.find("до 5 миллисекунд."), std::string::npos);
    const std::vector<std::string> multicycle =
            techniqueDescription(DescriptionPanel::CyclicSweeps, ModeKind::MulticycleSweep, 1);
    EXPECT_NE(multicycle.back().find("Пропускать при сохранении"), std::string::npos);
    EXPECT_EQ(pulseCountHelp().size(), 9U);
    EXPECT_EQ(pulseCountHelp().front(), "Помощь в настройке импульсного режима:");
    EXPECT_EQ(contextHelp(HelpRegion::Window),
            (std::vector<std::string>{"Окно редактора единичных рабочих режимов.", ""}));
    EXPECT_EQ(contextHelp(HelpRegion::Label48).size(), 4U);
    EXPECT_EQ(contextHelp(HelpRegion::Edit28).size(), 5U);
}
