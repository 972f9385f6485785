#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ovalis::ui {

/// Asks for the name of a file to write with the save dialog: its caption, filter (one or more
/// types) and the suffix of the type it opens with. A name typed without a suffix takes that of
/// the type chosen when the user accepts, so a writer that goes by the suffix writes the chosen
/// format. Empty when the user cancels.
QString askSaveFileName(
        QWidget *parent, const QString &caption, const QString &filter, const QString &suffix);

/// A file name the user chose in a dialog from its caption, filter and default suffix; empty
/// when cancelled. Windows keep one so that tests can answer in place of the user.
using ChooseFileName = std::function<QString(const QString &, const QString &, const QString &)>;

} // namespace ovalis::ui
