/*
 * Keeps a fallback text for each watched line edit and puts it back when the field is left without
 * a digit.
 */
#include "ui/widgets/TypedFields.h"

#include <QLineEdit>

#include <algorithm>

namespace ovalis::ui {

bool holdsDigit(const QString &text)
{
    // Only 0 to 9 count, anywhere in the text: "x5" passes, "-" does not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void TypedFields::watch(std::initializer_list<QLineEdit *> edits)
{
    // The starting text is taken unchecked, so a field watched while empty is restored to empty.
    for (QLineEdit *edit : edits)
        m_fields.push_back({edit, edit->text()});
}

void TypedFields::acceptAll()
{
    for (Field &field : m_fields)
        if (holdsDigit(field.Edit->text()))
            field.Accepted = field.Edit->text();
}

void TypedFields::restoreRefused()
{
    for (const Field &field : m_fields)
        if (!holdsDigit(field.Edit->text()))
            field.Edit->setText(field.Accepted);
}

QString TypedFields::acceptedText(const QLineEdit *edit) const
{
    for (const Field &field : m_fields)
        if (field.Edit == edit)
            return field.Accepted;
    return {};
}

} // namespace ovalis::ui
