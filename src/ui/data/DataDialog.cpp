#include "ui/data/DataDialog.h"

#include "ui/widgets/NamedControls.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

namespace ovalis::ui {

using namespace Qt::StringLiterals;

DataDialog::DataDialog(
        const QString &instanceName, const QString &caption, QSize size, QWidget *parent)
    : ProgramWindow(instanceName, caption, parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setDesignedSize(size);
}

QString DataDialog::chooseFile(bool save, const QString &title, const QString &folder,
        const QString &filter, bool confirmOverwrite)
{
    if (FileDialog)
        return FileDialog(folder);
    const QFileDialog::Options options =
            confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    return save ? QFileDialog::getSaveFileName(nullptr, title, folder, filter, nullptr, options)
                : QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

bool DataDialog::confirmTarget(const QString &chosen, const std::filesystem::path &file)
{
    std::error_code ignored;
    const bool exists = std::filesystem::exists(file, ignored);
    // A name typed without an extension takes the type's, as in every save dialog.
    const std::filesystem::path typed(chosen.toStdString());
    const bool renamed = typed.has_extension() && typed != file;
    if (!exists && !renamed)
        return true;
    const QString name = u"«"_s + QString::fromStdString(file.filename().string()) + u"»"_s;
    QString question;
    if (!renamed)
        question = u"Файл "_s + name + u" уже существует. Заменить его?"_s;
    else if (exists)
        question = u"Данные будут записаны в файл "_s + name
                + u", который уже существует. Заменить его?"_s;
    else
        question = u"Данные будут записаны в файл "_s + name + u". Продолжить?"_s;
    if (ConfirmDialog)
        return ConfirmDialog(question);
    return QMessageBox::question(nullptr, windowTitle(), question,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
}

void DataDialog::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    centreOnPrimaryScreen(*this);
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
        if (!button)
            button = m_mainButton;
        if (button) {
            button->click();
            return;
        }
    }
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
