/*
 * Covers the editor's model without its window: which file a job reads and writes, how typed texts
 * become parameters and return from the file as texts, and how captions, layout, step descriptions
 * and units follow the fields. Parameters hold physical values while fields hold text in a chosen
 * unit, so most conversions are checked in both directions. Some calls change the fields they are
 * given besides returning a result, and the tests then look at both. The last test steps a wait
 * for a measurement through its outcomes with time points supplied by hand.
 */
#include "core/common/AtomicFile.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorCaptions.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/OcpWait.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ovalis;
using namespace ovalis::techniques;
namespace fs = std::filesystem;

namespace {

// Builds an instrument with one channel and kinds 1 to 9 switched on. The range counts are
// parameters because the tests on range limits and on automatic ranging need models that differ in
// them; other options keep their defaults until a test sets them.
instrument::DeviceConfig model(int potentialRanges = 2, int currentRanges = 4)
{
    instrument::DeviceConfig config;
    config.ModelCode = 7;
    config.ChannelCount = 1;
    config.PotentialRangeCount = potentialRanges;
    config.CurrentRangeCount = currentRanges;
    config.ImpedanceRangeCount = 2;
    for (int kind = 1; kind <= 9; ++kind)
        config.TechniqueAvailable[static_cast<std::size_t>(kind)] = 1;
    return config;
}

/// Fields with a number in every text, so that any kind converts.
EditorFields filled(ModeKind kind)
{
    EditorFields f;
    f.kind = kind;
    // Index 2 of the time unit is seconds: switching from it to index 3 in the unit test turns 1
    // into 1000, and descriptions made with 3 read "мс".
    f.ComboBox32 = 2;
    for (std::string *text : {&f.Edit1, &f.Edit2, &f.Edit29, &f.Edit30, &f.Edit31, &f.Edit32,
                 &f.Edit4, &f.Edit5, &f.Edit6, &f.Edit28, &f.Edit34, &f.Edit35, &f.Edit3, &f.Edit7,
                 &f.Edit8, &f.Edit9, &f.Edit25, &f.Edit26, &f.Edit10, &f.Edit11, &f.Edit12,
                 &f.Edit13, &f.Edit14, &f.Edit27, &f.Edit15, &f.Edit16, &f.Edit17, &f.Edit18,
                 &f.Edit19, &f.Edit33, &f.Edit20, &f.Edit21, &f.Edit22, &f.Edit23, &f.Edit24,
                 &f.AnalyticalStart, &f.AnalyticalEnd, &f.AnalyticalRate, &f.AnalyticalPulseCount,
                 &f.AnalyticalSkipPoints, &f.AnalyticalAveragePoints})
        *text = "1";
    for (TableRowText &row : f.StringGrid1)
        row = {"0.5", "2"};
    // The height comes first and the duration second: the unit test later finds 0.1 as "100" in mV
    // and leaves the 3 as it is.
    for (PulseRowText &row : f.AnalyticalPulses)
        row = {"0.1", "3", "0.01"};
    return f;
}

class EditorModelTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(folder / "CfgFiles"); }

    const test::TempFolder m_folder{"editor"};
    const fs::path folder = m_folder.path();
};

} // namespace

TEST_F(EditorModelTest, WorkTypeAndStepDecideTheFilesAndTheJobAfterApply)
{
    struct Case
    {
        int programmerMode;
        int editedStep;
        int stepKind;
        ModeKind chosen;
        std::string read;
        std::string written;
        int stepKindAfter;
    };

    // The step files come into play when programmer mode is on and the step is at least 1. Writing
    // then goes to the step's own file, but reading uses that file only if the step already has
    // the chosen kind. For step 3 with stored kind 0 and Stationary chosen, the editor reads
    // "Stationary.txt", writes "step3.txt" and records kind 1; the next time it reads "step3.txt".
    // With step 0, or with programmer mode off, the file of the kind serves for both and the
    // stored step kind does not change.
    const Case cases[] = {
            {0, 0, 0, ModeKind::Stationary, "Stationary.txt", "Stationary.txt", 0},
            {0, 3, 4, ModeKind::Impedance, "Z.txt", "Z.txt", 4}, // the last step stays untouched
            {1, 3, 0, ModeKind::Stationary, "Stationary.txt", "step3.txt", 1},
            {1, 3, 1, ModeKind::Stationary, "step3.txt", "step3.txt", 1},
            {1, 10, 10, ModeKind::AnalyticalPulse, "step10.txt", "step10.txt", 10},
            {1, 0, 0, ModeKind::LinearSweep, "Linear.txt", "Linear.txt", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written + " step " + std::to_string(c.editedStep));
        JobState job;
        job.ProgrammerMode = static_cast<std::uint8_t>(c.programmerMode);
        job.EditedStep = static_cast<std::uint8_t>(c.editedStep);
        if (c.editedStep >= 1)
            job.StepModeKinds[c.editedStep] = static_cast<std::uint8_t>(c.stepKind);
        const EditorJob editor = editorJob(job);
        EXPECT_EQ(selectionFile(folder, editor, c.chosen), folder / "CfgFiles" / c.read);
        EXPECT_EQ(applyFile(folder, editor, c.chosen), folder / "CfgFiles" / c.written);
        // Runs after both file names were taken, because recording the kind changes which file the
        // next selection would read.
        recordApplied(job, c.chosen);
        if (c.editedStep >= 1) {
            EXPECT_EQ(job.StepModeKinds[c.editedStep], c.stepKindAfter);
        }
    }
}

TEST_F(EditorModelTest, EveryKindReadsBackAsWritten)
{
    const instrument::DeviceConfig config = model();
    for (int k = 1; k <= ModeKindCount; ++k) {
        const auto kind = static_cast<ModeKind>(k);
        SCOPED_TRACE(std::string(modeKindCaption(kind)));
        EditorFields fields = filled(kind);
        fields.ComboBox27 = 1; // mV
        fields.ComboBox1 = 1;
        fields.ComboBox2 = 3;
        fields.ComboBox5 = 3;
        fields.CheckBox1 = true;
        if (kind != ModeKind::PulseSweep && kind != ModeKind::ArbitraryPulse)
            fields.CheckBox3 = true;
        fields.ComboBox6 = 1;
        if (kind == ModeKind::PulseSweep)
            fields.Edit33 = "0"; // the reader shows the idle cycles of a pulse sweep as 0
        // The two trailing numbers differ, so a swap would show: 12.5 must come back as
        // ForecastDuration. Both are exact in binary, which allows the plain equality below.
        Result<ModeParameters> p = fieldsToParameters(fields, config, '.', 12.5, 3.25);
        ASSERT_TRUE(p) << p.message();
        const fs::path file = folder / "mode.txt";
        ASSERT_TRUE(ModeParameterFile::write(file, *p));
        Result<ModeParameters> back = ModeParameterFile::read(file, ModeFileExtent::Whole);
        ASSERT_TRUE(back) << back.message();
        EXPECT_EQ(back->ModelCode, 7);
        EXPECT_EQ(back->ForecastDuration, 12.5);
        // The units for display are handed over separately, in the same mV and seconds as were
        // typed; parametersToFields takes them from this argument when it turns the stored values
        // into text.
        EditorFields units;
        units.ComboBox27 = 1;
        units.ComboBox32 = 2;
        EditorFields shown = parametersToFields(*back, units, config, '.').fields;
        if (kind == ModeKind::PulseSweep) {
            EXPECT_EQ(shown.Edit19, "1");
            EXPECT_EQ(shown.Edit33, "0");
        }
        // Compares parameters and not texts, since one number can be written in several ways. The
        // whole structure must match, so the second conversion gets the same model and the same
        // two trailing numbers as the first.
        ModeParameters again = *fieldsToParameters(shown, config, '.', 12.5, 3.25);
        EXPECT_EQ(again, *p);
    }
}

TEST_F(EditorModelTest, TypedValuesAreWrittenInSiUnits)
{
    const instrument::DeviceConfig config = model();
    EditorFields f = filled(ModeKind::Steps);
    f.ComboBox27 = 1; // mV
    f.Edit8 = "5";
    // Sets the current unit beside the potential unit. Which of them applies to Edit8 depends on
    // the control kind: 5 is read as 5 mV under the potentiostat and as 5 mA under the
    // galvanostat.
    f.ComboBox31 = 1; // mA
    Result<ModeParameters> p = fieldsToParameters(f, config, '.', 0, 0);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->steps.startValue, 5e-3);
    f.control = ControlKind::Galvanostat;
    p = fieldsToParameters(f, config, '.', 0, 0);
    EXPECT_DOUBLE_EQ(p->steps.startValue, 5e-3); // now 5 mA

    EditorFields z = filled(ModeKind::Impedance);
    z.Edit21 = "100";
    z.ComboBox6 = 1; // KHz
    p = fieldsToParameters(z, config, '.', 0, 0);
    // 100 kHz is stored as 100000 Hz together with the unit index. Without the index the reader
    // could not tell that the text should be "100" in kHz again, as the next checks require.
    EXPECT_DOUBLE_EQ(p->impedance.startFrequency, 1e5);
    EXPECT_EQ(p->impedance.startFrequencyUnit, 1);
    EditorFields shown = parametersToFields(*p, EditorFields{}, config, '.').fields;
    EXPECT_EQ(shown.Edit21, "100");
    EXPECT_EQ(shown.ComboBox6, 1);

    EditorFields table = filled(ModeKind::ArbitraryChrono);
    // A row without a value counts as empty even though it has a duration. The 5 is not kept: the
    // row comes back as "0" and "0".
    table.StringGrid1[0] = {"", "5"};
    p = fieldsToParameters(table, config, '.', 0, 0);
    EXPECT_TRUE(p->chrono.rows[0].empty);
    shown = parametersToFields(*p, EditorFields{}, config, '.').fields;
    EXPECT_EQ(shown.StringGrid1[0], (TableRowText{"0", "0"}));

    EditorFields cyclic = filled(ModeKind::CyclicSweep);
    // The comma is the decimal separator passed below, so the text is 2.6 and rounds to 3 cycles.
    cyclic.Edit19 = "2,6";
    p = fieldsToParameters(cyclic, config, ',', 0, 0);
    EXPECT_EQ(p->cyclicSweep.cycles, 3);
    // Puts the number that was really written back into the field, so the user sees 3 instead of
    // the typed 2,6.
    noteWrittenCycles(cyclic, *p);
    EXPECT_EQ(cyclic.Edit19, "3");
    cyclic.Edit19 = "2.5";
    // A half goes to the even neighbour: 2.5 gives 2, not 3.
    EXPECT_EQ(fieldsToParameters(cyclic, config, '.', 0, 0)->cyclicSweep.cycles, 2);

    // Which reference line a pair writes follows the instrument's option.
    EditorFields stationary = filled(ModeKind::Stationary);
    // The stored meaning of choice 2 is not fixed. The same pair gives the open-circuit reference
    // on this model and the last value once SchedulerOption is set, so code that converts fields
    // needs the model as well.
    stationary.Reference7 = {true, 2};
    EXPECT_EQ(fieldsToParameters(stationary, config, '.', 0, 0)->stationary.reference,
            ReferenceChoice::RelativeToOcp);
    instrument::DeviceConfig withLists = config;
    withLists.SchedulerOption = 1;
    EXPECT_EQ(fieldsToParameters(stationary, withLists, '.', 0, 0)->stationary.reference,
            ReferenceChoice::RelativeToLast);
}

TEST_F(EditorModelTest, ATextThatIsNoNumberBuildsNothing)
{
    EditorFields f = filled(ModeKind::Stationary);
    // The text has to be a number as a whole; reading the leading 7 and stopping there would hide
    // the typing mistake. The message quotes the text so that the user can find it.
    f.Edit7 = "7-2";
    Result<ModeParameters> p = fieldsToParameters(f, model(), '.', 0, 0);
    ASSERT_FALSE(p);
    EXPECT_NE(p.message().find("7-2"), std::string::npos);
}

TEST_F(EditorModelTest, RangesBeyondTheInstrumentAreLoweredWithAWarning)
{
    EditorFields f = filled(ModeKind::Stationary);
    // List positions count from 0 and ranges from 1, so position 2 is the third range. It is valid
    // on the three-range model used for the conversion and one too high for the two-range model
    // that reads it.
    f.ComboBox1 = 2; // range 3
    ModeParameters p = *fieldsToParameters(f, model(3), '.', 0, 0);
    ReadFields read = parametersToFields(p, EditorFields{}, model(2), '.');
    // Lowered to the last position of a two-range list, 1, with the flag and the warning both set.
    EXPECT_EQ(read.fields.ComboBox1, 1);
    EXPECT_TRUE(read.fit.potentialRange);
    EXPECT_EQ(read.fit.warning, PotentialRangeWarning);
    // A range below the first is raised to position 0 without setting the flag; the warning is
    // about ranges that are too high for the instrument.
    p.potentialRange = -3;
    read = parametersToFields(p, EditorFields{}, model(2), '.');
    EXPECT_EQ(read.fields.ComboBox1, 0);
    EXPECT_FALSE(read.fit.potentialRange);
}

TEST_F(EditorModelTest, WorkFilesOfKindsTheModelLacksAreRefused)
{
    instrument::DeviceConfig config = model();
    const fs::path file = folder / "job.vwf";
    ASSERT_TRUE(ModeParameterFile::write(
            file, *fieldsToParameters(filled(ModeKind::Impedance), config, '.', 0, 0)));
    EXPECT_TRUE(readWorkFile(file, config));
    // Entry 8 belongs to impedance, the kind just written, so the same unchanged file that was
    // accepted above is now refused.
    config.TechniqueAvailable[8] = 0;
    Result<ModeParameters> refused = readWorkFile(file, config);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message(), WorkFileRefused);

    std::string bytes = *common::readWholeFile(file);
    // Replaces the first character by 11, leaving the rest of the file as it was. From here on a
    // fresh model is passed, since `config` would already refuse the impedance kind and hide the
    // reason being tested.
    ASSERT_TRUE(common::writeFileAtomically(file, "11" + bytes.substr(1)));
    EXPECT_EQ(readWorkFile(file, model()).message(), WorkFileRefused);
    // Cuts the original text after 200 bytes. This is a read failure rather than a refused kind,
    // so the message is expected to name the file.
    ASSERT_TRUE(common::writeFileAtomically(file, bytes.substr(0, 200)));
    Result<ModeParameters> shortFile = readWorkFile(file, model());
    ASSERT_FALSE(shortFile);
    EXPECT_NE(shortFile.message().find("job.vwf"), std::string::npos);
}

TEST(EditorDescriptions, EveryKindDescribesItself)
{
    struct Case
    {
        ModeKind kind;
        ControlKind control;
        std::string text;
    };

    // Makes the fields for one kind with potentials in mV and times in ms. Edit7 gets 10 while the
    // other numbers stay 1, so the "10 мс" of the stationary text can come from no other field.
    auto f = [](ModeKind kind, ControlKind control) {
        EditorFields fields = filled(kind);
        fields.control = control;
        fields.ComboBox27 = 1;
        fields.ComboBox32 = 3;
        fields.Edit7 = "10";
        return fields;
    };
    // The unit in a text follows the control kind: the galvanostat steps are in А although the
    // potential unit is mV, and the voltmeter text gives no set value at all. The multicycle sweep
    // and the analytical pulse return an empty text, which callers must be ready for.
    const Case cases[] = {
            {ModeKind::Stationary, ControlKind::Voltmeter,
                    "Стационарный режим,  вольтметр, 10 мс."},
            {ModeKind::Stationary, ControlKind::Potentiostat,
                    "Стационарный режим,  потенциостат, 1 мВ, 10 мс."},
            {ModeKind::Steps, ControlKind::Galvanostat,
                    "Ступенчатый режим,  гальваностат, от 1 А, до 1 А, 1 ступеней, по 1 мс."},
            {ModeKind::LinearSweep, ControlKind::Potentiostat,
                    "Линейная развертка,  потенциостат, от 1 мВ, до 1 мВ, максимум 1 мВ, минимум "
                    "1 мВ, скорость 1 мВ/c, 1 проходов"},
            {ModeKind::CyclicSweep, ControlKind::Potentiostat,
                    "Циклическая развертка,  потенциостат, от 1 мВ, максимум 1 мВ, минимум 1 мВ, "
                    "скорость 1 мВ/c, 1 циклов"},
            {ModeKind::ArbitraryChrono, ControlKind::VoltageSource,
                    "Хроно режим,  источник напряжения"},
            {ModeKind::PulseSweep, ControlKind::Potentiostat,
                    "Импульсная развертка,  потенциостат, от 1 мВ, максимум 1 мВ, минимум 1 мВ, "
                    "скорость 1 мВ/c"},
            {ModeKind::ArbitraryPulse, ControlKind::Galvanostat,
                    "Импульсный произвольный,  гальваностат"},
            {ModeKind::Impedance, ControlKind::Potentiostat,
                    "Импеданс,  потенциостат, 1 мВ, от 1 Гц, до 1 Гц"},
            {ModeKind::MulticycleSweep, ControlKind::Potentiostat, ""},
            {ModeKind::AnalyticalPulse, ControlKind::Potentiostat, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(modeKindCaption(c.kind)));
        EXPECT_EQ(stepDescription(f(c.kind, c.control)), c.text);
    }
    // Each stop condition that is ticked adds its own part after a bar. The limit is shown as
    // typed with the unit chosen for it, so 2 with current unit 2 reads "2мкА"; no conversion
    // takes place.
    EditorFields stops = f(ModeKind::ArbitraryChrono, ControlKind::Potentiostat);
    stops.CheckBox4 = true;
    stops.ComboBox8 = 1;
    stops.Edit5 = "2";
    stops.ComboBox31 = 2;
    stops.CheckBox5 = true;
    stops.Edit6 = "3";
    EXPECT_EQ(stepDescription(stops), "Хроно режим,  потенциостат | До I<2мкА | До Q>3Кл");
}

TEST(EditorCaptions, CaptionsFollowKindControlAndModel)
{
    // A small model: one current range, one channel and neither iR compensation nor the scheduler
    // option. The fields ask for more than it offers, so the rules have something to switch off.
    instrument::DeviceConfig config = model(2, 1);
    EditorFields f = filled(ModeKind::Stationary);
    f.control = ControlKind::Galvanostat;
    f.ComboBox31 = 2;
    f.ComboBox25 = 1;
    f.CheckBox3 = false;
    f.CheckBox22 = true;
    f.Edit28 = "5";
    f.Reference7 = {true, 1};
    // The result is split between the returned captions and the fields, which are changed in
    // place. Values whose box is off are set to "0", so a stale text cannot reach the conversion
    // to parameters: the stop potential held "1" and the settling time "5" before this call.
    EditorCaptions c = applyCaptionRules(f, {config, 1});
    EXPECT_EQ(c.upperCaption, "Максимум тока");
    EXPECT_EQ(c.units.value, "мкА");
    EXPECT_EQ(c.units.rate, "мкА/c");
    EXPECT_EQ(c.tableValueHeader, "Ток, мкА");
    EXPECT_FALSE(c.autoRangeEnabled);
    EXPECT_EQ(f.ComboBox25, 0);
    EXPECT_EQ(f.Edit4, "0");
    EXPECT_FALSE(f.CheckBox22); // no iR on this model
    EXPECT_EQ(f.Edit2, "0");
    EXPECT_EQ(f.Edit28, "0"); // no settling for the stationary kind
    EXPECT_FALSE(c.referenceBoxesVisible);
    EXPECT_FALSE(f.Reference7.relative);
    EXPECT_FALSE(c.channelVisible);
    EXPECT_EQ(c.units.timeWord, "с.");

    // The opposite model: four current ranges, eight channels, iR compensation and the scheduler
    // option. What is still disabled below cannot be put down to a lack of ranges: automatic
    // ranging stays off for the pulse sweep.
    config = model(2, 4);
    config.IrCompensationAvailable = 1;
    config.ChannelCount = 8;
    config.SchedulerOption = 1;
    f = filled(ModeKind::PulseSweep);
    f.ComboBox25 = 1;
    f.CheckBox22 = true;
    // The reference choice survives on this model, where the small one above cleared its relative
    // flag.
    f.Reference16 = {true, 1};
    c = applyCaptionRules(f, {config, 5});
    EXPECT_TRUE(c.pulseKind);
    EXPECT_FALSE(c.rateVisible);
    EXPECT_EQ(c.rateCaption, "Импульсная регистрация");
    EXPECT_FALSE(c.autoRangeEnabled);
    EXPECT_TRUE(c.irValueVisible);
    EXPECT_TRUE(c.referenceListsVisible);
    EXPECT_EQ(f.Reference16.choice, 1);
    EXPECT_TRUE(c.channelVisible);
    EXPECT_EQ(c.activeChannel, 5);

    f = filled(ModeKind::Impedance);
    f.ComboBox25 = 1;
    f.ComboBox2 = 1;
    // Differs from ComboBox2 on purpose. Impedance leaves the 3 alone, while under the voltmeter
    // the rules make both lists equal, so a missing assignment would be noticed.
    f.ComboBox5 = 3;
    c = applyCaptionRules(f, {config, 1});
    EXPECT_FALSE(c.rateVisible);
    EXPECT_FALSE(c.irEnabled);
    EXPECT_TRUE(c.finestRangeEnabled);
    EXPECT_EQ(f.ComboBox5, 3);
    f.control = ControlKind::Voltmeter;
    // Both boxes are ticked by hand first, because the voltmeter rules have to clear them.
    f.CheckBox4 = f.CheckBox5 = true;
    c = applyCaptionRules(f, {config, 1});
    EXPECT_FALSE(f.CheckBox4 || f.CheckBox5);
    EXPECT_EQ(f.ComboBox5, f.ComboBox2);
}

TEST(EditorLayout, HeightFollowsThePanels)
{
    PanelHeights h;
    EXPECT_EQ(layoutEditor(h).windowHeight, 496);
    // A height of 0 closes the chart, which takes 40 off the window: 496 becomes 456. `h` keeps
    // this closed chart for the checks at the end of the test.
    h.chart = 0;
    EXPECT_EQ(layoutEditor(h).windowHeight, 456);
    PanelHeights small;
    small.chart = 31;
    PanelHeights tall;
    tall.chart = 32;
    // Heights of 31 and 32 lie on either side of a step in the layout, and the list must not jump
    // between them. The axes have their own threshold further up: none at 99, shown from 100.
    EXPECT_EQ(layoutEditor(small).listHeight, layoutEditor(tall).listHeight);
    tall.chart = 99;
    EXPECT_FALSE(layoutEditor(tall).chartAxes);
    tall.chart = 100;
    EXPECT_TRUE(layoutEditor(tall).chartAxes);
    EditorLayout l = layoutEditor(h);
    // Each top is the one before it plus a height and 8: 64 + 205 + 8 gives 277, and 277 + 32 + 8
    // gives 317.
    EXPECT_EQ(l.panel3Top, 64 + 205 + 8);
    EXPECT_EQ(l.panel4Top, l.panel3Top + 32 + 8);
}

TEST(EditorUnits, AUnitChangeKeepsEveryPhysicalValue)
{
    EditorFields f = filled(ModeKind::LinearSweep);
    f.Edit10 = "1.5";
    f.Edit4 = "1.5";
    // The unit index and the texts must change together: 1.5 V becomes 1500 mV. If one changed
    // without the other, the next conversion to parameters would be wrong by a factor of 1000. The
    // sweep rate in Edit14 scales as well, from 1 to 1000.
    ASSERT_TRUE(changeEditorUnit(f, UnitQuantity::Potential, 1, '.'));
    EXPECT_EQ(f.ComboBox27, 1);
    EXPECT_EQ(f.Edit10, "1500");
    EXPECT_EQ(f.Edit4, "1500");
    EXPECT_EQ(f.Edit14, "1000");
    ASSERT_TRUE(changeEditorUnit(f, UnitQuantity::Potential, 0, '.'));
    EXPECT_EQ(f.Edit10, "1.5");

    // Under the galvanostat the potential unit moves only the stop potential.
    f.control = ControlKind::Galvanostat;
    ASSERT_TRUE(changeEditorUnit(f, UnitQuantity::Potential, 1, '.'));
    EXPECT_EQ(f.Edit10, "1.5");
    EXPECT_EQ(f.Edit4, "1500");
    ASSERT_TRUE(changeEditorUnit(f, UnitQuantity::Current, 1, '.'));
    // Under the galvanostat this field is a current, so the change from A to mA is what scales it,
    // again from 1.5 to 1500.
    EXPECT_EQ(f.Edit10, "1500");

    EditorFields table = filled(ModeKind::ArbitraryChrono);
    // An empty cell does not stop the change; it becomes "0". The filled rows go from 0.5 V to
    // 500000 µV, while their durations and Edit29 are no potentials and stay as they were.
    table.StringGrid1[4].value = "";
    ASSERT_TRUE(changeEditorUnit(table, UnitQuantity::Potential, 2, ','));
    EXPECT_EQ(table.StringGrid1[0].value, "500000");
    EXPECT_EQ(table.StringGrid1[0].duration, "2");
    EXPECT_EQ(table.StringGrid1[4].value, "0");
    EXPECT_EQ(table.Edit29, "1");

    EditorFields stationary = filled(ModeKind::Stationary);
    // From seconds to milliseconds: Edit7 scales by 1000 and Edit26 keeps its number.
    ASSERT_TRUE(changeEditorUnit(stationary, UnitQuantity::Time, 3, '.'));
    EXPECT_EQ(stationary.Edit7, "1000");
    EXPECT_EQ(stationary.Edit26, "1");
    ASSERT_TRUE(changeEditorUnit(stationary, UnitQuantity::Charge, 3, '.'));
    EXPECT_EQ(stationary.Edit6, "1000");

    EditorFields analytical = filled(ModeKind::AnalyticalPulse);
    ASSERT_TRUE(changeEditorUnit(analytical, UnitQuantity::Potential, 1, '.'));
    EXPECT_EQ(analytical.AnalyticalStart, "1000");
    // Looks at row 9 to see that the change reaches far into the pulse table and not just its
    // first row; 0.1 V is 100 mV.
    EXPECT_EQ(analytical.AnalyticalPulses[9].height, "100");
    EXPECT_EQ(analytical.AnalyticalPulses[9].duration, "3");

    // A field that is no number leaves every field and the unit as they were.
    EditorFields bad = filled(ModeKind::Steps);
    bad.Edit9 = "7-2";
    // A full copy, since the change must happen entirely or not at all. A few fields scaled before
    // the bad one was met would leave texts in two different units under one index.
    const EditorFields before = bad;
    EXPECT_FALSE(changeEditorUnit(bad, UnitQuantity::Potential, 1, '.'));
    EXPECT_EQ(bad, before);
}

TEST(OcpWaitTest, EndsOnAnswerFailureOrTimeOut)
{
    using namespace std::chrono_literals;
    // Time is passed into start() and poll(), so the test picks the instants itself and does not
    // sleep.
    const OcpWait::Clock::time_point t0{};
    OcpWait wait;
    wait.start(t0, true);
    EXPECT_TRUE(wait.active());
    // The second argument tells whether the answer has come: 9 keeps the wait going and 0 ends it.
    // The third reports a failure.
    EXPECT_EQ(wait.poll(t0 + 10ms, 9, false), OcpWait::Outcome::Waiting);
    EXPECT_EQ(wait.poll(t0 + 20ms, 0, false), OcpWait::Outcome::Answered);
    // The outcome is kept once reached. This poll is past the time limit and reports a failure,
    // yet it still returns Answered, so a late poll cannot turn a finished wait into an error.
    EXPECT_EQ(wait.poll(t0 + 2s, 9, true), OcpWait::Outcome::Answered);
    EXPECT_FALSE(wait.active());

    wait.start(t0, true);
    // The limit is 1500 ms and belongs to the time-out: 1499 still waits, 1500 does not. Starting
    // again also clears the outcome kept from the previous wait.
    EXPECT_EQ(wait.poll(t0 + 1499ms, 9, false), OcpWait::Outcome::Waiting);
    EXPECT_EQ(wait.poll(t0 + 1500ms, 9, false), OcpWait::Outcome::TimedOut);

    wait.start(t0, true);
    // Both signals arrive in the same poll, and the failure takes precedence over the answer.
    EXPECT_EQ(wait.poll(t0 + 100ms, 0, true), OcpWait::Outcome::Failed);

    // A start with false has nothing to wait for: the first poll says so at once, even at the
    // starting instant, and the wait is then inactive.
    wait.start(t0, false);
    EXPECT_EQ(wait.poll(t0, 9, false), OcpWait::Outcome::NotPosted);
    EXPECT_FALSE(wait.active());
}
