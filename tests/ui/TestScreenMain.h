#pragma once

#include "OffscreenScreen.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

namespace ovalis::test {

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
