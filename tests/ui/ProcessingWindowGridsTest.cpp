#include "ProgramFixture.h"
#include "WindowWait.h"
#include "core/common/Cp1251.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "ui/data/NavigatorTreeModel.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/StatusBar.h"
#include "ui/widgets/TPopupform.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace ovalis::test {

namespace {

    /// Block "один": cycles 1 and 2 of steps 1..3, five points each. Block "два": cycles 3 and 7
    /// of steps 1 and 2, four points each, and impedance points in step 2 of cycle 7.
    data::DataBlock block(int b)
    {
        data::DataBlock block;
        block.Header.Name = b == 1 ? "один" : "два";
        const std::vector<int> cycles = b == 1 ? std::vector{1, 2} : std::vector{3, 7};
        for (int c : cycles) {
            block.cycle(c).PhysicalCycle = c;
            for (int s = 1; s <= (b == 1 ? 3 : 2); ++s) {
                data::StepRecord &step = block.step(c, s);
                const int points = b == 1 ? 5 : 4;
                for (int k = 1; k <= points; ++k)
                    step.appendDcPoint(0.5 * k, 0.1 * b + 0.001 * k, 1e-3 * s * k);
                step.Shown = 1;
                step.ColourIndex = static_cast<std::uint8_t>(s + 1);
            }
        }
        if (b == 2)
            for (int k = 1; k <= 3; ++k)
                block.step(7, 2).appendAcPoint(31622.8 * k, 10.0 + k, -2.5 * k);
        return block;
    }

    QString cell(const QAbstractItemModel &model, int row, int column)
    {
        return model.index(row, column).data().toString();
    }

    QString local(QString number)
    {
        return number.replace(u'.', QLatin1Char(ui::regionalDecimalSeparator()));
    }

} // namespace

/// The processing window's navigation grid and data table inside the whole program: the data
/// come through files the navigator reads, and the grids drive the charts and the navigator.
class ProcessingWindowGridsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    bool m_workbookUnread = false; ///< the workbook reader was missing

    ui::TDiagramForm2 &w() { return *m_program->windows.DiagramForm2; }

    ui::TNavigatorForm &navigator() { return *m_program->windows.NavigatorForm; }

    data::OpenDataStore &store() { return m_program->core.objects().OpenData; }

    const data::DataSelection &selection() { return store().Selection; }

    bool redraw()
    {
        store().Selection.ProcessingRedrawRequest = 1;
        // The tick ends once the pass has settled and the poll runs again.
        return QTest::qWaitFor(
                [this] {
                    return selection().ProcessingRedrawRequest == 0 && w().Timer1->isActive();
                },
                ovalis::test::StateWaitMs);
    }

    std::array<int, 3> active()
    {
        return {selection().ActiveBlock, selection().ActiveCycle, selection().ActiveStep};
    }

    QRect gridCell(int row, int column)
    {
        return w().StringGrid2->visualRect(w().StringGrid2->model()->index(row - 1, column));
    }

    /// The pass's active-step series: the points of the step drawn as circles.
    QCPCurve &activeStepSeries() { return *ui::orderedSeries(*w().Chart1, 0); }

    /// The data table as it shows: its header, then each row, every column.
    QList<QStringList> shownTable()
    {
        const QAbstractItemModel &table = *w().StringGrid1->model();
        QList<QStringList> rows{{}};
        for (int c = 0; c < table.columnCount(); ++c)
            rows[0] << table.headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < table.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < table.columnCount(); ++c)
                row << cell(table, r, c);
            rows << row;
        }
        return rows;
    }

    /// Opens the data table's pop-up with the right button and presses one of its buttons,
    /// which closes it; a save writes `file`.
    void popupAction(QPushButton *ui::TPopupform::*button, const QString &file = QString())
    {
        ui::TPopupform &popup = *m_program->windows.Popupform;
        QTest::mouseClick(w().StringGrid1->viewport(), Qt::RightButton, {},
                w().StringGrid1->visualRect(w().StringGrid1->model()->index(0, 1)).center());
        QVERIFY(QTest::qWaitFor([&popup] { return popup.isVisible(); }, StateWaitMs));
        popup.ChooseSaveName = [file](const QString &, const QString &, const QString &) {
            return file;
        };
        (popup.*button)->click();
        QVERIFY(!popup.isVisible());
    }

    /// Every action of the data table's pop-up takes the four columns the table shows, the
    /// header first: the clipboard and the text file hold them as shown, joined by a tab, and
    /// the workbook holds the header as texts and each number as the number shown.
    void popupTakesEveryColumn(const QString &name)
    {
        const QList<QStringList> shown = shownTable();
        QCOMPARE(shown[0].size(), 4);
        QString text;
        for (const QStringList &row : shown)
            text += row.join(u'\t') + u"\r\n"_s;

        popupAction(&ui::TPopupform::BitBtn14);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        const QString textFile = QString::fromStdString(
                (m_program->programFolder() / (name + u".txt"_s).toStdString()).string());
        popupAction(&ui::TPopupform::BitBtn13, textFile);
        QFile written(textFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().toStdString(), common::utf8ToCp1251(text.toStdString()));

        const QString workbook = QString::fromStdString(
                (m_program->programFolder() / (name + u".xlsx"_s).toStdString()).string());
        popupAction(&ui::TPopupform::BitBtn2, workbook);
        if (QProcess::execute(u"/usr/bin/python3"_s, {u"-c"_s, u"import openpyxl"_s}) != 0) {
            // Said at the test's end, once every other check has been made.
            m_workbookUnread = true;
            return;
        }
        // Each filled row, its cells up to the last filled column: a text as it is, a number
        // as "=" and the digits the file holds for it, which read back as openpyxl's value.
        QProcess python;
        python.start(u"/usr/bin/python3"_s,
                {u"-c"_s,
                        u"import openpyxl,re,sys,zipfile\n"
                        "xml=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')\n"
                        "digits=dict(re.findall(r'<c r=\"([A-Z]+[0-9]+)\"><v>([^<]*)</v>',"
                        "xml.decode()))\n"
                        "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                        "for row in ws.iter_rows(max_col=ws.max_column):\n"
                        " out=[]\n"
                        " for c in row:\n"
                        "  if c.data_type=='n' and c.value is not None:\n"
                        "   assert float(digits[c.coordinate])==c.value, c.coordinate\n"
                        "   out.append('='+digits[c.coordinate])\n"
                        "  else: out.append(c.value or '')\n"
                        " if any(out): print('\\t'.join(out))\n"_s,
                        workbook});
        QVERIFY(python.waitForFinished(30000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QString expected = shown[0].join(u'\t') + u'\n';
        for (qsizetype r = 1; r < shown.size(); ++r)
            expected += u'=' + shown[r].join(u"\t="_s).replace(u',', u'.') + u'\n';
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()), expected);
    }

private Q_SLOTS:

    void init()
    {
        m_workbookUnread = false;
        m_program = std::make_unique<Program>();
        QVERIFY(m_program->start());
        const std::filesystem::path folder = m_program->programFolder() / "Данные";
        std::filesystem::create_directories(folder);
        for (int b : {1, 2}) {
            data::OpenDataStore one;
            one.appendBlock(block(b));
            QVERIFY(data::WriteOpenDataFile(one, folder / (b == 1 ? "a.vdf" : "b.vdf")));
        }
        navigator().setWorkFolder(folder);
        navigator().show();
        for (int row : {0, 1}) {
            navigator().ListBox1->setCurrentRow(row);
            navigator().BitBtn3Click();
        }
        QCOMPARE(static_cast<int>(store().BlockCount()), 2);
        w().resize(1400, 900);
        navigator().BitBtn10->click(); // "Диаграмма"
        OVALIS_WAIT_WINDOW(w(), Exposed);
        w().CheckBox1->setChecked(true);
        w().CheckBox2->setChecked(true);
        QVERIFY(redraw());
    }

    void cleanup() { m_program.reset(); }

    void gridPickDrawsTheStepAndListsItsPoints()
    {
        const QAbstractItemModel &rows = *w().StringGrid2->model();
        QCOMPARE(rows.rowCount(), 4);
        QStringList listed;
        for (int r = 0; r < rows.rowCount(); ++r)
            listed << cell(rows, r, 0) + u' ' + cell(rows, r, 1);
        QCOMPARE(listed, (QStringList{u"1 1"_s, u"1 2"_s, u"2 3"_s, u"2 7"_s}));
        QVERIFY(w().StringGrid2->isVisible() && w().StringGrid1->isVisible());

        // Step 2 of cycle 3 of the second block.
        QTest::mouseClick(w().StringGrid2->viewport(), Qt::LeftButton, {}, gridCell(3, 3).center());
        QCOMPARE(active(), (std::array{2, 3, 2}));
        QCOMPARE(w().Panel8Values.Label8, 2);
        QVERIFY(redraw());
        const data::StepRecord &step = store().block(2).step(3, 2);
        QCOMPARE(activeStepSeries().dataCount(), 4);
        QCOMPARE(activeStepSeries().data()->begin()->value, static_cast<double>(0.201f));
        QCOMPARE(ui::orderedSeries(*w().Chart1, step.StepNode)->dataCount(), 4);

        // The data table lists that step in the window's units.
        const QAbstractItemModel &table = *w().StringGrid1->model();
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.headerData(3, Qt::Horizontal).toString(), u"   I, А"_s);
        QCOMPARE(cell(table, 0, 0), u"1"_s);
        QCOMPARE(cell(table, 3, 1), u"2"_s);
        QCOMPARE(cell(table, 3, 2), local(u"0.204"_s));
        QCOMPARE(cell(table, 3, 3), local(u"0.008"_s));

        // A row of the table is the active point, which the chart marks.
        QTest::mouseClick(w().StringGrid1->viewport(), Qt::LeftButton, {},
                w().StringGrid1->visualRect(table.index(2, 1)).center());
        QCOMPARE(selection().ActivePoint, 3);
        QVERIFY(redraw());
        const QCPCurve &point = *ui::orderedSeries(*w().Chart1, 1);
        QCOMPARE(point.dataCount(), 1);
        QCOMPARE(point.data()->begin()->key, 1.5);
        QCOMPARE(w().StringGrid1->currentIndex().row(), 2);

        // A double click hides the step: its curve goes, and a pass moves the selection on.
        QTest::mouseDClick(
                w().StringGrid2->viewport(), Qt::LeftButton, {}, gridCell(3, 3).center());
        QCOMPARE(step.Shown, std::uint8_t{0});
        QVERIFY(redraw());
        QCOMPARE(ui::orderedSeries(*w().Chart1, step.StepNode)->dataCount(), 0);
        QCOMPARE(active(), (std::array{1, 1, 1}));
        // The same pass lists the points of the step the chart now marks.
        QCOMPARE(table.rowCount(), 5);
        QCOMPARE(cell(table, 4, 2), local(u"0.105"_s));
    }

    void navigatorAndGridFollowEachOther()
    {
        QTreeView &tree = *navigator().TreeView1;
        auto &nodes = dynamic_cast<ui::NavigatorTreeModel &>(*tree.model());
        auto pick = [&tree](const QModelIndex &node) {
            tree.scrollTo(node);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
        };
        tree.expandAll();

        // A step picked in the tree moves the grid's current cell to it.
        pick(nodes.indexAt(store().block(2).step(7, 1).StepNode));
        QCOMPARE(active(), (std::array{2, 7, 1}));
        QCOMPARE(w().StringGrid2->currentRow(), 4);
        QCOMPARE(w().StringGrid2->currentColumn(), 2);
        QCOMPARE(w().Panel8Values.Label6, 2);

        // A cycle moves the row only; the move picks the cell, so the step is the grid's.
        QTest::mouseClick(w().StringGrid2->viewport(), Qt::LeftButton, {}, gridCell(1, 4).center());
        QCOMPARE(active(), (std::array{1, 1, 3}));
        const QModelIndex firstBlock = nodes.index(0, 0);
        QModelIndex cycle2;
        for (QModelIndex at = firstBlock; at.isValid() && !cycle2.isValid();
                at = tree.indexBelow(at))
            if (at.data().toString() == u"Цикл:  2"_s)
                cycle2 = at;
        pick(cycle2);
        QCOMPARE(active(), (std::array{1, 2, 3}));
        QCOMPARE(w().StringGrid2->currentRow(), 2);
        QCOMPARE(w().StringGrid2->currentColumn(), 4);
    }

    void impedanceFormCopiesAndThePopUp()
    {
        QTest::mouseClick(w().StringGrid2->viewport(), Qt::LeftButton, {}, gridCell(4, 3).center());
        w().RadioButton33->setChecked(true); // AC only
        QVERIFY(redraw());
        const QAbstractItemModel &table = *w().StringGrid1->model();
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.headerData(1, Qt::Horizontal).toString(), u" F, Гц"_s);
        QCOMPARE(w().BitBtn2->text(), u"Copy Re"_s);
        // Every number reads whole in its column.
        const QFontMetrics metrics(w().StringGrid1->font());
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < 4; ++c)
                QVERIFY2(metrics.horizontalAdvance(cell(table, r, c)) + 2
                                <= w().StringGrid1->columnWidth(c),
                        qPrintable(cell(table, r, c)));
        w().BitBtn2->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"   Re, Ом\r\n11\r\n12\r\n13\r\n"_s);
        QCOMPARE(w().StatusBar1->panelText(2), u" Данные скопированы в буфер обмена"_s);
        const QLabel &panel = *w().StatusBar1->findChildren<QLabel *>().back();
        QVERIFY(panel.width() >= panel.fontMetrics().horizontalAdvance(panel.text()));
        QVERIFY(w().Timer2->isActive());

        // The right button opens the program's pop-up on the table's columns.
        ui::TPopupform &popup = *m_program->windows.Popupform;
        QTest::mouseClick(w().StringGrid1->viewport(), Qt::RightButton, {},
                w().StringGrid1->visualRect(table.index(0, 2)).center());
        QVERIFY(QTest::qWaitFor([&popup] { return popup.isVisible(); }, ovalis::test::StateWaitMs));
        QCOMPARE(popup.ColumnPopupSource, std::uint8_t{3});
        QCOMPARE(popup.Label2->text(), u"Цикл:7, Шаг:2"_s);
        QCOMPARE(QString::fromStdString(popup.exportedRows().back()),
                u"3\t94868\t13\t"_s + local(u"-7.5"_s));
        // Resizing the window closes it.
        w().resize(1300, 900);
        QVERIFY(!popup.isVisible());

        // Back to DC: the same step lists its DC points again.
        w().BitBtn19->click();
        QVERIFY(redraw());
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(w().BitBtn2->text(), u"Copy E"_s);
    }

    void dataTablePopUpTakesEveryColumn()
    {
        // A time and a frequency whose 16 digits are not the ones the table shows.
        store().block(1).step(1, 1).T[2] = 996.07;
        store().block(2).step(7, 2).F[2] = 996.07;
        QVERIFY(redraw());
        QCOMPARE(active(), (std::array{1, 1, 1}));
        QCOMPARE(cell(*w().StringGrid1->model(), 1, 1), local(u"996.07"_s));
        popupTakesEveryColumn(u"постоянный ток"_s);
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(w().StringGrid2->viewport(), Qt::LeftButton, {}, gridCell(4, 3).center());
        w().RadioButton33->setChecked(true); // AC only
        QVERIFY(redraw());
        QCOMPARE(
                w().StringGrid1->model()->headerData(3, Qt::Horizontal).toString(), u"   Im, Ом"_s);
        QCOMPARE(cell(*w().StringGrid1->model(), 1, 1), local(u"996.07"_s));
        popupTakesEveryColumn(u"импеданс"_s);
        if (m_workbookUnread)
            QSKIP("python3-openpyxl is not installed: the workbooks written were not read back");
    }
};

} // namespace ovalis::test

QTEST_MAIN(ovalis::test::ProcessingWindowGridsTest)
#include "ProcessingWindowGridsTest.moc"
