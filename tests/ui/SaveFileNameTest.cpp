/*
 * Drives ui::askSaveFileName through the dialog it shows and checks the path it returns, the
 * questions it asks about files already there, and that asking changes none of them. A
 * test::SaveDialogAnswer made just before each call plays the user from a timer, since the call
 * returns only once the dialog has gone. The rows come from the _data function named after each
 * test. An empty `saved` or `question` in a row means that no path or no question is expected.
 */
#include "ui/widgets/SaveFileName.h"

#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace ovalis;

namespace {

// Compared with the whole text of the question, so a change of its wording in the program has to
// be made here too.
const QString Replace = u"Файл «keep.vdf» уже существует. Заменить его?"_s;

} // namespace

// The rows of the first test share m_folder, which works because none of them writes a file. The
// second test needs different files in place for each row, so it makes a folder of its own every
// time.
class SaveFileNameTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // An empty name gives the folder itself, not an empty string, so a cancelled dialog cannot be
    // expected as file(QString()).
    QString file(const QString &name) const { return m_folder.filePath(name); }

    std::filesystem::path path(const QString &name) const { return file(name).toStdString(); }

private Q_SLOTS:

    // Runs once before the rows. If a QVERIFY fails here, Qt Test runs none of the tests, so no
    // row is judged without its files.
    void initTestCase()
    {
        QVERIFY(common::writeFileAtomically(path(u"keep.vdf"_s), "old"));
        // Lies in wait for "run 1.5 V": if ".5 V" were taken for a suffix and replaced, the result
        // would be this file's name and a question would be asked.
        QVERIFY(common::writeFileAtomically(path(u"run 1.vdf"_s), "another run"));
    }

    // The name written is the name typed, every character kept, with the chosen type's suffix
    // unless it ends in one of that type's suffixes already; the question about an existing file
    // is about that name, and "Нет" leaves the dialog with nothing chosen.
    void typedNameIsKeptAndAskedAboutAsWritten_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        // Empty keeps the type the dialog opened with.
        QTest::addColumn<QString>("chosenType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("question");

        const QString data = u"Varnak Data Files (*.vdf)"_s;
        const QString pictures = u"Рисунки SVG (*.svg);;PDF (*.pdf)"_s;
        const QString workbooks = u"Файлы MS Excell (*.xls *.xlsx)"_s;
        const QString text = u"Текстовые файлы (*.txt)"_s;
        // Has to equal an entry of `pictures` to the letter: SaveDialogAnswer looks it up with
        // findText and cancels the dialog when it finds none.
        const QString pdf = u"PDF (*.pdf)"_s;
        // "No" closes only the question. The dialog stays open, the next look of SaveDialogAnswer
        // cancels it, and the result is empty.
        QTest::newRow("bare name of a file there, no")
                << data << u"vdf"_s << QString() << u"keep"_s << false << QString() << Replace;
        QTest::newRow("bare name of a file there, yes")
                << data << u"vdf"_s << QString() << u"keep"_s << true << u"keep.vdf"_s << Replace;
        QTest::newRow("the type's suffix typed, no")
                << data << u"vdf"_s << QString() << u"keep.vdf"_s << false << QString() << Replace;
        QTest::newRow("dotted name beside another run")
                << data << u"vdf"_s << QString() << u"run 1.5 V"_s << true << u"run 1.5 V.vdf"_s
                << QString();
        // Suffixes are compared without regard to case; otherwise this would become "Run.VDF.vdf".
        QTest::newRow("the type's suffix in capitals")
                << data << u"vdf"_s << QString() << u"Run.VDF"_s << true << u"Run.VDF"_s
                << QString();
        // The type chosen in the list wins over the suffix the caller passes: "svg" is passed, yet
        // ".pdf" is added.
        QTest::newRow("PDF chosen, dotted name") << pictures << u"svg"_s << pdf << u"stat_0.5V"_s
                                                 << true << u"stat_0.5V.pdf"_s << QString();
        QTest::newRow("first type, dotted name")
                << pictures << u"svg"_s << QString() << u"stat_0.5V"_s << true << u"stat_0.5V.svg"_s
                << QString();
        // ".svg" belongs to another type of the same filter, so it is replaced. In the next row
        // ".png" belongs to no type offered, so it counts as part of the name and ".pdf" follows
        // it.
        QTest::newRow("the other type's suffix gives way")
                << pictures << u"svg"_s << pdf << u"схема.svg"_s << true << u"схема.pdf"_s
                << QString();
        QTest::newRow("another suffix stays in the name")
                << pictures << u"svg"_s << pdf << u"схема.png"_s << true << u"схема.png.pdf"_s
                << QString();
        QTest::newRow("either suffix of a type")
                << workbooks << u"xlsx"_s << QString() << u"book.xls"_s << true << u"book.xls"_s
                << QString();
        // The type has two suffixes, so the caller's argument decides which is added: "xlsx",
        // though "*.xls" stands first in the filter.
        QTest::newRow("the suffix the caller adds")
                << workbooks << u"xlsx"_s << QString() << u"book 2.5"_s << true
                << u"book 2.5.xlsx"_s << QString();
        QTest::newRow("text, dotted name") << text << u"txt"_s << QString() << u"job 1.5 V"_s
                                           << true << u"job 1.5 V.txt"_s << QString();
    }

    void typedNameIsKeptAndAskedAboutAsWritten()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QFETCH(QString, chosenType);
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        QFETCH(QString, saved);
        QFETCH(QString, question);

        QWidget parent;
        // Has to exist before the call below: its timer ticks while the dialog is open, and after
        // the call there is nothing left to answer.
        test::SaveDialogAnswer answer(
                file(typed), chosenType, replace ? QMessageBox::Yes : QMessageBox::No);
        const QString chosen = ui::askSaveFileName(&parent, u"Сохранить"_s, filter, suffix);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        // An empty `saved` is turned into an empty path here, as file() would give the folder.
        QCOMPARE(chosen, saved.isEmpty() ? QString() : file(saved));
        // The whole list is compared, so asking the same question twice fails as well.
        QCOMPARE(answer.questions(), question.isEmpty() ? QStringList() : QStringList{question});
        // Asking writes nothing: the files there keep their bytes.
        QCOMPARE(common::readWholeFile(path(u"keep.vdf"_s)).value(), "old");
        QCOMPARE(common::readWholeFile(path(u"run 1.vdf"_s)).value(), "another run");
    }

    // The files a save writes beside the one named are asked about with it, in one question
    // that names those there; a long list names its first five and counts the rest.
    void everyFileWrittenThatIsThereIsAskedAboutOnce_data()
    {
        QTest::addColumn<QStringList>("written"); ///< "*" stands for the name chosen
        // The files put in the folder before the dialog is shown.
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("question");

        const QString both = u"Файлы «keep.vdf», «keep.txt» уже существуют. Заменить их?"_s;
        QStringList many{u"*"_s};
        QStringList manyThere{u"keep.vdf"_s};
        // With keep.vdf these make eight files in place: the question names five and counts the
        // other 8 - 5 = 3.
        for (int s = 1; s <= 7; ++s) {
            many << u"keep_St-%1.z"_s.arg(s);
            manyThere << u"keep_St-%1.z"_s.arg(s);
        }
        QTest::newRow("none there")
                << QStringList{u"*"_s, u"keep.png"_s} << QStringList() << true << QString();
        // The chosen keep.vdf is free, but the companion alone is enough to ask, and "No" to it
        // gives up the whole save.
        QTest::newRow("a companion there, the named file free")
                << QStringList{u"*"_s, u"own.txt"_s} << QStringList{u"own.txt"_s} << false
                << u"Файл «own.txt» уже существует. Заменить его?"_s;
        QTest::newRow("both there, no")
                << QStringList{u"*"_s, u"keep.txt"_s} << QStringList{u"keep.vdf"_s, u"keep.txt"_s}
                << false << both;
        QTest::newRow("both there, yes")
                << QStringList{u"*"_s, u"keep.txt"_s} << QStringList{u"keep.vdf"_s, u"keep.txt"_s}
                << true << both;
        QTest::newRow("many there")
                << many << manyThere << false
                << u"Файлы «keep.vdf», «keep_St-1.z», «keep_St-2.z», «keep_St-3.z», "
                   u"«keep_St-4.z» и ещё 3 уже существуют. Заменить их?"_s;
        // keep.vdf is there but not in the list of files written, so nothing is asked and its path
        // is still returned.
        QTest::newRow("the named file not written")
                << QStringList{u"keep_St-9.z"_s} << QStringList{u"keep.vdf"_s} << true << QString();
    }

    void everyFileWrittenThatIsThereIsAskedAboutOnce()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, there);
        QFETCH(bool, replace);
        QFETCH(QString, question);

        QTemporaryDir folder;
        auto in = [&folder](const QString &name) { return folder.filePath(name); };
        // Each file holds its own name, so the check at the end shows if one was overwritten or
        // swapped with another.
        for (const QString &name : there)
            QVERIFY(common::writeFileAtomically(in(name).toStdString(), name.toStdString()));
        // Gets the path with its suffix already added: "keep" is typed, and the questions name
        // keep.vdf for "*". The captured locals outlive the call that uses this.
        const ui::WrittenFiles files = [&](const QString &chosen) {
            QStringList list;
            for (const QString &name : written)
                list << (name == u"*"_s ? chosen : in(name));
            return list;
        };
        QWidget parent;
        test::SaveDialogAnswer answer(
                in(u"keep"_s), QString(), replace ? QMessageBox::Yes : QMessageBox::No);
        const QString chosen = ui::askSaveFileName(&parent, u"Сохранить"_s,
                u"Varnak Data Files (*.vdf)"_s, u"vdf"_s, QString(), files);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QCOMPARE(answer.questions(), question.isEmpty() ? QStringList() : QStringList{question});
        // `replace` also tells whether a path is expected, so rows that ask nothing have to set it
        // to true.
        QCOMPARE(chosen, replace ? in(u"keep.vdf"_s) : QString());
        // Asking writes nothing.
        for (const QString &name : there)
            QCOMPARE(common::readWholeFile(in(name).toStdString()).value(), name.toStdString());
    }
};

// The macro creates the QApplication the dialogs need. The moc output is included after the class
// because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(SaveFileNameTest)
#include "SaveFileNameTest.moc"
