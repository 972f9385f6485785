/*
 * Drives the processing window the way a user would, by clicking its buttons and charts, then
 * checks what comes out: plotted series, status texts, messages, the clipboard and saved files.
 * init builds a new program around histogramBlock for each test and cleanup destroys it, so
 * control settings do not carry over. A test changes controls or the selection, calls redraw so
 * that a pass applies them, and then reads the chart. Saves get their file name through the
 * ChooseSaveName hook, which hands back m_chosen unless a test installs the real dialog. Expected
 * numbers follow from the formulas in histogramBlock.
 */
#include "ProcessingFixture.h"
#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"
#include "core/processing/tools/TafelSettings.h"
#include "core/processing/tools/ToolOverlay.h"
#include "core/processing/views/ProcessingUnits.h"
#include "ui/processing/ProcessingChartControls.h"
#include "ui/processing/ReportHistogramPanel.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TafelTab.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ChartTitle.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/StatusBar.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    // Cycle c of step 1 holds c + 2 points: t = k s, E = 0.1 k V, I = (k + 1) mA.
    data::DataBlock histogramBlock()
    {
        // Cycle 3, for example, gets five DC points from t = 0 to 4 s and the physical number 13.
        // The lengths 3, 4 and 5 differ, so a point count alone tells a test which cycle it is
        // looking at.
        data::DataBlock block;
        block.Header.Name = "cycles";
        for (int c = 1; c <= 3; ++c) {
            block.cycle(c).PhysicalCycle = 10 + c;
            data::StepRecord &step = block.step(c, 1);
            for (int k = 0; k < c + 2; ++k)
                step.appendDcPoint(k, 0.1 * k, 1e-3 * (k + 1));
            // The values depend on both c and k, so a readout can be traced to one point. For c =
            // 2, k = 1 they are F = 1000 / 2 = 500, Re = 200 + 10 = 210 and Im = 100 - 5 = 95, the
            // numbers clickOnAnImpedancePointReadsOutItsStep expects.
            for (int k = 0; k < 3; ++k)
                step.appendAcPoint(1000.0 / (k + 1), 100.0 * c + 10.0 * k, 50.0 * c - 5.0 * k);
            step.Shown = 1;
            // The colour index equals the cycle number, which is why the histogram test can
            // compare the bar of cycle c with colorAt(c).
            step.ColourIndex = static_cast<std::uint8_t>(c);
        }
        return block;
    }

    // A file that cannot be opened gives an empty array, so a missing file fails the check on its
    // content, such as the one for a leading "%PDF".
    QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

} // namespace

// QtTest calls init before each test function and cleanup after it. A failed QVERIFY or QCOMPARE
// returns from the function it stands in, so later lines may rely on the checks above them, for
// instance a null check before the pointer is used.
class ProcessingChartsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProcessingProgram> m_program;
    // Not owned here. init takes it anew from each program, and it must not be used after cleanup
    // has destroyed that program.
    data::OpenDataStore *m_open = nullptr;
    // The answer the save hook of init gives. An empty string stands for a cancelled dialog.
    QString m_chosen;

    ui::TDiagramForm2 &w() { return m_program->window(); }

    ui::ReportHistogramPanel &histogram() { return *w().histogramPanel; }

    QStringList messages() const { return m_program->messages(); }

    QString panel(int i) { return w().StatusBar1->panelText(i); }

    QString file(const QString &name) const { return m_program->file(name); }

    // Must succeed before a test looks at a chart, because changed controls and selections reach
    // the series only through a pass.
    bool redraw() { return m_program->redraw(); }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<ProcessingProgram>(histogramBlock());
        // When init fails, QtTest does not run the test function, so no test works on a program
        // whose data did not open.
        QVERIFY(m_program->opened);
        m_open = &m_program->open();
        // The report records as the step report computes them.
        for (int c = 1; c <= 3; ++c) {
            // entry takes block, cycle and step. These values have to agree with histogramBlock,
            // which gives cycle 3 five points and the number 13; the bars and the exported rows
            // are checked against the same sums.
            data::StepReportRecord &record = m_open->ReportValues.entry(1, c, 1);
            record.DcCount = c + 2;
            record.PhysicalCycle = 10 + c;
        }
        // The hook reads m_chosen when it is called, not when it is installed, so setting the
        // member just before a click is enough to name the next file.
        w().ChooseSaveName = [this](const QString &, const QString &, const QString &,
                                     const ui::WrittenFiles &) { return m_chosen; };
    }

    void cleanup() { m_program.reset(); }

    void histogramDrawsBarsOrALineAndExportsTheCounts()
    {
        // The quantity and the view are both chosen before the redraw, so that one pass draws the
        // finished histogram.
        w().ComboBox19->setCurrentIndex(7); // "Количество точек DC"
        w().RadioButton31->setChecked(true);
        QVERIFY(redraw());
        QVERIFY(w().Chart2->isVisible());
        QCOMPARE(w().Chart2->plottableCount(), 3);
        for (int c = 1; c <= 3; ++c) {
            // Each cycle has a plottable of its own, in cycle order, so plottable c - 1 belongs to
            // cycle c. For c = 2 the bar stands at key 2 with height 4. The cast gives null for
            // any other kind of plottable, which the next check catches before data() is used.
            auto *bar = qobject_cast<QCPBars *>(w().Chart2->plottable(c - 1));
            QVERIFY(bar != nullptr);
            QCOMPARE(bar->data()->begin()->key, double(c));
            QCOMPARE(bar->data()->begin()->value, double(c + 2));
            QCOMPARE(bar->brush().color(), w().ColorBox1->colorAt(c));
        }
        QVERIFY(ui::chartTitle(*w().Chart2)
                        .text()
                        .startsWith(u"Количество точек данных, для блока 1, шага 1"_s));
        QCOMPARE(w().Chart2->xAxis->label(), u"Программный номер цикла"_s);

        // The line view over the physical cycles, with value marks.
        histogram().CheckBox50->setChecked(true);
        histogram().CheckBox51->setChecked(true);
        histogram().ComboBox20->setCurrentIndex(1);
        QVERIFY(redraw());
        QCOMPARE(w().Chart2->plottableCount(), 3);
        QVERIFY(qobject_cast<QCPCurve *>(w().Chart2->plottable(2)) != nullptr);
        QCOMPARE(w().Chart2->itemCount(), 3);
        // The curve of cycle 3 holds its own position at index 1. The key is 13 = 10 + 3, the
        // physical number, where the bars above used the program's number 3.
        QCOMPARE(qobject_cast<QCPCurve *>(w().Chart2->plottable(2))->data()->at(1)->key, 13.0);

        // The text file and the workbook hold the same rows.
        m_chosen = file(u"гистограмма.txt"_s);
        QTest::mouseClick(histogram().BitBtn13, Qt::LeftButton);
        QCOMPARE(panel(2), u" Данные сохранены в файл"_s);
        // Splitting at the line feed leaves the carriage return on each row. Eight lines come
        // first (indices 0 to 7), the three cycles take 8 to 10, and the twelfth element is what
        // follows the last line break.
        const QList<QByteArray> lines = bytesOf(m_chosen).split('\n');
        QCOMPARE(lines.size(), 6 + 1 + 1 + 3 + 1);
        // The second column starts at character 37: two digits of the cycle number and 35 blanks.
        // A change of column width in the export shows up here.
        const QByteArray blanks(35, ' ');
        QCOMPARE(lines[8], "11" + blanks + "3\r");
        QCOMPARE(lines[10], "13" + blanks + "5\r");
        m_chosen = file(u"гистограмма.xlsx"_s);
        QTest::mouseClick(histogram().BitBtn52, Qt::LeftButton);
        const QString workbook = file(u"гистограмма.xlsx"_s);
        QVERIFY(QFile::exists(workbook));
        // The content of the workbook is checked only where Python with openpyxl is installed.
        // execute returns a nonzero code when the interpreter cannot be started or the import
        // fails, and then the existence check above is the only one.
        if (QProcess::execute(u"/usr/bin/python3"_s, {u"-c"_s, u"import openpyxl"_s}) == 0) {
            QProcess python;
            // repr prints a text cell in quotes, so the plain 11 and 3 expected below also prove
            // that the cells hold numbers and not strings.
            python.start(u"/usr/bin/python3"_s,
                    {u"-c"_s,
                            u"import openpyxl,sys\n"
                            "s=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(s['A1'].value,s['B1'].value)\n"
                            "for r in range(2,5): print(repr(s.cell(r,1).value),"
                            "repr(s.cell(r,2).value))"_s,
                            workbook});
            QVERIFY(python.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()),
                    u"Real cycle Data points\n11 3\n12 4\n13 5\n"_s);
        }

        // The clipboard has the values alone.
        QTest::mouseClick(histogram().BitBtn14, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Data points\r\n\r\n3\r\n4\r\n5\r\n"_s);

        // A folder that does not exist: the message, and nothing left behind.
        m_chosen = file(u"нет/гистограмма.txt"_s);
        QTest::mouseClick(histogram().BitBtn13, Qt::LeftButton);
        // The whole list is compared, so this also shows that the successful saves before it
        // raised no message.
        QCOMPARE(messages(), QStringList{u"Ошибка! Сохранить данные в файл не удалось"_s});
        QVERIFY(!QFile::exists(file(u"нет"_s)));

        // The title of a quantity the time window governs opens the report table at it.
        w().ComboBox19->setCurrentIndex(1);
        QVERIFY(redraw());
        // A replot settles the layout, so that the title's rectangle is the one on screen when its
        // centre is used as the click position.
        w().Chart2->replot();
        const QPoint title = ui::chartTitle(*w().Chart2).outerRect().center();
        QTest::mouseClick(w().Chart2, Qt::LeftButton, {}, title);
        QVERIFY(w().CheckBox16->isChecked());
        QVERIFY(w().Edit25->styleSheet().contains(u"rgb(0, 255, 0)"_s));
    }

    void picturesOfTheChartsAndPrintToPdf()
    {
        QVERIFY(redraw());
        m_chosen = file(u"диаграмма.bmp"_s);
        QTest::mouseClick(w().chartControls->BitBtn22, Qt::LeftButton);
        // A missing or unreadable file loads as a null image of size 0 x 0, so comparing sizes
        // also checks that the file was written. One click yields both the bitmap and a PNG beside
        // it with the same base name.
        QCOMPARE(QImage(m_chosen).size(), w().Chart1->size());
        QCOMPARE(QImage(file(u"диаграмма.png"_s)).size(), w().Chart1->size());
        QCOMPARE(panel(2), u" Данные сохранены в файл"_s);

        m_chosen = file(u"диаграмма.svg"_s);
        QTest::mouseClick(w().chartControls->BitBtn91, Qt::LeftButton);
        const QByteArray svg = bytesOf(m_chosen);
        QXmlStreamReader xml(svg);
        // The active step's line is a path of its five points.
        int stepPaths = 0;
        // The reader reports atEnd after a parse error too, so broken XML ends the loop and is
        // caught by the hasError check below. Only cycle 3 has five points; empty parts are
        // skipped so that extra blanks in the list are not counted as points.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"polyline"_s
                    && xml.attributes().value(u"points"_s).split(u' ', Qt::SkipEmptyParts).size()
                            == 5)
                ++stepPaths;
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(stepPaths > 0);

        // Offscreen there is no printer: the page goes to a PDF; the vector picture can be one.
        auto onePdfPage = [](const QByteArray &pdf) {
            // The character after "/Type /Page" is part of each pattern because the page tree is
            // written as "/Type /Pages" and would otherwise be counted as a page.
            return pdf.startsWith("%PDF")
                    && pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r")
                            + pdf.count("/Type /Page>") + pdf.count("/Type /Page ")
                    == 1;
        };
        m_chosen = file(u"печать.pdf"_s);
        QTest::mouseClick(w().chartControls->BitBtn27, Qt::LeftButton);
        QVERIFY(onePdfPage(bytesOf(m_chosen)));
        m_chosen = file(u"рисунок.pdf"_s);
        QTest::mouseClick(w().chartControls->BitBtn92, Qt::LeftButton);
        QVERIFY(onePdfPage(bytesOf(m_chosen)));

        // A cancelled dialog changes nothing.
        w().StatusBar1->setPanelText(2, u"как было"_s);
        m_chosen.clear();
        QTest::mouseClick(w().chartControls->BitBtn92, Qt::LeftButton);
        QCOMPARE(panel(2), u"как было"_s);
        QVERIFY(messages().isEmpty());
    }

    // The save dialog's name is written whole with the chosen type's suffix, in that type's
    // format: a PDF chosen writes a PDF, whatever dot the name has; a bitmap's PNG companion and
    // the histogram's workbook take the whole name as well.
    void savesWriteTheTypedNameInTheChosenType()
    {
        QVERIFY(redraw());
        // Replaces the hook of init with the real dialog function, so that its handling of
        // suffixes and existing files is part of the test.
        w().ChooseSaveName = [this](const QString &caption, const QString &filter,
                                     const QString &suffix, const ui::WrittenFiles &written) {
            return ui::askSaveFileName(&w(), caption, filter, suffix, QString(), written);
        };
        auto save = [this](QAbstractButton *button, const QString &typed, const QString &type) {
            // The answer has to be set up before the click, because the dialog opens and closes
            // within mouseClick. A failed check here leaves only the lambda.
            SaveDialogAnswer answer(file(typed), type);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        };
        save(w().chartControls->BitBtn92, u"рисунок"_s, u"PDF (*.pdf)"_s);
        QVERIFY(bytesOf(file(u"рисунок.pdf"_s)).startsWith("%PDF"));
        QVERIFY(!QFile::exists(file(u"рисунок"_s)));
        QCOMPARE(panel(2), u" Данные сохранены в файл"_s);
        save(w().chartControls->BitBtn92, u"stat_0.5V"_s, u"PDF (*.pdf)"_s);
        // The part after the dot in "stat_0.5V" is no file type: the suffix is appended to the
        // whole name, and no file is left under the bare one.
        QVERIFY(bytesOf(file(u"stat_0.5V.pdf"_s)).startsWith("%PDF"));
        QVERIFY(!QFile::exists(file(u"stat_0.5V"_s)));
        save(w().chartControls->BitBtn91, u"схема 0.5"_s, u"Рисунки SVG (*.svg)"_s);
        QVERIFY(bytesOf(file(u"схема 0.5.svg"_s)).contains("<svg"));

        save(w().chartControls->BitBtn22, u"диаграмма 0.5"_s, QString());
        QCOMPARE(QImage(file(u"диаграмма 0.5.bmp"_s)).size(), w().Chart1->size());
        QCOMPARE(QImage(file(u"диаграмма 0.5.png"_s)).size(), w().Chart1->size());
        // This is the name that would result if the companion's suffix replaced everything after
        // the last dot of "диаграмма 0.5".
        QVERIFY(!QFile::exists(file(u"диаграмма 0.png"_s)));
        // A PNG of the user's own where the companion goes is asked about; "Нет" keeps it.
        QVERIFY(common::writeFileAtomically(file(u"comp_1.5V.png"_s).toStdString(), "own"));
        {
            SaveDialogAnswer answer(file(u"comp_1.5V"_s), QString(), QMessageBox::No);
            QTest::mouseClick(w().chartControls->BitBtn22, Qt::LeftButton);
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
            QCOMPARE(answer.questions(),
                    QStringList{u"Файл «comp_1.5V.png» уже существует. Заменить его?"_s});
        }
        QCOMPARE(bytesOf(file(u"comp_1.5V.png"_s)), QByteArray("own"));
        // The refusal covers the pair: the question comes before anything is written, so no bitmap
        // is left without its PNG.
        QVERIFY(!QFile::exists(file(u"comp_1.5V.bmp"_s)));

        w().ComboBox19->setCurrentIndex(7);
        w().RadioButton31->setChecked(true);
        QVERIFY(redraw());
        save(histogram().BitBtn52, u"гистограмма 0.5"_s, QString());
        QVERIFY(QFile::exists(file(u"гистограмма 0.5.xlsx"_s)));
        QVERIFY(!QFile::exists(file(u"гистограмма 0.xlsx"_s)));
    }

    void clickOnTheActiveStepReadsOutItsPoint()
    {
        w().CheckBox3->setChecked(true);
        // The selection starts with block, cycle and step, so this is cycle 3, the one with five
        // points. Series 0 of Chart1 holds the active step, as the count below confirms.
        m_open->Selection = {1, 3, 1, 1, 0, 0};
        QVERIFY(redraw());
        w().Chart1->replot();
        QCPCurve *series1 = ui::orderedSeries(*w().Chart1, 0);
        QCOMPARE(series1->dataCount(), 5);
        const QCPCurveData &third = *series1->data()->at(2);
        // The casts drop the fraction of a pixel, so the click can land up to a pixel beside the
        // point in each direction and must still find it.
        const QPoint at(static_cast<int>(series1->keyAxis()->coordToPixel(third.key)),
                static_cast<int>(series1->valueAxis()->coordToPixel(third.value)));
        QTest::mouseClick(w().Chart1, Qt::LeftButton, {}, at);
        QVERIFY(panel(0).startsWith(u"По горизонтали: "_s));
        QVERIFY(panel(1).startsWith(u"По вертикали: "_s));
        // Index 2 in the data is point N 3 in the readout, which counts from 1, and its time is k
        // = 2 s. The first 20 characters end just before the values that depend on the chosen
        // units.
        QCOMPARE(panel(2).left(20), u"Точка N 3,   T=2 c, "_s);

        // The navigator moves the selection without a redraw: the point still reads from the
        // step it was drawn from.
        m_open->Selection = {1, 1, 1, 1, 0, 0};
        QTest::mouseClick(w().Chart1, Qt::LeftButton, {}, at);
        QVERIFY(panel(2).startsWith(u"Точка N 3"_s));

        // Off the points, the press leaves its reset texts.
        QTest::mouseClick(w().Chart1, Qt::LeftButton, {}, QPoint(3, w().Chart1->height() - 3));
        QCOMPARE(panel(0), u"Нет данных"_s);
        QCOMPARE(panel(1), u"Нет данных"_s);
        QCOMPARE(panel(2), QString());
        w().CheckBox3->setChecked(false);
        QTest::mouseClick(w().Chart1, Qt::LeftButton, {}, QPoint(3, w().Chart1->height() - 3));
        QCOMPARE(panel(1), u"Включите выделение активного шага"_s);
    }

    void clickOnAnImpedancePointReadsOutItsStep()
    {
        w().RadioButton33->setChecked(true); // the impedance diagram alone
        QVERIFY(redraw());
        w().Chart3->replot();
        const data::StepRecord &second = m_open->block(1).step(2, 1);
        // StepNode is the series number of the step in Chart3, so it is read after the redraw.
        QCPCurve *series = ui::orderedSeries(*w().Chart3, second.StepNode);
        QVERIFY(series != nullptr);
        QCOMPARE(series->dataCount(), 3);
        const QCPCurveData &point = *series->data()->at(1);
        const QPoint at(static_cast<int>(series->keyAxis()->coordToPixel(point.key)),
                static_cast<int>(series->valueAxis()->coordToPixel(point.value)));
        QTest::mouseClick(w().Chart3, Qt::LeftButton, {}, at);
        QVERIFY(panel(0).endsWith(u" Ом"_s));
        QCOMPARE(panel(2), u"Точка N 2,   F=500 Гц,   Re=210 Ом,   Im=95 Ом"_s);
    }

    void overlayMarksTheRangeAndDrawsTheFittedPolynomial()
    {
        // The approximation tab's range edits, should that tab not have made them yet.
        QWidget *page = w().ToolTabs[2];
        for (const QString &name : {u"Edit12"_s, u"Edit13"_s})
            if (w().findChild<QLineEdit *>(name) == nullptr)
                ui::namedChild<QLineEdit>(page, name);
        // Point numbers start at 1, so the pass corrects the 0 to 1 and writes it back into the
        // field. The range 1..3 then gives the three marks in series 3.
        w().findChild<QLineEdit *>(u"Edit12"_s)->setText(u"0"_s);
        w().findChild<QLineEdit *>(u"Edit13"_s)->setText(u"3"_s);
        m_open->Selection = {1, 3, 1, 1, 0, 0};
        // The result of a fit is set by hand, so the test covers the drawing alone. The fitted
        // range, points 2 to 5, is separate from the range in the edits and gives the four points
        // of series 2.
        w().Fit.Results.FitValid = 1;
        w().Fit.Results.Method = 2;
        w().Fit.Results.Degree = 1;
        w().Fit.Ranges.entry(1, 3, 1) = {2, 5};
        data::SpectrumEntry &coefficients = m_open->Spectra.entry(1, 3, 1);
        // Index 0 is not a term of the polynomial; the constant is at 1 and the slope at 2.
        coefficients.X = {0.0, 1.0, -0.25}; // E = 1 - 0.25 t
        w().CheckBox54->setChecked(true);
        w().CheckBox53->setChecked(true);
        w().PageControl2->setCurrentIndex(2);
        QVERIFY(redraw());
        QVERIFY(w().PageControl2->isVisible());
        QCOMPARE(w().findChild<QLineEdit *>(u"Edit12"_s)->text(), u"1"_s);
        QCOMPARE(ui::orderedSeries(*w().Chart1, 3)->dataCount(), 3);
        QCPCurve *fit = ui::orderedSeries(*w().Chart1, 2);
        QCOMPARE(fit->dataCount(), 4);
        const double kE = processing::processingUnits(w().unitChoice()).Potential;
        // Sorted by the potential, the falling line reads from its last point back.
        for (int j = 0; j < 4; ++j) {
            // Point n lies at t = n - 1, so points 2 to 5 cover t = 1 to 4. At j = 0 the time is 4
            // and E = 1 - 0.25 * 4 = 0; at j = 3 the time is 1 and E = 0.75. Both are scaled to
            // the units on display.
            const double t = 4.0 - j;
            QCOMPARE(fit->data()->at(j)->key,
                    t * processing::processingUnits(w().unitChoice()).Time);
            QCOMPARE(fit->data()->at(j)->value, (1.0 - 0.25 * t) * kE);
        }
        QCOMPARE(fit->pen().color(), w().ColorBox5->selectedColor());
    }

    /// The Tafel tab in front with its two lines over E(log(I)) and "Показать на диаграмме" on.
    void showTafelLines()
    {
        QWidget *page = w().ToolTabs[8];
        // The first line takes points 1 to 2 and the second 4 to 99, deliberately past the end of
        // the step. The last value is written with a decimal comma.
        const std::array<std::pair<QString, QString>, 6> edits{
                {{u"Edit32"_s, u"1"_s}, {u"Edit33"_s, u"2"_s}, {u"Edit34"_s, u"4"_s},
                        {u"Edit35"_s, u"99"_s}, {u"Edit36"_s, u"0"_s}, {u"Edit37"_s, u"0,1"_s}}};
        for (const auto &[name, text] : edits) {
            if (w().findChild<QLineEdit *>(name) == nullptr)
                ui::namedChild<QLineEdit>(page, name);
            w().findChild<QLineEdit *>(name)->setText(text);
        }
        m_open->Selection = {1, 3, 1, 1, 0, 0};
        w().RadioButton111->setChecked(true); // E(log(I))
        w().CheckBox54->setChecked(true);
        w().CheckBox53->setChecked(true);
        // Prepares the controls only; the caller has to redraw before the lines exist.
        w().PageControl2->setCurrentIndex(processing::TafelPage);
    }

    void overlayFitsTheTafelLinesIntoItsMemo()
    {
        showTafelLines();
        QVERIFY(redraw());
        // The end 99 is cut to 5, the number of points in cycle 3. The ranges 1..2 and 4..5 then
        // mark 2 + 2 = 4 points.
        QCOMPARE(w().findChild<QLineEdit *>(u"Edit35"_s)->text(), u"5"_s);
        QCOMPARE(ui::orderedSeries(*w().Chart1, 3)->dataCount(), 4);
        QCOMPARE(ui::orderedSeries(*w().Chart1, 2)->dataCount(), 10);
        const QStringList memo = w().tafelTab().Memo3->toPlainText().split(u'\n');
        QCOMPARE(memo.size(), 8);
        QVERIFY(memo[0].startsWith(u"Наклон первой прямой в E-log(I) координатах "_s));
        QVERIFY(memo[6].startsWith(u"Первая прямая пересекает потенциал 0 "_s));
        QVERIFY(messages().isEmpty());

        // A potential that is no number is told once, and the rest is still drawn.
        w().findChild<QLineEdit *>(u"Edit36"_s)->setText(u"1-2"_s);
        QVERIFY(redraw());
        // The second pass meets the same bad text again, and the message count must stay at one.
        QVERIFY(redraw());
        QCOMPARE(messages().size(), 1);
        QCOMPARE(ui::orderedSeries(*w().Chart1, 2)->dataCount(), 10);
    }

    // Over another diagram the overlay fits no lines: "Перерисовать" says so, and the report of
    // the lines fitted earlier goes rather than stand for ranges it was not computed from.
    void tafelRedrawOverAnotherDiagramSaysWhyAndDropsTheEarlierReport()
    {
        showTafelLines();
        QVERIFY(redraw());
        QPlainTextEdit *memo = w().tafelTab().Memo3;
        QVERIFY(!memo->toPlainText().isEmpty());

        w().RadioButton1->setChecked(true); // E(t)
        QVERIFY(redraw());
        w().findChild<QLineEdit *>(u"Edit35"_s)->setText(u"3"_s);
        // Cleared first, so that the 1 found after the click can only come from the button.
        m_open->Selection.ProcessingRedrawRequest = 0;
        w().findChild<QPushButton *>(u"BitBtn76"_s)->click();
        const std::string_view why = processing::tools::TafelTexts::OtherDiagram;
        // A string_view need not end in a zero byte, so its length is passed along.
        QCOMPARE(messages(), QStringList{QString::fromUtf8(why.data(), qsizetype(why.size()))});
        QVERIFY(messages().front().contains(u"E(log(I))"_s));
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(m_open->Selection.ProcessingRedrawRequest, 1);
        QVERIFY(redraw());
        QCOMPARE(memo->toPlainText(), QString());

        // Back over E(log(I)) the pass reports the lines of the ranges as they now stand.
        m_program->program.main().clearMessageWindow();
        w().RadioButton111->setChecked(true);
        w().findChild<QPushButton *>(u"BitBtn76"_s)->click();
        QVERIFY(redraw());
        QVERIFY(messages().isEmpty());
        QVERIFY(memo->toPlainText().startsWith(u"Наклон первой прямой в E-log(I) координатах "_s));
    }
};

} // namespace ovalis::test

// Supplies main with the Qt application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ovalis::test::ProcessingChartsTest)
#include "ProcessingChartsTest.moc"
