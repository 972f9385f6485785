#include "ui/processing/TypedFieldGuard.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/tools/Transformations.h"
#include "ui/widgets/ProgramWindow.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace ovalis::ui {

namespace {

    bool pressesButton(const QEvent *event)
    {
        if (event->type() == QEvent::MouseButtonPress
                || event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter
                || key == Qt::Key_Select;
    }

} // namespace

TypedFieldGuard::TypedFieldGuard(Report report) : m_report(std::move(report)) { }

void TypedFieldGuard::watch(QWidget &window, const QList<QLineEdit *> &textFields)
{
    for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        // The editable part of a combo box and the texts of titles are no typed numbers.
        if (textFields.contains(edit) || edit->objectName().isEmpty()
                || edit->objectName().startsWith(QLatin1String("qt_")))
            continue;
        m_watched.insert(edit);
        remember(edit);
        // A text the program writes is a number it computed: it becomes the one to go back to.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            if (!edit->isModified())
                remember(edit);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (accept(edit))
                return;
            // The press that took the focus away must not act on the text put back.
            m_refusedThisTurn = true;
            QTimer::singleShot(0, this, [this] { m_refusedThisTurn = false; });
        });
    }
    for (QPushButton *button : window.findChildren<QPushButton *>())
        button->installEventFilter(this);
}

void TypedFieldGuard::readsIntegers(const QList<QLineEdit *> &fields)
{
    for (const QLineEdit *edit : fields)
        m_integers.insert(edit);
}

std::optional<QString> TypedFieldGuard::refusal(const QLineEdit *edit) const
{
    const std::string text = edit->text().toStdString();
    try {
        if (m_integers.contains(edit))
            (void)processing::tools::PlainInteger(text);
        else
            (void)common::TypedStrToFloat(text, regionalDecimalSeparator());
    } catch (const common::ConversionError &error) {
        return QString::fromStdString(error.what());
    }
    return std::nullopt;
}

void TypedFieldGuard::remember(QLineEdit *edit)
{
    if (!refusal(edit))
        m_accepted[edit] = edit->text();
}

QString TypedFieldGuard::acceptedText(const QLineEdit *edit) const
{
    const auto found = m_accepted.find(edit);
    return found != m_accepted.end() ? found->second : QString();
}

bool TypedFieldGuard::accept(QLineEdit *edit)
{
    // A text the program wrote (a result, a cleared field) is its own, not a typed one.
    if (edit->isReadOnly() || !edit->isModified())
        return true;
    // Whatever the field's tool would refuse (no digit, out of range, no number, no integer
    // where one is read) is refused here, before the tool, and the field gets its number back.
    if (const std::optional<QString> message = refusal(edit)) {
        if (const auto found = m_accepted.find(edit); found != m_accepted.end())
            edit->setText(found->second);
        m_report(*message);
        return false;
    }
    remember(edit);
    return true;
}

bool TypedFieldGuard::acceptArea(const QWidget *area)
{
    if (area == nullptr)
        return true;
    // Fields on the other pages of a tab control are hidden and take no part.
    for (QLineEdit *edit : area->findChildren<QLineEdit *>())
        if (m_watched.contains(edit) && edit->isEnabled() && edit->isVisibleTo(area)
                && !accept(edit))
            return false;
    return true;
}

const QWidget *TypedFieldGuard::areaOf(const QWidget *button)
{
    const QWidget *area = button->parentWidget();
    // A tab page is the area of every button on it, however deep.
    for (const QWidget *w = area; w != nullptr; w = w->parentWidget())
        if (qobject_cast<const QStackedWidget *>(w->parentWidget()) != nullptr)
            return w;
    return area;
}

bool TypedFieldGuard::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (button == nullptr || !pressesButton(event) || !button->isEnabled())
        return false;
    if (m_refusedThisTurn)
        return true;
    return !acceptArea(areaOf(button));
}

} // namespace ovalis::ui
