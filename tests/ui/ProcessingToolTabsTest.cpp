#include "ProgramFixture.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/TafelSearch.h"
#include "core/processing/tools/TafelSettings.h"
#include "ui/processing/ArraysTab.h"
#include "ui/processing/GeneratorsTab.h"
#include "ui/processing/IntegrationTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TafelTab.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/ChartSeries.h"

#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    /// A polarisation curve around a corrosion potential of -0.3 V with Tafel slopes of 60 and
    /// 120 mV per decade and a little deterministic noise, `points` points from -0.5 to -0.1 V.
    /// A polarisation curve from -0.5 V to -0.1 V whose current changes sign at `corrosion`.
    data::DataBlock tafelBlock(int points, double corrosion = -0.3)
    {
        data::DataBlock block;
        data::StepRecord &step = block.step(1, 1);
        for (int k = 0; k < points; ++k) {
            const double e = -0.5 + 0.4 * k / (points - 1);
            const double eta = e - corrosion;
            const double i = 1e-6 * (std::pow(10.0, eta / 0.06) - std::pow(10.0, -eta / 0.12));
            step.appendDcPoint(k, e, i * (1.0 + 0.01 * std::sin(1.7 * k)));
        }
        return block;
    }

} // namespace

class ProcessingToolTabsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Program> m_program;

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    template <typename T> T *named(const QString &name)
    {
        T *found = w().findChild<T *>(name);
        if (found == nullptr)
            qFatal("no component %s", qPrintable(name));
        return found;
    }

    QLineEdit *edit(const QString &name) { return named<QLineEdit>(name); }

    QString label(const QString &name) { return named<QLabel>(name)->text(); }

    void click(const QString &name) { named<QPushButton>(name)->click(); }

    QStringList messages() const { return m_program->windows.MessageForm->lines(); }

    void activate(int block)
    {
        store().Selection.ActiveBlock = block;
        store().Selection.ActiveCycle = 1;
        store().Selection.ActiveStep = 1;
    }

    data::StepRecord &active() { return store().block(1).step(1, 1); }

    /// 1 mA for 10 s, 11 points, the potential rising 0.1 V a second.
    void openConstantCurrent()
    {
        data::DataBlock block;
        for (int k = 0; k <= 10; ++k)
            block.step(1, 1).appendDcPoint(k, 0.1 * k, 1e-3);
        QVERIFY(store().appendBlock(std::move(block)));
        activate(1);
    }

private Q_SLOTS:

    void init() { m_program = std::make_unique<Program>(); }

    void cleanup() { m_program.reset(); }

    // Every tool tab's "Выбор данных для обработки" reads the same: title, hint, the five
    // options and the single-step hint of option 4 where the fitted curve belongs to one step.
    void everyScopeGroupCarriesItsTitleHintAndOptions()
    {
        struct Group
        {
            const char *box;
            int firstOption; ///< the number of the first option's RadioButton
            bool cycleOfAllSteps; ///< option 3 reads "Активный цикл во всех шагах ..."
            bool singleStepHint;
        };

        const Group groups[] = {
                {"GroupBox1", 46, true, false}, // "Умножение-деление"
                {"GroupBox2", 56, true, true}, // "Сглаживание"
                {"GroupBox3", 92, false, true}, // "Аппроксимация"
                {"GroupBox4", 66, false, false}, // "Удаление точек"
                {"GroupBox5", 71, false, false}, // "Вычитание R-омического"
                {"GroupBox6", 76, false, true}, // "Сдвиг данных"
                {"GroupBox7", 97, false, false}, // "Анализ"
                {"GroupBox9", 114, false, false}, // "Преобразования"
        };
        const QString singleStep = u"Данные аппроксимации можно использовать только для одного - "
                                   u"обрабатываемого шага, цикла и блока данных"_s;
        for (const Group &g : groups) {
            const QString box = QString::fromLatin1(g.box);
            auto *group = named<QFrame>(box);
            QCOMPARE(group->toolTip(),
                    u"Выберите, с какими данными Вы бы хотели выполнить операции, доступные "
                    u"на этой вкладке"_s);
            QStringList titles;
            for (const QLabel *title : group->findChildren<QLabel *>())
                titles << title->text();
            QVERIFY2(titles.contains(u"Выбор данных для обработки"_s), qPrintable(box));
            const QStringList captions{u"Все открытые блоки данных"_s,
                    u"Все шаги во всех циклах активного блока"_s,
                    g.cycleOfAllSteps ? u"Активный цикл во всех шагах активного блока"_s
                                      : u"Все шаги в активном цикле активного блока"_s,
                    u"Только активный шаг активного цикла и блока"_s,
                    u"Активный шаг во всех циклах активного блока"_s};
            for (int option = 0; option < 5; ++option) {
                auto *button = named<QRadioButton>(u"RadioButton%1"_s.arg(g.firstOption + option));
                QCOMPARE(button->parentWidget(), group);
                QCOMPARE(button->text(), captions[option]);
                if (option == 3)
                    QCOMPARE(button->toolTip(), g.singleStepHint ? singleStep : QString());
            }
        }
    }

    // "Интегрирование" on a constant current of 1 mA over 10 s.
    void integrationAreaPeakAndLabels_data()
    {
        QTest::addColumn<QString>("baseline");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("peak");
        QTest::addColumn<QString>("firstAfter");
        QTest::addColumn<QString>("lastAfter");
        // Zero baseline: 1 mA x 10 s = 10 mC; every point ties, so the last one is the peak.
        QTest::newRow("whole area") << "RadioButton104"
                                    << "1"
                                    << "11"
                                    << "10"
                                    << "11"
                                    << "1"
                                    << "11";
        QTest::newRow("level of the first point") << "RadioButton106"
                                                  << "1"
                                                  << "11"
                                                  << "0"
                                                  << "11"
                                                  << "1"
                                                  << "11";
        // A level of 2 mA typed in the current unit: the current stands 1 mA below it.
        QTest::newRow("typed level") << "RadioButton108"
                                     << "1"
                                     << "11"
                                     << "-10"
                                     << "11"
                                     << "1"
                                     << "11";
        // Beyond the step's points and reversed: clamped, no order enforced, so no trapezoid
        // and the later of the two tied ends is the peak.
        QTest::newRow("clamped") << "RadioButton104"
                                 << "600"
                                 << "-3"
                                 << "0"
                                 << "1"
                                 << "11"
                                 << "1";
        QTest::newRow("one point") << "RadioButton105"
                                   << "5"
                                   << "5"
                                   << "0"
                                   << "5"
                                   << "5"
                                   << "5";
    }

    void integrationAreaPeakAndLabels()
    {
        QFETCH(QString, baseline);
        openConstantCurrent();
        w().ComboBox15->setCurrentIndex(1); // "мА"
        w().ComboBox17->setCurrentIndex(3); // "мКл"
        w().RadioButton2->setChecked(true); // "I(t)"
        named<QRadioButton>(baseline)->setChecked(true);
        QFETCH(QString, first);
        QFETCH(QString, last);
        edit(u"Edit28"_s)->setText(first);
        edit(u"Edit29"_s)->setText(last);
        edit(u"Edit30"_s)->setText(u"2"_s);
        click(u"BitBtn53"_s);
        QFETCH(QString, area);
        QFETCH(QString, peak);
        QFETCH(QString, firstAfter);
        QFETCH(QString, lastAfter);
        QCOMPARE(label(u"Label91"_s), area);
        QCOMPARE(label(u"Label93"_s), u"мКл"_s);
        QCOMPARE(label(u"Label94"_s), u"мА"_s);
        QCOMPARE(label(u"Label96"_s), peak);
        QCOMPARE(store().Selection.ActivePoint, peak.toInt());
        QCOMPARE(edit(u"Edit28"_s)->text(), firstAfter);
        QCOMPARE(edit(u"Edit29"_s)->text(), lastAfter);
        QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);
        QVERIFY(named<QPushButton>(u"BitBtn53"_s)->isEnabled());
        QVERIFY(!w().integrationTab().Label97->styleSheet().contains(u"red"_s));
    }

    void integrationWarnsAndRefusesWhatItCannotRead()
    {
        openConstantCurrent();
        w().ComboBox17->setCurrentIndex(3); // "мКл"
        w().RadioButton1->setChecked(true); // "E(t)": the integral still runs, with the warning
        edit(u"Edit28"_s)->setText(u"1"_s);
        edit(u"Edit29"_s)->setText(u"11"_s);
        click(u"BitBtn53"_s);
        QVERIFY(w().integrationTab().Label97->styleSheet().contains(u"red"_s));
        QCOMPARE(label(u"Label91"_s), u"10"_s);
        // A level that is no number: told, and nothing else changes.
        edit(u"Edit30"_s)->setText(u"1-2"_s);
        edit(u"Edit29"_s)->setText(u"5"_s);
        click(u"BitBtn53"_s);
        QVERIFY(!messages().isEmpty());
        QCOMPARE(label(u"Label91"_s), u"10"_s);
        QCOMPARE(edit(u"Edit29"_s)->text(), u"5"_s);
        QVERIFY(named<QPushButton>(u"BitBtn53"_s)->isEnabled());
    }

    // Points chosen beyond the step's own give an area of 0, and the message window says why.
    void integrationBeyondTheDataSaysWhy()
    {
        openConstantCurrent();
        edit(u"Edit28"_s)->setText(u"20"_s);
        edit(u"Edit29"_s)->setText(u"30"_s);
        click(u"BitBtn53"_s);
        QCOMPARE(label(u"Label91"_s), u"0"_s);
        QCOMPARE(messages(),
                QStringList{u"Выбранные точки вне данных активного шага (в нем точек: 11): "
                            u"площадь равна 0"_s});
        m_program->main().clearMessageWindow();
        edit(u"Edit28"_s)->setText(u"1"_s);
        click(u"BitBtn53"_s);
        QVERIFY(messages().isEmpty());
    }

    void rangeArrowsKeepTheirBounds()
    {
        edit(u"Edit28"_s)->setText(u"820000"_s);
        click(u"SpeedButton36"_s);
        QCOMPARE(edit(u"Edit28"_s)->text(), u"820000"_s);
        for (const QString &low : {u"1"_s, u"0"_s}) {
            edit(u"Edit28"_s)->setText(low);
            click(u"SpeedButton37"_s);
            QCOMPARE(edit(u"Edit28"_s)->text(), u"1"_s);
        }
        edit(u"Edit35"_s)->setText(u"7"_s);
        click(u"SpeedButton46"_s);
        QCOMPARE(edit(u"Edit35"_s)->text(), u"8"_s);
        edit(u"Edit40"_s)->setText(u"50"_s);
        click(u"SpeedButton48"_s);
        QCOMPARE(edit(u"Edit40"_s)->text(), u"50"_s);
        edit(u"Edit41"_s)->setText(u"2"_s);
        click(u"SpeedButton51"_s);
        QCOMPARE(edit(u"Edit41"_s)->text(), u"2"_s);
    }

    void tafelRangeEditsAskTheIntegrationEditsBeforeARedraw()
    {
        // The Tafel edits share the integration tab's key-up handlers, which read that tab's edits.
        for (const auto &[integrationText, asks] :
                {std::pair{u"0"_s, false}, {u"-"_s, false}, {u"1-2"_s, false}, {u"5"_s, true}}) {
            edit(u"Edit28"_s)->setText(integrationText);
            store().Selection.ProcessingRedrawRequest = 0;
            QTest::keyClicks(edit(u"Edit34"_s), u"7"_s);
            QCOMPARE(store().Selection.ProcessingRedrawRequest == 1, asks);
        }
        edit(u"Edit29"_s)->setText(u"9"_s);
        store().Selection.ProcessingRedrawRequest = 0;
        QTest::keyClicks(edit(u"Edit35"_s), u"1"_s);
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 1);
    }

    void tafelSearchFindsTheCoresPairAndTurnsTheDiagram()
    {
        QVERIFY(store().appendBlock(tafelBlock(81)));
        activate(1);
        const data::StepRecord before = active();
        using namespace processing::tools;
        const TafelSearchPlan plan = PlanTafelSearch(
                CopyTafelCurve(before), ClampTafelSettings({2.0, 100.0, 3, 4}), 1.0, false, ',');
        const TafelSearchOutcome expected = RunTafelSearch(plan, {});
        QVERIFY(expected.Found);

        click(u"BitBtn77"_s);
        QVERIFY(!named<QFrame>(u"Panel20"_s)->isHidden());
        click(u"BitBtn80"_s); // "Стандартные"
        w().CheckBox53->setChecked(true); // the search window is framed on the diagram first
        click(u"BitBtn78"_s);
        QCOMPARE(ui::orderedSeries(*w().Chart1, 2)->dataCount(), 5);
        QCOMPARE(edit(u"Edit32"_s)->text().toInt(), expected.Ranges.First1);
        QCOMPARE(edit(u"Edit33"_s)->text().toInt(), expected.Ranges.Last1);
        QCOMPARE(edit(u"Edit34"_s)->text().toInt(), expected.Ranges.First2);
        QCOMPARE(edit(u"Edit35"_s)->text().toInt(), expected.Ranges.Last2);
        QVERIFY(!!named<QFrame>(u"Panel20"_s)->isHidden());
        QVERIFY(w().RadioButton111->isChecked());
        QVERIFY(w().RadioButton32->isChecked());
        QVERIFY(named<QPushButton>(u"BitBtn78"_s)->isEnabled());
        QVERIFY(!named<QPushButton>(u"BitBtn81"_s)->isEnabled());
        QCOMPARE(label(u"Label115"_s), u"Настройки автоматического расчета"_s);
        QCOMPARE(active().E, before.E);
        QCOMPARE(active().I, before.I);
    }

    void tafelSettingsAreClampedAndATextThatIsNoNumberIsTold()
    {
        QVERIFY(store().appendBlock(tafelBlock(8)));
        activate(1);
        edit(u"Edit38"_s)->setText(u"0.05"_s);
        edit(u"Edit39"_s)->setText(u"1000"_s);
        edit(u"Edit40"_s)->setText(u"3"_s);
        edit(u"Edit41"_s)->setText(u"4"_s);
        click(u"BitBtn77"_s);
        click(u"BitBtn78"_s);
        QCOMPARE(edit(u"Edit38"_s)->text(), u"0,2"_s.replace(u',', regionalSeparator()));
        QCOMPARE(edit(u"Edit39"_s)->text(), u"700"_s);
        // Eight points are too few for an offset of 3 and lines of 5 points: the panel stays.
        QVERIFY(messages().join(u' ').contains(u"слишком короткий массив"_s));
        QVERIFY(!named<QFrame>(u"Panel20"_s)->isHidden());

        m_program->main().clearMessageWindow();
        edit(u"Edit40"_s)->setText(u"abc"_s);
        click(u"BitBtn78"_s);
        QVERIFY(!messages().isEmpty());
        QVERIFY(named<QPushButton>(u"BitBtn78"_s)->isEnabled());
        QVERIFY(!named<QPushButton>(u"BitBtn81"_s)->isEnabled());
        QCOMPARE(edit(u"Edit40"_s)->text(), u"abc"_s);
    }

    // Twenty thousand points before the current's minimum give more pairs of lines than any
    // run of the test could try: the search ends only because "Остановить" is pressed while it
    // runs, and leaves the step as it was.
    void tafelStopEndsTheSearchAndLeavesTheStep()
    {
        const int points = 20'060;
        QVERIFY(store().appendBlock(tafelBlock(points, -0.5 + 0.4 * (points - 61) / (points - 1))));
        activate(1);
        const data::StepRecord before = active();
        edit(u"Edit39"_s)->setText(u"700"_s);
        click(u"BitBtn77"_s);
        QPushButton *stop = named<QPushButton>(u"BitBtn81"_s);
        QTimer press;
        connect(&press, &QTimer::timeout, this, [&] {
            if (w().toolRunning() && stop->isEnabled()) {
                press.stop();
                stop->click();
            }
        });
        press.start(0);
        click(u"BitBtn78"_s);
        QVERIFY(!press.isActive());
        QVERIFY(!w().tafelTab().searching());
        QVERIFY(named<QPushButton>(u"BitBtn78"_s)->isEnabled());
        QVERIFY(!stop->isEnabled());
        QCOMPARE(active().E, before.E);
        QCOMPARE(active().I, before.I);
    }

    // The lines are fitted and reported only by the diagram's overlay: "Перерисовать" with
    // "Показать на диаграмме" off (closing the report table unticks it) says so, and drops the
    // report of the last fit; over another diagram than E(log(I)) it says that too.
    void tafelRedrawSaysWhyWhileTheResultsAreNotShown()
    {
        QVERIFY(store().appendBlock(tafelBlock(81)));
        activate(1);
        w().RadioButton111->setChecked(true); // E(log(I))
        w().CheckBox53->setChecked(true);
        w().PageControl2->setCurrentIndex(8);
        click(u"BitBtn76"_s);
        QVERIFY(messages().isEmpty());

        const auto text = [](std::string_view why) {
            return QString::fromUtf8(why.data(), qsizetype(why.size()));
        };
        const QString hidden = text(processing::tools::TafelTexts::ResultsHidden);
        click(u"BitBtn10"_s); // "Закрыть отчетную таблицу"
        QVERIFY(!w().CheckBox53->isChecked());
        w().tafelTab().Memo3->setPlainText(u"Наклон первой прямой"_s);
        store().Selection.ProcessingRedrawRequest = 0;
        click(u"BitBtn76"_s);
        QCOMPARE(messages(), QStringList{hidden});
        QVERIFY(messages().front().contains(u"\"Показать на диаграмме\""_s));
        QCOMPARE(w().tafelTab().Memo3->toPlainText(), QString());
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 1);

        w().RadioButton9->setChecked(true); // E(I)
        click(u"BitBtn76"_s);
        QCOMPARE(messages(),
                (QStringList{hidden, text(processing::tools::TafelTexts::OtherDiagram)}));
    }

    void tafelHelpFillsTheMessageWindow()
    {
        w().CheckBox54->setChecked(true);
        w().PageControl2->setCurrentIndex(8);
        QVERIFY(w().tafelTab().BitBtn75->isVisibleTo(&w()));
        w().PageControl2->setCurrentIndex(7);
        QVERIFY(!w().tafelTab().BitBtn75->isVisibleTo(&w()));
        w().tafelTab().BitBtn75Click();
        QCOMPARE(messages().size(), 14);
        QVERIFY(messages().first().startsWith(u"Для работы в автоматическом режиме"_s));
    }

    // The potentials where the lines' currents are reported are read in the potential unit
    // shown, and the captions beside them name it.
    void tafelPotentialCaptionsNameTheUnitTheyAreReadIn()
    {
        for (int item : {0, 2, 1}) {
            w().ComboBox16->setCurrentIndex(item);
            QCOMPARE(label(u"FirstLevelUnit"_s), w().ComboBox16->currentText());
            QCOMPARE(label(u"SecondLevelUnit"_s), w().ComboBox16->currentText());
        }
        QCOMPARE(w().ComboBox16->currentText(), u"мВ"_s);
        w().ComboBox16->setCurrentIndex(0);
        QCOMPARE(label(u"FirstLevelUnit"_s), u"В"_s);
    }

    void generatorWritesAndAddsItsSine()
    {
        data::DataBlock block;
        for (int k = 0; k < 5; ++k)
            block.step(1, 1).appendDcPoint(0.025 * k, 0.0, 7.0);
        QVERIFY(store().appendBlock(std::move(block)));
        activate(1);
        click(u"BitBtn84"_s); // 10 Hz, amplitude 1
        const std::array<double, 5> sine{0.0, 1.0, 0.0, -1.0, 0.0};
        for (std::size_t k = 0; k < sine.size(); ++k) {
            QVERIFY(std::fabs(active().E[k + 1] - sine[k]) < 1e-12);
            QVERIFY(std::fabs(active().I[k + 1] - sine[k]) < 1e-12);
        }
        active().I[2] = 7.0;
        click(u"BitBtn85"_s);
        click(u"BitBtn85"_s);
        QVERIFY(std::fabs(active().E[2] - 3.0) < 1e-12);
        QCOMPARE(active().I[2], 7.0);
        // A frequency that is no number is told and changes nothing.
        edit(u"Edit48"_s)->setText(u"1-0"_s);
        click(u"BitBtn85"_s);
        QVERIFY(!messages().isEmpty());
        QVERIFY(std::fabs(active().E[2] - 3.0) < 1e-12);

        // A sum beyond the numbers leaves the step as it was and says so.
        edit(u"Edit48"_s)->setText(u"10"_s);
        edit(u"Edit49"_s)->setText(u"1e308"_s);
        active().E[2] = 1.5e308;
        const data::StepRecord before = active();
        m_program->main().clearMessageWindow();
        click(u"BitBtn85"_s);
        QCOMPARE(active().E, before.E);
        QCOMPARE(active().I, before.I);
        QVERIFY(messages().join(u' ').contains(
                u"Оставлено без изменений шагов: 1 (результат вышел за пределы чисел)"_s));
    }

    void averagingOfStepsOfUnequalLength()
    {
        // Steps 1..10 hold the value s at three points; step 10 holds two.
        data::DataBlock block;
        for (int s = 1; s <= 10; ++s)
            for (int k = 0; k < (s == 10 ? 2 : 3); ++k)
                block.step(1, s).appendDcPoint(k, s, 0.0);
        QVERIFY(store().appendBlock(std::move(block)));
        activate(1);
        named<QComboBox>(u"ComboBox30"_s)->setCurrentIndex(0); // "E(t)"
        named<QRadioButton>(u"RadioButton127"_s)->setChecked(true);
        click(u"BitBtn86"_s);
        QCOMPARE(active().E[1], 5.5);
        QCOMPARE(active().E[3], 5.0); // step 10 has no third point and is not counted there
        QCOMPARE(store().block(1).step(1, 2).E[1], 2.0);
        QCOMPARE(w().StatusBar1->panelText(2), u"Преобразование завершено"_s);

        named<QComboBox>(u"ComboBox30"_s)->setCurrentIndex(2); // "X(F)"
        named<QComboBox>(u"ComboBox31"_s)->setCurrentIndex(4); // no step ticked
        click(u"BitBtn86"_s);
        QVERIFY(messages().join(u' ').contains(u"Не выбран ни один шаг"_s));
        QVERIFY(named<QPushButton>(u"BitBtn86"_s)->isEnabled());
    }

    // A run that changes no value says why in the message window, and leaves the data.
    void averagingThatChangesNothingSaysWhy()
    {
        // Step 1 of the only cycle holds E = 1, 2, 3 and step 2 one point, E = 9; no step holds
        // X(F) points.
        data::DataBlock block;
        for (int k = 0; k < 3; ++k)
            block.step(1, 1).appendDcPoint(k, 1.0 + k, 0.0);
        block.step(1, 2).appendDcPoint(0, 9.0, 0.0);
        QVERIFY(store().appendBlock(std::move(block)));
        activate(1);
        const data::StepRecord before = active();

        struct Case
        {
            int kind; ///< ComboBox30: 0 "E(t)", 2 "X(F)"
            int steps; ///< ComboBox31
            QString why;
        };

        const Case cases[] = {
                // The ticked steps are taken for X(F) only.
                {0, 4, u"В выбранных шагах усредняются только данные X(F)"_s},
                // No step 1 holds X(F) points.
                {2, 0, u"В шаге 1 выбранных циклов нет данных X(F)"_s},
                // Step 3 onwards hold nothing and step 2 has no second or third point, so
                // "В нечетных шагах 1,3,5" leaves step 1's values as its own means.
                {0, 2, u"Данные не изменены"_s},
        };
        named<QCheckBox>(u"CheckBox69"_s)->setChecked(true); // "шаг 2"
        named<QRadioButton>(u"RadioButton126"_s)->setChecked(true);
        for (const Case &c : cases) {
            m_program->main().clearMessageWindow();
            w().StatusBar1->setPanelText(2, QString());
            named<QComboBox>(u"ComboBox30"_s)->setCurrentIndex(c.kind);
            named<QComboBox>(u"ComboBox31"_s)->setCurrentIndex(c.steps);
            click(u"BitBtn86"_s);
            QVERIFY2(messages().size() == 1 && messages().front().contains(c.why),
                    qPrintable(messages().join(u'|')));
            QCOMPARE(active().E, before.E);
            QVERIFY(w().StatusBar1->panelText(2) != u"Преобразование завершено"_s);
            QVERIFY(named<QPushButton>(u"BitBtn86"_s)->isEnabled());
        }

        // A run that changes step 1 says nothing.
        m_program->main().clearMessageWindow();
        named<QComboBox>(u"ComboBox31"_s)->setCurrentIndex(0);
        click(u"BitBtn86"_s);
        QCOMPARE(active().E[1], 5.0);
        QVERIFY(messages().isEmpty());
        QCOMPARE(w().StatusBar1->panelText(2), u"Преобразование завершено"_s);
    }

    void reAveragedOverBlocksWithTheSamePointCount()
    {
        for (int b = 1; b <= 3; ++b) {
            data::DataBlock block;
            block.step(1, 1).appendDcPoint(0, 0, 0);
            for (int k = 0; k < (b == 3 ? 40 : 50); ++k)
                block.step(1, 1).appendAcPoint(k + 1, 10.0 * b, -1.0);
            QVERIFY(store().appendBlock(std::move(block)));
        }
        activate(3);
        click(u"BitBtn93"_s);
        QCOMPARE(w().StatusBar1->panelText(2), u"2"_s);
        QCOMPARE(store().block(1).step(1, 1).Re[1], 15.0);
        QCOMPARE(store().block(2).step(1, 1).Re[1], 20.0);
    }

private:
    static QChar regionalSeparator() { return QChar::fromLatin1(ui::regionalDecimalSeparator()); }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingToolTabsTest)
#include "ProcessingToolTabsTest.moc"
