/*
 * Checks the navigation grid and the data table of the processing window without starting the
 * whole program. A Scene ties both widgets to one store, one selection panel and the same two
 * colour boxes. The tests change the store or its Selection, call fill or SyncNavigationGrid
 * themselves to bring a widget up to date, or send it mouse events, then compare model texts,
 * painted pixels, Selection fields and emitted signals. Store indices and grid rows in the helpers
 * count from 1, while model rows count from 0, so many expected values differ by one.
 */
#include "WindowWait.h"
#include "core/data/OpenDataStore.h"
#include "ui/processing/DataTable.h"
#include "ui/processing/NavigationGrid.h"
#include "ui/widgets/TPopupform.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

#include <memory>

using namespace ovalis;
using namespace Qt::StringLiterals;

namespace {

// The two entries must differ, or a shown step could not be told from a hidden one by its pixel.
constexpr int StepColour = 9; ///< palette entries the steps and the chart background take
constexpr int Background = 7;

data::StepRecord dcStep(int points, std::uint8_t shown, std::uint8_t colour = StepColour)
{
    data::StepRecord step;
    // Each value follows from the point number, so a cell's text shows which point it came from:
    // point 2 is 0.002 s, 0.100002 V and 0.002 A.
    for (int k = 1; k <= points; ++k)
        step.appendDcPoint(0.001 * k, 0.1 + 1e-6 * k, 1e-3 * k);
    step.Shown = shown;
    step.ColourIndex = colour;
    return step;
}

/// Block 1: cycles 1 and 2 with steps 1..3 (step 2 of cycle 2 hidden) and cycle 5 with
/// impedance points only; block 2: cycles 3 and 7 only, steps 1 and 4 shown.
void fillStoreWithGaps(data::OpenDataStore &store)
{
    data::DataBlock first;
    for (int c : {1, 2})
        for (int s : {1, 2, 3})
            first.step(c, s) = dcStep(3, c == 2 && s == 2 ? 0 : 1);
    // Asking for step(5, 1) creates it. It gets one impedance point and no DC point, which is why
    // cycle 5 has no row in the grid.
    first.step(5, 1).appendAcPoint(100.0, 2.0, -1.0);
    data::DataBlock second;
    for (int c : {3, 7})
        for (int s : {1, 4})
            second.step(c, s) = dcStep(2, 1);
    // The order of the two calls gives the blocks their numbers, 1 and 2.
    store.appendBlock(std::move(first));
    store.appendBlock(std::move(second));
}

/// The processing window's pieces the grids need: the palette and background boxes, the
/// column pop-up, and the open data.
struct Scene
{
    data::OpenDataStore store;
    processing::SelectionPanel panel;
    ui::TColorBox palette;
    ui::TColorBox background;
    ui::TPopupform popup;
    // Declared after the store, panel, boxes and pop-up, so the grid and the table are destroyed
    // before the objects they were given.
    std::unique_ptr<ui::NavigationGrid> grid;
    std::unique_ptr<ui::DataTable> table;

    Scene()
    {
        // Both boxes are filled and the background chosen before stepColours is handed them, so
        // the widgets start with the colours the tests compare against.
        ui::FillColourPalette(palette);
        ui::FillColourPalette(background);
        background.setCurrentIndex(Background);
        grid = std::make_unique<ui::NavigationGrid>(
                store, panel, ui::stepColours(palette, background));
        table = std::make_unique<ui::DataTable>(store, panel, ui::stepColours(palette, background));
        table->setColumnPopup(&popup);
    }

    // Takes the row from 1, with 0 standing for the header, and the column as the model has it.
    // Columns 0 and 1 hold block and cycle, so step s is in column s + 1: cell(4, 5) is model row
    // 3, block 2, cycle 7, step 4 in the filled store.
    QRect cell(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row - 1, column));
    }

    /// The colour painted near the bottom right corner of a grid cell, clear of the circle.
    QColor painted(int row, int column) const
    {
        // grab renders the viewport on the spot, so a changed flag shows without waiting for a
        // repaint.
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(cell(row, column).bottomRight() - QPoint(2, 2));
    }
};

// The display text of a model cell; unlike Scene::cell, the row counts from 0.
QString text(const QAbstractItemModel &model, int row, int column)
{
    return model.index(row, column).data().toString();
}

/// Counts the cells a view paints, passing each on to the view's own painter.
class CountingPainter : public QStyledItemDelegate
{
public:
    // The inner delegate is held by reference and must outlive this one.
    CountingPainter(QAbstractItemDelegate &inner, QObject *parent)
        : QStyledItemDelegate(parent),
          m_inner(inner)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
            const QModelIndex &index) const override
    {
        ++painted;
        m_inner.paint(painter, option, index);
    }

    // Mutable because paint is const in the base class. It counts cells, not rows, and is never
    // reset.
    mutable int painted = 0;

private:
    QAbstractItemDelegate &m_inner;
};

} // namespace

// Each test builds its own Scene, so selection, shown flags and widgets start afresh and the tests
// do not depend on their order.
class ProcessingGridsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void gridListsBlocksAndCyclesWithGaps()
    {
        Scene s;
        s.grid->fill();
        QCOMPARE(s.grid->model()->rowCount(), 1); // no open data: one empty row
        QCOMPARE(text(*s.grid->model(), 0, 0), QString());
        fillStoreWithGaps(s.store);
        s.grid->fill();
        const QAbstractItemModel &model = *s.grid->model();
        // One row for each cycle with DC points: two from block 1, whose cycle 5 is left out, and
        // two from block 2.
        QCOMPARE(model.rowCount(), 4);
        const QStringList rows = {u"1 1"_s, u"1 2"_s, u"2 3"_s, u"2 7"_s};
        for (int r = 0; r < 4; ++r)
            QCOMPARE(text(model, r, 0) + u' ' + text(model, r, 1), rows[r]);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"Блок"_s);
        QCOMPARE(model.headerData(11, Qt::Horizontal).toString(), u"10"_s);

        s.grid->resize(205, 200);
        s.grid->show();
        OVALIS_WAIT_WINDOW(*s.grid, Exposed);
        const QColor stepColour = s.palette.colorAt(StepColour);
        // Column 3 is step 2 and column 5 is step 4. Row 2 is cycle 2 of block 1, whose step 2 is
        // hidden; row 1 has no step 4 at all, so it gets the button colour instead of the
        // background.
        QCOMPARE(s.painted(1, 3), stepColour); // shown
        QCOMPARE(s.painted(2, 3), s.background.colorAt(Background)); // hidden
        QCOMPARE(s.painted(1, 5), s.grid->palette().color(QPalette::Button)); // no DC points
        QCOMPARE(s.painted(3, 5), stepColour);
        s.grid->grab().save(
                QDir(QString::fromUtf8(OVALIS_ARTEFACTS)).filePath(u"processing-grid.png"_s));
    }

    void clickAndDoubleClickChangeSelectionAndShownFlags()
    {
        Scene s;
        fillStoreWithGaps(s.store);
        s.grid->fill();
        s.grid->resize(205, 200);
        s.grid->show();
        OVALIS_WAIT_WINDOW(*s.grid, Exposed);
        // The spies are connected before the first click, since they record only what is emitted
        // afterwards.
        QSignalSpy picked(s.grid.get(), &ui::NavigationGrid::activeStepPicked);
        QSignalSpy toggled(s.grid.get(), &ui::NavigationGrid::shownFlagsChanged);

        QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, s.cell(4, 5).center());
        QCOMPARE(picked.count(), 1);
        QCOMPARE((std::array{s.store.Selection.ActiveBlock, s.store.Selection.ActiveCycle,
                         s.store.Selection.ActiveStep}),
                (std::array{2, 7, 4}));
        QCOMPARE((std::array{s.panel.Label6, s.panel.Label7, s.panel.Label8}),
                (std::array{2, 7, 4}));
        // No poll runs in a Scene to take the request, so it stays set until the test clears it.
        QCOMPARE(s.store.Selection.ProcessingRedrawRequest, 1);
        // The current cell carries the white circle of a shown step.
        const QImage image = s.grid->viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(s.cell(4, 5).topLeft() + QPoint(5, 5)), QColor(Qt::white));

        // Clicks on the block column and on the header change nothing.
        s.store.Selection.ProcessingRedrawRequest = 0;
        QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, s.cell(1, 0).center());
        // Section 3 is the header of step 2. A single click there is ignored; the double click
        // below is what acts on a header.
        QTest::mouseClick(s.grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                QPoint(s.grid->horizontalHeader()->sectionViewportPosition(3) + 5, 4));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(s.store.Selection.ProcessingRedrawRequest, 0);

        // A double click on the header "1" hides step 1 wherever it is shown, in both blocks.
        QHeaderView &header = *s.grid->horizontalHeader();
        QTest::mouseDClick(header.viewport(), Qt::LeftButton, {},
                QPoint(header.sectionViewportPosition(2) + 5, 4));
        // Four flags change, but the signal comes once for the whole action.
        QCOMPARE(toggled.count(), 1);
        for (const auto &[b, c] : {std::pair{1, 1}, {1, 2}, {2, 3}, {2, 7}})
            QCOMPARE(s.store.block(b).step(c, 1).Shown, std::uint8_t{0});
        QCOMPARE(s.store.block(1).step(1, 2).Shown, std::uint8_t{1});
        // The step was 4 after the first click, so the double click on a step's header also makes
        // that step active.
        QCOMPARE(s.store.Selection.ActiveStep, 1);
        QCOMPARE(s.painted(3, 2), s.background.colorAt(Background));

        // A double click on a cycle number toggles each step of that cycle on its own.
        QTest::mouseDClick(s.grid->viewport(), Qt::LeftButton, {}, s.cell(2, 1).center());
        QCOMPARE(toggled.count(), 2);
        // The cycle held 0, 0, 1 before this: step 1 hidden by the header, step 2 from the start,
        // step 3 shown. Toggling each gives 1, 1, 0, where setting all alike could not.
        QCOMPARE(s.store.block(1).step(2, 1).Shown, std::uint8_t{1});
        QCOMPARE(s.store.block(1).step(2, 2).Shown, std::uint8_t{1});
        QCOMPARE(s.store.block(1).step(2, 3).Shown, std::uint8_t{0});
        QCOMPARE(s.store.Selection.ActiveStep, 1);
        QCOMPARE(s.store.Selection.ActiveCycle, 2);
    }

    void gridFollowsTheNavigatorsSelection()
    {
        Scene s;
        fillStoreWithGaps(s.store);
        s.grid->fill();
        // After the first fill the current cell is the first step of the first row, column 2 and
        // not 0.
        QCOMPARE(s.grid->currentRow(), 1);
        QCOMPARE(s.grid->currentColumn(), 2);
        QSignalSpy picked(s.grid.get(), &ui::NavigationGrid::activeStepPicked);

        // The first three values are block, cycle and step; they stand for what a navigator would
        // have written before the grid is told.
        s.store.Selection = {2, 7, 4, 1, 1, 0};
        s.grid->SyncNavigationGrid();
        QCOMPARE(s.grid->currentRow(), 4);
        QCOMPARE(s.grid->currentColumn(), 5);
        // Moving the cell from code announces the pick just as a click does, and asks for a redraw
        // too.
        QCOMPARE(picked.count(), 1);
        QCOMPARE(s.panel.Label7, 7);
        QCOMPARE(s.store.Selection.ProcessingRedrawRequest, 1);

        // An impedance-only cycle has no row: grid and selection stay as the navigator set them.
        s.store.Selection = {1, 5, 1, 1, 1, 0};
        s.grid->SyncNavigationGrid();
        QCOMPARE(s.grid->currentRow(), 4);
        QCOMPARE((std::array{s.store.Selection.ActiveBlock, s.store.Selection.ActiveCycle}),
                (std::array{1, 5}));

        // The current cell survives the refill of a pass.
        s.store.Selection = {1, 2, 3, 1, 1, 0};
        s.grid->SyncNavigationGrid();
        s.grid->fill();
        // Block 1, cycle 2 is the second row and step 3 lies in column 4.
        QCOMPARE(s.grid->currentRow(), 2);
        QCOMPARE(s.grid->currentColumn(), 4);
    }

    void dataTableFormsCopiesAndPopUp()
    {
        Scene s;
        QPushButton copyT, copyE, copyI;
        s.table->attachCopyButtons(&copyT, &copyE, &copyI);
        const processing::UnitChoice units;
        // The last argument is the decimal mark of the cell texts, so 0.002 is expected as
        // "0,002".
        s.table->fill(processing::DataTableForm::Dc, units, ',');
        // This reference is used after every later fill, so fill has to refresh the same model and
        // not replace it.
        const QAbstractItemModel &model = *s.table->model();
        QCOMPARE(model.rowCount(), 1); // no open data: the header and one empty row
        QCOMPARE(s.table->table().columnText(1), u" t, с.\r\n\r\n"_s);

        fillStoreWithGaps(s.store);
        // Gives step 2 one impedance point beside its three DC points, so both forms of the table
        // have something to show for the same step.
        s.store.block(1).step(1, 2).appendAcPoint(1000.0, 12.5, -3.25);
        s.store.Selection = {1, 1, 2, 2, 1, 0};
        s.table->fill(processing::DataTableForm::Dc, units, ',');
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(text(model, 1, 0), u"2"_s);
        QCOMPARE(text(model, 1, 3), u"0,002"_s);
        // Active point 2 is model row 1.
        QCOMPARE(s.table->currentIndex().row(), 1);
        QCOMPARE(copyI.text(), u"Copy I"_s);

        QSignalSpy status(s.table.get(), &ui::DataTable::statusMessage);
        copyE.click();
        // The copied column is its heading and one line per point, each ended by CR LF; the values
        // are 0.1 + 1e-6 * k for k = 1 to 3.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                u"   E, В\r\n0,100001\r\n0,100002\r\n0,100003\r\n"_s);
        QCOMPARE(status.takeFirst().at(0).toString(), u" Данные скопированы в буфер обмена"_s);

        // Mode 1: impedance points, and a row pick moves both active points.
        s.table->fill(processing::DataTableForm::Ac, units, ',');
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"   Re, Ом"_s);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"   N"_s);
        // The button captions follow the form: the first data column now holds the frequency, not
        // the time.
        QCOMPARE(copyT.text(), u"Copy F"_s);
        QCOMPARE(text(model, 0, 3), u"-3,25"_s);
        s.table->resize(215, 300);
        s.table->show();
        OVALIS_WAIT_WINDOW(*s.table, Exposed);
        s.store.Selection = {1, 1, 1, 1, 1, 0};
        s.table->fill(processing::DataTableForm::Dc, units, ',');
        QSignalSpy point(s.table.get(), &ui::DataTable::pointSelected);
        QTest::mouseClick(s.table->viewport(), Qt::LeftButton, {},
                s.table->visualRect(model.index(2, 1)).center());
        QCOMPARE(point.count(), 1);
        // Model row 2 is point 3. The impedance index moves with it although this step has no
        // impedance points.
        QCOMPARE(s.store.Selection.ActivePoint, 3);
        QCOMPARE(s.store.Selection.ActiveAcPoint, 3);
        QCOMPARE(s.panel.Label10, 3);

        // The right button: the pop-up serves every column, header row first.
        s.table->StringGrid1MouseDown(QPoint(100, 100));
        QVERIFY(s.popup.isVisible());
        QCOMPARE(s.popup.ColumnPopupSource, std::uint8_t{3});
        QCOMPARE(s.popup.Label1->text(), u"Данные:"_s);
        QCOMPARE(s.popup.Label2->text(), u"Цикл:1, Шаг:1"_s);
        const std::vector<std::string> rows = s.popup.exportedRows();
        // The header row and the three points of the step.
        QCOMPARE(rows.size(), std::size_t{4});
        QCOMPARE(QString::fromStdString(rows[0]), u"   N\t t, с.\t   E, В\t   I, А"_s);
        QCOMPARE(QString::fromStdString(rows[3]), u"3\t0,003\t0,100003\t0,003"_s);
        s.popup.BitBtn1->click();

        // A tool shortens the step before the next pass: the table reads nothing past it.
        data::StepRecord &step = s.store.block(1).step(1, 1);
        // Element 0 of each array is not a point, so one point needs arrays of size 2.
        step.DcCount = 1;
        step.T.resize(2);
        step.E.resize(2);
        step.I.resize(2);
        // The model still has three rows here. Painting them must not index the shortened arrays;
        // the missing points read as empty text until the next fill drops their rows.
        s.table->viewport()->grab();
        QCOMPARE(text(model, 2, 1), QString());
        s.table->fill(processing::DataTableForm::Dc, units, ',');
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(text(model, 0, 2), u"0,100001"_s);
    }

    void dataTableOfALargeStepPaintsOnlyVisibleRows()
    {
        Scene s;
        data::DataBlock block;
        block.step(1, 1) = dcStep(800'000, 1);
        s.store.appendBlock(std::move(block));
        s.store.Selection = {1, 1, 1, 654'321, 1, 0};
        s.table->resize(215, 600);
        s.table->show();
        OVALIS_WAIT_WINDOW(*s.table, Exposed);
        // The view neither owns nor deletes a delegate that is replaced, so the table's own one
        // stays alive for the counter to call. The table is the counter's parent and deletes it.
        auto *counter = new CountingPainter(*s.table->itemDelegate(), s.table.get());
        s.table->setItemDelegate(counter);
        s.table->fill(processing::DataTableForm::Dc, {}, '.');
        const QAbstractItemModel &model = *s.table->model();
        QCOMPARE(model.rowCount(), 800'000);
        s.table->viewport()->grab();
        // Rows are taken as 15 pixels high, with two more for those cut off at the edges. For a
        // viewport of at most 600 pixels that is 42 rows, or 168 cells in four columns, against
        // 3.2 million in the whole table.
        const int visibleRows = s.table->viewport()->height() / 15 + 2;
        QVERIFY2(counter->painted > 0 && counter->painted <= 4 * visibleRows,
                qPrintable(QString::number(counter->painted)));
        // The active point's row is current and in view.
        const QModelIndex current = s.table->currentIndex();
        // Active point 654321 is model row 654320, far below the first screenful, so the table
        // must have scrolled to it.
        QCOMPARE(current.row(), 654'320);
        QVERIFY(s.table->viewport()->rect().intersects(s.table->visualRect(current)));
        QCOMPARE(text(model, 799'999, 0), u"800000"_s);
        // The last point's current is 1e-3 * 800000 = 800, written without a decimal mark.
        QCOMPARE(text(model, 799'999, 3), u"800"_s);
        s.table->grab().save(
                QDir(QString::fromUtf8(OVALIS_ARTEFACTS)).filePath(u"processing-table.png"_s));
    }
};

QTEST_MAIN(ProcessingGridsTest)
#include "ProcessingGridsTest.moc"
