#include "core/settings/FormsFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/common/PositionalFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ovalis;
using namespace ovalis::settings;
namespace fs = std::filesystem;

namespace {

using W = FormsWindow;

/// The file's lines as stored, split at CR LF.
std::vector<std::string> splitLines(const std::string &bytes)
{
    // A final CR LF adds no empty element, and a last line without one is still returned: "a\r\nb"
    // and "a\r\nb\r\n" both give two lines. A test that cares about the ending has to look at the
    // bytes themselves.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string> &lines)
{
    std::string bytes;
    for (const std::string &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

class FormsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder / "CfgFiles");
        // The folder must exist, because the base text names it as both the autosave and the data
        // folder; a missing one would be replaced on reading.
        fs::create_directories(m_folder / "Опыты");
        // The work area is 1920 by 1040, and the temporary folder plays the program folder in
        // which WorkFiles is created.
        m_environment = {1920, 1040, m_folder.path()};
    }

    /// A whole file that reads back to itself: each line within its clamps, option groups on
    /// an option, the title source on its first option, maxima above minima, the active
    /// channel within 1..8, the reserved lines 0 and line 244 equal to line 243.
    std::vector<std::string> roundTrippingLines() const
    {
        std::vector<std::string> lines;
        const std::string existing = common::utf8ToCp1251((m_folder / "Опыты").string());
        for (const FormsLine &line : FormsLineTable()) {
            const int n = line.Number;
            // A rule with no case below leaves this empty and would put a blank line into the
            // text.
            std::string value;
            switch (line.Rule) {
            case FormsRule::Width:
            case FormsRule::Height:
                // The largest result is 400 + 353 = 753, which stays inside the work area in both
                // directions.
                value = std::to_string(400 + n);
                break;
            case FormsRule::Left:
            case FormsRule::Top:
            case FormsRule::LeftUpperOnly:
            case FormsRule::TopUpperOnly:
                value = std::to_string(10 + n);
                break;
            case FormsRule::FileListWidth:
                value = "150";
                break;
            case FormsRule::GeometryAsRead:
                // These lines are not clamped, so values such as 61 - 100 = -39 are kept and cover
                // negative numbers.
                value = std::to_string(n - 100);
                break;
            case FormsRule::BoxAt1:
            case FormsRule::BoxUnless0:
                value = std::to_string(n % 2);
                break;
            case FormsRule::OptionsFrom1:
                // The remainder keeps the value on an existing option: in a group of four, n = 6
                // would give 6 % 4 + 1 = 3.
                value = std::to_string(static_cast<std::size_t>(n) % line.Options.size() + 1);
                break;
            case FormsRule::OptionsFrom0:
                value = std::to_string(static_cast<std::size_t>(n) % line.Options.size());
                break;
            case FormsRule::TitleSource:
                value = "1";
                break;
            case FormsRule::TwoWayZeroFirst:
            case FormsRule::TwoWayExactZeroFirst:
            case FormsRule::TwoWayOneFirst:
                value = std::to_string(n % 2);
                break;
            case FormsRule::Index:
            case FormsRule::IndexMin0:
                value = std::to_string(n % 7);
                break;
            case FormsRule::RealField:
                value = common::TextReal(n % 3 == 0 ? -0.00125 * n : 1.5e7 / n);
                break;
            case FormsRule::RealMaximum:
                // Maxima are positive and minima negative, so a pair is in order whatever its line
                // numbers are.
                value = common::TextReal(n * 2.5);
                break;
            case FormsRule::RealMinimum:
                value = common::TextReal(-n * 0.5);
                break;
            case FormsRule::IntegerField:
                value = std::to_string(-n);
                break;
            case FormsRule::IntegerFieldAsReal:
                value = common::TextReal(n);
                break;
            case FormsRule::Text:
                // Label5 and Label11 hold folders and need one that exists. The other texts start
                // and end with spaces, to show that reading does not trim them.
                value = line.Control == "Label5" || line.Control == "Label11"
                        ? existing
                        : common::utf8ToCp1251("  Опыт №" + std::to_string(n) + " ");
                break;
            case FormsRule::ByteVariable:
                // A saved channel of 0 or one beyond 8 is changed on reading, so the active
                // channel gets 5.
                value = line.Variable == FormsVariable::SavedActiveChannel ? "5"
                                                                           : std::to_string(n % 2);
                break;
            case FormsRule::Int32Variable:
                value = std::to_string(n * 1000);
                break;
            case FormsRule::Reserved:
                value = "0";
                break;
            case FormsRule::KeptAsRead:
                // The lowest 32-bit integer shows that the value passes through without loss.
                value = "-2147483648";
                break;
            case FormsRule::RepeatOfPrevious:
                // This relies on the table being walked in line order, so that the last element is
                // the line just before.
                value = lines.back();
                break;
            }
            lines.push_back(value);
        }
        lines[244] = lines[27]; // the processing window's impedance diagram, applied twice
        return lines;
    }

    fs::path path() const { return formsFilePath(m_folder.path()); }

    const ovalis::test::TempFolder m_folder{"forms"};
    FormsEnvironment m_environment;
};

} // namespace

TEST(FormsLineTableTest, HoldsEveryLineOnceWithItsKindAndTarget)
{
    const auto table = FormsLineTable();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(FormsLineCount));
    std::map<FormsKind, int> kinds;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FormsLine &line = table[i];
        SCOPED_TRACE(line.Number);
        // The position has to match the number, because other tests reach line n of a text as
        // element n - 1.
        EXPECT_EQ(line.Number, static_cast<int>(i) + 1);
        ++kinds[line.Kind];
        const FormsControlKind control = formsControlKind(line);
        EXPECT_EQ(control == FormsControlKind::OptionGroup, !line.Options.empty());
        // Single controls are named in Control, while an option group is known by its list of
        // buttons and leaves Control empty.
        EXPECT_EQ(control != FormsControlKind::None && control != FormsControlKind::OptionGroup,
                !line.Control.empty());
        if (line.Rule == FormsRule::ByteVariable || line.Rule == FormsRule::Int32Variable) {
            EXPECT_NE(line.Variable, FormsVariable::None);
        }
        // A button in two groups of one window would uncheck the other group.
        for (std::string_view option : line.Options) {
            EXPECT_EQ(formsOptionGroup(line.Window, option)->Options.data(), line.Options.data());
        }
    }
    // The counts cover the whole table: 279 + 59 + 15 = 353, with the 71 token lines included in
    // the 279.
    EXPECT_EQ(kinds[FormsKind::Integer] + kinds[FormsKind::IntegerToken], 279);
    EXPECT_EQ(kinds[FormsKind::IntegerToken], 71);
    EXPECT_EQ(kinds[FormsKind::Real], 59);
    EXPECT_EQ(kinds[FormsKind::Text], 15);
}

TEST_F(FormsFileTest, WritesThe353LinesInCp1251WithReservedAndRepeatedLines)
{
    FormsState state;
    state.setText(W::TMainForm, "StringGrid1[1,17]", "Коррозия стали");
    state.setChecked(W::Tdiagramform, "RadioButton16", true);
    state.setText(W::TPROGForm, "Edit20", "12");
    // The line break in the folder name would split one line in two and shift what follows, so the
    // writer has to drop it.
    state.Variables.LastFolders[0] = "/home/опыты\r\n/2024";
    ASSERT_TRUE(WriteFormsFile(path(), state));

    auto bytes = common::readWholeFile(path());
    ASSERT_TRUE(bytes);
    const std::vector<std::string> lines = splitLines(*bytes);
    ASSERT_EQ(lines.size(), 353U);
    // splitLines accepts a last line without CR LF, so the ending needs a check of its own.
    EXPECT_TRUE(bytes->ends_with("\r\n"));
    // The first LF in the text must be the second half of a CR LF, which would fail if lines ended
    // in a bare LF.
    EXPECT_EQ(bytes->find('\n'), bytes->find("\r\n") + 1);
    EXPECT_EQ(lines[61], common::utf8ToCp1251("Коррозия стали"));
    EXPECT_EQ(lines[300], common::utf8ToCp1251("/home/опыты/2024")); // a line holds no break
    EXPECT_EQ(lines[97], "0");
    EXPECT_EQ(lines[103], "0");
    EXPECT_EQ(lines[242], "4");
    EXPECT_EQ(lines[243], lines[242]);
    EXPECT_EQ(lines[130], " 1.20000000000000E+0001"); // an integer field kept as a real
    EXPECT_EQ(lines[106], " 0.00000000000000E+0000"); // an empty field saves 0
}

TEST_F(FormsFileTest, ReadThenWrittenIsByteIdenticalAndReadsToTheSameState)
{
    const std::string original = joinLines(roundTrippingLines());
    // The separator affects how numbers look in the state's fields but not in the bytes, so both
    // settings must write the same text.
    for (char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        FormsState state(separator);
        // Reading from bytes first and from the written file below covers both entry points with
        // the same content.
        const FormsReadOutcome outcome = ReadFormsBytes(original, state, m_environment);
        ASSERT_FALSE(outcome.Failure) << *outcome.Failure;
        EXPECT_EQ(outcome.LinesApplied, 353);
        EXPECT_TRUE(outcome.Reports.empty());
        ASSERT_TRUE(WriteFormsFile(path(), state));
        auto written = common::readWholeFile(path());
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, original);

        FormsState again(separator);
        ReadFormsFile(path(), again, m_environment);
        // Equal bytes could still hide a field that is not stored as read, so the two states are
        // compared as well.
        EXPECT_EQ(again, state);
    }
    FormsState state(',');
    ReadFormsBytes(original, state, m_environment);
    // The file holds the number with a point; the state shows it with its own separator, here a
    // comma.
    EXPECT_EQ(state.text(W::TPROGForm, "Edit10"), "-0,135"); // line 108 in the regional form
    EXPECT_EQ(state.text(W::TMainForm, "StringGrid1[1,17]"), "  Опыт №62 ");
    EXPECT_EQ(state.Variables.ReservedValue, -2147483648);
}

TEST_F(FormsFileTest, LinesThatDoNotReadBackAsWritten)
{
    struct Case
    {
        const char *what;
        // The keys are line numbers counted from 1; these lines replace those of the base text
        // before reading.
        std::map<int, std::string> lines;
        std::function<void(const FormsState &)> check;
        // The lines expected after saving the state again; lines not listed here are not compared.
        std::map<int, std::string> written;
    };

    const auto box = [](W w, const char *name, bool on) {
        // The inner function copies the window, name and expected value, because it runs long
        // after this call has returned.
        return [=](const FormsState &s) { EXPECT_EQ(s.checked(w, name), on) << name; };
    };
    const Case cases[] = {
            {"title source ignored", {{72, "3"}}, box(W::TDiagramForm2, "RadioButton26", true),
                    {{72, "1"}}},
            {"maximum not above minimum", {{135, " 5.00000000000000E+0000"}, {136, "5"}},
                    [](const FormsState &s) {
                        // With both bounds at 5 the pair is invalid as a whole, so both values are
                        // replaced by 1 and -1 instead of one being adjusted.
                        EXPECT_EQ(s.text(W::TDiagramForm2, "Edit3"), "1");
                        EXPECT_EQ(s.text(W::TDiagramForm2, "Edit4"), "-1");
                    },
                    {{135, " 1.00000000000000E+0000"}, {136, "-1.00000000000000E+0000"}}},
            {"active channel 0 keeps the active channel", {{91, "0"}},
                    [](const FormsState &s) {
                        // A stored 0 leaves the active channel at its initial 1, and the next save
                        // writes that 1.
                        EXPECT_EQ(s.Variables.SavedActiveChannel, 0);
                        EXPECT_EQ(s.Variables.ActiveChannel, 1);
                    },
                    {{91, "1"}}},
            {"active channel beyond 8 becomes none", {{91, "200"}},
                    [](const FormsState &s) {
                        EXPECT_EQ(s.Variables.SavedActiveChannel, 0);
                        EXPECT_EQ(s.Variables.ActiveChannel, 0);
                        EXPECT_FALSE(s.checked(W::TMainForm, "RadioButton1"));
                    },
                    {{91, "0"}}},
            {"export type compared unrounded", {{140, "0.4"}},
                    box(W::TExportForm, "RadioButton2", true), {{140, "1"}}},
            {"programmer control rounded", {{105, "0.4"}}, box(W::TPROGForm, "RadioButton1", true),
                    {{105, "0"}}},
            {"separator beyond its options", {{255, "7"}},
                    box(W::TExportForm, "RadioButton10", true), {{255, "2"}}},
            {"export scope beyond its options", {{330, "7"}},
                    box(W::TExportForm, "RadioButton11", true), {{330, "0"}}},
            {"negative list index", {{33, "-3"}},
                    [](const FormsState &s) {
                        EXPECT_EQ(s.number(W::TDiagramForm2, "ComboBox7"), 0);
                    },
                    {{33, "0"}}},
            {"reserved lines", {{98, "5"}, {104, "-7"}, {244, "2"}}, [](const FormsState &) {},
                    {{98, "0"}, {104, "0"}, {244, "4"}}},
            {"a byte keeps its value modulo 256", {{75, "257"}},
                    [](const FormsState &s) {
                        // 257 modulo 256 is 1, which enables the first channel and ticks its box.
                        EXPECT_EQ(s.Variables.ChannelEnabled[0], 1);
                        EXPECT_TRUE(s.checked(W::TMainForm, "CheckBox1"));
                    },
                    {{75, "1"}}},
            {"energy column: its own line wins over its flag", {{194, "1"}, {240, "0"}},
                    [](const FormsState &s) {
                        EXPECT_FALSE(s.checked(W::TDiagramForm2, "CheckBox30"));
                        EXPECT_TRUE(s.checked(W::TDiagramForm2, "CheckBox29"));
                        EXPECT_TRUE(s.checked(W::TDiagramForm2, "CheckBox42"));
                    },
                    {{194, "1"}, {240, "0"}}},
            {"box unless 0", {{121, "2"}}, box(W::TPROGForm, "CheckBox1", true), {{121, "1"}}},
            {"box at 1", {{22, "2"}}, box(W::TDiagramForm2, "CheckBox1", false), {{22, "0"}}},
            {"two-way on 1", {{143, "2"}}, box(W::Tdiagramform, "RadioButton8", true),
                    {{143, "0"}}},
            {"options from 0", {{256, "1"}}, box(W::TDiagramForm2, "RadioButton29", true),
                    {{256, "1"}}},
            {"the impedance diagram of line 28 is read again at line 245", {{28, "1"}, {245, "3"}},
                    box(W::TDiagramForm2, "RadioButton15", true), {{28, "3"}, {245, "3"}}},
            {"report column flags drive their boxes", {{156, "1"}, {157, "2"}},
                    [](const FormsState &s) {
                        EXPECT_TRUE(s.checked(W::Tdiagramform, "CheckBox15"));
                        EXPECT_FALSE(s.checked(W::Tdiagramform, "CheckBox16"));
                    },
                    {{156, "1"}, {157, "2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = roundTrippingLines();
        lines[242] = "4";
        lines[193] = "1";
        // The case's own lines come last, so that they override the values set just above.
        for (const auto &[number, value] : c.lines)
            lines[static_cast<std::size_t>(number - 1)] = value;
        FormsState state;
        const FormsReadOutcome outcome = ReadFormsBytes(joinLines(lines), state, m_environment);
        ASSERT_FALSE(outcome.Failure) << *outcome.Failure;
        c.check(state);
        auto written = FormsFileBytes(state);
        // A save can fail when a field does not convert, so the result is checked before it is
        // taken apart.
        ASSERT_TRUE(written);
        const std::vector<std::string> out = splitLines(*written);
        for (const auto &[number, value] : c.written)
            EXPECT_EQ(out[static_cast<std::size_t>(number - 1)], value) << "line " << number;
    }
}

// A value outside its limits is mostly replaced by a fixed default and not moved to the nearest
// limit: a left edge of 921 becomes 0, not 920.
TEST_F(FormsFileTest, GeometryIsClampedToTheWorkArea)
{
    struct Case
    {
        int line;
        const char *value;
        W window;
        const char *property;
        int expected;
    };

    // The main window is 1000 wide and the analyser list 300 wide before reading; the
    // navigator's width of line 3 is 600 in the base file.
    const Case cases[] = {
            {1, "-30", W::TMainForm, "Left", 0},
            {1, "921", W::TMainForm, "Left", 0},
            {1, "920", W::TMainForm, "Left", 920},
            {3, "5000", W::TNavigatorForm, "Width", 500},
            {3, "-1", W::TNavigatorForm, "Width", 0},
            {4, "1041", W::TNavigatorForm, "Height", 500},
            {7, "40", W::TNavigatorForm, "ListBox1.Width", 100},
            {7, "601", W::TNavigatorForm, "ListBox1.Width", 500},
            {7, "600", W::TNavigatorForm, "ListBox1.Width", 600},
            {247, "-20", W::TFreport, "Left", -20},
            {247, "1621", W::TFreport, "Left", 0},
            {61, "-5", W::TWorkForm, "Height", -5},
            {331, "99999", W::TPlanForm, "Left", 99999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " = " + c.value);
        std::vector<std::string> lines = roundTrippingLines();
        lines[2] = "600";
        lines[static_cast<std::size_t>(c.line - 1)] = c.value;
        FormsState state;
        // The limits of the left edges use the widths already in the state, so these have to be
        // set before reading.
        state.setNumber(W::TMainForm, "Width", 1000);
        state.setNumber(W::TFreport, "Width", 300);
        ASSERT_FALSE(ReadFormsBytes(joinLines(lines), state, m_environment).Failure);
        EXPECT_EQ(state.number(c.window, c.property), c.expected);
    }
}

TEST_F(FormsFileTest, AwkwardFiles)
{
    const std::string workFiles = (m_folder / "WorkFiles").string();
    const std::string autosaveMissing = "Открыть папку для автосохранения не удалось, загружена "
                                        "стандартная \"Workfiles\" в папке программы";
    const std::string autosaveMade =
            "Создана стандартная папка для автосохранения \"Workfiles\" в папке программы";
    const std::string dataMissing = "Открыть папку с данными не удалось, загружена стандартная "
                                    "\"Workfiles\" в папке программы";
    const std::string dataMade = "Создана стандартная папка \"Workfiles\" в папке программы";

    struct Case
    {
        const char *what;
        // Changes the base text before it is stored; some cases shorten it or add lines.
        std::function<void(std::vector<std::string> &)> edit; ///< none: no file at all
        int linesApplied;
        std::vector<std::string> reports;
        std::function<void(const FormsState &, const FormsReadOutcome &)> check;
    };

    const Case cases[] = {
            // A first start: nothing failed, nothing fell back; the standard folders are used.
            {"no file", nullptr, 0, {},
                    [&](const FormsState &s, const FormsReadOutcome &o) {
                        // Comparing the whole state shows that a missing file changes nothing but
                        // the two folder fields. The data folder ends in a slash and the autosave
                        // folder does not.
                        EXPECT_EQ(s, [&] {
                            FormsState initial;
                            initial.setNumber(W::TMainForm, "Width", 1000);
                            initial.setText(W::TMainForm, "Label5", workFiles);
                            initial.setText(W::TNavigatorForm, "Label11", workFiles + "/");
                            return initial;
                        }());
                        EXPECT_FALSE(o.AutosaveFolderFellBack || o.DataFolderFellBack);
                        EXPECT_TRUE(fs::is_directory(workFiles));
                    }},
            {"21 lines", [](std::vector<std::string> &l) { l.resize(21); }, 353,
                    {autosaveMissing, autosaveMade, dataMissing},
                    [&](const FormsState &s, const FormsReadOutcome &o) {
                        EXPECT_EQ(s.number(W::TNavigatorForm, "Width"), 403);
                        EXPECT_EQ(s.number(W::TDefenceForm, "Top"), 31);
                        EXPECT_EQ(s.number(W::TMainForm, "Height"), 0);
                        EXPECT_FALSE(s.checked(W::TDiagramForm2, "CheckBox1"));
                        EXPECT_TRUE(s.checked(W::TDiagramForm2, "CheckBox17") == false);
                        EXPECT_EQ(s.text(W::TPROGForm, "Edit5"), "0");
                        EXPECT_EQ(s.text(W::TMainForm, "Label5"), workFiles);
                        EXPECT_EQ(s.text(W::TNavigatorForm, "Label11"), workFiles + "/");
                        EXPECT_TRUE(o.AutosaveFolderFellBack && o.DataFolderFellBack);
                        EXPECT_TRUE(fs::is_directory(workFiles));
                    }},
            {"comma in a real line",
                    [](std::vector<std::string> &l) {
                        l[106] = "1,5";
                        l[143] = "0";
                    },
                    106, {std::string(FormsReadFailedText)},
                    [](const FormsState &s, const FormsReadOutcome &o) {
                        EXPECT_NE(o.Failure->find("строка 107"), std::string::npos);
                        EXPECT_EQ(s.text(W::TPROGForm, "Edit5"), "");
                        EXPECT_TRUE(s.checked(W::TPROGForm, "RadioButton3"));
                        EXPECT_FALSE(s.checked(W::Tdiagramform, "CheckBox11"));
                    }},
            {"real token in an integer-token line",
                    [](std::vector<std::string> &l) {
                        l[149] = "3.0";
                        l[155] = "1";
                    },
                    149, {std::string(FormsReadFailedText)},
                    [](const FormsState &s, const FormsReadOutcome &) {
                        EXPECT_EQ(s.Variables.ModelCode, 0);
                        EXPECT_FALSE(s.checked(W::Tdiagramform, "CheckBox15"));
                    }},
            {"a missing autosave folder",
                    [](std::vector<std::string> &l) { l[70] = "/nonexistent/Автосохранение"; }, 353,
                    {autosaveMissing, autosaveMade},
                    [&](const FormsState &s, const FormsReadOutcome &o) {
                        EXPECT_EQ(s.text(W::TMainForm, "Label5"), workFiles);
                        EXPECT_TRUE(o.AutosaveFolderFellBack);
                        EXPECT_FALSE(o.DataFolderFellBack);
                    }},
            {"a blank line before a text line shifts the later lines",
                    [](std::vector<std::string> &l) { l.insert(l.begin() + 61, ""); }, 69,
                    {std::string(FormsReadFailedText)},
                    [](const FormsState &s, const FormsReadOutcome &o) {
                        EXPECT_EQ(s.text(W::TMainForm, "StringGrid1[1,17]"), "");
                        EXPECT_EQ(s.text(W::TMainForm, "StringGrid1[2,17]"), "  Опыт №62 ");
                        EXPECT_NE(o.Failure->find("строка 70: \"Опыт\""), std::string::npos)
                                << *o.Failure;
                    }},
            {"a blank line before a number line is skipped",
                    [](std::vector<std::string> &l) { l.insert(l.begin() + 10, " \t"); }, 353, {},
                    [](const FormsState &s, const FormsReadOutcome &) {
                        EXPECT_EQ(s.number(W::Tdiagramform, "Top"), 21);
                    }},
            {"lines after the last are ignored",
                    [](std::vector<std::string> &l) { l.push_back("не число"); }, 353, {},
                    [](const FormsState &, const FormsReadOutcome &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases may have created WorkFiles, and the reports depend on whether it has to be
        // made, so both folder and file are removed first.
        fs::remove_all(m_folder / "WorkFiles");
        fs::remove(path());
        if (c.edit) {
            std::vector<std::string> lines = roundTrippingLines();
            c.edit(lines);
            ASSERT_TRUE(common::writeFileAtomically(path(), joinLines(lines)));
        }
        FormsState state;
        state.setNumber(W::TMainForm, "Width", 1000);
        const FormsReadOutcome outcome = ReadFormsFile(path(), state, m_environment);
        EXPECT_EQ(outcome.LinesApplied, c.linesApplied);
        // A missing file applies no line and yet is no failure; otherwise fewer than 353 applied
        // lines means that one was refused.
        EXPECT_EQ(outcome.Failure.has_value(), c.edit && c.linesApplied < 353);
        EXPECT_EQ(outcome.Reports, c.reports);
        c.check(state, outcome);
    }
}

TEST_F(FormsFileTest, TheFirstStartStoresTheFoldersItUsesSoTheNextReportsNoFallback)
{
    fs::remove(path());
    FormsState first;
    std::vector<FormsHook> hooks;
    const FormsReadOutcome outcome = ReadFormsFile(path(), first, m_environment,
            [&](const FormsLine &line, const FormsReadOutcome &) { hooks.push_back(line.Hook); });
    // The windows take the folders as from a file that names them.
    EXPECT_EQ(hooks, (std::vector<FormsHook>{FormsHook::AutosaveFolder, FormsHook::DataFolder}));
    EXPECT_FALSE(outcome.Failure);
    // Saving puts the folders chosen at the first start into the file, so the second read finds
    // names of existing folders and has nothing to replace.
    ASSERT_TRUE(WriteFormsFile(path(), first));
    FormsState second;
    const FormsReadOutcome again = ReadFormsFile(path(), second, m_environment);
    EXPECT_FALSE(again.Failure);
    EXPECT_TRUE(again.Reports.empty());
    EXPECT_FALSE(again.AutosaveFolderFellBack || again.DataFolderFellBack);
    EXPECT_EQ(second.text(W::TMainForm, "Label5"), (m_folder / "WorkFiles").string());
}

TEST_F(FormsFileTest, ASaveThatCannotConvertAFieldLeavesThePreviousFile)
{
    // Known content in the file shows whether a refused save touched it.
    ASSERT_TRUE(common::writeFileAtomically(path(), "previous\r\n"));

    struct Case
    {
        const char *control;
        const char *text;
        bool saved;
        int line;
        const char *written;
    };

    // Characters that cannot belong to a number are dropped before converting, and the comma is
    // the separator. So "1,25 В" becomes 1.25, "abc" is left empty and saves 0, and "-7.6" loses
    // its point and is saved as -76. Signs are kept, which makes "--5" and "1-2" unreadable.
    // Edit20 refuses an empty text, whereas an empty Edit5 saves 0.
    const Case cases[] = {
            {"Edit5", "--5", false, 0, ""},
            {"Edit19", "1-2", false, 0, ""},
            {"Edit20", "", false, 0, ""},
            {"Edit5", "abc", true, 107, " 0.00000000000000E+0000"},
            {"Edit5", "1,25 В", true, 107, " 1.25000000000000E+0000"},
            {"Edit3", "-7.6", true, 132, "-7.60000000000000E+0001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " = " + c.text);
        FormsState state;
        // Edit20 gets a valid number first, so that a refusal comes from the text of the case,
        // which may then replace it.
        state.setText(W::TPROGForm, "Edit20", "3");
        state.setText(W::TPROGForm, c.control, c.text);
        Status status = WriteFormsFile(path(), state);
        EXPECT_EQ(status.ok(), c.saved);
        auto bytes = common::readWholeFile(path());
        ASSERT_TRUE(bytes);
        if (!c.saved) {
            EXPECT_EQ(status.message(), FormsWriteFailedText);
            EXPECT_EQ(*bytes, "previous\r\n");
        } else {
            EXPECT_EQ(splitLines(*bytes)[static_cast<std::size_t>(c.line - 1)], c.written);
            // A successful save has replaced the content, so it is put back for the cases that
            // follow.
            ASSERT_TRUE(common::writeFileAtomically(path(), "previous\r\n"));
        }
    }
    // The path uses Forms.txt as if it were a folder, and the save must report this through its
    // status.
    EXPECT_FALSE(WriteFormsFile(m_folder / "CfgFiles" / "Forms.txt" / "x", FormsState()));
}

TEST(FormsScreenTest, ALowScreenTakesTheCompactViewAtTheTopLeft)
{
    struct Case
    {
        int workHeight, screenHeight, mainHeight;
        bool low;
    };

    // Either condition is enough. A main window of 1041 does not fit the work height of 1040,
    // while 1040 just does. A screen lower than 900 also counts as low, even though a window of
    // 700 fits its work area of 860.
    const Case cases[] = {
            {1040, 1080, 1040, false},
            {1040, 1080, 1041, true},
            {860, 899, 700, true},
            {860, 900, 700, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mainHeight);
        FormsState state;
        state.setNumber(W::TMainForm, "Left", 30);
        state.setNumber(W::TMainForm, "Height", c.mainHeight);
        state.setNumber(W::TWorkForm, "Width", 700);
        state.setNumber(W::TWorkForm, "Top", 200);
        const FormsEnvironment environment{1600, c.workHeight, {}};
        EXPECT_EQ(ApplyLowScreenRule(state, environment, c.screenHeight), c.low);
        // On a screen that is high enough the rule changes nothing, so the left edge stays at 30.
        EXPECT_EQ(state.number(W::TMainForm, "Left"), c.low ? 0 : 30);
        EXPECT_EQ(state.Variables.FullMainView, c.low ? 0 : 1);
        // In the compact view the work window moves to the right edge, 1600 - 700 = 900, and to
        // the top. Otherwise its left edge keeps the 0 it had, as the test never sets it.
        EXPECT_EQ(state.number(W::TWorkForm, "Left"), c.low ? 900 : 0);
        EXPECT_EQ(state.number(W::TWorkForm, "Top"), c.low ? 0 : 200);
    }
}
