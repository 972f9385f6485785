#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace ovalis::test {

/// Answers the next save dialog as a user does: types the name of `file` in its folder, then
/// chooses the type `nameFilter` in the list (empty: keeps the one the dialog opened with) and
/// presses Enter. Every question asked from then on, such as whether to replace a file, is
/// answered with `answer` and kept; when the dialog is still there after Enter, the user cancels
/// it. It looks until it goes, at the end of the scope it is made in.
class SaveDialogAnswer
{
public:
    explicit SaveDialogAnswer(const QString &file, const QString &nameFilter = QString(),
            QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                [this, file, nameFilter, answer] { look(file, nameFilter, answer); });
        m_timer.start();
    }

    /// Whether a save dialog came and went.
    bool answered() const { return m_typed && m_dialog.isNull(); }

    /// The texts of the questions asked from the typing on.
    QStringList questions() const { return m_questions; }

    /// The folder the dialog opened in, before the name was typed.
    QString openedIn() const { return m_openedIn; }

    /// What the dialog showed: for the message of a test that did not get what it waited for.
    QString seen() const
    {
        return QStringLiteral("dialog %1, typed \"%2\", questions: %3")
                .arg(m_typed ? QStringLiteral("answered") : QStringLiteral("never shown"), m_text,
                        m_questions.join(QStringLiteral(" | ")));
    }

private:
    void look(const QString &file, const QString &nameFilter, QMessageBox::StandardButton answer)
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box != nullptr && m_typed) {
            m_questions << box->text();
            if (QAbstractButton *button = box->button(answer))
                button->click();
            else
                box->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!m_typed) {
            if (dialog == nullptr || !dialog->isVisible())
                return;
            m_typed = true;
            m_dialog = dialog;
            type(*dialog, file, nameFilter);
        } else if (m_entered && dialog != nullptr && dialog == m_dialog) {
            // Still open after Enter and any question: the user gives up.
            dialog->reject();
        }
    }

    void type(QFileDialog &dialog, const QString &file, const QString &nameFilter)
    {
        const QFileInfo info(file);
        m_openedIn = dialog.directory().absolutePath();
        dialog.setDirectory(info.path());
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (edit == nullptr || types == nullptr) {
            m_text = QStringLiteral("(no name field in the dialog)");
            dialog.reject();
            return;
        }
        edit->setText(info.fileName());
        if (!nameFilter.isEmpty()) {
            // Chosen from the list as a user does, after the name was typed.
            const int index = types->findText(nameFilter);
            if (index < 0) {
                m_text = QStringLiteral("(no type \"%1\" in the dialog)").arg(nameFilter);
                dialog.reject();
                return;
            }
            types->setCurrentIndex(index);
            Q_EMIT types->activated(index);
        }
        m_text = edit->text();
        // Enter is pressed once this look has returned, so that the questions it raises are
        // seen by the next looks.
        QTimer::singleShot(0, edit, [this, edit] {
            m_entered = true;
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }

    QTimer m_timer;
    QPointer<QFileDialog> m_dialog;
    bool m_typed = false;
    bool m_entered = false;
    QString m_text;
    QString m_openedIn;
    QStringList m_questions;
};

} // namespace ovalis::test
