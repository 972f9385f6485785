/*
 * Drives the export, import and save windows, and one picture save from the diagram window, with
 * simulated clicks and keys, then checks the files on disk and the state of the windows. The
 * helpers put a block into the open data or points into live channel 1 before a window works on
 * them. A file name comes from a window's FileDialog callback or, when that is null, through the
 * save dialog, which a test::SaveDialogAnswer fills in. That object has to exist before the click
 * that opens the dialog.
 */
#include "ProgramFixture.h"
#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"
#include "core/common/Cp1251.h"
#include "ui/data/TExportForm.h"
#include "ui/data/TImportform.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TSaveForm.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/StatusBar.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace ovalis;
using namespace Qt::StringLiterals;

namespace {

/// One block with one step of two DC points and one impedance point.
void openOneBlock(data::OpenDataStore &store)
{
    data::DataBlock blk;
    blk.Header.Name = "Опыт";
    // st refers into blk, so the points go in before blk is moved into the store, and st must not
    // be used afterwards.
    data::StepRecord &st = blk.step(1, 1);
    st.appendDcPoint(0.0, 0.5, 1e-3);
    st.appendDcPoint(1.5, 0.25, 2e-3);
    st.appendAcPoint(100.0, 1.0, -2.0);
    store.appendBlock(std::move(blk));
}

/// One DC point and one impedance point in step 1 of cycle 1 of live channel 1.
void fillChannelOne(device::LiveDataStore &live)
{
    auto ch = live.channel(1);
    ch->CurrentCycle = 1;
    ch->setCycleUsed(1);
    device::StepData &st = *ch->step(1, 1);
    st.setDcPointCount(1);
    st.setDcPoint(1, {0.5F, 1e-3F, 2.0F});
    st.setAcPointCount(1);
    st.setAcPoint(1, {1.0F, -2.0F, 100.0F});
}

/// A click on the box or circle of a check box or radio button, as a user makes it.
void tick(QAbstractButton *button)
{
    // QTest::mouseClick aims at the centre by default, which in a wide button can lie outside the
    // indicator and label that react to a click. A click toggles a check box, so a second tick
    // undoes the first.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

QString path(const std::filesystem::path &p)
{
    return QString::fromStdString(p.string());
}

} // namespace

class DataWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportWritesEachType();
    void importAddsABlockToTheTree();
    void saveWritesTheCompanions();
    void savesAskOnceAboutEveryFileTheyReplace();
};

void DataWindowsTest::exportWritesEachType()
{
    test::Program program;
    ui::TExportForm &window = *program.windows.ExportForm;
    ui::TNavigatorForm &navigator = *program.windows.NavigatorForm;
    window.show();
    QVERIFY(!window.RadioButton7->isEnabled());
    // The block is added while the window is closed, so the second show() has to work out afresh
    // which choices are open: RadioButton7 is disabled without data and enabled once a block with
    // an impedance point is there.
    window.close();
    openOneBlock(program.core.OpenData);
    window.show();
    QVERIFY(window.RadioButton7->isEnabled());
    QVERIFY(!window.CheckBox1->isEnabled());

    std::filesystem::path folder = program.programFolder() / "экспорт";
    std::filesystem::create_directories(folder);
    QString chosen;
    // The callback takes the place of the save dialog and reads chosen by reference, so each stage
    // sets chosen before it starts the export. An empty chosen stands for a cancelled dialog.
    window.FileDialog = [&](const QString &) { return chosen; };

    chosen = path(folder / "таблица.txt");
    tick(window.RadioButton13);
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    auto text = common::readWholeFile(folder / "таблица.txt");
    QVERIFY(text);
    // This is the second DC point of openOneBlock, 1.5 and 0.25, written with decimal commas; the
    // padding between the columns is part of what is checked.
    QVERIFY(text->find("1,5                0,25") != std::string::npos);
    QCOMPARE(navigator.StatusBar1->panelText(0),
            u"Все открытые данные экспортированы в текстовый файл"_s);
    QVERIFY(!program.windows.MessageForm->isVisible());
    // Each kind of dialog remembers its own folder: the tests here expect index 2 for the export,
    // 0 for the import and 3 for the live save.
    QCOMPARE(program.main().LastFolders[2], folder);

    window.show();
    tick(window.RadioButton2);
    QVERIFY(window.CheckBox1->isEnabled());
    tick(window.CheckBox1);
    chosen = path(folder / "книга.xlsx");
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(std::filesystem::exists(folder / "книга.xlsx"));
    QCOMPARE(navigator.StatusBar1->panelText(0),
            u"Все открытые данные успешно экспортированы в Excel файл, кол-во строк: 45"_s);

    window.show();
    tick(window.RadioButton7);
    QVERIFY(!window.RadioButton8->isEnabled());
    // The chosen name serves as a stem: .z is taken off, then block name, cycle and step are
    // added, so имп.z gives имп_Опыт_Cy-1_St-1.z. Return in the window starts the export just as
    // BitBtn1 does.
    chosen = path(folder / "имп.z");
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(std::filesystem::exists(folder / "имп_Опыт_Cy-1_St-1.z"));

    // Through the save dialog: the name typed is written whole with the type's suffix, and a
    // file is replaced only when the user says so, asked with the name that is written.
    window.FileDialog = nullptr;
    QVERIFY(common::writeFileAtomically(folder / "cv.txt", "old"));
    const QString replace = u"Файл «cv.txt» уже существует. Заменить его?"_s;

    struct Case
    {
        const char *typed;
        QMessageBox::StandardButton answer;
        const char *written; ///< none when the answer leaves the dialog
        QString question;
        const char *content; ///< of "cv.txt" afterwards
    };

    // The order matters because the cases share one cv.txt. The first four must leave it at "old"
    // and the last, answered Yes, replaces it; moved earlier, it would break those that expect
    // "old". An empty question means no prompt is expected, so the answer there goes unused.
    const Case cases[] = {
            {"cv", QMessageBox::No, nullptr, replace, "old"},
            {"cv.txt", QMessageBox::No, nullptr, replace, "old"},
            {"cv.xlsx", QMessageBox::Yes, "cv.xlsx.txt", QString(), "old"},
            {"run 1.5 V", QMessageBox::Yes, "run 1.5 V.txt", QString(), "old"},
            {"cv", QMessageBox::Yes, "cv.txt", replace, "u\r\n"},
    };
    for (const Case &c : cases) {
        window.show();
        tick(window.RadioButton1);
        test::SaveDialogAnswer answer(path(folder / c.typed), QString(), c.answer);
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QCOMPARE(
                answer.questions(), c.question.isEmpty() ? QStringList() : QStringList{c.question});
        QVERIFY(common::readWholeFile(folder / "cv.txt")->starts_with(c.content));
        if (c.written != nullptr)
            QVERIFY2(common::readWholeFile(folder / c.written)->starts_with("u\r\n"), c.written);
        // If the part after the last dot were taken for a suffix, "run 1.5 V" would be cut to "run
        // 1" and saved as "run 1.txt".
        QVERIFY(!std::filesystem::exists(folder / "run 1.txt"));
    }
    // The impedance files take their names from the whole name typed.
    window.show();
    tick(window.RadioButton7);
    {
        test::SaveDialogAnswer answer(path(folder / "имп 0.5"));
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QVERIFY(answer.questions().isEmpty());
    }
    QVERIFY(std::filesystem::exists(folder / "имп 0.5_Опыт_Cy-1_St-1.z"));
    window.FileDialog = [&](const QString &) { return chosen; };

    // A cancelled dialog writes nothing and shows no message.
    window.show();
    chosen.clear();
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(!program.windows.MessageForm->isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
}

void DataWindowsTest::importAddsABlockToTheTree()
{
    test::Program program;
    ui::TImportform &window = *program.windows.Importform;
    std::filesystem::path file = program.programFolder() / "шумы.txt";
    std::string bytes;
    // Eight header lines come before two rows of numbers. The second row's 160 is expected below
    // as E[2] = 160e-6, so the import skips the header, scales the value by 1e-6 and counts points
    // from 1.
    for (const char *line : {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "0 150", "1 160"})
        bytes += std::string(line) + "\r\n";
    QVERIFY(common::writeFileAtomically(file, bytes));
    window.FileDialog = [&](const QString &) { return path(file); };
    window.show();
    tick(window.KindButtons[1]);
    // The button array starts at 0 and the kinds at 1, so KindButtons[1] selects kind 2.
    QCOMPARE(window.importKind(), 2);
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(window.Memo1->toPlainText().contains(u"Файл полностью открыт"_s));
    QCOMPARE(int(program.core.OpenData.BlockCount()), 1);
    QCOMPARE(program.core.OpenData.block(1).step(1, 1).E[2], 160e-6);
    QAbstractItemModel *tree = program.windows.NavigatorForm->TreeView1->model();
    QCOMPARE(tree->rowCount(), 1);
    QCOMPARE(tree->index(0, 0).data().toString(), u"шумы.txt"_s);
    QCOMPARE(program.main().LastFolders[0], program.programFolder());

    // A file the export wrote is refused, and the window stays open with its memo.
    QVERIFY(common::writeFileAtomically(file, "u\r\n\r\n"));
    window.show();
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(window.isVisible());
    QVERIFY(window.Memo1->toPlainText().contains(u"Этот файл открыть невозможно"_s));
    QCOMPARE(int(program.core.OpenData.BlockCount()), 1);
    QVERIFY(window.Panel1->isHidden());
}

void DataWindowsTest::saveWritesTheCompanions()
{
    test::Program program;
    fillChannelOne(program.core.Live);
    ui::TSaveForm &window = *program.windows.SaveForm;
    std::filesystem::path folder = program.programFolder() / "сохранение";
    std::filesystem::create_directories(folder);
    window.FileDialog = [&](const QString &) { return path(folder / "опыт"); };
    window.show();
    // The data file cannot be turned off, so its box is checked and disabled. CheckBox2 adds the
    // text table and CheckBox3 the impedance files.
    QVERIFY(window.CheckBox1->isChecked());
    QVERIFY(!window.CheckBox1->isEnabled());
    tick(window.CheckBox2);
    tick(window.CheckBox3);
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(!window.isVisible());
    for (const char *name : {"опыт.vdf", "опыт.txt", "опыт_Cy-1_St-1.z"})
        QVERIFY2(std::filesystem::exists(folder / name), name);
    QCOMPARE(program.main().LastFolders[3], folder);

    // Through the save dialog the data file and its companions take the whole name typed.
    window.FileDialog = nullptr;
    // The boxes are not ticked again, yet the .txt and .z files are expected below: their state
    // survives closing and reopening the window. Another tick would turn them off.
    window.show();
    {
        test::SaveDialogAnswer answer(path(folder / "run 1.5 V"));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QVERIFY(answer.questions().isEmpty());
    }
    for (const char *name : {"run 1.5 V.vdf", "run 1.5 V.txt", "run 1.5 V_Cy-1_St-1.z"})
        QVERIFY2(std::filesystem::exists(folder / name), name);
    QVERIFY(!std::filesystem::exists(folder / "run 1.vdf"));
}

// A save that writes files beside the one named asks once about every file it would replace,
// before it writes any; "Нет" leaves every file there byte for byte and writes none.
void DataWindowsTest::savesAskOnceAboutEveryFileTheyReplace()
{
    using Save = std::function<void(test::Program &)>;
    // Returns a save to be run later on a Program that the loop creates. The flags are captured by
    // value because the parameters are gone by the time the save runs.
    auto liveSave = [](bool text, bool impedance) {
        return [text, impedance](test::Program &program) {
            fillChannelOne(program.core.Live);
            ui::TSaveForm &window = *program.windows.SaveForm;
            window.show();
            window.CheckBox2->setChecked(text);
            window.CheckBox3->setChecked(impedance);
            QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
        };
    };
    const Save impedanceExport = [](test::Program &program) {
        // Two blocks with the same name make the export keep their files apart: the second gets
        // _2, as in имп_Опыт_2_Cy-1_St-1.z.
        openOneBlock(program.core.OpenData);
        openOneBlock(program.core.OpenData);
        ui::TExportForm &window = *program.windows.ExportForm;
        window.show();
        tick(window.RadioButton7);
        QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    };
    const Save livePicture = [](test::Program &program) {
        program.windows.diagramform->show();
        program.windows.diagramform->BitBtn17->click();
    };
    const char *run = "run 0.6 V";
    const QString runFiles = u"Файлы «run 0.6 V.vdf», «run 0.6 V.txt», «run 0.6 V_Cy-1_St-1.z» "
                             u"уже существуют. Заменить их?"_s;

    struct Case
    {
        const char *name;
        Save save;
        std::vector<std::string> there; ///< files there before, each holding its own name
        const char *typed;
        QMessageBox::StandardButton answer;
        QString question; ///< none: nothing asked
        std::vector<std::string> written; ///< the files there afterwards, besides those kept
    };

    // Notes already in the folder bring a prompt when the text table is ticked, even though "run
    // 0.6 V.vdf" itself is free. With the table off the same notes are left alone, nothing is
    // asked and just the .vdf is added. Three files in the way still make one question, naming
    // them in the order .vdf, .txt, .z.
    const Case cases[] = {
            {"live save, own notes beside a free name", liveSave(true, false), {"run 0.6 V.txt"},
                    run, QMessageBox::No, u"Файл «run 0.6 V.txt» уже существует. Заменить его?"_s,
                    {}},
            {"live save, an impedance file beside a free name", liveSave(false, true),
                    {"run 0.6 V_Cy-1_St-1.z"}, run, QMessageBox::No,
                    u"Файл «run 0.6 V_Cy-1_St-1.z» уже существует. Заменить его?"_s, {}},
            {"live save, the data file and its companions there, no", liveSave(true, true),
                    {"run 0.6 V.vdf", "run 0.6 V.txt", "run 0.6 V_Cy-1_St-1.z"}, run,
                    QMessageBox::No, runFiles, {}},
            {"live save, the data file and its companions there, yes", liveSave(true, true),
                    {"run 0.6 V.vdf", "run 0.6 V.txt", "run 0.6 V_Cy-1_St-1.z"}, run,
                    QMessageBox::Yes, runFiles,
                    {"run 0.6 V.vdf", "run 0.6 V.txt", "run 0.6 V_Cy-1_St-1.z"}},
            {"live save, notes beside it and no text table asked for", liveSave(false, false),
                    {"run 0.6 V.txt"}, run, QMessageBox::No, QString(), {"run 0.6 V.vdf"}},
            {"impedance export over the files of an earlier one", impedanceExport,
                    {"имп_Опыт_Cy-1_St-1.z", "имп_Опыт_2_Cy-1_St-1.z"}, "имп", QMessageBox::No,
                    u"Файлы «имп_Опыт_Cy-1_St-1.z», «имп_Опыт_2_Cy-1_St-1.z» уже существуют. "
                    u"Заменить их?"_s,
                    {}},
            {"bitmap picture beside an own PNG", livePicture, {"comp_1.5V.png"}, "comp_1.5V",
                    QMessageBox::No, u"Файл «comp_1.5V.png» уже существует. Заменить его?"_s, {}},
    };
    for (const Case &c : cases) {
        // A new Program per case keeps the data and window state of one case out of the next. The
        // listing below also relies on the folder starting empty.
        test::Program program;
        const std::filesystem::path folder = program.programFolder() / "папка";
        std::filesystem::create_directories(folder);
        for (const std::string &name : c.there)
            QVERIFY(common::writeFileAtomically(folder / name, name));
        {
            test::SaveDialogAnswer answer(path(folder / c.typed), QString(), c.answer);
            c.save(program);
            QVERIFY2(answer.answered(), qPrintable(answer.seen()));
            QVERIFY2(answer.questions()
                            == (c.question.isEmpty() ? QStringList() : QStringList{c.question}),
                    qPrintable(QString::fromUtf8(c.name) + u": "_s + answer.seen()));
        }
        std::set<std::string> expected(c.written.begin(), c.written.end());
        for (const std::string &name : c.there) {
            expected.insert(name);
            const bool replaced =
                    std::find(c.written.begin(), c.written.end(), name) != c.written.end();
            // A kept file still holds its own name and replaced is false, so true != false passes.
            // A replaced file no longer holds it and replaced is true, so false != true passes. An
            // old file that was lost, or one that should have been replaced and was not, fails.
            QVERIFY2((common::readWholeFile(folder / name).value() == name) != replaced,
                    (std::string(c.name) + ": " + name).c_str());
        }
        // Comparing the full listing also finds files under unexpected names, such as a name cut
        // at its dot, or a data file written although the answer was No.
        std::set<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        QVERIFY2(found == expected, c.name);
    }
}

QTEST_MAIN(DataWindowsTest)
#include "DataWindowsTest.moc"
