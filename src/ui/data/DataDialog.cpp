/*
 * Gives the data windows their shared behaviour: placement and focus when shown, Enter and Esc
 * handling, and file choice through a replaceable callback. A derived window registers its main
 * button with setMainButton before it is shown; showEvent then focuses that button and
 * keyPressEvent falls back on it.
 */
#include "ui/data/DataDialog.h"

#include "ui/widgets/NamedControls.h"

#include <QFileDialog>
#include <QKeyEvent>

namespace ovalis::ui {

using namespace Qt::StringLiterals;

DataDialog::DataDialog(
        const QString &instanceName, const QString &caption, QSize size, QWidget *parent)
    : ProgramWindow(instanceName, caption, parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setDesignedSize(size);
}

QString DataDialog::chooseOpenFile(
        const QString &title, const QString &folder, const QString &filter)
{
    // The callback receives the folder alone; title and filter count only for the system dialog.
    if (FileDialog)
        return FileDialog(folder);
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

QString DataDialog::chooseSaveFile(const QString &title, const QString &folder,
        const QString &filter, const QString &suffix, const WrittenFiles &written)
{
    // With the callback set, `suffix` and `written` go unused, so its result must already be the
    // final name.
    if (FileDialog)
        return FileDialog(folder);
    return askSaveFileName(nullptr, title, filter, suffix, folder, written);
}

void DataDialog::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    centreOnPrimaryScreen(*this);
    // A window may have no main button; focus then stays where Qt puts it.
    if (m_mainButton)
        m_mainButton->setFocus();
}

void DataDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused button, or the main button that the focus was given when shown.
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        // Focus on something other than a button, such as a text field, makes Enter run the main
        // button.
        if (!button)
            button = m_mainButton;
        if (button) {
            button->click();
            return;
        }
    }
    // Reached by other keys, and by Enter when there is no button to click.
    ProgramWindow::keyPressEvent(event);
}

QPushButton *boldButton(QWidget *parent, const QString &name, const QString &text,
        const QColor &colour, QRect place)
{
    QPushButton *button = namedButton(parent, name, text, place);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    setTextColour(button, colour);
    return button;
}

QLabel *enterHint(QWidget *parent, const QString &text, QRect place)
{
    QLabel *label = namedLabel(parent, QStringLiteral("EnterHint"), text, place);
    setTextColour(label, Qt::blue);
    return label;
}

} // namespace ovalis::ui
