#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ovalis::ui {

/// The files a save writes, given the name the save dialog gives: the named file itself where
/// the save writes it, and every file it writes beside it. Unset, the named file alone.
using WrittenFiles = std::function<QStringList(const QString &file)>;

/// Asks for the name of a file to write with the save dialog: its caption, filter (one or more
/// types), the suffix (without its dot) a name takes for a type that has it among its own, else
/// the chosen type's first, the folder it opens in, and the files the save writes from the name.
/// The name returned is the name typed, every character kept, plus that suffix unless it ends in
/// one of the chosen type's suffixes already. Before it names a file, the dialog asks once about
/// every file written that is there already, and "Нет" leaves it open. Empty when the user
/// cancels.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
        const QString &suffix, const QString &folder = QString(),
        const WrittenFiles &written = WrittenFiles());

/// The paths as the windows show them, in their order: the files a save writes, from the core
/// function that names them.
QStringList pathTexts(const std::vector<std::filesystem::path> &files);

/// `file` less the one of `suffixes` (".bmp") it ends in, for the names of the files written
/// beside it.
QString withoutFileSuffix(const QString &file, const std::vector<std::string> &suffixes);

/// The name of the file to write as askSaveFileName gives it, from the dialog's caption, filter
/// and default suffix; empty when cancelled. Windows keep one so that tests can answer in place
/// of the user, with the name the dialog would give.
using ChooseFileName = std::function<QString(const QString &, const QString &, const QString &)>;

/// ChooseFileName for a window whose saves write files beside the one named: the dialog is also
/// given the files a save writes, to ask about those there.
using ChooseSavedFileName = std::function<QString(
        const QString &, const QString &, const QString &, const WrittenFiles &)>;

} // namespace ovalis::ui
