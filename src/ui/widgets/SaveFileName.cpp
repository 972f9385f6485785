#include "ui/widgets/SaveFileName.h"

#include "core/common/FileSuffix.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    /// The suffixes of a name filter's patterns with their dot ("Excel (*.xls *.xlsx)" gives
    /// ".xls" and ".xlsx"); none for "*".
    std::vector<std::string> filterSuffixes(const QString &nameFilter)
    {
        static const QRegularExpression pattern(u"\\*(\\.[^\\s;)*]+)"_s);
        std::vector<std::string> suffixes;
        for (auto match = pattern.globalMatch(nameFilter); match.hasNext();)
            suffixes.push_back(match.next().captured(1).toStdString());
        return suffixes;
    }

    /// The question before a save replaces `files` (at least one), named without their folder:
    /// a long list names its first few and counts the rest.
    QString replaceQuestion(const QStringList &files)
    {
        auto named = [](const QString &file) {
            return u"«"_s + QFileInfo(file).fileName() + u"»"_s;
        };
        if (files.size() == 1)
            return u"Файл "_s + named(files.front()) + u" уже существует. Заменить его?"_s;
        constexpr qsizetype MaxNamed = 6;
        const qsizetype shown = files.size() <= MaxNamed ? files.size() : MaxNamed - 1;
        QStringList names;
        for (qsizetype i = 0; i < shown; ++i)
            names << named(files[i]);
        QString list = names.join(u", "_s);
        if (shown < files.size())
            list += u" и ещё "_s + QString::number(files.size() - shown);
        return u"Файлы "_s + list + u" уже существуют. Заменить их?"_s;
    }

    /// The save dialog that names the file it returns itself, from the name typed and the type
    /// chosen, and asks about that name before it closes. Qt's own dialog asks about the name as
    /// typed and adds its default suffix only to a name without a dot; a native dialog does the
    /// same and cannot be told otherwise, so the dialog is always Qt's widget one.
    class TypedSaveDialog : public QFileDialog
    {
    public:
        TypedSaveDialog(QWidget *parent, const QString &caption, const QString &folder,
                const QString &filter, const QString &suffix, const WrittenFiles &written)
            : QFileDialog(parent, caption, folder, filter),
              m_suffix(u"."_s + suffix),
              m_written(written)
        {
            setOption(QFileDialog::DontUseNativeDialog);
            setOption(QFileDialog::DontConfirmOverwrite);
            setAcceptMode(QFileDialog::AcceptSave);
            m_type = selectedNameFilter();
            m_name = findChild<QLineEdit *>(u"fileNameEdit"_s);
            m_types = findChild<QComboBox *>(u"fileTypeCombo"_s);
            if (m_name != nullptr && m_types != nullptr) {
                // Qt's answer to a type chosen replaces whatever follows the name's last dot
                // ("stat_0.5V" becomes "stat_0.pdf"): the dialog answers it itself.
                disconnect(m_types, &QComboBox::activated, this, nullptr);
                connect(m_types, &QComboBox::activated, this, &TypedSaveDialog::typeChosen);
            }
        }

        /// The name of the file to write once the dialog is accepted.
        QString chosen() const { return m_chosen; }

        void accept() override
        {
            const QStringList files = selectedFiles();
            // A folder typed is opened, as the dialog does.
            if (files.isEmpty() || QFileInfo(files.front()).isDir()
                    || (m_name != nullptr && m_name->text() == u".."_s)) {
                QFileDialog::accept();
                return;
            }
            const QString type = selectedNameFilter();
            const QString file = QString::fromStdString(common::savedFileName(
                    files.front().toStdString(), filterSuffixes(type), addedSuffix(type)));
            QStringList there;
            for (const QString &written : m_written ? m_written(file) : QStringList{file})
                if (QFileInfo::exists(written))
                    there << written;
            if (!there.isEmpty()
                    && QMessageBox::question(this, windowTitle(), replaceQuestion(there),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                            != QMessageBox::Yes)
                return;
            m_chosen = file;
            QDialog::accept();
        }

    private:
        /// The suffix a name without one of the type's takes: the caller's where the type has
        /// it, else the type's first.
        std::string addedSuffix(const QString &type) const
        {
            const std::vector<std::string> suffixes = filterSuffixes(type);
            if (suffixes.empty())
                return {};
            const std::string preferred = m_suffix.toStdString();
            return std::find(suffixes.begin(), suffixes.end(), preferred) != suffixes.end()
                    ? preferred
                    : suffixes.front();
        }

        /// The list shows the chosen type's files; the name keeps every character typed, but a
        /// suffix of the type left gives way to the chosen type's, as the user sees in the field.
        void typeChosen(int index)
        {
            const QString typed = m_name->text();
            const QString type = m_types->itemText(index);
            {
                // With no name in the field the dialog has no suffix to replace.
                const QSignalBlocker quiet(m_name);
                m_name->clear();
                selectNameFilter(type);
            }
            const std::vector<std::string> left = filterSuffixes(m_type);
            const std::string name = typed.toStdString();
            m_name->setText(common::hasFileSuffix(name, left) && !filterSuffixes(type).empty()
                            ? QString::fromStdString(
                                    common::withoutFileSuffix(name, left) + addedSuffix(type))
                            : typed);
            m_type = type;
        }

        QString m_suffix;
        WrittenFiles m_written;
        QString m_type;
        QLineEdit *m_name = nullptr;
        QComboBox *m_types = nullptr;
        QString m_chosen;
    };

} // namespace

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
        const QString &suffix, const QString &folder, const WrittenFiles &written)
{
    TypedSaveDialog dialog(parent, caption, folder, filter, suffix, written);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}

QStringList pathTexts(const std::vector<std::filesystem::path> &files)
{
    QStringList texts;
    for (const std::filesystem::path &file : files)
        texts << QString::fromStdString(file.string());
    return texts;
}

QString withoutFileSuffix(const QString &file, const std::vector<std::string> &suffixes)
{
    return QString::fromStdString(common::withoutFileSuffix(file.toStdString(), suffixes));
}

} // namespace ovalis::ui
