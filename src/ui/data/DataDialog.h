#pragma once

#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/SaveFileName.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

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

    /// The file dialog the window asks, given the initial folder; it returns the chosen path
    /// (for a save, the name of the file to write, as the save dialog gives it), empty when
    /// cancelled. Unset, the dialogs run. Tests put their choice here.
    std::function<QString(const QString &folder)> FileDialog;

protected:
    /// The button that the focus goes to when the window is shown.
    void setMainButton(QPushButton *button) { m_mainButton = button; }

    /// Runs FileDialog, or the system's open dialog with `title` and `filter`.
    QString chooseOpenFile(const QString &title, const QString &folder, const QString &filter);

    /// Runs FileDialog, or the save dialog (askSaveFileName) with `title`, `filter`, the
    /// `suffix` a name without one of the chosen type's takes and the files the save writes:
    /// the name of the file to write.
    QString chooseSaveFile(const QString &title, const QString &folder, const QString &filter,
            const QString &suffix, const WrittenFiles &written = WrittenFiles());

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
