#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>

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

} // namespace ovalis::test
