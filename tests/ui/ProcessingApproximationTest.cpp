#include "ProgramFixture.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/ShiftTab.h"
#include "ui/processing/SmoothingTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/TColorBox.h"

#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    constexpr int DcPoints = 50;

    // Block b, one cycle: step 1 of 50 DC points with I = E / 1000 and E = b + 0.01 k; step 2
    // of three DC points and eight impedance points on a circle of centre (2 + b, 1) and radius
    // 1 Ohm.
    data::DataBlock fitBlock(int b)
    {
        data::DataBlock block;
        block.Header.Name = "block" + std::to_string(b);
        block.cycle(1).PhysicalCycle = 1;
        data::StepRecord &dc = block.step(1, 1);
        for (int k = 0; k < DcPoints; ++k) {
            const double e = b + 0.01 * k;
            dc.appendDcPoint(k, e, e / 1000.0);
        }
        data::StepRecord &ac = block.step(1, 2);
        for (int k = 0; k < 3; ++k)
            ac.appendDcPoint(k, 0.5, 0.0);
        for (int k = 0; k < 8; ++k) {
            const double angle = 0.3 + 0.35 * k;
            ac.appendAcPoint(
                    std::pow(10.0, 5 - 0.5 * k), 2.0 + b + std::cos(angle), 1.0 + std::sin(angle));
        }
        for (int s = 1; s <= 2; ++s) {
            block.step(1, s).Shown = 1;
            block.step(1, s).ColourIndex = static_cast<std::uint8_t>(s);
        }
        return block;
    }

} // namespace

/// The approximation tab and the impedance chart, driven through the real window.
class ProcessingApproximationTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<Program> m_program;

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    QStringList memo() const
    {
        return m_program->windows.DiagramForm2->approximationTab().Memo1->toPlainText().split(
                u'\n');
    }

    QStringList messages() const { return m_program->windows.MessageForm->lines(); }

    bool redraw()
    {
        store().Selection.ProcessingRedrawRequest = 1;
        // The tick ends once the pass has settled and the poll runs again.
        return QTest::qWaitFor(
                [this] {
                    return store().Selection.ProcessingRedrawRequest == 0 && w().Timer1->isActive();
                },
                ovalis::test::StateWaitMs);
    }

    template <typename T> T *named(const QString &name) { return w().findChild<T *>(name); }

    void click(const QString &button)
    {
        QTest::mouseClick(named<QPushButton>(button), Qt::LeftButton);
    }

    void selectStep(int block, int step)
    {
        store().Selection.ActiveBlock = block;
        store().Selection.ActiveCycle = 1;
        store().Selection.ActiveStep = step;
    }

    // A number as the memo writes it, whatever the regional separator.
    static QString plain(QString text) { return text.replace(u',', u'.'); }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<Program>();
        m_program->main().StartupComplete = 1;
        for (int b = 1; b <= 3; ++b) {
            data::OpenDataStore one;
            one.appendBlock(fitBlock(b));
            const std::filesystem::path file = std::filesystem::path(m_folder.path().toStdString())
                    / ("fit" + std::to_string(b) + ".vdf");
            QVERIFY(data::WriteOpenDataFile(one, file));
            QVERIFY(data::ReadDataFile(store(), file));
        }
        ui::FillColourPalette(*w().ColorBox1);
        w().resize(1600, 1000);
        selectStep(1, 1);
        w().show();
        w().CheckBox54->setChecked(true);
        w().PageControl2->setCurrentWidget(w().ToolTabs[2]);
    }

    void cleanup() { m_program.reset(); }

    void lineOfCurrentAgainstPotentialGivesThePolarisationResistance()
    {
        w().RadioButton34->setChecked(true); // AC+DC
        w().RadioButton10->setChecked(true); // I(E)
        named<QLineEdit>(u"Edit12"_s)->setText(u"50"_s);
        named<QLineEdit>(u"Edit13"_s)->setText(u"20"_s);
        click(u"BitBtn46"_s);
        QCOMPARE(named<QLineEdit>(u"Edit12"_s)->text(), u"20"_s);
        QCOMPARE(named<QLineEdit>(u"Edit13"_s)->text(), u"50"_s);
        const QStringList lines = memo();
        QCOMPARE(lines.value(0), u"Аппроксимация прямой:"_s);
        QVERIFY2(plain(lines.value(1)).startsWith(u"Уравнение: Y = 0.001 * X "_s),
                qPrintable(lines.value(1)));
        QCOMPARE(lines.value(2), u"Достоверность аппроксимации R^2: 1"_s);
        QVERIFY(lines.contains(u"R поляризационное 1000Ом"_s));
        // The line concerns the active step; the scope of a line is that step alone.
        QCOMPARE(lines.filter(u"Аппрокс.Bl:"_s), QStringList{u"Аппрокс.Bl:1, Cy:1, St: 1"_s});
        QCOMPARE(static_cast<int>(w().Fit.Results.FitValid), 1);
        QVERIFY(named<QPushButton>(u"BitBtn46"_s)->isEnabled());
        QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);

        // The whole step: the edits show the step's point count after the run.
        named<QCheckBox>(u"CheckBox57"_s)->setChecked(true);
        QCOMPARE(named<QLineEdit>(u"Edit13"_s)->text(), u"800000"_s);
        QVERIFY(!named<QLineEdit>(u"Edit13"_s)->isEnabled());
        click(u"BitBtn46"_s);
        QCOMPARE(named<QLineEdit>(u"Edit12"_s)->text(), u"1"_s);
        QCOMPARE(named<QLineEdit>(u"Edit13"_s)->text(), QString::number(DcPoints));

        // In mode "AC" the DC line is not fitted at all.
        w().RadioButton33->setChecked(true);
        click(u"BitBtn46"_s);
        QVERIFY(!memo().contains(u"Аппроксимация прямой:"_s));
    }

    void polynomialOverAllBlocksWritesEachStepsCoefficients()
    {
        w().RadioButton32->setChecked(true); // DC
        w().RadioButton1->setChecked(true); // E(t)
        QVERIFY(!w().approximationTab().Scope[0]->isEnabled()); // a line fits the active step only
        QTest::mouseClick(named<QRadioButton>(u"RadioButton63"_s), Qt::LeftButton);
        QVERIFY(named<QRadioButton>(u"RadioButton63"_s)->isChecked());
        QVERIFY(!w().approximationTab().RadioButton87->isChecked());
        QVERIFY(w().approximationTab().Scope[0]->isEnabled());
        w().approximationTab().Scope[0]->setChecked(true);
        // With the fit shown on the diagram, the types a polynomial cannot fit turn red.
        w().CheckBox53->setChecked(true);
        QVERIFY(redraw());
        QCOMPARE(w().RadioButton9->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(w().RadioButton1->palette().color(QPalette::WindowText), QColor(Qt::black));
        named<QLineEdit>(u"Edit19"_s)->setText(u"1"_s);
        click(u"SpeedButton14"_s); // degree 2
        QCOMPARE(named<QLineEdit>(u"Edit19"_s)->text(), u"2"_s);
        click(u"BitBtn46"_s);

        const QStringList lines = memo();
        QCOMPARE(lines.filter(u"Аппрокс.Bl:"_s).size(), 6); // three blocks, two steps each
        QVERIFY(lines.contains(u"Аппроксимация полиномом степени: 2"_s));
        for (int b = 1; b <= 3; ++b) {
            const data::SpectrumEntry &xf = store().Spectra.at(b, 1, 1);
            QCOMPARE(xf.PointCount, 3);
            QVERIFY(std::abs(xf.X[1] - b) < 1e-9); // E = b + 0.01 t
            QVERIFY(std::abs(xf.X[2] - 0.01) < 1e-9);
            QCOMPARE(xf.F[3], 2.0);
        }
        QVERIFY(w().shiftTab().RadioButton81->isEnabled()
                && w().smoothingTab().RadioButton83->isEnabled());
        QCOMPARE(w().shiftTab().RadioButton81->text(),
                u"Вычесть расчитанный в аппроксимации полином МНК степени 2"_s);
        QVERIFY(w().RadioButton21->isEnabled());

        // A diagram-type click makes the fit stale and takes the choices away.
        w().RadioButton2->setChecked(true);
        QCOMPARE(static_cast<int>(w().Fit.Results.FitValid), 0);
        QVERIFY(!w().shiftTab().RadioButton81->isEnabled()
                && !w().smoothingTab().RadioButton83->isEnabled());

        // Degree not below the number of points: told, and the run goes on.
        named<QLineEdit>(u"Edit19"_s)->setText(u"60"_s);
        click(u"BitBtn46"_s);
        QCOMPARE(named<QLineEdit>(u"Edit19"_s)->text(), u"50"_s);
        QVERIFY(!messages().filter(u"Степень полинома должна быть меньше"_s).isEmpty());
    }

    // A polynomial asked for under a diagram other than E(t) or I(t) fits nothing and says why.
    void aPolynomialOutsideEAndIOverTimeSaysWhy()
    {
        w().RadioButton32->setChecked(true); // DC
        w().RadioButton10->setChecked(true); // I(E)
        w().approximationTab().RadioButton82->setChecked(true); // Chebyshev
        click(u"BitBtn46"_s);
        QCOMPARE(messages(),
                QStringList{u"Полином строится только в координатах E(t) и I(t): аппроксимация "
                            u"не выполнена"_s});
        QCOMPARE(store().Spectra.at(1, 1, 1).PointCount, 0);
        m_program->main().clearMessageWindow();
        w().RadioButton2->setChecked(true); // I(t)
        click(u"BitBtn46"_s);
        QVERIFY(messages().isEmpty());
        QVERIFY(store().Spectra.at(1, 1, 1).PointCount > 0);
    }

    void circleThroughImpedancePoints()
    {
        selectStep(2, 2);
        w().RadioButton33->setChecked(true); // AC
        w().RadioButton17->setChecked(true); // Im(Re)
        QVERIFY(redraw());
        QVERIFY(w().approximationTab().RadioButton88->isEnabled());
        w().approximationTab().RadioButton88->setChecked(true);
        named<QCheckBox>(u"CheckBox57"_s)->setChecked(true);
        click(u"BitBtn46"_s);
        const QStringList lines = memo();
        QCOMPARE(lines.value(0), u"Аппроксимация окружностью"_s);
        QCOMPARE(lines.value(2), u"Центр по Х: 4, Ом"_s);
        QCOMPARE(lines.value(3), u"Центр по Y: 1, Ом"_s);
        QCOMPARE(lines.value(5), u"Радиус: 1, Ом"_s);
        QCOMPARE(lines.value(6), u"Диаметр: 2, Ом"_s);
        QCOMPARE(lines.value(8), u"Пересечение Х: 4, Ом"_s);
        QCOMPARE(w().Fit.Results.Method, 3);
    }

    void typedTextsAreCheckedBeforeTheRun()
    {
        named<QLineEdit>(u"Edit12"_s)->setText(u"7-2"_s);
        w().approximationTab().Memo1->setPlainText(u"прежний отчет"_s);
        click(u"BitBtn46"_s);
        QCOMPARE(w().approximationTab().Memo1->toPlainText(), u"прежний отчет"_s);
        QVERIFY(named<QPushButton>(u"BitBtn46"_s)->isEnabled());
        QVERIFY(!messages().isEmpty());

        named<QLineEdit>(u"Edit12"_s)->setText(u"7"_s);
        w().Fit.Results.FitValid = 1;
        QTest::keyClicks(named<QLineEdit>(u"Edit13"_s), u"1"_s);
        QCOMPARE(static_cast<int>(w().Fit.Results.FitValid), 0); // the range markers move
        w().Fit.Results.FitValid = 1;
        click(u"SpeedButton16"_s);
        QCOMPARE(named<QLineEdit>(u"Edit12"_s)->text(), u"8"_s);
        QCOMPARE(static_cast<int>(w().Fit.Results.FitValid), 0);
    }

    void impedanceChartDrawsTheShownStepsAndTheAspectPoint()
    {
        selectStep(1, 2);
        w().RadioButton33->setChecked(true); // AC
        w().RadioButton17->setChecked(true); // Im(Re)
        store().block(3).step(1, 2).Shown = 0;
        QVERIFY(redraw());
        QVERIFY(w().Chart3->width() > 2);
        for (int b = 1; b <= 3; ++b) {
            const data::StepRecord &step = store().block(b).step(1, 2);
            QCPCurve *series = ui::orderedSeries(*w().Chart3, step.StepNode);
            QVERIFY(series != nullptr);
            QCOMPARE(series->dataCount(), b == 3 ? 0 : 8);
        }
        QCOMPARE(ui::orderedSeries(*w().Chart3, 1)->dataCount(), 8); // the active step
        QCOMPARE(ui::orderedSeries(*w().Chart3, 2)->dataCount(), 1); // the active point
        QCOMPARE(w().Chart3->xAxis->label(), u"Re, Ом"_s);
        QVERIFY(ui::chartTitle(*w().Chart3).text().endsWith(u" Импеданс"_s));
        // The plane spans 2 Ohm across and 2 Ohm high at most, on a chart that is not square:
        // one invisible point makes an ohm as long on both axes.
        QCOMPARE(ui::orderedSeries(*w().Chart3, 0)->dataCount(), 1);
        // The display-mode click asked for the aspect to be found again once the pass has laid
        // the window out.
        auto ratio = [this] {
            const QCPAxisRect &area = *w().Chart3->axisRect();
            return (w().Chart3->xAxis->range().size() / area.width())
                    / (w().Chart3->yAxis->range().size() / area.height());
        };
        auto equal = [&ratio] { return std::abs(ratio() - 1.0) < 0.05; };
        QVERIFY(QTest::qWaitFor(
                [this] { return w().NyquistEqualiseRequest == 0; }, ovalis::test::StateWaitMs));
        QVERIFY2(QTest::qWaitFor(equal, ovalis::test::StateWaitMs),
                qPrintable(QString::number(ratio())));
        // A plot area resized after the pass keeps an ohm as long on both axes.
        const QSize before = w().Chart3->axisRect()->rect().size();
        w().resize(w().width() - 160, w().height() - 120);
        QVERIFY(QTest::qWaitFor([&] { return w().Chart3->axisRect()->rect().size() != before; },
                ovalis::test::StateWaitMs));
        QVERIFY2(QTest::qWaitFor(equal, ovalis::test::StateWaitMs),
                qPrintable(QString::number(ratio())));

        // Frequency types: no aspect point, log10 F on the horizontal axis.
        w().RadioButton13->setChecked(true);
        QVERIFY(redraw());
        QCOMPARE(ui::orderedSeries(*w().Chart3, 0)->dataCount(), 0);
        QCOMPARE(w().Chart3->xAxis->label(), u"log(F), Гц"_s);
        const QCPCurve &first =
                *ui::orderedSeries(*w().Chart3, store().block(1).step(1, 2).StepNode);
        QCOMPARE(first.data()->begin()->key, 5.0);
    }

    void processedResultsShowOnlyUnderTheirTabs()
    {
        // "X (F)" is offered with the service code, read when the window is shown.
        m_program->windows.SetupForm->Edit1->setText(u"40718"_s);
        w().hide();
        w().show();
        QVERIFY(w().RadioButton21->isEnabled());
        data::SpectrumEntry &xf = store().Spectra.entry(1, 1, 1);
        xf = {{0.0, 5.0, 6.0, 7.0, 0.0}, {0.0, 10.0, 100.0, 1000.0, 0.0}, 3};
        w().RadioButton33->setChecked(true);
        w().RadioButton21->setChecked(true);
        const int position = store().block(1).step(1, 1).StepNode;

        w().PageControl2->setCurrentWidget(w().ToolTabs[1]); // "Сглаживание"
        QVERIFY(redraw());
        QCOMPARE(ui::orderedSeries(*w().Chart3, position)->dataCount(), 0);

        w().PageControl2->setCurrentWidget(w().ToolTabs[6]); // "Анализ": the amplitude view
        QVERIFY(redraw());
        const QCPCurve &series = *ui::orderedSeries(*w().Chart3, position);
        QCOMPARE(series.dataCount(), 3);
        QCOMPARE(series.data()->begin()->key, 1.0);
        QCOMPARE(series.data()->begin()->value, 5.0);
        QCOMPARE(ui::chartTitle(*w().Chart3).text(), u"Результат обработки"_s);
        QCOMPARE(w().Chart3->yAxis->label(), u"Амплитуда, В"_s);
    }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingApproximationTest)
#include "ProcessingApproximationTest.moc"
