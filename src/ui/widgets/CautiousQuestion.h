#pragma once

#include <QMessageBox>
#include <QString>

namespace ovalis::ui {

/// One answer of a question: what its button says, and the name tests find it by.
struct NamedAnswer
{
    QString text;
    QString name;
};

/// A question with two answers, `act` and the cautious `keep`, which is its default and what
/// Escape gives, so that a hurried Enter changes nothing. The caller runs it and compares the
/// clicked button with `act`.
class CautiousQuestion : public QMessageBox
{
public:
    CautiousQuestion(QWidget *parent, Icon icon, const QString &name, const QString &text,
            const NamedAnswer &act, ButtonRole actRole, const NamedAnswer &keep);

    /// True when the user chose `act`.
    bool acted() const;

    /// True when the user chose `keep` (Escape included).
    bool kept() const;

private:
    QPushButton *m_act;
    QPushButton *m_keep;
};

} // namespace ovalis::ui
