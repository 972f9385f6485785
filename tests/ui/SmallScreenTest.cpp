#include "ProgramFixture.h"
#include "TestScreenMain.h"
#include "WindowWait.h"
#include "app/ProgramWindows.h"
#include "core/catalogue/CatalogueEntry.h"
#include "core/device/SharedState.h"
#include "core/techniques/ModeKind.h"
#include "ui/main/TMainForm.h"
#include "ui/service/TCLForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TColorBox.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// The visible controls of a window that its edge cuts: what a scroll area holds can be
/// scrolled to, and what an inner panel clips is hidden on purpose, so neither counts.
QStringList controlsCutByTheEdge(QWidget &window)
{
    QStringList cut;
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (!control->isVisibleTo(&window) || control->isWindow())
            continue;
        QRect shown(QPoint(0, 0), control->size());
        bool scrolled = false;
        QWidget *widget = control;
        while (widget->parentWidget() != &window) {
            QWidget *parent = widget->parentWidget();
            shown.translate(widget->pos());
            if (auto *area = qobject_cast<QAbstractScrollArea *>(parent->parentWidget());
                    area != nullptr && area->viewport() == parent) {
                scrolled = true;
                break;
            }
            shown &= parent->rect();
            widget = parent;
        }
        if (scrolled || shown.isEmpty())
            continue;
        shown.translate(widget->pos());
        if (!window.rect().contains(shown))
            cut << control->objectName();
    }
    return cut;
}

void verifyFits(QWidget &window)
{
    const QRect area = window.screen()->availableGeometry();
    QVERIFY2(area.contains(window.frameGeometry()),
            qPrintable(window.objectName() + u" "_s + QString::number(window.width()) + u"x"_s
                    + QString::number(window.height())));
    const QStringList cut = controlsCutByTheEdge(window);
    QVERIFY2(cut.isEmpty(), qPrintable(window.objectName() + u": "_s + cut.join(u", "_s)));
}

/// The program with a model of the catalogue loaded, every channel it has idle and switched on.
void loadModel(Program &program, catalogue::EntryId model)
{
    program.main().Catalogue.FillModelCapabilities(model);
    device::SharedState &state = program.core.State;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        const std::uint8_t present = ch <= program.core.Config.ChannelCount ? 1 : 0;
        state.ChannelBoardType[ch].store(present);
        state.ChannelWorkState[ch].store(present);
        state.ChannelEnabled[ch].store(1);
    }
    state.LinkUp.store(1);
    state.ConnectionReady.store(1);
}

} // namespace

/// The windows on the screen the test is run with: 1366x768 unless OVALIS_TEST_SCREEN says
/// otherwise.
class SmallScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void everyWindowFitsTheWorkAreaWithItsControlsInReach()
    {
        Program program;
        QVERIFY(program.start());
        for (QWidget *window : program.windows.creationOrder()) {
            window->show();
            OVALIS_WAIT_WINDOW(*window, Exposed);
            verifyFits(*window);
            if (window != &program.main())
                window->hide();
        }

        // The editor at its tallest: the value table opened out with the chart shown.
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        editor.BitBtn12Click();
        QCoreApplication::processEvents();
        verifyFits(editor);
        auto *scroller = editor.findChild<QScrollArea *>(u"WorkFormScroller"_s);
        if (editor.designedSize().height() + 4 <= editor.screen()->availableGeometry().height()) {
            QCOMPARE(scroller, nullptr);
            QCOMPARE(editor.size(), editor.designedSize());
        } else {
            QVERIFY(scroller != nullptr);
            QCOMPARE(scroller->widget()->size(), editor.designedSize());
            // The bottom row of buttons can be scrolled into view.
            scroller->ensureWidgetVisible(editor.Panel2);
            const QRect bottom(editor.Panel2->mapTo(&editor, QPoint(0, 0)), editor.Panel2->size());
            QVERIFY(editor.rect().contains(bottom));
        }
        // Folded again, it is as high as it is laid out for wherever it fits.
        editor.BitBtn11Click();
        QCoreApplication::processEvents();
        verifyFits(editor);
        if (editor.designedSize().height() < editor.screen()->availableGeometry().height())
            QCOMPARE(editor.height(), editor.designedSize().height());
    }

    // The editor's forecast of every technique shows whole in its status panels, its duration
    // in the unit with the longest caption and in the one that gives the most digits.
    void everyTechniquesForecastShowsWholeInTheEditorsStatusPanels()
    {
        Program program;
        QVERIFY(program.start());
        for (std::size_t k = 1; k <= techniques::ModeKindCount; ++k)
            program.core.Config.TechniqueAvailable[k] = 1;
        ui::TWorkForm &editor = *program.windows.WorkForm;
        editor.show();
        OVALIS_WAIT_WINDOW(editor, Exposed);
        const QList<QLabel *> panels = editor.StatusBar1->findChildren<QLabel *>();
        QCOMPARE(panels.size(), 3);
        QStringList cut;
        for (int k = 1; k <= techniques::ModeKindCount; ++k) {
            const auto kind = static_cast<techniques::ModeKind>(k);
            QTest::mouseClick(editor.modeEntry(kind), Qt::LeftButton);
            for (const int unit : {0, 4}) {
                editor.ComboBox32->setCurrentIndex(unit);
                (void)editor.ValidateMode();
                QCoreApplication::processEvents(); // the status bar's layout
                if (editor.StatusBar1->panelText(2).isEmpty())
                    cut << u"%1: no forecast"_s.arg(k);
                for (const QLabel *panel : panels) {
                    const QFontMetrics metrics(panel->font());
                    // A framed label sets its text in by half an x.
                    const int needed = metrics.horizontalAdvance(panel->text())
                            + metrics.horizontalAdvance(u'x') / 2;
                    if (needed > panel->contentsRect().width()
                            || !editor.rect().contains(
                                    panel->mapTo(&editor, panel->rect().bottomRight())))
                        cut << u"%1: \"%2\" needs %3 px, has %4"_s.arg(k)
                                        .arg(panel->text())
                                        .arg(needed)
                                        .arg(panel->contentsRect().width());
                }
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // Where the work area is large enough, a window is the size it is laid out for and nothing
    // of it scrolls; where it is not, it scrolls in both directions it lacks.
    void aWindowScrollsOnlyWhereTheAreaIsTooSmall()
    {
        Program program;
        QVERIFY(program.start());
        ui::TCLForm &calibration = *program.windows.CLForm;
        calibration.show();
        OVALIS_WAIT_WINDOW(calibration, Exposed);
        auto *scroller = calibration.findChild<QScrollArea *>(u"CLFormScroller"_s);
        const QSize room = calibration.screen()->availableGeometry().size();
        if (calibration.designedSize().width() <= room.width()) {
            QCOMPARE(scroller, nullptr);
            QCOMPARE(calibration.size(), calibration.designedSize());
            return;
        }
        QVERIFY(scroller != nullptr);
        QVERIFY(scroller->horizontalScrollBar()->isVisible());
        QVERIFY(!scroller->verticalScrollBar()->isVisible());
        // The far right of the controls comes into view as the bar moves.
        QWidget &page = *scroller->widget();
        QCOMPARE(page.size(), calibration.designedSize());
        const auto pageRight = [&] {
            return page.mapTo(&calibration, QPoint(page.width(), 0)).x();
        };
        QVERIFY(pageRight() > calibration.width());
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        QCOMPARE(pageRight(), scroller->viewport()->width());
    }

    void theCompactChannelTableScrollsToItsLastRowWithItsControls_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("one channel") << int(catalogue::EntryId::Maple4);
        QTest::newRow("eight channels") << int(catalogue::EntryId::PoplarBoard3);
    }

    void theCompactChannelTableScrollsToItsLastRowWithItsControls()
    {
        QFETCH(int, model);
        Program program;
        QVERIFY(program.start());
        loadModel(program, static_cast<catalogue::EntryId>(model));
        ui::TMainForm &main = program.main();
        // Every channel side by side where there are several.
        main.SingleChannelView = program.core.Config.ChannelCount == 1 ? 1 : 0;
        main.BitBtn25->click();
        main.RefreshChannelTable();
        QCOMPARE(main.StringGrid1->height(), 161);
        verifyFits(main);

        QTableWidget &table = *main.StringGrid1;
        QScrollBar &bar = *table.verticalScrollBar();
        QVERIFY(bar.isVisible());
        // Nothing covers the bar: not the oscillograms of the one-channel view.
        const QRect barRect(bar.mapTo(main.centralWidget(), QPoint(0, 0)), bar.size());
        QVERIFY(!main.Panel4->isVisible() || !main.Panel4->geometry().intersects(barRect));
        QVERIFY(main.width() >= main.Panel4->geometry().right() + 1);

        const int column = program.core.Config.ChannelCount;
        auto cellOf = [&](int row) { return table.visualRect(table.model()->index(row, column)); };

        struct Control
        {
            QWidget *widget;
            int row;
        };

        const Control controls[] = {{main.CheckBox[column], 2}, {main.RadioButton[column], 3},
                {main.ColorBox[column], 4}};
        auto verifyOverTheirCells = [&] {
            for (const Control &control : controls) {
                const QRect cell = cellOf(control.row);
                QCOMPARE(control.widget->y(), cell.y());
                QVERIFY(control.widget->x() >= cell.x());
                QVERIFY(control.widget->geometry().right() <= cell.right());
            }
        };
        verifyOverTheirCells();
        QVERIFY(!table.viewport()->rect().contains(cellOf(17)));

        // The user drags the bar to its end: the experiment name's row comes into view, and the
        // controls leave with their rows.
        bar.setValue(bar.maximum());
        QVERIFY(table.viewport()->rect().contains(cellOf(17)));
        QCOMPARE(table.item(17, 0)->text(), u"Название"_s);
        verifyOverTheirCells();
        QVERIFY(main.CheckBox[column]->geometry().bottom() < 0);
        // The name can be typed there: its field opens over the cell, in view.
        table.setCurrentCell(17, column);
        table.edit(table.model()->index(17, column));
        QLineEdit *editor = nullptr;
        QVERIFY(QTest::qWaitFor(
                [&] {
                    for (QLineEdit *field : table.viewport()->findChildren<QLineEdit *>())
                        if (field->isVisible())
                            editor = field;
                    return editor != nullptr;
                },
                ovalis::test::StateWaitMs));
        QVERIFY(table.viewport()->rect().contains(editor->geometry()));
        QTest::keyClicks(editor, u"cv1"_s);
        QCOMPARE(editor->text(), u"cv1"_s);
        QTest::keyClick(editor, Qt::Key_Escape);

        // A poll tick leaves them where they are; scrolled back, they are where they began.
        main.RefreshChannelTable();
        verifyOverTheirCells();
        bar.setValue(0);
        verifyOverTheirCells();
        QCOMPARE(main.CheckBox[column]->y(), 2 * 18);

        // The full view shows every row without a bar, from the first.
        bar.setValue(bar.maximum());
        main.BitBtn26->click();
        QVERIFY(!bar.isVisible());
        QCOMPARE(table.verticalScrollBar()->value(), 0);
        verifyOverTheirCells();
    }
};

// The offscreen screen is made the size the test is about.
int main(int argc, char **argv)
{
    return ovalis::test::execOnTestScreen<SmallScreenTest>(argc, argv);
}

#include "SmallScreenTest.moc"
