#include "main/TMainForm.h"

#include <QFontMetrics>
#include <QtTest>

using namespace Qt::StringLiterals;

class MainFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void opensWithItsName()
    {
        ovalis::ui::TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.objectName(), u"MainForm"_s);
    }

    // Without a Cyrillic font every caption draws as boxes and nothing else would notice.
    void cyrillicFontIsInstalled()
    {
        QFontMetrics metrics(QApplication::font());
        QVERIFY(metrics.inFontUcs4(U'С'));
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
