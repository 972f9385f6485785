#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace ovalis::test {

/// Gives the offscreen platform one screen of `width` x `height` pixels: its screen list is
/// written into `folder`, which must outlive the run, and QT_QPA_PLATFORM names it (a program
/// started from this one inherits it). Called before the application is made; false when the
/// list cannot be written.
inline bool useOffscreenScreen(
        const QString &folder, const QByteArray &width, const QByteArray &height)
{
    const QString config = folder + QStringLiteral("/screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" + width
            + R"(, "height": )" + height + R"(, "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + config).toLocal8Bit());
    return true;
}

/// Runs the Qt Test object `Test` on an offscreen screen of the size OVALIS_TEST_SCREEN names
/// ("1600x1000"), 1366x768 when it names none: the main of a test about the screen's size.
template <typename Test> int execOnTestScreen(int argc, char **argv)
{
    QByteArray size = qgetenv("OVALIS_TEST_SCREEN");
    if (size.isEmpty())
        size = "1366x768";
    const QList<QByteArray> sides = size.split('x');
    QTemporaryDir folder;
    if (sides.size() != 2 || !useOffscreenScreen(folder.path(), sides[0], sides[1]))
        return 1;
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace ovalis::test
