#pragma once

#include "ui/OffscreenScreen.h"

#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <system_error>

namespace ovalis::bench {

/// The offscreen platform's own screen is 800 x 600, and the program's windows fit themselves to
/// their screen, down to their least sizes: there the measurement window drew its diagrams at
/// 850 x 796 instead of the 1352 x 1061 it opens at. Unless a platform is set, sets it to
/// offscreen on a screen of 1920 x 1080, the commonest desktop, described in a file written into
/// `folder`, which must outlive the run; a program started from this one inherits it. False when
/// the file could not be written.
inline bool useDesktopScreen(const std::filesystem::path &folder)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return test::useOffscreenScreen(QString::fromStdString(folder.string()), "1920", "1080");
}

} // namespace ovalis::bench
