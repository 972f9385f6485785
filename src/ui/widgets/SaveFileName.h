#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ovalis::ui {

/// Whether the save dialog asks before it names a file that is there already: not where the
/// name chosen is only the start of the names of the files written.
enum class ReplaceQuestion { Ask, None };

/// Asks for the name of a file to write with the save dialog: its caption, filter (one or more
/// types), the suffix (without its dot) a name takes for a type that has it among its own, else
/// the chosen type's first, and the folder it opens in. The name returned is the name typed,
/// every character kept, plus that suffix unless it ends in one of the chosen type's suffixes
/// already; before it names a file that is there, the dialog asks, and "Нет" leaves it open.
/// Empty when the user cancels.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
        const QString &suffix, const QString &folder = QString(),
        ReplaceQuestion question = ReplaceQuestion::Ask);

/// `file` less the one of `suffixes` (".bmp") it ends in, for the names of the files written
/// beside it.
QString withoutFileSuffix(const QString &file, const std::vector<std::string> &suffixes);

/// The name of the file to write as askSaveFileName gives it, from the dialog's caption, filter
/// and default suffix; empty when cancelled. Windows keep one so that tests can answer in place
/// of the user, with the name the dialog would give.
using ChooseFileName = std::function<QString(const QString &, const QString &, const QString &)>;

} // namespace ovalis::ui
