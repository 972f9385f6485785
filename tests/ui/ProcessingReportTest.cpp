/*
 * Drives the whole program through its diagram window and checks the report table, the special
 * parameter drawn on the chart, picking with the pointer, and the view and unit settings. Before
 * each test a small block with known values is written to a file and read back into the program's
 * store, so expected cells can be worked out by hand. A test changes widgets or the store's
 * selection, lets the window's timer take a redraw pass, then reads table cells, chart series,
 * labels and messages. The redraw request counter in the selection links the two sides: a change
 * raises it, a finished pass returns it to 0, and refused input must leave it at 0.
 */
#include "ProgramFixture.h"
#include "core/common/NumericHelpers.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/views/ParameterResultView.h"
#include "ui/processing/ReportTable.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"
#include "ui/widgets/TPopupform.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    constexpr int Points = 50;

    // Three cycles of two steps; step (c, s) runs 0..49 s with E = c + 0.01 k and I = 1e-3 c s.
    data::DataBlock reportBlock()
    {
        // The formula makes each cell predictable: step (2, 2) ends at E = 2 + 0.01 * 49 = 2.49
        // and holds I = 1e-3 * 2 * 2 = 4e-3. Many expected values below depend on these numbers,
        // so a change here moves them too.
        data::DataBlock block;
        block.Header.Name = "report";
        for (int c = 1; c <= 3; ++c) {
            block.cycle(c).PhysicalCycle = c;
            for (int s = 1; s <= 2; ++s) {
                data::StepRecord &step = block.step(c, s);
                for (int k = 0; k < Points; ++k)
                    step.appendDcPoint(k, c + 0.01 * k, 1e-3 * c * s);
                step.Shown = 1;
                step.ColourIndex = static_cast<std::uint8_t>(s);
            }
        }
        return block;
    }

    // A number as the table writes it in the window's decimal separator.
    QString number(double value)
    {
        // Expected texts go through the same conversion and separator as the window, so the
        // comparisons hold under a comma locale as well as a point locale.
        return QString::fromStdString(common::FloatToText(value, ui::regionalDecimalSeparator()));
    }

    // Picks an item as a user would. QComboBox emits activated only for a user's choice, not for
    // setCurrentIndex, so the signal is emitted by hand; without it handlers connected to
    // activated would not run. It is emitted even when the item was already current.
    void choose(QComboBox *box, int item)
    {
        box->setCurrentIndex(item);
        Q_EMIT box->activated(item);
    }

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each one, so no test sees
// the selection or settings another left behind. The helpers above the slots are ordinary members
// and are not run as tests.
class ProcessingReportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Made anew by init and destroyed by cleanup. The temporary folder lives as long as the test
    // object, so each init writes to the same path in it.
    std::unique_ptr<Program> m_program;

    // The reference is valid only between init and cleanup, as is the one store() returns.
    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    // Row 0 holds the headings, so row n is cycle n, or step n when the table lists steps.
    QString cell(int row, int column) { return w().StringGrid3->model().cell(row, column); }

    // Asks for a pass and waits for it to finish; returns false if that takes longer than
    // StateWaitMs.
    bool redraw()
    {
        // Set directly in the store, so a pass runs even if no widget has changed since the last
        // one.
        store().Selection.ProcessingRedrawRequest = 1;
        // The tick ends once the pass has settled and the poll runs again.
        return QTest::qWaitFor(
                [this] {
                    // Both conditions are needed: the request can already be 0 while the tick that
                    // served it is still at work, and Timer1 is active again only after that.
                    return store().Selection.ProcessingRedrawRequest == 0 && w().Timer1->isActive();
                },
                ovalis::test::StateWaitMs);
    }

    // A series must exist at the position, since the result is dereferenced at once. With the
    // special parameter on, the tests find its figure at position 2 and the points it used at
    // position 3.
    QCPCurve &series(int position) { return *ui::orderedSeries(*w().Chart1, position); }

    QStringList messages() const { return m_program->windows.MessageForm->lines(); }

    /// The report table on, whole steps, the active step (1, 1, 1).
    void openReport()
    {
        // The selection is written straight into the store, so the panel with the active numbers
        // has to be told through showSelection before the pass.
        w().CheckBox61->setChecked(true);
        w().CheckBox16->setChecked(true);
        store().Selection.ActiveBlock = 1;
        store().Selection.ActiveCycle = 1;
        store().Selection.ActiveStep = 1;
        w().Panel8Values.showSelection(store().Selection);
        QVERIFY(redraw());
    }

    /// The special parameter drawn on E(t) over the whole step.
    void openSpecialParameter(int op, const QString &low = u"0"_s, const QString &high = u"49"_s)
    {
        // The bounds and the operator are in place before CheckBox53 turns the parameter on, so
        // the first pass with it already uses them. The default bounds 0 and 49 are the times of
        // the first and last points and take in all 50. Operator 0 is the integral; 1 to 5 are
        // slope, mean, maximum, minimum and range.
        w().Edit8->setText(low);
        w().Edit9->setText(high);
        choose(w().ComboBox22, 0);
        choose(w().ComboBox23, op);
        w().CheckBox53->setChecked(true);
        QVERIFY(w().Panel3->isVisible());
        QVERIFY(redraw());
    }

private Q_SLOTS:

    void init()
    {
        m_program = std::make_unique<Program>();
        m_program->main().StartupComplete = 1;
        // The block goes through a file instead of straight into the program's store, so the tests
        // work on data as the reader delivers them.
        data::OpenDataStore one;
        one.appendBlock(reportBlock());
        const std::filesystem::path file =
                std::filesystem::path(m_folder.path().toStdString()) / "report.vdf";
        QVERIFY(data::WriteOpenDataFile(one, file));
        QVERIFY(data::ReadDataFile(store(), file));
        ui::FillColourPalette(*w().ColorBox1);
        w().fillColourBoxes();
        // The window is shown at a fixed size because the tests click at pixel positions and ask
        // isVisible, which is false for a child of a hidden window.
        w().resize(1600, 1000);
        w().show();
    }

    // Qt Test calls this after a failed test too, so a failure does not leave its program open for
    // the next test.
    void cleanup() { m_program.reset(); }

    // A time window past every point: the window's statistics show nothing, and the first of
    // their columns shown says why; "abc" as the window's start is refused and draws nothing.
    void aWindowWithoutPointsShowsNoStatistics()
    {
        openReport();
        // With CheckBox61 off, the typed window applies. The points end at 49 s, so 100 to 101 s
        // holds none of them.
        w().CheckBox61->setChecked(false);
        w().Edit25->setText(u"100"_s);
        w().Edit26->setText(u"101"_s);
        QVERIFY(redraw());
        // Column 9 still counts all 50 points of the step; the window does not limit it.
        QCOMPARE(cell(2, 9), u"50"_s);
        // Column 2 is the first window column if flag 1 is set, otherwise column 15 is, so the
        // test holds whichever columns start out shown.
        const int first = w().ReportColumnFlags[1] == 1 ? 2 : 15;
        QCOMPARE(cell(2, first), u"нет точек в окне"_s);
        for (int column = 16; column <= 27; ++column)
            QVERIFY2(cell(2, column).isEmpty(), qPrintable(cell(2, column)));
        // In the stored values an absent maximum is the number -99999999, while the table shows an
        // empty cell for it.
        QCOMPARE(store().ReportValues.at(1, 2, 1).PotentialMax, -99999999.0);

        // The reason follows the first window column shown.
        w().ReportColumnBoxes[1]->setChecked(!w().ReportColumnBoxes[1]->isChecked());
        const int now = w().ReportColumnFlags[1] == 1 ? 2 : 15;
        QCOMPARE(cell(2, now), u"нет точек в окне"_s);

        m_program->main().clearMessageWindow();
        QTest::keyClicks(w().Edit25, u"x"_s);
        w().Edit25->selectAll();
        // Reset after the "x" and before "abc", so the next check concerns the typing of "abc"
        // alone.
        store().Selection.ProcessingRedrawRequest = 0;
        QTest::keyClicks(w().Edit25, u"abc"_s);
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 0);
        // Emitted by hand, as the field does not lose the focus here. Only now is the text judged:
        // the field returns to 100 and one message names the refused text. The earlier "x" left no
        // message of its own, as the list has a single entry.
        Q_EMIT w().Edit25->editingFinished();
        QCOMPARE(w().Edit25->text(), u"100"_s);
        QCOMPARE(messages(), QStringList{u"«abc» не является числом"_s});
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 0);
    }

    // The view settings and the axis bounds refuse a text without a digit as the tool tabs do:
    // the message, the last number back, nothing drawn.
    void viewSettingsRefuseATextWithoutADigit()
    {
        openReport();
        w().CheckBox4->setChecked(true); // the settings panel

        struct Case
        {
            QLineEdit *edit;
            QPushButton *button; ///< pressed after typing, or none: the field is left
        };

        // SpeedButton9 steps the margin in Edit1 upwards. With a refused text the press must only
        // bring 7 back, not go on to 8.
        const Case cases[] = {{w().Edit1, w().SpeedButton9}, {w().Edit3, nullptr},
                {w().Edit6, nullptr}, {w().Edit8, nullptr}};
        for (const Case &c : cases) {
            // Names the field in the log, so a failed comparison in the loop can be traced to its
            // case.
            qInfo("%s", qPrintable(c.edit->objectName()));
            // Set from code without editingFinished, and still the number the field must return
            // to.
            c.edit->setText(u"7"_s);
            m_program->main().clearMessageWindow();
            c.edit->selectAll();
            QTest::keyClicks(c.edit, u"abc"_s);
            store().Selection.ProcessingRedrawRequest = 0;
            if (c.button != nullptr)
                QTest::mouseClick(c.button, Qt::LeftButton);
            else
                Q_EMIT c.edit->editingFinished();
            QCOMPARE(c.edit->text(), u"7"_s);
            QCOMPARE(messages(), QStringList{u"«abc» не является числом"_s});
            QCOMPARE(store().Selection.ProcessingRedrawRequest, 0);
        }
    }

    void tableListsCyclesOrStepsInTheValueModes()
    {
        openReport();
        // The row count does not follow the data: three cycles still give 101 rows, heading
        // included, and the unused rows stay empty.
        QCOMPARE(w().StringGrid3->model().gridRowCount(), 101);
        QCOMPARE(cell(0, 0), u"Цикл"_s);
        QCOMPARE(w().Label36->text(),
                u"Отчетная таблица по всем циклам для шага 1, блока данных 1 (report)"_s);
        QCOMPARE(cell(2, 9), u"50"_s);
        QCOMPARE(cell(0, 16), u"Макс. E, В"_s);
        // Cycle 2 peaks at its last point, 2 + 0.01 * 49 = 2.49.
        QCOMPARE(cell(2, 16), number(2.49));
        QCOMPARE(cell(4, 16), QString()); // no fourth cycle: the row stays empty
        QCOMPARE(cell(3, 13), u"Вольтметр"_s);
        QCOMPARE(cell(1, 4), u"Не изм."_s);

        // Item 1 shows the change from the previous row in percent. The maxima are 1.49, 2.49 and
        // 3.49, so row 2 gives (2.49 - 1.49) / 1.49, about +67.1 %, and row 1, with no row before
        // it, gives 0.
        choose(w().ComboBox25, 1);
        QVERIFY(w().ComboBox25->toolTip().startsWith(u"Вывести в отчетную таблицу на сколько %"_s));
        QVERIFY(redraw());
        QCOMPARE(cell(0, 16), u"Макс.E % отл.от пред."_s);
        QCOMPARE(cell(1, 16), u"0"_s);
        QCOMPARE(cell(2, 16), u"+"_s + number(common::RoundSignificant5(100.0 / 1.49)));

        // Item 2 shows the percentage of the column's largest value: row 1 gives 1.49 / 3.49,
        // about 42.7 %, and row 3, which is the largest, gives 100.
        choose(w().ComboBox25, 2);
        QVERIFY(redraw());
        QCOMPARE(cell(0, 16), u"Макс.E % от макс."_s);
        QCOMPARE(cell(1, 16), number(common::RoundSignificant5(149.0 / 3.49)));
        QCOMPARE(cell(3, 16), u"100"_s);

        // Rows are the steps of the cycle in Label7; the current row follows the active step.
        store().Selection.ActiveCycle = 2;
        store().Selection.ActiveStep = 2;
        w().Panel8Values.showSelection(store().Selection);
        choose(w().ComboBox25, 0);
        w().RadioButton29->setChecked(true);
        QVERIFY(redraw());
        QCOMPARE(w().StringGrid3->model().gridRowCount(), 11);
        QCOMPARE(cell(0, 0), u"Шаг"_s);
        QCOMPARE(w().StringGrid3->currentRow(), 2);
        QCOMPARE(w().Label36->text(),
                u"Отчетная таблица по всем шагам для цикла 2, блока данных 1 (report)"_s);
        // Step 2 of cycle 2 carries 1e-3 * 2 * 2 = 4e-3. The cycle has two steps, so row 3 is
        // empty.
        QCOMPARE(cell(2, 21), number(4e-3));
        QCOMPARE(cell(3, 21), QString());
    }

    void rowClickSelectsAndColumnsFollowTheirBoxes()
    {
        openReport();
        QTableView *grid = w().StringGrid3;
        // Model indexes count from the first row under the headings, so index row 2 is cycle 3.
        const QRect third = grid->visualRect(w().StringGrid3->model().index(2, 3));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(store().Selection.ActiveCycle, 3);
        QCOMPARE(w().Panel8Values.Label7, 3);
        // Read straight after the click, before the event loop can run the pass that would set it
        // back to 0.
        QCOMPARE(store().Selection.ProcessingRedrawRequest, 1);

        // Some columns have no box of their own and hold a null entry here.
        for (QCheckBox *box : w().ReportColumnBoxes)
            if (box != nullptr)
                box->setChecked(false);
        // Even with all boxes cleared the table cannot become empty: CheckBox42 stays checked and
        // disabled, and of the columns from 1 up only 28 and 33 remain. Column 33 then takes the
        // full width of the grid.
        QVERIFY(w().CheckBox42->isChecked() && !w().CheckBox42->isEnabled());
        for (int column = 1; column < processing::ReportColumnCount; ++column)
            QCOMPARE(grid->isColumnHidden(column), column != 28 && column != 33);
        QCOMPARE(grid->columnWidth(33), grid->width());

        // A right press on a column opens its pop-up with the column's cells.
        const QRect header = grid->visualRect(w().StringGrid3->model().index(0, 28));
        // Index row 0 is the first data row; a press there is enough to open the pop-up for the
        // whole column, titled with its heading.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, header.center());
        ui::TPopupform &popup = *m_program->windows.Popupform;
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.ColumnPopupSource, 2);
        QCOMPARE(popup.ColumnPopupColumn, 28);
        QCOMPARE(popup.Label2->text(), cell(0, 28));
    }

    // One row per operator: its item in ComboBox23 and how many points its figure has. The
    // integral is left to its own test, as its hatching has no fixed count here.
    void specialParameterDrawsEachOperatorsFigure_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("figurePoints");
        QTest::addRow("slope") << 1 << 2;
        QTest::addRow("mean") << 2 << 2;
        QTest::addRow("maximum") << 3 << 4;
        QTest::addRow("minimum") << 4 << 4;
        QTest::addRow("range") << 5 << 2;
    }

    void specialParameterDrawsEachOperatorsFigure()
    {
        QFETCH(int, op);
        QFETCH(int, figurePoints);
        openReport();
        openSpecialParameter(op);
        QCOMPARE(series(3).dataCount(), Points); // every point inside the bounds
        QCOMPARE(series(2).dataCount(), figurePoints);
        if (op == 2) {
            // E rises evenly from 1.00 to 1.49 in cycle 1, so its mean is 1 + 0.01 * 24.5 = 1.245.
            // The drawn line and the table cell must agree on it.
            QVERIFY(std::abs(series(2).data()->begin()->value - 1.245) < 1e-9);
            QCOMPARE(cell(1, 28), number(1.245));
        }
        // The label lists the plots on which the operator's figure can be drawn; a slope is
        // limited to E(t), so its choice of plot is also fixed below.
        QCOMPARE(w().Label55->text(),
                op == 1 ? u"E(t)"_s : (op == 5 ? u"E(t), E(I), I(E)"_s : u"E(t), E(I)"_s));
        QCOMPARE(w().RadioButton45->isChecked(), op == 1);
        QCOMPARE(w().RadioButton35->isEnabled(), op != 1);
        QVERIFY(w().RadioButton37->isChecked() && !w().RadioButton38->isEnabled());

        // The current is no operand E(t) can show: only the points used.
        choose(w().ComboBox22, 1);
        QVERIFY(redraw());
        QCOMPARE(series(3).dataCount(), Points);
        QCOMPARE(series(2).dataCount(), 0);
    }

    void integralHatchesAndBoundsKeepTheirOrder()
    {
        openReport();
        openSpecialParameter(0, u"10"_s, u"5"_s);
        // Bounds in time typed in reverse are exchanged, and the step is read from its end.
        QCOMPARE(w().Edit8->text(), u"5"_s);
        // The exchange must reach the fields themselves, so that what is typed there matches what
        // was computed.
        QCOMPARE(w().Edit9->text(), u"10"_s);
        QCOMPARE(w().Edit8->palette().color(QPalette::Base), QColor(0, 255, 0));
        QVERIFY(w().RadioButton36->isChecked());
        // Only six points lie in 5 to 10 s, so more than ten data show that the figure is more
        // than a line through those points.
        QVERIFY(series(2).dataCount() > 2 * 5);
        QVERIFY(w().RadioButton38->isEnabled());

        // A bound that is no number is told once, and the table goes on without the parameter.
        w().Edit9->setText(u"5-3"_s);
        // Cleared after the text is set, so the one message counted comes from the two passes; the
        // second pass must not repeat it.
        m_program->main().clearMessageWindow();
        QVERIFY(redraw());
        QVERIFY(redraw());
        QCOMPARE(messages().size(), 1);
        QCOMPARE(w().Edit9->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(cell(1, 28), QString());
        // The other columns are still filled, so a bad bound costs the table only the parameter's
        // own column.
        QCOMPARE(cell(1, 9), u"50"_s);
        QCOMPARE(series(2).dataCount(), 0);
    }

    void pickingWritesTheValueUnderThePointer()
    {
        openReport();
        openSpecialParameter(2);
        QTest::mouseClick(w().BitBtn35, Qt::LeftButton);
        // PickMode says which field the next press fills: 1 is the lower bound in Edit8, 3 the
        // baseline level in Edit10, and 0 means no picking is under way.
        QCOMPARE(w().PickMode, 1);
        QVERIFY(!w().BitBtn35->isEnabled());
        const QPoint at(w().Chart1->width() / 2, w().Chart1->height() / 2);
        QTest::mouseMove(w().Chart1, at);
        QVERIFY(w().Shape1->isVisible());
        QCOMPARE(w().Shape1->x(), at.x());
        // Taken before the press, while the axis still has the range the pointer was placed in.
        const double value = w().Chart1->xAxis->pixelToCoord(at.x());
        // The guide line lies under the pointer, so the press is sent to it and not to the chart,
        // with the position mapped into its own coordinates.
        QTest::mousePress(w().Shape1, Qt::LeftButton, {}, w().Shape1->mapFrom(w().Chart1, at));
        QCOMPARE(w().Edit8->text(),
                QString::fromStdString(
                        processing::pickedValueText(value, ui::regionalDecimalSeparator())));
        QCOMPARE(w().PickMode, 0);
        QVERIFY(w().BitBtn35->isEnabled() && !w().Shape1->isVisible());

        // The baseline level is picked along the vertical axis; Esc cancels without a change.
        w().RadioButton2->setChecked(true);
        // The baseline level belongs to the integral, so the current is chosen as operand and
        // operator 0 is set. A pass must run before the pick button is expected to be enabled.
        choose(w().ComboBox22, 1);
        choose(w().ComboBox23, 0);
        QVERIFY(redraw());
        QVERIFY(w().BitBtn37->isEnabled());
        QTest::mouseClick(w().BitBtn37, Qt::LeftButton);
        QCOMPARE(w().PickMode, 3);
        const QPoint low = at + QPoint(10, 30);
        QTest::mouseMove(w().Chart1, low);
        // A level is picked with a horizontal guide, so y follows the pointer here where x did
        // before.
        QCOMPARE(w().Shape1->y(), low.y());
        const double level = w().Chart1->yAxis->pixelToCoord(low.y());
        QTest::mousePress(w().Shape1, Qt::LeftButton, {}, w().Shape1->mapFrom(w().Chart1, low));
        QCOMPARE(w().Edit10->text(),
                QString::fromStdString(
                        processing::pickedValueText(level, ui::regionalDecimalSeparator())));
        const QString before = w().Edit9->text();
        QTest::mouseClick(w().BitBtn36, Qt::LeftButton);
        QTest::keyClick(w().Chart1, Qt::Key_Escape);
        QCOMPARE(w().PickMode, 0);
        QVERIFY(w().BitBtn36->isEnabled());
        QCOMPARE(w().Edit9->text(), before);
    }

    void viewSettingsGoToTheirCharts()
    {
        QVERIFY(redraw());
        // The histogram's bottom axis keeps the grid it has of its own (none).
        const bool histogramGrid = w().Chart2->xAxis->grid()->visible();
        w().CheckBox10->setChecked(false); // "ОсьX" grid: Chart1 and Chart3 only
        w().CheckBox6->setChecked(false); // "ОсьY" grid: all three
        w().CheckBox9->setChecked(false);
        choose(w().ComboBox7, 3);
        QVERIFY(!w().Chart1->xAxis->grid()->visible() && !w().Chart3->xAxis->grid()->visible());
        QCOMPARE(w().Chart2->xAxis->grid()->visible(), histogramGrid);
        for (QCustomPlot *chart : {w().Chart1, w().Chart2, w().Chart3}) {
            QVERIFY(!chart->yAxis->grid()->visible());
            QVERIFY(!chart->xAxis->visible());
            // Item 3 gives 14 point labels on all three charts, even though the axes are hidden.
            QCOMPARE(chart->xAxis->tickLabelFont().pointSize(), 14);
        }
        // Item "1" draws no frame, "2" a frame of pen width 1; the ticks of item k are 4k + 3.
        choose(w().ComboBoxEx5, 1);
        // Both boxes are set by index counted from 0: index 1 is the frame item "2", and index 2
        // gives ticks of 4 * 2 + 3 = 11 pixels. Chart2 gets no frame.
        choose(w().ComboBoxEx4, 2);
        QVERIFY(redraw());
        QVERIFY(w().Chart1->xAxis2->visible() && w().Chart3->yAxis2->visible());
        QCOMPARE(w().Chart1->xAxis2->basePen().width(), 1);
        QVERIFY(!w().Chart2->xAxis2->visible());
        QCOMPARE(w().Chart1->yAxis->tickLengthOut(), 11);
        choose(w().ComboBoxEx5, 0);
        QVERIFY(redraw());
        QVERIFY(!w().Chart1->xAxis2->visible());

        // Margins: typed, stepped within 1..100, and a text that is no integer keeps them.
        w().Edit1->setText(u"99"_s);
        QTest::mouseClick(w().SpeedButton9, Qt::LeftButton);
        // The first press steps 99 to 100; the second finds the upper limit and stays there.
        QTest::mouseClick(w().SpeedButton9, Qt::LeftButton);
        QCOMPARE(w().Edit1->text(), u"100"_s);
        QCOMPARE(w().Chart1->plotLayout()->margins().left(), 100);
        // The right margin also leaves room for Panel17, so it is the typed margin plus the
        // panel's width.
        QCOMPARE(w().Chart1->plotLayout()->margins().right(), 100 + w().Panel17->width());
        m_program->main().clearMessageWindow();
        w().Edit1->setText(u"1.5"_s);
        QVERIFY(redraw());
        QVERIFY(redraw());
        // Two passes meet the same bad text but report it once, and the margin already applied
        // stays.
        QCOMPARE(messages().size(), 1);
        QCOMPARE(w().Chart1->plotLayout()->margins().left(), 100);

        // Offsets: the ladder, on Chart1 and Chart3 only.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(w().SpeedButton6, Qt::LeftButton);
        // The rungs are unevenly spaced: one press down from 28 lands on 8.
        QCOMPARE(w().ProcessingAxisOffsets[0], 28);
        QTest::mouseClick(w().SpeedButton7, Qt::LeftButton);
        QCOMPARE(w().ProcessingAxisOffsets[0], 8);
        QVERIFY(redraw());
        const QCPRange range = w().Chart1->xAxis->range();
        const double perPixel = range.size() / w().Chart1->axisRect()->width();
        // The data start at t = 0, so the distance from the axis's lower end to 0, divided by the
        // units one pixel covers, must be the 8 pixels of the offset.
        QCOMPARE(qRound((0.0 - range.lower) / perPixel), 8);
    }

    void unitBoxesRescaleTheTypedValues()
    {
        w().RadioButton9->setChecked(true); // E(I): bounds in current
        QVERIFY(redraw());
        QCOMPARE(w().ComboBox24->currentIndex(), 1);
        // With the current as operand and E(I) on screen, the bounds and the baseline level are
        // all currents, so one change of the current unit must rescale all three fields.
        choose(w().ComboBox22, 1);
        w().Edit10->setText(u"2"_s);
        w().Edit8->setText(u"1"_s);
        w().Edit9->setText(u"3"_s);
        choose(w().ComboBox15, 1);
        // Item 1 of ComboBox15 is the milliampere, so the same currents read a thousand times
        // larger: 2 becomes 2000.
        QCOMPARE(w().Edit10->text(), u"2000"_s);
        QCOMPARE(w().Edit8->text(), u"1000"_s);
        QCOMPARE(w().Edit9->text(), u"3000"_s);
        // The impedance box runs the same handler: with the factor kept nothing moves.
        choose(w().ComboBox21, 2);
        QCOMPARE(w().Edit8->text(), u"1000"_s);
        // A potential unit leaves the current's values.
        choose(w().ComboBox16, 3);
        QCOMPARE(w().Edit10->text(), u"2000"_s);
        QVERIFY(redraw());
        QCOMPARE(w().Label61->text(), u"мА"_s);
        QCOMPARE(w().Label59->text(), u"мА"_s);
        // Operand 2 is a power: its label changes unit with the operand, without a new choice in
        // the unit boxes.
        choose(w().ComboBox22, 2);
        QVERIFY(redraw());
        QCOMPARE(w().Label61->text(), u"мВт"_s);
    }
};

} // namespace ovalis::test

// Supplies main with a QApplication and runs the slots. The .moc include after it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ovalis::test::ProcessingReportTest)
#include "ProcessingReportTest.moc"
