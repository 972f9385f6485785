#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace ovalis::test {

/// Gives the offscreen platform one screen of `width` x `height` pixels: its screen list is
/// written into `folder` and QT_QPA_PLATFORM names it. Called before the application is made;
/// false when the list cannot be written.
inline bool useOffscreenScreen(
        const QTemporaryDir &folder, const QByteArray &width, const QByteArray &height)
{
    const QString config = folder.filePath(QStringLiteral("screens.json"));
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
