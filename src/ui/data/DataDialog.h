#pragma once

#include "ui/widgets/ProgramWindow.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <functional>

namespace ovalis::ui {

/// A small window of the data half: fixed size, on top of the others, centred on the screen and
/// with the focus on its main button when shown, so that Enter runs it; Esc closes it.
class DataDialog : public ProgramWindow
{
    Q_OBJECT

public:
    DataDialog(const QString &instanceName, const QString &caption, QSize size,
            QWidget *parent = nullptr);

    /// The file dialog the window asks, given the initial folder; it returns the chosen path,
    /// empty when cancelled. Unset, the system's dialog runs. Tests put their choice here.
    std::function<QString(const QString &folder)> FileDialog;

    /// The question the window asks before it writes a file, answered yes or no. Unset, a
    /// message box asks. Tests put their answer here.
    std::function<bool(const QString &question)> ConfirmDialog;

protected:
    /// The button that the focus goes to when the window is shown.
    void setMainButton(QPushButton *button) { m_mainButton = button; }

    /// Runs FileDialog, or the system's save or open dialog with `title` and `filter`. A save
    /// dialog asks about an existing file unless `confirmOverwrite` is false, for a window that
    /// asks itself with the name it will write.
    QString chooseFile(bool save, const QString &title, const QString &folder,
            const QString &filter, bool confirmOverwrite = true);

    /// Whether `file` may be written for the name the user chose: when the extension typed gave
    /// way to another, or a file is there already, the user is asked, shown the name written.
    bool confirmTarget(const QString &chosen, const std::filesystem::path &file);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_mainButton = nullptr;
};

/// A bold button in the given colour: red for the action, blue for closing.
QPushButton *boldButton(QWidget *parent, const QString &name, const QString &text,
        const QColor &colour, QRect place);

/// The blue line under the buttons that tells the user Enter runs the main button.
QLabel *enterHint(QWidget *parent, const QString &text, QRect place);

} // namespace ovalis::ui
