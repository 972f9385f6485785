/*
 * Builds the fixed description of the 353 lines of "Forms.txt": for each line, its window, its
 * control, option group or variable, and the rule for its value. A line is identified by its
 * position alone, so the order of the calls in buildTable is the file format itself. Builder
 * numbers the rows as they are appended, and checkpoints along the way compare the running count
 * with a known line number. The finished table is built once, on first use, and the lookup
 * functions hand out views, references and pointers into it. The report column lists stand beside
 * the table, because the flag lines name only a variable and the hook steps need the boxes behind
 * it.
 */
#include "core/settings/FormsLineTable.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace ovalis::settings {

namespace {

    using W = FormsWindow;
    using K = FormsKind;
    using R = FormsRule;
    using V = FormsVariable;
    using H = FormsHook;
    using Names = std::span<const std::string_view>;

    // The position in each of these lists is the stored value, so an entry must not be sorted or
    // moved. Under OptionsFrom1 the value 1 checks RadioButton3 here and 4 checks RadioButton6.
    // The rows keep spans onto the lists, which therefore need static storage.
    constexpr std::string_view ProcessingTimeLayout[] = {
            "RadioButton3", "RadioButton4", "RadioButton5", "RadioButton6"};
    constexpr std::string_view ProcessingDcDiagram[] = {"RadioButton1", "RadioButton2",
            "RadioButton7", "RadioButton8", "RadioButton9", "RadioButton10", "RadioButton11",
            "RadioButton12", "RadioButton111"};
    constexpr std::string_view ProcessingAcDiagram[] = {"RadioButton13", "RadioButton14",
            "RadioButton15", "RadioButton16", "RadioButton17", "RadioButton18", "RadioButton19",
            "RadioButton20", "RadioButton21"};
    // The seventh option is RadioButton24, not RadioButton7, which belongs to the separate
    // LiveCycleChoice group of the same window. The same button name may recur in another window,
    // but within one window it should stand in one list only, since formsOptionGroup returns the
    // first match.
    constexpr std::string_view LiveDiagram[] = {"RadioButton1", "RadioButton2", "RadioButton3",
            "RadioButton4", "RadioButton5", "RadioButton6", "RadioButton24"};
    // The buttons are deliberately out of numeric order: position 1 is RadioButton26 and position
    // 4 is RadioButton27. TitleSource writes that position, so sorting the names would change the
    // number in the file.
    constexpr std::string_view TitleSourceOptions[] = {"RadioButton26", "RadioButton22",
            "RadioButton23", "RadioButton27", "RadioButton24", "RadioButton25"};
    // In a two-way list the first entry is the one that the rule's test value selects and the
    // second takes everything else. Here that value is 0, while LiveCycleChoice and LiveReportRows
    // are used with TwoWayOneFirst, where it is 1.
    constexpr std::string_view ProgForwardControl[] = {"RadioButton1", "RadioButton2"};
    constexpr std::string_view ProgReverseControl[] = {"RadioButton3", "RadioButton4"};
    constexpr std::string_view ProgSweepControl[] = {"RadioButton5", "RadioButton6"};
    constexpr std::string_view ExportFileType[] = {"RadioButton1", "RadioButton2"};
    constexpr std::string_view ExportTime[] = {"RadioButton3", "RadioButton4"};
    constexpr std::string_view ExportAttributes[] = {"RadioButton5", "RadioButton6"};
    constexpr std::string_view LiveCycleChoice[] = {"RadioButton7", "RadioButton8"};
    constexpr std::string_view LiveReportRows[] = {"RadioButton9", "RadioButton10"};
    constexpr std::string_view LiveAcDiagram[] = {
            "RadioButton13", "RadioButton14", "RadioButton15", "RadioButton16", "RadioButton17"};
    // Used with OptionsFrom0, so values count from zero: 0 is RadioButton8, 1 is RadioButton9 and
    // 2 is RadioButton10.
    constexpr std::string_view ExportSeparator[] = {
            "RadioButton8", "RadioButton9", "RadioButton10"};
    constexpr std::string_view ProcessingReportRows[] = {"RadioButton28", "RadioButton29"};
    constexpr std::string_view LiveSecondDiagram[] = {"RadioButton18", "RadioButton19",
            "RadioButton20", "RadioButton21", "RadioButton22", "RadioButton23", "RadioButton25"};
    constexpr std::string_view SampleSide[] = {"RadioButton35", "RadioButton36", "RadioButton45"};
    constexpr std::string_view Baseline[] = {
            "RadioButton37", "RadioButton38", "RadioButton39", "RadioButton40", "RadioButton41"};
    constexpr std::string_view BaselineSide[] = {"RadioButton42", "RadioButton43", "RadioButton44"};
    constexpr std::string_view MultiplyKind[] = {
            "RadioButton51", "RadioButton52", "RadioButton90", "RadioButton109"};
    // The last two buttons are swapped against their numbers: value 4 means RadioButton50 and
    // value 5 means RadioButton49. The smoothing, deletion, ohmic and shift scopes have the same
    // swap, whereas the fitting, analysis and transform scopes run in numeric order.
    constexpr std::string_view MultiplyScope[] = {
            "RadioButton46", "RadioButton47", "RadioButton48", "RadioButton50", "RadioButton49"};
    constexpr std::string_view SmoothingKind[] = {
            "RadioButton53", "RadioButton54", "RadioButton55", "RadioButton86"};
    constexpr std::string_view SmoothingScope[] = {
            "RadioButton56", "RadioButton57", "RadioButton58", "RadioButton60", "RadioButton59"};
    constexpr std::string_view FittingKind[] = {
            "RadioButton87", "RadioButton63", "RadioButton88", "RadioButton82"};
    constexpr std::string_view DeletionData[] = {"RadioButton64", "RadioButton65"};
    constexpr std::string_view DeletionScope[] = {
            "RadioButton66", "RadioButton67", "RadioButton68", "RadioButton70", "RadioButton69"};
    constexpr std::string_view OhmicScope[] = {
            "RadioButton71", "RadioButton72", "RadioButton73", "RadioButton75", "RadioButton74"};
    constexpr std::string_view ShiftKind[] = {"RadioButton61", "RadioButton62", "RadioButton85"};
    constexpr std::string_view ShiftScope[] = {
            "RadioButton76", "RadioButton77", "RadioButton78", "RadioButton80", "RadioButton79"};
    constexpr std::string_view ImportKind[] = {"RadioButton1", "RadioButton2", "RadioButton3",
            "RadioButton4", "RadioButton5", "RadioButton6", "RadioButton7"};
    constexpr std::string_view FittingScope[] = {
            "RadioButton92", "RadioButton93", "RadioButton94", "RadioButton95", "RadioButton96"};
    constexpr std::string_view AnalysisScope[] = {
            "RadioButton97", "RadioButton98", "RadioButton99", "RadioButton100", "RadioButton101"};
    constexpr std::string_view AnalysisMethod[] = {"RadioButton84", "RadioButton91",
            "RadioButton89", "RadioButton102", "RadioButton103", "RadioButton110"};
    constexpr std::string_view IntegrationMethod[] = {"RadioButton104", "RadioButton105",
            "RadioButton106", "RadioButton107", "RadioButton108"};
    constexpr std::string_view ExportScope[] = {"RadioButton11", "RadioButton12", "RadioButton13"};
    constexpr std::string_view TransformScope[] = {"RadioButton114", "RadioButton115",
            "RadioButton116", "RadioButton117", "RadioButton118"};
    constexpr std::string_view TransformKind[] = {"RadioButton119", "RadioButton120",
            "RadioButton121", "RadioButton122", "RadioButton123"};

    // Entry i belongs to LiveReportColumnFlags element i + 1, so the first box answers to flag 1
    // and CheckBox35 to flag 14. The file stores 20 flags, and elements 15 to 20 have no box here.
    constexpr std::string_view LiveColumnBoxes[] = {"CheckBox15", "CheckBox16", "CheckBox17",
            "CheckBox18", "CheckBox19", "CheckBox20", "CheckBox21", "CheckBox22", "CheckBox24",
            "CheckBox25", "CheckBox26", "CheckBox33", "CheckBox34", "CheckBox35"};

    // Entry i belongs to ReportColumnFlags element i + 1, and the array is as long as the 50
    // stored flags so that the two can be indexed alike. An entry left empty marks a flag without
    // a box.
    constexpr std::array<std::string_view, 50> ProcessingColumnBoxes = [] {
        std::array<std::string_view, 50> boxes{};
        constexpr std::string_view first[] = {"CheckBox19", "CheckBox20", "CheckBox43",
                "CheckBox21", "CheckBox22", "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox26",
                "CheckBox45", "CheckBox27", "CheckBox46", "CheckBox28", "CheckBox29", "CheckBox30",
                "CheckBox31", "CheckBox32", "CheckBox33", "CheckBox34", "CheckBox35", "CheckBox36",
                "CheckBox37", "CheckBox38", "CheckBox39", "CheckBox40", "CheckBox41", "CheckBox44"};
        // Fills entries 0 to 26, that is flags 1 to 27. Their order is the flag order rather than
        // the box number: flag 3 is CheckBox43 and flag 4 is CheckBox21.
        for (std::size_t i = 0; i < std::size(first); ++i)
            boxes[i] = first[i];
        // Entries 27 and 28 are skipped and stay empty, so CheckBox47 to CheckBox49 answer to
        // flags 30 to 32. Entries 32 to 49 stay empty as well, which leaves 30 boxes for 50 flags.
        boxes[29] = "CheckBox47";
        boxes[30] = "CheckBox48";
        boxes[31] = "CheckBox49";
        return boxes;
    }();

    // Control names of lines that a loop fills: the channel names and the numbered edits.
    constexpr std::string_view ChannelNameCells[] = {"StringGrid1[1,17]", "StringGrid1[2,17]",
            "StringGrid1[3,17]", "StringGrid1[4,17]", "StringGrid1[5,17]", "StringGrid1[6,17]",
            "StringGrid1[7,17]", "StringGrid1[8,17]"};
    constexpr std::string_view ChannelColourBoxes[] = {"ColorBox1", "ColorBox2", "ColorBox3",
            "ColorBox4", "ColorBox5", "ColorBox6", "ColorBox7", "ColorBox8"};

    // Collects the rows in file order. Apart from hook, which changes the last row, and expect,
    // which only checks, the public methods append through add, so numbering happens in one place.
    class Builder
    {
    public:
        std::vector<FormsLine> lines;

        // The number is taken from the size before the append, so the first row is 1 and numbers
        // run without gaps. The returned reference points into the vector and may dangle after the
        // next add, so use it at once, as variable does. Control and options are kept as views, so
        // the caller must pass literals or static arrays.
        FormsLine &add(K kind, R rule, W window, std::string_view control = {}, Names options = {})
        {
            FormsLine line;
            line.Number = static_cast<int>(lines.size()) + 1;
            line.Kind = kind;
            line.Rule = rule;
            line.Window = window;
            line.Control = control;
            line.Options = options;
            lines.push_back(line);
            return lines.back();
        }

        // Appends one row per rule in the order given. Pass only the six rules that propertyOf can
        // name: Left, Top, Width, Height and the two upper-only ones.
        void geometry(W window, std::initializer_list<R> rules)
        {
            for (R rule : rules)
                add(K::Integer, rule, window, propertyOf(rule));
        }

        void integer(R rule, W window, std::string_view control)
        {
            add(K::Integer, rule, window, control);
        }

        // The control name stays empty for a group, because the buttons in the list identify it.
        void options(R rule, W window, Names names) { add(K::Integer, rule, window, {}, names); }

        void real(R rule, W window, std::string_view control)
        {
            add(K::Real, rule, window, control);
        }

        // Elements count from 1, also for a variable with a single value. The window is still
        // recorded although no control is named, and formsOptionGroup passes such a row by because
        // its option list is empty.
        void variable(K kind, R rule, W window, V variable, int element)
        {
            FormsLine &line = add(kind, rule, window);
            line.Variable = variable;
            line.Element = element;
        }

        // Attaches the step to the row appended last, so the call must directly follow the row
        // after which the step is due, and at least one row must exist. After a loop it lands on
        // the loop's final row. A second call on the same row would replace the first.
        void hook(H h) { lines.back().Hook = h; }

        // Checks in every build type, unlike an assert. Only the count is compared, so two rows
        // that change places still pass; the order inside a block rests on the sequence of calls
        // alone. When the format gains a row, each later checkpoint has to move with it.
        void expect(int number) const
        {
            // A row left out or doubled would shift every later line of every user's file.
            if (static_cast<int>(lines.size()) != number)
                std::abort();
        }

    private:
        // The upper-only rules share the property names of their full counterparts. Everything not
        // listed falls to "Height", so a new geometry rule for another property needs its own
        // case.
        static std::string_view propertyOf(R rule)
        {
            switch (rule) {
            case R::Left:
            case R::LeftUpperOnly:
                return "Left";
            case R::Top:
            case R::TopUpperOnly:
                return "Top";
            case R::Width:
                return "Width";
            default:
                return "Height";
            }
        }
    };

    std::vector<FormsLine> buildTable()
    {
        Builder b;
        const W main = W::TMainForm, nav = W::TNavigatorForm, live = W::Tdiagramform,
                proc = W::TDiagramForm2, prog = W::TPROGForm, exp = W::TExportForm;
        // Names the property directly, because GeometryAsRead says nothing about which one is
        // meant and propertyOf could not derive it.
        const auto asRead = [&b](W window, std::string_view property) {
            b.add(K::Integer, R::GeometryAsRead, window, property);
        };

        b.geometry(main, {R::Left, R::Top});
        b.geometry(nav, {R::Width, R::Height, R::Left, R::Top});
        b.integer(R::FileListWidth, nav, "ListBox1.Width");
        b.hook(H::ArrangeNavigatorLayout);
        b.geometry(live, {R::Width, R::Height, R::Left, R::Top});
        b.geometry(proc, {R::Width, R::Height, R::Left, R::Top});
        b.geometry(W::TServiceForm, {R::Left, R::Top});
        b.geometry(W::TWorkForm, {R::Left, R::Top});
        b.geometry(W::TDefenceForm, {R::Left, R::Top});
        b.expect(21);
        b.integer(R::BoxAt1, proc, "CheckBox1");
        b.integer(R::BoxAt1, proc, "CheckBox2");
        b.integer(R::BoxAt1, proc, "CheckBox3");
        b.options(R::OptionsFrom1, proc, ProcessingTimeLayout);
        b.options(R::OptionsFrom1, proc, ProcessingDcDiagram);
        b.integer(R::IndexMin0, proc, "ComboBoxEx1");
        b.options(R::OptionsFrom1, proc, ProcessingAcDiagram);
        b.options(R::OptionsFrom1, live, LiveDiagram);
        b.integer(R::BoxAt1, live, "CheckBox9");
        b.integer(R::BoxAt1, live, "CheckBox10");
        b.integer(R::BoxAt1, proc, "CheckBox9");
        b.integer(R::IndexMin0, proc, "ComboBox7");
        b.integer(R::IndexMin0, proc, "ComboBox8");
        b.integer(R::IndexMin0, proc, "ComboBox12");
        b.integer(R::BoxAt1, proc, "CheckBox12");
        b.integer(R::BoxAt1, proc, "CheckBox10");
        b.integer(R::IndexMin0, proc, "ComboBox9");
        b.integer(R::IndexMin0, proc, "ComboBox10");
        b.integer(R::IndexMin0, proc, "ComboBox11");
        b.integer(R::BoxAt1, proc, "CheckBox11");
        b.expect(41);
        b.integer(R::BoxAt1, proc, "CheckBox5");
        b.integer(R::BoxAt1, proc, "CheckBox8");
        b.integer(R::BoxAt1, proc, "CheckBox6");
        b.integer(R::BoxAt1, proc, "CheckBox7");
        for (std::string_view box : {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4",
                     "ComboBox5", "ComboBox6", "ColorBox2", "ColorBox3", "ColorBox4"})
            b.integer(R::IndexMin0, proc, box);
        b.integer(R::BoxAt1, proc, "CheckBox13");
        b.integer(R::IntegerField, proc, "Edit1");
        b.integer(R::BoxAt1, proc, "CheckBox4");
        b.integer(R::BoxAt1, proc, "CheckBox14");
        b.integer(R::BoxAt1, proc, "CheckBox15");
        b.integer(R::IndexMin0, proc, "ComboBox13");
        asRead(W::TWorkForm, "Height");
        b.expect(61);
        for (std::string_view cell : ChannelNameCells)
            b.add(K::Text, R::Text, main, cell);
        asRead(main, "Height");
        b.add(K::Text, R::Text, main, "Label5");
        b.hook(H::AutosaveFolder);
        b.options(R::TitleSource, proc, TitleSourceOptions);
        b.add(K::Text, R::Text, proc, "Edit2");
        b.integer(R::Index, proc, "PageControl1");
        for (int channel = 1; channel <= 8; ++channel)
            b.variable(K::Integer, R::ByteVariable, main, V::SavedChannelEnabled, channel);
        b.hook(H::ChannelFlags);
        for (std::string_view box : ChannelColourBoxes)
            b.integer(R::IndexMin0, main, box);
        b.variable(K::Integer, R::ByteVariable, main, V::SavedActiveChannel, 1);
        b.hook(H::ActiveChannel);
        asRead(W::TSetupForm, "Left");
        asRead(W::TSetupForm, "Top");
        b.variable(K::Integer, R::ByteVariable, main, V::FullMainView, 1);
        b.hook(H::ArrangeMainLayout);
        asRead(prog, "Top");
        asRead(prog, "Left");
        asRead(prog, "Width");
        b.integer(R::Reserved, W::None, {});
        b.expect(98);
        for (std::string_view box : {"ComboBox27", "ComboBox31", "ComboBox32", "ComboBox33"})
            b.integer(R::IndexMin0, W::TWorkForm, box);
        b.integer(R::IndexMin0, proc, "ComboBox14");
        b.integer(R::Reserved, W::None, {});
        b.options(R::TwoWayZeroFirst, prog, ProgForwardControl);
        b.options(R::TwoWayZeroFirst, prog, ProgReverseControl);
        b.real(R::RealField, prog, "Edit5");
        b.real(R::RealField, prog, "Edit10");
        for (std::string_view box : {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"})
            b.integer(R::IndexMin0, prog, box);
        for (std::string_view edit :
                {"Edit6", "Edit11", "Edit7", "Edit8", "Edit9", "Edit12", "Edit13", "Edit14"})
            b.real(R::RealField, prog, edit);
        b.expect(120);
        // These boxes are checked by any value other than 0, so a stored 2 checks them, whereas
        // under BoxAt1 it would not.
        for (std::string_view box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"})
            b.integer(R::BoxUnless0, prog, box);
        b.options(R::TwoWayZeroFirst, prog, ProgSweepControl);
        for (std::string_view edit : {"Edit15", "Edit16", "Edit17", "Edit18", "Edit19"})
            b.real(R::RealField, prog, edit);
        b.real(R::IntegerFieldAsReal, prog, "Edit20");
        b.real(R::IntegerFieldAsReal, prog, "Edit3");
        b.integer(R::BoxUnless0, proc, "CheckBox17");
        b.integer(R::BoxUnless0, proc, "CheckBox18");
        b.real(R::RealMaximum, proc, "Edit3");
        b.real(R::RealMinimum, proc, "Edit4");
        b.real(R::RealMaximum, proc, "Edit5");
        b.real(R::RealMinimum, proc, "Edit6");
        b.integer(R::BoxUnless0, W::TWorkForm, "CheckBox6");
        b.options(R::TwoWayExactZeroFirst, exp, ExportFileType);
        b.options(R::TwoWayExactZeroFirst, exp, ExportTime);
        b.options(R::TwoWayExactZeroFirst, exp, ExportAttributes);
        b.options(R::TwoWayOneFirst, live, LiveCycleChoice);
        b.expect(143);
        b.integer(R::BoxAt1, live, "CheckBox11");
        b.integer(R::BoxAt1, live, "CheckBox12");
        b.integer(R::BoxAt1, live, "CheckBox13");
        b.integer(R::IndexMin0, live, "ComboBoxEx1");
        b.integer(R::IndexMin0, live, "ComboBox1");
        b.integer(R::IndexMin0, live, "ColorBox2");
        b.add(K::IntegerToken, R::KeptAsRead, W::None);
        for (std::string_view box : {"ComboBox2", "ColorBox1", "ColorBox3", "ColorBox4"})
            b.integer(R::IndexMin0, live, box);
        b.variable(K::Integer, R::Int32Variable, main, V::ModelCode, 1);
        for (int flag = 1; flag <= 20; ++flag)
            b.variable(K::IntegerToken, R::ByteVariable, live, V::LiveReportColumnFlags, flag);
        b.hook(H::LiveReportColumns);
        b.expect(175);
        b.options(R::TwoWayOneFirst, live, LiveReportRows);
        b.integer(R::BoxAt1, live, "CheckBox14");
        b.integer(R::BoxAt1, live, "CheckBox27");
        b.integer(R::BoxAt1, proc, "CheckBox16");
        for (int flag = 1; flag <= 50; ++flag)
            b.variable(K::IntegerToken, R::ByteVariable, proc, V::ReportColumnFlags, flag);
        b.hook(H::ProcessingReportColumns);
        b.expect(229);
        for (std::string_view box : {"ComboBox15", "ComboBox16", "ComboBox17", "ComboBox18"})
            b.integer(R::IndexMin0, proc, box);
        for (std::string_view box : {"ComboBox4", "ComboBox3", "ComboBox5"})
            b.integer(R::IndexMin0, live, box);
        b.integer(R::IndexMin0, proc, "ComboBox19");
        b.integer(R::IndexMin0, proc, "ComboBox20");
        b.variable(K::Integer, R::ByteVariable, main, V::OscillogramMode, 1);
        b.hook(H::OscillogramLabels);
        b.integer(R::BoxAt1, proc, "CheckBox30");
        b.variable(K::Integer, R::ByteVariable, main, V::RangeLabelsShown, 1);
        b.add(K::Text, R::Text, nav, "Label11");
        b.hook(H::DataFolder);
        b.options(R::OptionsFrom1, live, LiveAcDiagram);
        b.integer(R::RepeatOfPrevious, W::None, {});
        b.options(R::OptionsFrom1, proc, ProcessingAcDiagram);
        b.integer(R::IndexMin0, proc, "ComboBox21");
        b.expect(246);
        b.geometry(W::TFreport, {R::LeftUpperOnly, R::TopUpperOnly});
        asRead(W::TFreport, "Height");
        b.variable(K::Integer, R::Int32Variable, live, V::DiagramAxisOffsets, 1);
        b.variable(K::Integer, R::Int32Variable, live, V::DiagramAxisOffsets, 2);
        b.variable(K::Integer, R::Int32Variable, proc, V::ProcessingAxisOffsets, 1);
        b.variable(K::Integer, R::Int32Variable, proc, V::ProcessingAxisOffsets, 2);
        b.integer(R::BoxAt1, exp, "CheckBox1");
        b.hook(H::ExportSeparatorDefault);
        b.options(R::OptionsFrom0, exp, ExportSeparator);
        b.options(R::OptionsFrom0, proc, ProcessingReportRows);
        b.options(R::OptionsFrom1, live, LiveSecondDiagram);
        for (std::string_view box : {"CheckBox29", "CheckBox30", "CheckBox31", "CheckBox32"})
            b.integer(R::BoxAt1, live, box);
        b.integer(R::BoxAt1, W::TWorkForm, "CheckBox19");
        b.integer(R::BoxAt1, W::TSaveForm, "CheckBox2");
        b.integer(R::BoxAt1, W::TSaveForm, "CheckBox3");
        b.integer(R::BoxAt1, proc, "CheckBox53");
        b.integer(R::IndexMin0, proc, "ComboBoxEx2");
        b.integer(R::IndexMin0, proc, "ColorBox5");
        for (std::string_view box : {"ComboBox22", "ComboBox23", "ComboBox24"})
            b.integer(R::IndexMin0, proc, box);
        b.real(R::RealField, proc, "Edit8");
        b.real(R::RealField, proc, "Edit9");
        b.options(R::OptionsFrom1, proc, SampleSide);
        b.real(R::RealField, proc, "Edit10");
        b.options(R::OptionsFrom1, proc, Baseline);
        b.options(R::OptionsFrom1, proc, BaselineSide);
        b.integer(R::BoxAt1, live, "CheckBox28");
        b.integer(R::BoxAt1, proc, "CheckBox54");
        b.expect(278);
        b.options(R::OptionsFrom1, proc, MultiplyKind);
        b.real(R::RealField, proc, "Edit7");
        b.options(R::OptionsFrom1, proc, MultiplyScope);
        b.options(R::OptionsFrom1, proc, SmoothingKind);
        b.real(R::RealField, proc, "Edit11");
        b.options(R::OptionsFrom1, proc, SmoothingScope);
        b.options(R::OptionsFrom1, proc, FittingKind);
        for (std::string_view edit : {"Edit19", "Edit12", "Edit13", "Edit14", "Edit15"})
            b.real(R::RealField, proc, edit);
        b.options(R::OptionsFrom1, proc, DeletionData);
        b.options(R::OptionsFrom1, proc, DeletionScope);
        b.real(R::RealField, proc, "Edit16");
        b.integer(R::BoxAt1, proc, "CheckBox55");
        b.options(R::OptionsFrom1, proc, OhmicScope);
        b.options(R::OptionsFrom1, proc, ShiftKind);
        b.real(R::RealField, proc, "Edit17");
        b.real(R::RealField, proc, "Edit18");
        b.options(R::OptionsFrom1, proc, ShiftScope);
        b.integer(R::Index, proc, "PageControl2");
        b.expect(300);
        // The four folders are elements of one variable, and the window on each row tells which
        // dialog or form the folder belongs to. The element numbers follow the order import,
        // export, navigator, save.
        b.variable(K::Text, R::Text, W::TImportform, V::LastFolders, 1);
        b.variable(K::Text, R::Text, exp, V::LastFolders, 2);
        b.variable(K::Text, R::Text, nav, V::LastFolders, 3);
        b.variable(K::Text, R::Text, W::TSaveForm, V::LastFolders, 4);
        b.options(R::OptionsFrom1, W::TImportform, ImportKind);
        b.integer(R::BoxAt1, W::TImportform, "CheckBox1");
        for (std::string_view box : {"CheckBox57", "CheckBox58", "CheckBox59"})
            b.integer(R::BoxAt1, proc, box);
        for (std::string_view edit : {"Edit22", "Edit23", "Edit20", "Edit21", "Edit24"})
            b.real(R::RealField, proc, edit);
        b.integer(R::BoxAt1, proc, "CheckBox60");
        b.real(R::RealField, live, "Edit5");
        b.real(R::RealField, live, "Edit6");
        b.integer(R::BoxAt1, live, "CheckBox38");
        b.real(R::RealField, proc, "Edit25");
        b.real(R::RealField, proc, "Edit26");
        b.integer(R::BoxAt1, proc, "CheckBox61");
        b.real(R::RealField, proc, "Edit27");
        b.options(R::OptionsFrom1, proc, FittingScope);
        b.options(R::OptionsFrom1, proc, AnalysisScope);
        b.options(R::OptionsFrom1, proc, AnalysisMethod);
        b.options(R::OptionsFrom1, proc, IntegrationMethod);
        for (std::string_view edit : {"Edit28", "Edit29", "Edit30"})
            b.real(R::RealField, proc, edit);
        b.hook(H::ExportScopeDefault);
        b.options(R::OptionsFrom0, exp, ExportScope);
        b.expect(330);
        asRead(W::TPlanForm, "Left");
        asRead(W::TPlanForm, "Top");
        asRead(W::TPlanForm, "Width");
        asRead(W::TPlanForm, "Height");
        b.real(R::RealField, proc, "Edit31");
        for (std::string_view edit : {"Edit32", "Edit33", "Edit34", "Edit35", "Edit36", "Edit37"})
            b.real(R::RealField, proc, edit);
        b.integer(R::BoxAt1, proc, "CheckBox65");
        for (std::string_view edit : {"Edit38", "Edit39", "Edit40", "Edit41"})
            b.real(R::RealField, proc, edit);
        b.options(R::OptionsFrom1, proc, TransformScope);
        b.options(R::OptionsFrom1, proc, TransformKind);
        for (std::string_view box : {"ComboBox26", "ComboBox27", "ComboBox28", "ComboBox29"})
            b.integer(R::Index, proc, box);
        b.real(R::RealField, proc, "Edit44");
        b.expect(FormsLineCount);
        return b.lines;
    }

    // The local static is initialised on the first call, and the language makes that happen once
    // even if several threads arrive together. The vector is never changed afterwards, so spans,
    // references and pointers into it remain valid until the program ends.
    const std::vector<FormsLine> &table()
    {
        static const std::vector<FormsLine> lines = buildTable();
        return lines;
    }

} // namespace

std::span<const FormsLine> FormsLineTable()
{
    return table();
}

// Converts the 1-based line number to an index with a bounds check. Number 354 throws
// std::out_of_range, and so does 0, since -1 becomes a huge unsigned index.
const FormsLine &formsLine(int number)
{
    return table().at(static_cast<std::size_t>(number - 1));
}

const FormsLine *formsOptionGroup(FormsWindow window, std::string_view button)
{
    for (const FormsLine &line : table()) {
        if (line.Window != window)
            continue;
        for (std::string_view option : line.Options)
            if (option == button)
                return &line;
    }
    return nullptr;
}

std::span<const std::string_view> LiveReportColumnBoxes()
{
    return LiveColumnBoxes;
}

// Includes the empty entries so that positions still match the flags; a caller that looks up
// controls has to skip them.
std::span<const std::string_view> ProcessingReportColumnBoxes()
{
    return ProcessingColumnBoxes;
}

// Returns owned strings rather than views, since some names are put together at run time.
FormsHookControls formsHookControls(FormsHook hook)
{
    // Builds the eight channel names, so "CheckBox" gives "CheckBox1" to "CheckBox8".
    const auto numbered = [](std::string_view stem) {
        std::vector<std::string> names;
        for (int channel = 1; channel <= 8; ++channel)
            names.push_back(std::string(stem) + std::to_string(channel));
        return names;
    };
    // Drops the empty entries, so the result no longer lines up with flag numbers and serves only
    // as a list of controls.
    const auto named = [](std::span<const std::string_view> boxes) {
        std::vector<std::string> names;
        for (std::string_view box : boxes)
            if (!box.empty())
                names.emplace_back(box);
        return names;
    };
    switch (hook) {
    case FormsHook::ChannelFlags:
        return {FormsWindow::TMainForm, numbered("CheckBox")};
    case FormsHook::ActiveChannel:
        return {FormsWindow::TMainForm, numbered("RadioButton")};
    case FormsHook::LiveReportColumns:
        return {FormsWindow::Tdiagramform, named(LiveColumnBoxes)};
    case FormsHook::ProcessingReportColumns: {
        FormsHookControls boxes{FormsWindow::TDiagramForm2, named(ProcessingColumnBoxes)};
        // CheckBox42 answers to no flag and so is missing from the box list, but the step sets it
        // too. With it the result holds 31 names.
        boxes.Controls.emplace_back("CheckBox42");
        return boxes;
    }
    case FormsHook::ExportSeparatorDefault:
        // This is the last button of ExportSeparator, the one that stored value 2 selects. The
        // scope default below is the first button of its group, value 0.
        return {FormsWindow::TExportForm, {"RadioButton10"}};
    case FormsHook::ExportScopeDefault:
        return {FormsWindow::TExportForm, {"RadioButton11"}};
    // Other hooks yield FormsWindow::None and an empty list, so a caller can loop over the result
    // without a special case. A new step that sets controls needs its own case above.
    default:
        return {};
    }
}

} // namespace ovalis::settings
