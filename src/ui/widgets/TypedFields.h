#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

class QLineEdit;

namespace ovalis::ui {

/// The number fields of a window with the text each last had accepted: the text it had when it
/// was taken in, or when a conversion last read every field without refusal. A text refused
/// for holding no digit goes back to it, so that a refused value never stays in a field.
class TypedFields
{
public:
    /// Takes the fields in with their present texts accepted.
    void watch(std::initializer_list<QLineEdit *> edits);

    void watch(QLineEdit *edit) { watch({edit}); }

    /// The present text of each field that holds a digit is accepted: after a conversion of the
    /// window's fields went through, or after the window set them itself.
    void acceptAll();

    /// Each field whose text holds no digit gets its last accepted text back.
    void restoreRefused();

    /// The text `edit` would get back.
    QString acceptedText(const QLineEdit *edit) const;

private:
    struct Field
    {
        QLineEdit *Edit = nullptr;
        QString Accepted;
    };

    std::vector<Field> m_fields;
};

/// True when the text holds a decimal digit, as the typed conversion asks.
bool holdsDigit(const QString &text);

} // namespace ovalis::ui
