/*
 * Runs the spectral analysis of the processing window on signals whose result is known beforehand,
 * and checks what reaches the open data, the memo, the status bar and the buttons. A test that
 * runs an analysis puts one block in the store, makes its step active, sets the window's radio
 * buttons where the default will not do and calls runAnalysis. The settings are read from the
 * panel's controls, so the buttons must be set before settings() is called. init and cleanup give
 * each test a Program of its own.
 */
#include "ProgramFixture.h"
#include "core/data/OpenDataStore.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/FrequencyAnalysisPanel.h"
#include "ui/processing/TDiagramForm2.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace ovalis::test {

using processing::tools::AnalysisMethod;
using processing::tools::AnalysisSettings;
using processing::tools::ProcessingScope;

namespace {

    // The potential is exactly this multiple of the current, in phase with it, so the expected
    // impedance is Re = 47 and Im = 0 at every frequency.
    constexpr double Resistance = 47.0;

    // One step of `points` points 1 ms apart: a zero-mean current of two sines and the
    // potential a resistor gives it.
    data::DataBlock resistorBlock(int points)
    {
        data::DataBlock block;
        block.Header.Name = "resistor";
        data::StepRecord &step = block.step(1, 1);
        for (int k = 0; k < points; ++k) {
            const double t = 0.001 * k;
            const double i = 1e-3 * std::sin(2 * std::numbers::pi * 7.0 * t)
                    + 4e-4 * std::sin(2 * std::numbers::pi * 31.0 * t);
            step.appendDcPoint(t, Resistance * i, i);
        }
        step.Shown = 1;
        return block;
    }

} // namespace

class ProcessingFrequencyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Program> m_program;

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    // The analysis tab hosts the panel: its method list and its options each in a part of the
    // page of their own.
    ui::FrequencyAnalysisPanel *m_panel = nullptr; ///< the analysis tab's

    // Usable only between init and cleanup, which set and clear the pointer.
    ui::FrequencyAnalysisPanel &panel() { return *m_panel; }

    /// The analysis tab's "Выполнить", which the run holds disabled.
    QPushButton *execute() { return w().findChild<QPushButton *>(u"BitBtn67"_s); }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    // Indices count from 1: the first block appended is block 1, and resistorBlock fills its cycle
    // 1, step 1.
    void open(int points)
    {
        QVERIFY(store().appendBlock(resistorBlock(points)));
        store().Selection.ActiveBlock = 1;
        store().Selection.ActiveCycle = 1;
        store().Selection.ActiveStep = 1;
    }

    /// The analysis tab's settings for the whole step, as the tab converts them.
    AnalysisSettings settings(int segment)
    {
        AnalysisSettings s;
        // The selected method is dereferenced without a check, so one of the method buttons must
        // be ticked by now.
        s.Method = *panel().selectedMethod();
        s.AllPoints = true;
        s.SegmentLength = segment;
        s.Spectral = panel().spectralSettings();
        return s;
    }

    QStringList memo() const
    {
        return m_program->windows.DiagramForm2->analysisTab().Memo2->toPlainText().split(u'\n');
    }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<Program>();
        m_panel = w().analysisTab().Spectral.get();
        QVERIFY(m_panel != nullptr);
    }

    void cleanup()
    {
        // The panel belongs to the window inside the Program, so the pointer is dropped before its
        // target goes.
        m_panel = nullptr;
        m_program.reset();
    }

    void controlsStandAsTheFormHasThem()
    {
        QCOMPARE(panel().selectedMethod(), AnalysisMethod::AmplitudeSpectrum);
        auto *detrend = w().findChild<QCheckBox *>(u"CheckBox79"_s);
        auto *hann = w().findChild<QCheckBox *>(u"CheckBox80"_s);
        // findChild gives null for a name the window lacks, so both are checked before use.
        QVERIFY(detrend && hann);
        QVERIFY(detrend->isChecked());
        QVERIFY(!hann->isChecked());
        QCOMPARE(detrend->text(), u"Наклонный ноль"_s);
        // The method buttons exclude each other: choosing one by name unticks the first.
        auto *impedance = w().findChild<QRadioButton *>(u"RadioButton110"_s);
        QVERIFY(impedance);
        impedance->click();
        QCOMPARE(panel().selectedMethod(), AnalysisMethod::ImpedanceOneBlock);
        QVERIFY(!panel().RadioButton84->isChecked());
    }

    void impedanceOfAResistorReachesTheStepsAcArrays()
    {
        open(4000);
        w().findChild<QRadioButton *>(u"RadioButton110"_s)->click();
        const auto run =
                panel().runAnalysis(settings(1000), ProcessingScope::ActiveStep, execute());
        QVERIFY(!run.Stopped);
        const data::StepRecord &step = store().block(1).step(1, 1);
        // Without this the loop below would pass on an empty result.
        QVERIFY(step.AcCount > 10);
        // The arrays are read from index 1 up to and including AcCount.
        for (int i = 1; i <= step.AcCount; ++i) {
            QVERIFY2(std::fabs(step.Re[static_cast<std::size_t>(i)] - Resistance) < 1e-6,
                    qPrintable(QString::number(i)));
            QVERIFY(std::fabs(step.Im[static_cast<std::size_t>(i)]) < 1e-6);
        }
        const QStringList lines = memo();
        QCOMPARE(lines.first(), u"Идет Анализ Bl:1, Cy:1, St: 1"_s);
        QCOMPARE(lines.last(), u"Расчет закончен"_s);
        QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);
        QVERIFY(!panel().AnalysisStop->isEnabled());
    }

    void amplitudeOfASineAtAGridFrequency()
    {
        // 1000 points over 0.999 s: harmonic 7 of the segment is a kept grid frequency.
        data::DataBlock block;
        data::StepRecord &step = block.step(1, 1);
        const double duration = 0.999;
        // The last point, k = 999, falls at t = 0.999, so the sine completes exactly seven periods
        // over the segment.
        for (int k = 0; k < 1000; ++k) {
            const double t = 0.001 * k;
            // The current stays zero, so an amplitude of 0.5 can come only from the potential.
            step.appendDcPoint(t, 0.5 * std::sin(2 * std::numbers::pi * 7.0 / duration * t), 0.0);
        }
        QVERIFY(store().appendBlock(std::move(block)));
        store().Selection = {1, 1, 1, 0, 0, 0};
        w().RadioButton1->setChecked(true); // "E(t)": the potential is analysed
        const auto run =
                panel().runAnalysis(settings(1000), ProcessingScope::ActiveStep, execute());
        QVERIFY(!run.Stopped);
        const data::SpectrumEntry &xf = store().Spectra.at(1, 1, 1);
        // Makes sure index 7 exists before it is read; the index equals the harmonic number, here
        // 7 / 0.999 = 7.007 Hz.
        QVERIFY(xf.PointCount > 33);
        QVERIFY(std::fabs(xf.F[7] - 7.0 / duration) < 1e-9);
        // The tolerance is 0.001, or 0.2 % of the amplitude.
        QVERIFY(std::fabs(xf.X[7] - 0.5) < 0.5 / 1000 * 2);
    }

    void aStoppedRunWritesNothingAndGivesTheButtonsBack()
    {
        open(400000);
        w().RadioButton1->setChecked(true);
        // runAnalysis returns only once the run has ended, so the click is queued beforehand and
        // gets in when the run lets events through. The 400000 points give it work to be
        // interrupted in.
        QTimer::singleShot(0, panel().AnalysisStop, &QPushButton::click);
        const auto run =
                panel().runAnalysis(settings(20000), ProcessingScope::ActiveStep, execute());
        QVERIFY(run.Stopped);
        // A stopped run must leave no partial spectrum behind, so the entry still counts zero
        // points.
        QCOMPARE(store().Spectra.at(1, 1, 1).PointCount, 0);
        QVERIFY(!panel().AnalysisStop->isEnabled());
        QVERIFY(execute()->isEnabled());
        // The closing status is the same as after a complete run; only Stopped tells the two apart
        // here.
        QCOMPARE(w().StatusBar1->panelText(2), u"Расчет закончен"_s);
    }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingFrequencyTest)
#include "ProcessingFrequencyTest.moc"
