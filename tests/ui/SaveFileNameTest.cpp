#include "ui/widgets/SaveFileName.h"

#include "SaveDialogAnswer.h"
#include "core/common/AtomicFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace ovalis;

namespace {

const QString Replace = u"Файл «keep.vdf» уже существует. Заменить его?"_s;

} // namespace

class SaveFileNameTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString file(const QString &name) const { return m_folder.filePath(name); }

    std::filesystem::path path(const QString &name) const { return file(name).toStdString(); }

private Q_SLOTS:

    void initTestCase()
    {
        QVERIFY(common::writeFileAtomically(path(u"keep.vdf"_s), "old"));
        QVERIFY(common::writeFileAtomically(path(u"run 1.vdf"_s), "another run"));
    }

    // The name written is the name typed, every character kept, with the chosen type's suffix
    // unless it ends in one of that type's suffixes already; the question about an existing file
    // is about that name, and "Нет" leaves the dialog with nothing chosen.
    void typedNameIsKeptAndAskedAboutAsWritten_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("chosenType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("question");

        const QString data = u"Varnak Data Files (*.vdf)"_s;
        const QString pictures = u"Рисунки SVG (*.svg);;PDF (*.pdf)"_s;
        const QString workbooks = u"Файлы MS Excell (*.xls *.xlsx)"_s;
        const QString text = u"Текстовые файлы (*.txt)"_s;
        const QString pdf = u"PDF (*.pdf)"_s;
        QTest::newRow("bare name of a file there, no")
                << data << u"vdf"_s << QString() << u"keep"_s << false << QString() << Replace;
        QTest::newRow("bare name of a file there, yes")
                << data << u"vdf"_s << QString() << u"keep"_s << true << u"keep.vdf"_s << Replace;
        QTest::newRow("the type's suffix typed, no")
                << data << u"vdf"_s << QString() << u"keep.vdf"_s << false << QString() << Replace;
        QTest::newRow("dotted name beside another run")
                << data << u"vdf"_s << QString() << u"run 1.5 V"_s << true << u"run 1.5 V.vdf"_s
                << QString();
        QTest::newRow("the type's suffix in capitals")
                << data << u"vdf"_s << QString() << u"Run.VDF"_s << true << u"Run.VDF"_s
                << QString();
        QTest::newRow("PDF chosen, dotted name") << pictures << u"svg"_s << pdf << u"stat_0.5V"_s
                                                 << true << u"stat_0.5V.pdf"_s << QString();
        QTest::newRow("first type, dotted name")
                << pictures << u"svg"_s << QString() << u"stat_0.5V"_s << true << u"stat_0.5V.svg"_s
                << QString();
        QTest::newRow("the other type's suffix gives way")
                << pictures << u"svg"_s << pdf << u"схема.svg"_s << true << u"схема.pdf"_s
                << QString();
        QTest::newRow("another suffix stays in the name")
                << pictures << u"svg"_s << pdf << u"схема.png"_s << true << u"схема.png.pdf"_s
                << QString();
        QTest::newRow("either suffix of a type")
                << workbooks << u"xlsx"_s << QString() << u"book.xls"_s << true << u"book.xls"_s
                << QString();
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
        test::SaveDialogAnswer answer(
                file(typed), chosenType, replace ? QMessageBox::Yes : QMessageBox::No);
        const QString chosen = ui::askSaveFileName(&parent, u"Сохранить"_s, filter, suffix);
        QVERIFY2(answer.answered(), qPrintable(answer.seen()));
        QCOMPARE(chosen, saved.isEmpty() ? QString() : file(saved));
        QCOMPARE(answer.questions(), question.isEmpty() ? QStringList() : QStringList{question});
        // Asking writes nothing: the files there keep their bytes.
        QCOMPARE(common::readWholeFile(path(u"keep.vdf"_s)).value(), "old");
        QCOMPARE(common::readWholeFile(path(u"run 1.vdf"_s)).value(), "another run");
    }
};

QTEST_MAIN(SaveFileNameTest)
#include "SaveFileNameTest.moc"
