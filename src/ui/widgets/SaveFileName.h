#pragma once

#include <QString>

class QWidget;

namespace ovalis::ui {

/// Asks for the name of a file to write with the save dialog: its caption, filter and the
/// suffix added to a name typed without one. Empty when the user cancels.
QString askSaveFileName(
        QWidget *parent, const QString &caption, const QString &filter, const QString &suffix);

} // namespace ovalis::ui
