#include "ProcessingTabsFixture.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/TDiagramForm2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    // Block 1, cycle 1: step 1 holds 30 points of the constant E = 2 V, step 2 the five values
    // 0, 0.2, 1.5, 2.5, 4 V, step 3 four points; block 2 a copy of it.
    data::DataBlock analysedBlock()
    {
        data::DataBlock block;
        for (int k = 1; k <= 30; ++k)
            block.step(1, 1).appendDcPoint(0.5 * k, 2.0, 1e-3);
        int k = 0;
        for (double e : {0.0, 0.2, 1.5, 2.5, 4.0})
            block.step(1, 2).appendDcPoint(++k, e, -1e-3);
        for (int p = 1; p <= 4; ++p)
            block.step(1, 3).appendDcPoint(p, -p, 1e-3);
        for (auto &[c, s] : {std::pair{1, 1}, {1, 2}, {1, 3}})
            block.step(c, s).Shown = 1;
        return block;
    }

    // Block 1, cycle 1: step 1 holds 2048 points of a noisy potential and current and ten
    // measured impedance points, step 2 the same potential shifted by 1 V; block 2 the same.
    data::DataBlock measuredBlock()
    {
        data::DataBlock block;
        for (int s = 1; s <= 2; ++s) {
            data::StepRecord &step = block.step(1, s);
            for (int k = 0; k < 2048; ++k)
                step.appendDcPoint(1e-3 * k, s - 1 + std::sin(0.37 * k) + 0.5 * std::sin(1.91 * k),
                        1e-3 * (std::sin(0.37 * k + 0.2) + 0.3 * std::cos(2.7 * k)));
            step.Shown = 1;
        }
        for (int k = 0; k < 10; ++k)
            block.step(1, 1).appendAcPoint(std::pow(10.0, 0.5 * k), 100.0 + 7.0 * k, 3.0 * k + 1);
        return block;
    }

} // namespace

class ProcessingAnalysisTabsTest : public ProcessingTabsFixture
{
    Q_OBJECT

    const data::SpectrumEntry &xf(int b, int s) { return store().Spectra.entry(b, 1, s); }

    QStringList memo2() const
    {
        return m_program->memoLines(m_program->windows.DiagramForm2->analysisTab().Memo2);
    }

private Q_SLOTS:

    void init() { open(analysedBlock, 2); }

    void cleanup() { m_program.reset(); }

    void correlationOverTheScopeLogsEachStep()
    {
        w().analysisTab().Memo2->setPlainText(u"прежний протокол"_s);
        choose("RadioButton91");
        type("Edit22", u"50"_s);
        type("Edit23", u"10"_s);
        type("Edit27", u"5"_s);
        w().Fit.Results.Method = 2;
        click("BitBtn67");
        // The range is checked against the 30-point active step, then swapped.
        QCOMPARE(text("Edit22"), u"10"_s);
        QCOMPARE(text("Edit23"), u"30"_s);
        QCOMPARE(memo2().first(), u"Идет Анализ Bl:1, Cy:1, St: 1"_s);
        QCOMPARE(memo2().count(u"Идет Анализ Bl:2, Cy:1, St: 3"_s), 1);
        QCOMPARE(memo2().last(), u"Расчет закончен"_s);
        QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);
        QCOMPARE(w().Fit.Results.Method, 7);
        // A constant c correlates to 2c² at every lag, M - 1 lags stored.
        for (int b : {1, 2}) {
            QCOMPARE(xf(b, 1).PointCount, 4);
            for (int i = 1; i <= 4; ++i)
                QCOMPARE(xf(b, 1).X[static_cast<std::size_t>(i)], 8.0);
            QCOMPARE(xf(b, 1).F[1], 0.0);
        }
        QVERIFY(find<QPushButton>("BitBtn67")->isEnabled());
        QVERIFY(find<QPushButton>("BitBtn69")->isEnabled());
        QVERIFY(w().RadioButton21->isEnabled());

        click("BitBtn69");
        QVERIFY(w().RadioButton34->isChecked());
        QVERIFY(w().RadioButton21->isChecked());
    }

    // A result written into a hidden step is not drawn: the message window says when it is.
    void anAnalysisOfAHiddenStepSaysWhenItIsDrawn()
    {
        choose("RadioButton91");
        type("Edit27", u"5"_s);
        step(2, 3).Shown = 0;
        click("BitBtn67");
        QVERIFY(xf(2, 3).PointCount > 0);
        QCOMPARE(messages(),
                QStringList{u"Результат записан в скрытые шаги (1): он будет нарисован, когда "
                            u"шаг будет показан"_s});
        m_program->main().clearMessageWindow();
        step(2, 3).Shown = 1;
        click("BitBtn67");
        QVERIFY(messages().isEmpty());
    }

    void distributionCountsEveryValueOnce()
    {
        choose("RadioButton89");
        choose("RadioButton100"); // the active step only
        store().Selection.ActiveStep = 2;
        find<QCheckBox>("CheckBox59")->setChecked(true);
        QVERIFY(!find<QLineEdit>("Edit22")->isEnabled());
        type("Edit27", u"4"_s);
        click("BitBtn67");
        const data::SpectrumEntry &bins = xf(1, 2);
        QCOMPARE(bins.PointCount, 4);
        const std::vector<double> counts(bins.X.begin() + 1, bins.X.begin() + 5);
        const std::vector<double> edges(bins.F.begin() + 1, bins.F.begin() + 5);
        QCOMPARE(counts, (std::vector<double>{2, 1, 1, 1}));
        QCOMPARE(edges, (std::vector<double>{0, 1, 2, 3}));
        QCOMPARE(xf(1, 1).PointCount, 0);
        QVERIFY(memo2().join(u'\n').contains(u"Ср.кв. отклонение"_s));
    }

    void refusedAnalysisTextChangesNothing()
    {
        type("Edit27", u"5-1"_s);
        click("BitBtn67");
        QCOMPARE(messages().size(), 1);
        QCOMPARE(xf(1, 1).PointCount, 0);
        QVERIFY(find<QPushButton>("BitBtn67")->isEnabled());
        QVERIFY(!find<QPushButton>("BitBtn69")->isEnabled());
    }

    void transformationAppendsToTheLogAndUndoes()
    {
        w().PageControl2->setCurrentIndex(9);
        w().analysisTab().Memo2->setPlainText(u"протокол анализа"_s);
        choose("RadioButton120");
        type("Edit44", u"7"_s);
        click("BitBtn82");
        QCOMPARE(text("Edit44"), u"4"_s);
        QCOMPARE(step(1, 3).E[2], 16.0);
        QCOMPARE(step(2, 1).E[30], 16.0);
        QCOMPARE(memo2().first(), u"протокол анализа"_s);
        QCOMPARE(memo2().at(1), u"Идет преобразование Bl:1, Cy:1, St: 1"_s);
        QCOMPARE(w().StatusBar1->panelText(2), u"Преобразование завершено"_s);
        QVERIFY(find<QPushButton>("BitBtn82")->isEnabled());
        QVERIFY(find<QPushButton>("BitBtn88")->isEnabled());
        click("BitBtn88");
        QCOMPARE(step(1, 3).E[2], -2.0);
        QVERIFY(!find<QPushButton>("BitBtn88")->isEnabled());
    }

    // A transformation that changes nothing leaves the undo of the one before it.
    void aTransformationThatChangesNothingKeepsTheUndo()
    {
        choose("RadioButton120");
        type("Edit44", u"2"_s);
        click("BitBtn82");
        QCOMPARE(step(1, 3).E[2], 4.0);
        const processing::tools::UndoStore undo = w().undoStore();
        choose("RadioButton132");
        find<QComboBox>("ComboBox44")->setCurrentIndex(2);
        type("Edit56", u"0"_s);
        click("BitBtn82");
        QVERIFY(w().undoStore() == undo);
        QVERIFY(find<QPushButton>("BitBtn88")->isEnabled());
        click("BitBtn88");
        QCOMPARE(step(1, 3).E[2], -2.0);
    }

    void zeroedStepComesBackHidden()
    {
        choose("RadioButton143");
        find<QComboBox>("ComboBox46")->setCurrentIndex(2);
        click("BitBtn82");
        QCOMPARE(step(2, 3).DcCount, 0);
        QCOMPARE(step(2, 3).Shown, 0);
        QCOMPARE(step(2, 2).DcCount, 5);
        click("BitBtn88");
        QCOMPARE(step(2, 3).DcCount, 4);
        QCOMPARE(step(2, 3).Shown, 0);
    }

    void refusedTransformationsTakeNoSnapshot()
    {
        struct Case
        {
            const char *radio, *edit, *typed, *valid;
        };

        for (const Case &c : std::vector<Case>{{"RadioButton122", "Edit47", "1.5", "10"},
                     {"RadioButton137", "Edit60", "десять", "10"},
                     {"RadioButton135", "Edit58", "0", "3"}}) {
            qInfo("%s %s", c.edit, c.typed);
            m_program->main().clearMessageWindow();
            choose(c.radio);
            type(c.edit, QString::fromUtf8(c.typed));
            click("BitBtn82");
            QCOMPARE(messages().size(), 1);
            QVERIFY(!find<QPushButton>("BitBtn88")->isEnabled());
            QCOMPARE(step(1, 1).DcCount, 30);
            QVERIFY(memo2().isEmpty());
            type(c.edit, QString::fromLatin1(c.valid));
        }
        // A divisor of 0 changes nothing, and the run still ends as every run does.
        choose("RadioButton132");
        find<QComboBox>("ComboBox44")->setCurrentIndex(2);
        type("Edit56", u"0"_s);
        store().Spectra.entry(1, 1, 1) = {{0, 3, 0}, {0, 10, 0}, 1};
        click("BitBtn82");
        QCOMPARE(xf(1, 1).X[1], 3.0);
        QCOMPARE(w().StatusBar1->panelText(2), u"Преобразование завершено"_s);
    }

    // Every tool that writes a model, a test signal or an average over the open data takes the
    // snapshot first: its tab's "Отменить" gives back every step bit for bit, and nothing is
    // left for a save to write. A model's arrows regenerate it over itself: after any number of
    // presses the measured points come back.
    void eachGeneratingToolIsUndoneToTheMeasuredPoints()
    {
        struct Case
        {
            const char *name;
            std::function<void()> set;
            std::vector<const char *> presses;
            const char *undo;
        };

        const std::vector<Case> cases{
                {"sine created", {}, {"BitBtn84"}, "GeneratorsUndo"},
                {"sine added", {}, {"BitBtn85"}, "GeneratorsUndo"},
                {"circuit with the defaults", {}, {"BitBtn87"}, "CircuitsUndo"},
                {"circuit and a run of its arrows",
                        [&] { find<QComboBox>("ComboBox33")->setCurrentIndex(2); },
                        {"BitBtn87", "SpeedButton32", "SpeedButton54", "SpeedButton33",
                                "SpeedButton34"},
                        "CircuitsUndo"},
                {"circuit into X(F)",
                        [&] {
                            find<QComboBox>("ComboBox32")->setCurrentIndex(0);
                            store().Spectra.entry(1, 1, 1) = {{0, 3, -4, 0}, {0, 10, 20, 0}, 2};
                        },
                        {"BitBtn87", "SpeedButton32"}, "CircuitsUndo"},
                {"average of the potential",
                        [&] { find<QComboBox>("ComboBox30")->setCurrentIndex(0); }, {"BitBtn86"},
                        "ArraysUndo"},
                {"impedance averaged over blocks", [&] { step(2, 1).Re[4] = 1e3; }, {"BitBtn93"},
                        "ArraysUndo"},
                {"load model and its arrows", {}, {"BitBtn83", "SpeedButton64", "SpeedButton96"},
                        "LoadModelUndo"},
                {"impedance analysis of the active step",
                        [&] {
                            choose("RadioButton110");
                            choose("RadioButton100");
                        },
                        {"BitBtn67"}, "AnalysisUndo"},
        };
        const auto all = [this] {
            std::vector<StepPoints> steps;
            for (int b : {1, 2})
                for (int s : {1, 2})
                    steps.emplace_back(step(b, s), store().Spectra.at(b, 1, s));
            return steps;
        };
        for (const Case &c : cases) {
            qInfo("%s", c.name);
            open(measuredBlock, 2);
            if (c.set)
                c.set();
            store().noteSaved();
            const std::vector<StepPoints> measured = all();
            QVERIFY(!find<QPushButton>(c.undo)->isEnabled());
            for (const char *press : c.presses)
                click(press);
            QVERIFY2(all() != measured, "the tool wrote nothing");
            QVERIFY(find<QPushButton>(c.undo)->isEnabled());
            click(c.undo);
            QVERIFY(all() == measured);
            QVERIFY(!store().hasUnsavedEdits());
            QVERIFY(!find<QPushButton>(c.undo)->isEnabled());
        }
    }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingAnalysisTabsTest)
#include "ProcessingAnalysisTabsTest.moc"
