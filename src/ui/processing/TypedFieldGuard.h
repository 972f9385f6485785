#pragma once

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace ovalis::ui {

/// The typed-number fields of a window and the last text each of them held as a number. A typed
/// text that the field's tool would refuse (no digit, no number, out of range) is refused where
/// the user leaves the field and before any button of its tab or panel acts: the message window
/// says why, the field gets its last accepted text back, and the press does nothing, so no tool
/// runs and nothing is redrawn on a value the user never typed.
class TypedFieldGuard : public QObject
{
public:
    using Report = std::function<void(const QString &message)>;

    explicit TypedFieldGuard(Report report);

    /// Watches every line edit under `window` but `textFields`, and every push button, whose
    /// press is checked against the fields of its tab page or panel.
    void watch(QWidget &window, const QList<QLineEdit *> &textFields);

    /// The fields whose tool reads a plain integer, where "1.5" is refused as well.
    void readsIntegers(const QList<QLineEdit *> &fields);

    /// Whether the text the user typed into `edit` is a number its tool reads: else the
    /// message, the last accepted text back, false. A text the program wrote is always taken.
    bool accept(QLineEdit *edit);
    /// The same for every enabled, shown field under `area`; stops at the first refused.
    bool acceptArea(const QWidget *area);

    /// The text `edit` last held as a number (empty when it never did).
    QString acceptedText(const QLineEdit *edit) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remember(QLineEdit *edit);
    /// Why the field's tool would refuse its text; none when it is a number the tool reads.
    std::optional<QString> refusal(const QLineEdit *edit) const;
    /// The tab page or panel whose fields a button acts on.
    static const QWidget *areaOf(const QWidget *button);

    Report m_report;
    std::unordered_set<const QLineEdit *> m_watched;
    std::unordered_map<const QLineEdit *, QString> m_accepted;
    std::unordered_set<const QLineEdit *> m_integers;
    bool m_refusedThisTurn = false; ///< a field was refused as the focus left it
};

} // namespace ovalis::ui
