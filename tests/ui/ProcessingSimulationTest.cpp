/*
 * Drives the circuit simulation, the load model and the period arrows of the processing window
 * through real button clicks, then reads the results back from the open data. Each test starts
 * with a fresh program holding one block, whose measured impedance is a constant 7 so that a
 * written point stands out. A test types into the edits, clicks, and compares the step or spectrum
 * arrays, the labels and the message list. Points are counted from 1 in those arrays, so index 0
 * is not checked.
 */
#include "ProcessingFixture.h"
#include "core/common/NumericHelpers.h"
#include "ui/processing/EquivalentCircuitsTab.h"
#include "ui/processing/LoadModelTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/ProgramWindow.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    // The frequency at which R1 C1 omega is 1 for R1 = 1 kOhm and C1 = 1 uF.
    const double Corner = 1000.0 / (2.0 * std::numbers::pi);
    // The order is deliberately not sorted: point 1 is 10 Hz and point 2 is the corner, which the
    // circuit test reads back as F[2].
    const std::vector<double> Frequencies{10.0, Corner, 1e4, 0.5};

    // Builds the one block every test starts from: five DC points and four AC points in block 1,
    // cycle 1, step 1. Both impedance parts are 7.0, a value the tests later expect wherever a run
    // must not write.
    data::DataBlock impedanceBlock()
    {
        data::DataBlock block;
        block.Header.Name = "impedance";
        block.cycle(1).PhysicalCycle = 1;
        data::StepRecord &step = block.step(1, 1);
        for (int k = 0; k < 5; ++k)
            step.appendDcPoint(k, 0.1 * k, 1e-3);
        for (double f : Frequencies)
            step.appendAcPoint(f, 7.0, 7.0);
        step.Shown = 1;
        step.ColourIndex = 1;
        return block;
    }

} // namespace

// Qt Test calls init before and cleanup after each test slot, so edits typed in one test do not
// reach the next.
class ProcessingSimulationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProcessingProgram> m_program;
    // Borrowed from m_program and set again by init; it must not be used after cleanup has
    // destroyed the program.
    data::OpenDataStore *m_open = nullptr;

    ui::TDiagramForm2 &w() { return m_program->window(); }

    ui::EquivalentCircuitsTab &circuits() { return w().equivalentCircuitsTab(); }

    ui::LoadModelTab &load() { return w().loadModelTab(); }

    // Gives a reference into the live store, so a check made after a click sees what the click
    // wrote. A caller that needs the old values has to copy the record first.
    data::StepRecord &step() { return m_open->block(1).step(1, 1); }

    QStringList messages() const { return m_program->messages(); }

    // Formats an expected value with the program's own formatter and decimal separator, so the
    // comparisons hold both where the separator is a comma and where it is a point.
    QString number(double x) const
    {
        return QString::fromStdString(common::FloatToText(x, ui::regionalDecimalSeparator()));
    }

    QString file(const char *name) const { return m_program->file(QString::fromUtf8(name)); }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<ProcessingProgram>(impedanceBlock());
        QVERIFY(m_program->opened);
        m_open = &m_program->open();
    }

    void cleanup() { m_program.reset(); }

    // Runs one circuit after another on the same step, so each part starts from the controls and
    // points the part before it left. The expected numbers come from the impedance of a resistor
    // and capacitor in parallel.
    void circuitIntoImpedanceWithResonanceAndArrows()
    {
        circuits().ComboBox33->setCurrentIndex(1); // "R1 || C1"
        circuits().Edit52->setText(u"1"_s);
        circuits().ComboBox36->setCurrentIndex(1); // kOhm
        circuits().Edit53->setText(u"1"_s); // uF
        QTest::mouseClick(circuits().BitBtn87, Qt::LeftButton);
        QCOMPARE(step().F[2], Corner);
        // At the corner R1 C1 omega is 1, so the impedance is 1000 / (1 + j) = 500 - 500j Ohm. The
        // imaginary part is stored with its sign reversed, hence +500.
        QVERIFY(std::abs(step().Re[2] - 500.0) < 1e-9);
        QVERIFY(std::abs(step().Im[2] - 500.0) < 1e-9);
        // At 10 Hz R1 C1 omega is about 0.063, so nearly all the current takes the resistor and
        // the real part is about 996 Ohm.
        QVERIFY(step().Re[1] > 990.0 && step().Im[1] > 0.0);
        QCOMPARE(circuits().Label140->text(),
                u"Резонанс R1||C1 при "_s + number(159.155) + u" Гц"_s);
        QVERIFY(circuits().BitBtn87->isEnabled());
        // The run leaves a request for a redraw in the selection rather than just changing the
        // points.
        QCOMPARE(m_open->Selection.ProcessingRedrawRequest, 1);

        // The arrows refit R1 and regenerate at once: the plain resistor reads 54.6.
        circuits().ComboBox33->setCurrentIndex(0);
        circuits().ComboBox36->setCurrentIndex(0);
        circuits().Edit52->setText(u"52"_s);
        QTest::mouseClick(circuits().SpeedButton32, Qt::LeftButton);
        // 52 times 1.05 is 54.6. The field and the points are both checked, since the arrow has to
        // change the text first and then run the circuit with it.
        QCOMPARE(circuits().Edit52->text(), number(54.6));
        for (std::size_t p = 1; p <= Frequencies.size(); ++p) {
            QCOMPARE(step().Re[p], 54.6);
            QCOMPARE(step().Im[p], 0.0);
        }
        // A plain resistor has no corner frequency, so the label from the earlier R1||C1 run must
        // be cleared.
        QCOMPARE(circuits().Label140->text(), u"---"_s);
        // A factor of 0 leaves the value on division, but still regenerates.
        circuits().Edit61->setText(u"0"_s);
        circuits().Edit52->setText(u"100"_s);
        QTest::mouseClick(circuits().SpeedButton33, Qt::LeftButton);
        QCOMPARE(circuits().Edit52->text(), u"100"_s);
        // The points held 54.6 before this click, so reading 100 proves that the circuit was run
        // again although the factor was refused.
        QCOMPARE(step().Re[1], 100.0);

        // With the logarithm and the shift: lg 100 + 3, the reversed part stays 0.
        circuits().CheckBox81->setChecked(true);
        circuits().CheckBox83->setChecked(true);
        circuits().Edit68->setText(u"3"_s);
        QTest::mouseClick(circuits().BitBtn87, Qt::LeftButton);
        QCOMPARE(step().Re[3], 5.0);
        QCOMPARE(step().Im[3], 0.0);
    }

    // The arrows beside the analysis tab's period step the period, one point at a time, and
    // leave it within 2..20000 whatever was typed; they leave the circuit's R1 and the measured
    // impedance alone.
    void periodArrowsStepThePeriodAndNothingElse()
    {
        // These controls are looked up by object name, so renaming one in the window makes the
        // pointer null and stops the test at the check below.
        auto *period = w().findChild<QLineEdit *>(u"Edit27"_s);
        auto *up = w().findChild<QPushButton *>(u"SpeedButton34"_s);
        auto *down = w().findChild<QPushButton *>(u"SpeedButton35"_s);
        QVERIFY(period != nullptr && up != nullptr && down != nullptr);
        const QString r1 = circuits().Edit52->text();
        // A copy, not a reference: it keeps the measured points for the comparisons after the
        // presses.
        const data::StepRecord before = step();

        struct Case
        {
            QString typed;
            QPushButton *arrow;
            int presses;
            QString shown;
        };

        // The step is taken first and the limits are applied after it: -5 goes up to -4 and is
        // raised to 2, and 99999 goes down to 99998 and is cut to 20000. Limiting first would give
        // 3 and 19999. The text 99,6 gives 101, so a fraction is rounded and not cut off.
        for (const Case &c : {Case{u"1024"_s, up, 3, u"1027"_s},
                     Case{u"1024"_s, down, 2, u"1022"_s}, Case{u"19999"_s, up, 2, u"20000"_s},
                     Case{u"3"_s, down, 3, u"2"_s}, Case{u"99,6"_s, up, 1, u"101"_s},
                     Case{u"-5"_s, up, 1, u"2"_s}, Case{u"99999"_s, down, 1, u"20000"_s}}) {
            period->setText(c.typed);
            for (int i = 0; i < c.presses; ++i)
                QTest::mouseClick(c.arrow, Qt::LeftButton);
            QCOMPARE(period->text(), c.shown);
        }
        QCOMPARE(circuits().Edit52->text(), r1);
        QCOMPARE(step().Re, before.Re);
        QCOMPARE(step().Im, before.Im);
        QCOMPARE(step().AcCount, before.AcCount);
        QVERIFY(!m_open->hasUnsavedEdits());
        QVERIFY(messages().isEmpty());

        // A period that is no number is told, and stays as typed.
        period->setText(u"abc"_s);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(period->text(), u"abc"_s);
        QCOMPARE(messages().size(), 1);
    }

    void circuitRefusesBadTextsAndWritesTheSpectrum()
    {
        // A text that is no number is told before anything is disabled or written.
        circuits().Edit53->setText(u"1-2"_s);
        QTest::mouseClick(circuits().BitBtn87, Qt::LeftButton);
        // 7.0 is the value from impedanceBlock, so the refused run wrote no point.
        QCOMPARE(step().Re[1], 7.0);
        QVERIFY(circuits().BitBtn87->isEnabled());
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().front().startsWith(u"C1"_s));
        circuits().Edit53->setText(u"53"_s);

        // Into X(F): each point at its own frequency; Re and Im stay.
        data::SpectrumEntry &spectrum = m_open->Spectra.entry(1, 1, 1);
        // Element 0 is a filler, and the two points stand at 100 Hz and 1 Hz. Both start at 3, so
        // a point that was skipped would show.
        spectrum.F = {0.0, 100.0, 1.0};
        spectrum.X = {0.0, 3.0, 3.0};
        spectrum.PointCount = 2;
        circuits().ComboBox32->setCurrentIndex(0);
        circuits().ComboBox33->setCurrentIndex(3); // with the Warburg term W1 / sqrt(F)
        circuits().Edit52->setText(u"100"_s);
        circuits().Edit51->setText(u"50"_s);
        // Zero capacitances leave just the resistor and the Warburg term, which keeps the expected
        // sums simple.
        circuits().Edit53->setText(u"0"_s);
        circuits().Edit54->setText(u"0"_s);
        QTest::mouseClick(circuits().BitBtn87, Qt::LeftButton);
        // 100 + 50 / sqrt(100) = 105 at the first point, and 100 + 50 / sqrt(1) = 150 at the
        // second.
        QCOMPARE(spectrum.X[1], 105.0);
        QCOMPARE(spectrum.X[2], 150.0);
        QCOMPARE(step().Re[1], 7.0);
        QCOMPARE(circuits().Label140->text(), u"---"_s);
    }

    // A simulation into a step without the points it needs says why, and
    // an arrow whose step would go past the largest number leaves its field.
    void simulationsWithoutPointsSayWhy()
    {
        // Setting the count to 0 is enough to empty the step for the simulations, although the
        // arrays keep their old elements.
        step().AcCount = 0;
        QTest::mouseClick(circuits().BitBtn87, Qt::LeftButton);
        QCOMPARE(messages(),
                QStringList{u"В активном шаге нет точек импеданса: схема не рассчитана"_s});
        circuits().ComboBox32->setCurrentIndex(0); // into X(F), which the step has none of
        QTest::mouseClick(circuits().BitBtn87, Qt::LeftButton);
        // The list must hold this one message alone, so the text of the previous click may not
        // linger in it.
        QCOMPARE(
                messages(), QStringList{u"В активном шаге нет данных X(F): схема не рассчитана"_s});
        QTest::mouseClick(load().BitBtn83, Qt::LeftButton);
        QCOMPARE(messages(),
                QStringList{
                        u"В активном шаге нет точек импеданса: модель нагрузки не рассчитана"_s});

        circuits().Edit61->setText(u"10"_s);
        // 1e308 times 10 is beyond the largest double, about 1.8e308, so there is no finite value
        // to put into the field.
        circuits().Edit52->setText(u"1e308"_s);
        QTest::mouseClick(circuits().SpeedButton32, Qt::LeftButton);
        QCOMPARE(circuits().Edit52->text(), u"1e308"_s);
    }

    void loadModelRunsWithTheFormsDefaultsAndItsArrows()
    {
        // The factor 1000 / 1001 enters squared. With the form's defaults the model writes the
        // decimal logarithm of this power, about -0.00087.
        const double power = (1000.0 / 1001.0) * (1000.0 / 1001.0);
        QTest::mouseClick(load().BitBtn83, Qt::LeftButton);
        for (std::size_t p = 1; p <= Frequencies.size(); ++p)
            QVERIFY(std::abs(step().Re[p] - std::log10(power)) < 1e-15);
        // The model writes the real part; the imaginary part keeps the 7.0 of the block.
        QCOMPARE(step().Im[1], 7.0);
        // The pass ran at once.
        QCOMPARE(m_open->Selection.ProcessingRedrawRequest, 0);

        load().CheckBox85->setChecked(false);
        load().Edit75->setText(u"0"_s);
        QTest::mouseClick(load().BitBtn83, Qt::LeftButton);
        // With the box off and 0 in Edit75 the same power is read directly, not as its logarithm.
        QVERIFY(std::abs(step().Re[1] - power) < 1e-15);
        // Doubling the first noise current quadruples the power; the arrow regenerates.
        load().Edit87->setText(u"2"_s);
        // The array is indexed from button number 64, so SpeedButton92 is element 28.
        QTest::mouseClick(load().SpeedButtons[92 - 64], Qt::LeftButton);
        QCOMPARE(load().Edit70->text(), u"2"_s);
        QVERIFY(std::abs(step().Re[1] - 4.0 * power) < 1e-14);

        // The factor's own arrows.
        load().Edit87->setText(u"1.05"_s);
        QTest::mouseClick(w().findChild<QPushButton *>(u"SpeedButton96"_s), Qt::LeftButton);
        // 1.05 times 1.01 is 1.0605, and 1.05 / 1.1 is 0.95455 to five digits. The text is set
        // back to 1.05 between the two clicks so that both start from the same value.
        QCOMPARE(load().Edit87->text(), number(1.0605));
        load().Edit87->setText(u"1.05"_s);
        QTest::mouseClick(w().findChild<QPushButton *>(u"SpeedButton99"_s), Qt::LeftButton);
        QCOMPARE(load().Edit87->text(), number(0.95455));
    }

    void parameterFileRoundTripsAndABadOneChangesNothing()
    {
        // Several fields and lists are moved to values of the test's own, so the saved file has
        // more to carry than an untouched form.
        load().Edit71->setText(u"12,5"_s);
        load().ComboBox56->setCurrentIndex(4);
        load().ComboBox64->setCurrentIndex(3);
        load().Edit86->setText(u"7"_s);
        const processing::tools::LoadModelControls saved = load().controls();
        const QString name = file("Параметры.txt");
        // Stands in for the file dialog, which would otherwise wait for a user. The name is
        // captured by reference and has to outlive the clicks that call this.
        load().ChooseSaveName = [&](const QString &, const QString &, const QString &) {
            return name;
        };
        load().ChooseOpenName = load().ChooseSaveName;
        QTest::mouseClick(load().BitBtn89, Qt::LeftButton);
        QVERIFY(QFile::exists(name));
        const double before = step().Re[1];

        // The controls are emptied before loading, so the equality below can come from the file
        // alone.
        load().setControls({});
        QTest::mouseClick(load().BitBtn90, Qt::LeftButton);
        QVERIFY(load().controls() == saved);
        QCOMPARE(step().Re[1], before); // loading does not run the model

        // A file cut at line 20 is refused whole, naming the file.
        QFile whole(name);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = whole.readAll().split('\n');
        whole.close();
        QCOMPARE(lines.size(), 33);
        const QString cut = file("cut.txt");
        load().ChooseOpenName = [&](const QString &, const QString &, const QString &) {
            return cut;
        };
        QFile shortFile(cut);
        QVERIFY(shortFile.open(QIODevice::WriteOnly));
        // split removed the line ends, so each one is written back; the result is the first 20
        // lines of a valid file.
        for (int i = 0; i < 20; ++i)
            shortFile.write(lines[i] + '\n');
        shortFile.close();
        load().setControls({});
        QTest::mouseClick(load().BitBtn90, Qt::LeftButton);
        // The controls must still be the empty set from just before the click: the lines that
        // could be read are not applied either.
        QVERIFY(load().controls() == processing::tools::LoadModelControls{});
        QCOMPARE(messages().size(), 1);
        QVERIFY(messages().front().contains(u"cut.txt"_s));
    }
};

} // namespace ovalis::test

// QTEST_MAIN supplies main and runs the slots. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(ovalis::test::ProcessingSimulationTest)
#include "ProcessingSimulationTest.moc"
