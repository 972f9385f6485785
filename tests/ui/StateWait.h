#pragma once

#include <QString>
#include <QTest>

namespace ovalis::test {

/// How long a test waits for the program's own work before it gives up. A sanitizer build on a
/// machine that runs other builds and test suites beside it takes many times an idle machine's
/// time, and a wait that is met ends at once, so the bound only ends a test that would never pass.
inline constexpr int StateWaitMs = 120000;

} // namespace ovalis::test

/// Waits until `condition` holds, for the program's own work (StateWaitMs at most); a test that
/// gives up fails with `seen`, a QString of what the program showed at that moment.
#define OVALIS_WAIT_FOR(condition, seen)                                                           \
    do {                                                                                           \
        if (!QTest::qWaitFor([&]() -> bool { return (condition); }, ::ovalis::test::StateWaitMs))  \
            QFAIL(qPrintable(                                                                      \
                    QStringLiteral("gave up waiting for " #condition "; saw: ") + (seen)));        \
    } while (false)
