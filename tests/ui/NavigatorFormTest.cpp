/*
 * Tests the data navigator by writing small data files to a work folder, opening them through real
 * mouse clicks and comparing the tree, the panels and the open data store. openNavigator()
 * prepares the files "a" and "b" and shows the window, addFile() loads one from the list, and
 * clickNode() selects a branch of the tree. The tree and the store must agree after each action,
 * with blocks, cycles and steps counted from 1. The later tests cover failed reads, the question
 * asked when the program closes with edited data, and the save dialog's file names and folders.
 * Answers to modal dialogs are set up before the click or close() that opens them.
 */
#include "ProgramFixture.h"
#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "core/data/ExperimentDataFile.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TNavigatorPop.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/NamedControls.h"
#include "ui/widgets/StatusBar.h"

#include <QTest>

using namespace ovalis;
using namespace Qt::StringLiterals;

namespace {

/// A data file of one block named `name`: cycle 1 with steps 1 and 2, cycle 3 with step 1,
/// the last step's 4 points followed by `morePoints` more.
void writeDataFile(const std::filesystem::path &path, const std::string &name, int morePoints = 0)
{
    std::vector<std::string> lines = {"bn 1", "bi " + name, "da 01.02.2024", "ti 10:00:00",
            "us описание " + name, "is P-8", "cn 2"};
    // Appends one step: its header lines, then `points` lines numbered from 0, then the closing
    // "de " line. `pe` is passed as text so that it reaches the file exactly as written.
    auto step = [&](int c, int s, int points, const std::string &pe) {
        for (const std::string &line : {"cy " + std::to_string(c), "cr " + std::to_string(c),
                     "st " + std::to_string(s), std::string("dv 1"), std::string("sc 3"),
                     std::string("sm Шаг завершен"), std::string("ww 1"), "pe " + pe,
                     std::string("cs 0.05"), std::string("ws 12.5")})
            lines.push_back(line);
        for (int k = 0; k < points; ++k)
            lines.push_back("dp  " + std::to_string(k) + "     0.1     1e-6     ");
        lines.push_back("de ");
    };
    step(1, 1, 3, "0.25");
    step(1, 2, 2, "-1.5");
    // Cycle 2 is left out on purpose, so a cycle's number differs from its position: cycle 3 is
    // the second one in the file.
    step(3, 1, 4 + morePoints, "0");
    std::string bytes;
    // The source strings are UTF-8, while the file is written in code page 1251 with CR LF line
    // ends.
    for (const std::string &line : lines)
        bytes += common::utf8ToCp1251(line) + "\r\n";
    // A failed check returns from this helper only. The test is marked as failed, but its
    // remaining lines still run.
    QVERIFY(common::writeFileAtomically(path, bytes));
}

// Searches depth first and returns the first row whose text matches exactly, or an invalid index
// if there is none. An invalid `parent` stands for the root, so a failed inner search passed on as
// the parent widens the search to the whole tree.
QModelIndex findText(QAbstractItemModel *model, const QString &text, const QModelIndex &parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
        QModelIndex inner = findText(model, text, index);
        if (inner.isValid())
            return inner;
    }
    return {};
}

} // namespace

// The slots are the tests. The functions in the plain private section are helpers, which Qt Test
// does not run.
class NavigatorFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsAddsSelectsAndRemoves();
    void popupFollowsTheRightClick();
    void showsTheLastLineCount();
    void failedReadLeavesTheWindowUsable();
    void closingWithEditedDataAsksToSaveThem();
    void saveWritesTheTypedNameAndAsksAboutIt();
    void saveDialogOpensInTheListedFolderUntilASaveRemembersOne();

private:
    /// The navigator of a started program over a work folder with the files "a" and "b".
    ui::TNavigatorForm &openNavigator(test::Program &program)
    {
        std::filesystem::path folder = program.programFolder() / "Данные";
        std::filesystem::create_directories(folder);
        writeDataFile(folder / "a.vdf", "Опыт А");
        // The capital extension checks that the list ignores case: the file has to appear simply
        // as "b".
        writeDataFile(folder / "b.VDF", "Опыт Б");
        ui::TNavigatorForm &navigator = *program.windows.NavigatorForm;
        navigator.setWorkFolder(folder);
        navigator.show();
        return navigator;
    }

    // Selects a listed file and loads it with the button or a double click. The name must match
    // exactly one entry, so the list has to be up to date with the folder before the call.
    void addFile(ui::TNavigatorForm &navigator, const QString &name, bool doubleClick)
    {
        QList<QListWidgetItem *> items = navigator.ListBox1->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to
        // the list itself.
        QRect place = navigator.ListBox1->visualItemRect(items.front());
        QTest::mouseClick(navigator.ListBox1->viewport(), Qt::LeftButton, {}, place.center());
        if (doubleClick) {
            QTest::mouseDClick(navigator.ListBox1->viewport(), Qt::LeftButton, {}, place.center());
        } else {
            QVERIFY(navigator.BitBtn3->isEnabled());
            QTest::mouseClick(navigator.BitBtn3, Qt::LeftButton);
        }
        // These two checks hold after a failed read too. The tests with a broken or missing file
        // rely on this to show that the window has left its waiting state.
        QVERIFY(navigator.Panel4->isHidden());
        QVERIFY(!navigator.BitBtn3->isEnabled());
    }

    void clickNode(ui::TNavigatorForm &navigator, const QModelIndex &index)
    {
        QVERIFY(index.isValid());
        // An item scrolled out of view has no place to click on, so it is brought into view before
        // its rectangle is asked for.
        navigator.TreeView1->scrollTo(index);
        QRect place = navigator.TreeView1->visualRect(index);
        QTest::mouseClick(navigator.TreeView1->viewport(), Qt::LeftButton, {}, place.center());
    }
};

void NavigatorFormTest::listsAddsSelectsAndRemoves()
{
    test::Program program;
    ui::TNavigatorForm &navigator = openNavigator(program);
    QCOMPARE(navigator.ListBox1->count(), 2);
    QCOMPARE(navigator.ListBox1->item(0)->text(), u"a"_s);
    QCOMPARE(navigator.ListBox1->item(1)->text(), u"b"_s);

    addFile(navigator, u"a"_s, false);
    addFile(navigator, u"b"_s, true);
    data::OpenDataStore &store = program.core.OpenData;
    QCOMPARE(int(store.BlockCount()), 2);
    // The files are too short for the running count to be painted, so it still shows 0 after both
    // loads.
    QCOMPARE(navigator.StatusBar1->panelText(0), u"Загружено строк: 0"_s);
    QAbstractItemModel *model = navigator.TreeView1->model();
    QCOMPARE(model->rowCount(), 2);
    // The caption joins the file name and the block's own name from its "bi" line.
    QCOMPARE(model->index(1, 0).data().toString(), u"b (Опыт Б)"_s);
    QCOMPARE(store.Selection.ActiveBlock, 1);

    // A step of the second block: its own values in the information panel.
    navigator.TreeView1->expandAll();
    // Both blocks have branches with the same captions, so each search starts from the branch
    // found before it. A search from the root would stop in block 1.
    QModelIndex blockB = model->index(1, 0);
    QModelIndex data = findText(model, u"Экспериментальные данные"_s, blockB);
    QModelIndex cycle1 = findText(model, u"Цикл:  1"_s, data);
    QModelIndex step2 = findText(model, u"Шаг:  2"_s, cycle1);
    clickNode(navigator, step2);
    QVERIFY(navigator.StepInfoPanel->isVisible());
    QVERIFY(navigator.DeletePanel->isVisible());
    QCOMPARE(navigator.StepInfoPanel->title(), u"Доп. инф. о шаге 2 цикла 1"_s);
    // The file holds "-1.5" with a point, while the panel uses the regional separator, so "-1,5"
    // is expected where that is a comma.
    QCOMPARE(navigator.StepInfoValues[2]->text(),
            u"-1.5"_s.replace(u'.', QChar::fromLatin1(ui::regionalDecimalSeparator())));
    QCOMPARE(navigator.StepInfoUnits[2]->text(), u"B"_s);
    QCOMPARE(navigator.StepInfoValues[5]->text(), u"потенциостат"_s);
    QCOMPARE(navigator.StepInfoUnits[6]->text(), u"мВ/c."_s);
    QCOMPARE(navigator.StepInfoValues[7]->text(), u"2"_s);
    QCOMPARE(navigator.StepInfoComment->toPlainText(), u"Шаг завершен"_s);
    QCOMPARE(navigator.Label31->text(), u"Шаг 2, цикла 1, блока 2"_s);
    QCOMPARE(store.Selection.ActiveBlock, 2);
    QCOMPARE(store.Selection.ActiveStep, 2);
    // With a step selected the block's remove button is off. It comes on further down, when the
    // block itself is clicked.
    QVERIFY(!navigator.BitBtn4->isEnabled());
    QVERIFY(navigator.CheckBox1->isChecked());
    QCOMPARE(navigator.ColorBox1->currentIndex(), 3);

    // Hiding it with the check box, then deleting it.
    QTest::mouseClick(navigator.CheckBox1, Qt::LeftButton, {}, QPoint(6, 10));
    QCOMPARE(int(store.block(2).step(1, 2).Shown), 0);
    QTest::mouseClick(navigator.BitBtn6, Qt::LeftButton);
    // A deleted step can still be addressed in the store and reports 0 points, while its branch is
    // gone from the tree.
    QCOMPARE(store.block(2).step(1, 2).DcCount, 0);
    QVERIFY(!findText(model, u"Шаг:  2"_s, findText(model, u"Цикл:  1"_s, model->index(1, 0)))
                     .isValid());

    // Removing block 1 leaves block 2 as block 1, its branches still open.
    clickNode(navigator, model->index(0, 0));
    QVERIFY(navigator.BitBtn4->isEnabled());
    QVERIFY(navigator.StepFilterPanel->isVisible());
    QCOMPARE(navigator.Label31->text(), u"Весь блок 1"_s);
    // The blocks move up: what was block 2 is now reached as block 1, in the tree as well as in
    // the store.
    QTest::mouseClick(navigator.BitBtn4, Qt::LeftButton);
    QCOMPARE(int(store.BlockCount()), 1);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), u"b (Опыт Б)"_s);
    QVERIFY(navigator.TreeView1->isExpanded(model->index(0, 0)));
    QVERIFY(navigator.Memo3->isVisible());
    QCOMPARE(store.Selection.ActiveBlock, 1);

    // Removes all the blocks at once, after which the buttons that need open data must be off.
    QTest::mouseClick(navigator.BitBtn8, Qt::LeftButton);
    QCOMPARE(int(store.BlockCount()), 0);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!navigator.BitBtn1->isEnabled());
    QVERIFY(!navigator.BitBtn14->isEnabled());
    QVERIFY(!navigator.BitBtn8->isEnabled());
}

void NavigatorFormTest::popupFollowsTheRightClick()
{
    test::Program program;
    ui::TNavigatorForm &navigator = openNavigator(program);
    addFile(navigator, u"a"_s, false);
    QAbstractItemModel *model = navigator.TreeView1->model();
    navigator.TreeView1->expandAll();
    // Only one branch has this caption, as a single file is open, so the search may start from the
    // root.
    QModelIndex cycle3 = findText(model, u"Цикл:  3"_s);
    QRect place = navigator.TreeView1->visualRect(cycle3);
    QTest::mouseClick(navigator.TreeView1->viewport(), Qt::RightButton, {}, place.center());
    ui::TNavigatorPop &popup = *program.windows.NavigatorPop;
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.Label2->text(), u"Цикл 3, блока 1"_s);
    QVERIFY(popup.Timer1->isActive());
    QCOMPARE(popup.Timer1->interval(), 15000);

    popup.ColorBox1->setCurrentIndex(7);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand.
    Q_EMIT popup.ColorBox1->activated(7);
    // The colour reaches the step of the clicked cycle only: step 1 of cycle 1 keeps index 3, and
    // the navigator's own colour box follows the popup.
    QCOMPARE(int(program.core.OpenData.block(1).step(3, 1).ColourIndex), 7);
    QCOMPARE(int(program.core.OpenData.block(1).step(1, 1).ColourIndex), 3);
    QCOMPARE(navigator.ColorBox1->currentIndex(), 7);

    // The click is aimed at the box near the left edge. The default position, the widget's centre,
    // may lie beyond its caption, where a click has no effect.
    QTest::mouseClick(popup.CheckBox1, Qt::LeftButton, {}, QPoint(6, 10));
    QCOMPARE(int(program.core.OpenData.block(1).step(3, 1).Shown), 0);
    QVERIFY(!navigator.CheckBox1->isChecked());

    // Any navigator button closes it.
    QTest::mouseClick(navigator.BitBtn16, Qt::LeftButton);
    QVERIFY(!popup.isVisible());
}

// The count is painted only now and then while a long file is read; what stays shown after it
// is the last count reached, in the status bar and on the wait panel alike.
void NavigatorFormTest::showsTheLastLineCount()
{
    test::Program program;
    QVERIFY(program.start());
    ui::TNavigatorForm &navigator = openNavigator(program);
    // The last step gets 4 + 2500 = 2504 points. With 7 heading lines, 33 step lines and 5 other
    // points the file has 2549 lines, yet the last count painted is 2000.
    writeDataFile(navigator.WorkFolder / "c.vdf", "Опыт В", 2500);
    // The new file was written after the folder had been listed, so the list is read again before
    // "c" can be found in it.
    QTest::mouseClick(navigator.BitBtn16, Qt::LeftButton);
    addFile(navigator, u"c"_s, false);
    QCOMPARE(program.core.OpenData.block(1).step(3, 1).DcCount, 2504);
    QCOMPARE(navigator.StatusBar1->panelText(0), u"Загружено строк: 2000"_s);
    QCOMPARE(navigator.Label40->text(), u"Загружено строк: 2000"_s);

    // A file gone from the folder since it was listed is not read at all: the count stays.
    std::filesystem::remove(navigator.WorkFolder / "a.vdf");
    // The list is not refreshed after the removal, so "a" can still be clicked although its file
    // is gone.
    addFile(navigator, u"a"_s, false);
    QCOMPARE(int(program.core.OpenData.BlockCount()), 1);
    QVERIFY(program.windows.MessageForm->Memo1->toPlainText().contains(u"a.vdf"_s));
    QCOMPARE(navigator.StatusBar1->panelText(0), u"Загружено строк: 2000"_s);
    QCOMPARE(navigator.Label40->text(), u"Загружено строк: 2000"_s);
}

void NavigatorFormTest::failedReadLeavesTheWindowUsable()
{
    test::Program program;
    QVERIFY(program.start());
    ui::TNavigatorForm &navigator = openNavigator(program);
    std::filesystem::path folder = navigator.WorkFolder;
    QVERIFY(common::writeFileAtomically(folder / "плохой.vdf", "bn 1\r\ncy x\r\n"));
    QTest::mouseClick(navigator.BitBtn16, Qt::LeftButton);
    QCOMPARE(navigator.ListBox1->count(), 3);
    addFile(navigator, u"плохой"_s, false);
    // The valid first line must not leave a half-read block behind, neither in the store nor in
    // the tree.
    QCOMPARE(int(program.core.OpenData.BlockCount()), 0);
    QCOMPARE(navigator.TreeView1->model()->rowCount(), 0);
    QVERIFY(program.windows.MessageForm->isVisible());
    QVERIFY(program.windows.MessageForm->Memo1->toPlainText().contains(u"строка 2"_s));
    // A good file loads straight afterwards, so the failure has left nothing locked.
    addFile(navigator, u"a"_s, false);
    QCOMPARE(int(program.core.OpenData.BlockCount()), 1);

    // A folder that has gone falls back to WorkFiles beside the program.
    navigator.setWorkFolder("/нет/такой/папки");
    QTest::mouseClick(navigator.BitBtn16, Qt::LeftButton);
    // The empty last part gives the expected path a trailing separator. Paths with and without one
    // compare as unequal, so it is needed here.
    QCOMPARE(navigator.WorkFolder, program.programFolder() / "WorkFiles" / "");
    QCOMPARE(navigator.Label11->text(), QString::fromStdString(navigator.WorkFolder.string()));
    QCOMPARE(navigator.ListBox1->count(), 0);
}

// Closing the program with open data changed since they were read asks whether to save them;
// data only looked at ask nothing.
void NavigatorFormTest::closingWithEditedDataAsksToSaveThem()
{
    {
        test::Program program;
        QVERIFY(program.start());
        addFile(openNavigator(program), u"a"_s, false);
        // Shown only affects the display and does not count as an edit, so the window closes
        // without a question.
        program.core.OpenData.block(1).step(1, 1).Shown = 0;
        QVERIFY(program.main().close());
    }
    {
        test::Program program;
        QVERIFY(program.start());
        addFile(openNavigator(program), u"a"_s, false);
        // Changing a measured value does count as an edit, unlike the display flag above.
        program.core.OpenData.block(1).step(1, 1).E[2] = 0.5;
        // Must exist before close(), which returns only after the question has been answered.
        test::QuestionAnswer drop(u"DropEditedData"_s);
        QVERIFY(program.main().close());
        QVERIFY(drop.answered());
    }
    test::Program program;
    QVERIFY(program.start());
    ui::TNavigatorForm &navigator = openNavigator(program);
    addFile(navigator, u"a"_s, false);
    program.core.OpenData.block(1).step(1, 1).E[2] = 0.5;
    ui::TMainForm &main = program.main();
    test::QuestionAnswer cancel(u"CancelClosing"_s);
    QVERIFY(!main.close());
    QVERIFY(cancel.answered());
    // "Сохранить" whose file dialog is cancelled keeps the program open as well.
    navigator.SaveDialog = [](const QString &) { return QString(); };
    // Each close() gets an answer object of its own, so that answered() speaks for that one
    // question.
    test::QuestionAnswer saveCancelled(u"SaveEditedData"_s);
    QVERIFY(!main.close());
    QVERIFY(saveCancelled.answered());
    QVERIFY(main.isVisible());

    const std::filesystem::path saved = navigator.WorkFolder / "правка.vdf";
    navigator.SaveDialog = [&](const QString &) { return QString::fromStdString(saved.string()); };
    test::QuestionAnswer save(u"SaveEditedData"_s);
    QVERIFY(main.close());
    QVERIFY(save.answered());
    // Read back into a fresh store, so the value compared comes from the disk and not from the
    // data still open.
    data::OpenDataStore reread;
    QVERIFY(data::ReadDataFile(reread, saved).ok());
    QCOMPARE(reread.block(1).step(1, 1).E[2], 0.5);
}

// "Сохранить" writes the name typed in its dialog with ".vdf" added, and asks before it
// replaces that file: a dot in the name is kept, and "Нет" leaves the file there as it was.
void NavigatorFormTest::saveWritesTheTypedNameAndAsksAboutIt()
{
    test::Program program;
    QVERIFY(program.start());
    ui::TNavigatorForm &navigator = openNavigator(program);
    addFile(navigator, u"a"_s, false);
    const std::filesystem::path folder = navigator.WorkFolder;
    // Accepts a file only if it reads as valid data with the one block of "a", so the plain text
    // put into the files below cannot pass for a save.
    auto holdsTheOpenData = [](const std::filesystem::path &file) {
        data::OpenDataStore reread;
        return data::ReadDataFile(reread, file).ok() && reread.BlockCount() == 1
                && reread.block(1).Header.Name == "Опыт А";
    };
    QVERIFY(common::writeFileAtomically(folder / "keep.vdf", "keep"));
    // This is the file that would be overwritten if ".5 V" in the name "run 1.5 V" were taken for
    // an extension and replaced by ".vdf".
    QVERIFY(common::writeFileAtomically(folder / "run 1.vdf", "another run"));
    auto typed = [&](const char *name) { return QString::fromStdString((folder / name).string()); };
    clickNode(navigator, navigator.TreeView1->model()->index(0, 0));
    QVERIFY(navigator.BitBtn1->isEnabled());

    {
        // The typed name has no extension, yet the question must name "keep.vdf": the extension is
        // added before the check for an existing file.
        test::SaveDialogAnswer answer(typed("keep"), QString(), QMessageBox::No);
        QTest::mouseClick(navigator.BitBtn1, Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QCOMPARE(answer.questions(),
                QStringList{u"Файл «keep.vdf» уже существует. Заменить его?"_s});
        QCOMPARE(common::readWholeFile(folder / "keep.vdf").value(), "keep");
        QVERIFY(!std::filesystem::exists(folder / "keep"));
    }
    {
        test::SaveDialogAnswer answer(typed("run 1.5 V"));
        QTest::mouseClick(navigator.BitBtn1, Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        // No file has this full name yet, so nothing is asked. "run 1.vdf" must not set off the
        // question either.
        QVERIFY(answer.questions().isEmpty());
        QVERIFY(holdsTheOpenData(folder / "run 1.5 V.vdf"));
        QCOMPARE(common::readWholeFile(folder / "run 1.vdf").value(), "another run");
        // The saved file appears in the list without the refresh button having been pressed.
        QVERIFY(!navigator.ListBox1->findItems(u"run 1.5 V"_s, Qt::MatchExactly).isEmpty());
    }
    {
        // The same name as in the first case, this time with the replacement agreed to: one
        // question is asked and the old text gives way to the data.
        test::SaveDialogAnswer answer(typed("keep"));
        QTest::mouseClick(navigator.BitBtn1, Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QCOMPARE(answer.questions().size(), 1);
        QVERIFY(holdsTheOpenData(folder / "keep.vdf"));
    }
}

// After a fresh start the save dialog opens in the folder the list shows; once a save went
// elsewhere it opens there, and when that folder is gone, in the listed one again.
void NavigatorFormTest::saveDialogOpensInTheListedFolderUntilASaveRemembersOne()
{
    test::Program program;
    QVERIFY(program.start());
    ui::TNavigatorForm &navigator = openNavigator(program);
    addFile(navigator, u"a"_s, false);
    clickNode(navigator, navigator.TreeView1->model()->index(0, 0));
    const std::filesystem::path listed = navigator.WorkFolder;
    const std::filesystem::path other = program.programFolder() / "Архив";
    std::filesystem::create_directories(other);
    // Brings a folder to Qt's absolute form, so that a trailing separator makes no difference to
    // the comparison.
    auto path = [](const std::filesystem::path &folder) {
        return QDir(QString::fromStdString(folder.string())).absolutePath();
    };

    // The rows build on one another and must keep their order: the first save makes `other` the
    // remembered folder, the second opens there and then has it deleted, and the third must fall
    // back to the listed folder.
    const struct
    {
        const char *what;
        std::filesystem::path typed;
        std::filesystem::path openedIn;
        bool removeAfter;
    } saves[] = {
            {"first save", other / "первый", listed, false},
            {"after a save elsewhere", other / "второй", other, true},
            {"the remembered folder gone", listed / "третий", listed, false},
    };

    for (const auto &save : saves) {
        // The full path is typed, so the file goes where the row says, whichever folder the dialog
        // opened in.
        test::SaveDialogAnswer answer(QString::fromStdString(save.typed.string()));
        QTest::mouseClick(navigator.BitBtn1, Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QVERIFY2(answer.openedIn() == path(save.openedIn),
                qPrintable(u"%1: opened in %2"_s.arg(
                        QString::fromUtf8(save.what), answer.openedIn())));
        QVERIFY(std::filesystem::exists(save.typed.string() + ".vdf"));
        // Done only after the checks, since the file just saved lies in this folder and goes with
        // it.
        if (save.removeAfter)
            std::filesystem::remove_all(other);
    }
}

QTEST_MAIN(NavigatorFormTest)
#include "NavigatorFormTest.moc"
