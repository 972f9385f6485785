#include "ui/widgets/SaveFileName.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace ovalis::ui {

namespace {

    /// The suffix of a name filter's first pattern ("PDF (*.pdf)" gives "pdf"); empty for "*".
    QString filterSuffix(const QString &nameFilter)
    {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;)*]+)"));
        return pattern.match(nameFilter).captured(1);
    }

    /// A save dialog whose default suffix is that of the type chosen when the name is accepted,
    /// so that a bare name takes the suffix of the format the user picked: the dialog's own
    /// default suffix stays the one it opened with whatever type is chosen later.
    class TypedSaveDialog : public QFileDialog
    {
    public:
        using QFileDialog::QFileDialog;

        void accept() override
        {
            const QString suffix = filterSuffix(selectedNameFilter());
            if (!suffix.isEmpty())
                setDefaultSuffix(suffix);
            QFileDialog::accept();
        }
    };

} // namespace

QString askSaveFileName(
        QWidget *parent, const QString &caption, const QString &filter, const QString &suffix)
{
    TypedSaveDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace ovalis::ui
