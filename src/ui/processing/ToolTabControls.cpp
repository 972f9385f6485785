/*
 * Builds the small controls that tool tabs are made of and carries their input to the core's
 * scope, fit and redraw calls. Controls are created under the parent passed in, with an objectName
 * taken from a UTF-16 literal. A tab keeps the pointers that buildScopeGroup returns and passes
 * them to selectedScope at run time. The range functions tell the fit about an edit before they
 * ask the host to redraw.
 */
#include "ui/processing/ToolTabControls.h"

#include "core/processing/tools/PointEdits.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <QButtonGroup>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    template <typename T>
    T *tabControl(QWidget *parent, const char16_t *name, const QString &text, QRect place)
    {
        return placedControl<T>(parent, QString::fromUtf16(name), text, place);
    }

} // namespace

// Options are numbered from 1 in the core and stored from 0 here, so button i stands for option i
// + 1. The five buttons have the frame as parent, which makes them exclude one another without a
// QButtonGroup.
std::pair<QFrame *, ScopeOptions> buildScopeGroup(
        QWidget *page, const char16_t *name, processing::tools::ScopeTab tab)
{
    namespace tools = processing::tools;
    const tools::ScopeGroup names = tools::scopeGroup(tab);
    auto *group = namedChild<QFrame>(page, QString::fromUtf16(name));
    group->setFrameShape(QFrame::StyledPanel);
    group->move(0, 30);
    group->resize(310, 128);
    group->setToolTip(fromUtf8(tools::ScopeGroupHint));
    auto *title = new QLabel(fromUtf8(tools::ScopeGroupCaption), group);
    title->setGeometry(6, 2, 298, 18);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    ScopeOptions options{};
    for (std::size_t i = 0; i < options.size(); ++i) {
        const int option = static_cast<int>(i) + 1;
        // The first option sits at top 22 and the fifth at 22 + 100 - 20 = 102, ending at 121
        // inside the 128-pixel frame.
        options[i] = placedControl<QRadioButton>(group, fromUtf8(names.Options[i]),
                fromUtf8(tools::scopeCaption(tab, option)),
                QRect(6, 22 + 20 * option - 20, 300, 19));
        if (option == 4 && tools::hasSingleStepFitHint(tab))
            options[i]->setToolTip(fromUtf8(tools::SingleStepFitHint));
    }
    // Initial counts from 1 and must lie in 1..5: a value of 3 checks options[2].
    options[static_cast<std::size_t>(names.Initial) - 1]->setChecked(true);
    return {group, options};
}

// The position of the checked button plus one is cast to the enum, so the third button gives the
// value 3. Reordering the buttons or the enum alone would change which data a run touches.
processing::tools::ProcessingScope selectedScope(const ScopeOptions &options)
{
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i]->isChecked())
            return static_cast<processing::tools::ProcessingScope>(i + 1);
    // The group always has one option selected; the narrowest scope is the safe reading.
    return processing::tools::ProcessingScope::ActiveStep;
}

void makeExclusiveChoice(std::initializer_list<QRadioButton *> choices)
{
    // The parent is taken from the first button, so an empty list has to leave before that.
    if (choices.size() == 0)
        return;
    // The QButtonGroup belongs to the first button's parent and is deleted with it. Once in the
    // group, a button no longer takes part in Qt's automatic exclusivity.
    auto *group = new QButtonGroup((*choices.begin())->parentWidget());
    group->setExclusive(true);
    for (QRadioButton *choice : choices)
        group->addButton(choice);
}

// Qt ignores setChecked(false) on the checked button of an exclusive set, so both kinds of
// exclusivity are lifted first. Afterwards the set may have no button checked, and a QButtonGroup
// is left exclusive.
void uncheckChoice(QRadioButton *button)
{
    QButtonGroup *group = button->group();
    if (group != nullptr)
        group->setExclusive(false);
    const bool automatic = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(automatic);
    if (group != nullptr)
        group->setExclusive(true);
}

// An empty caption keeps the present text. Unchecking goes through uncheckChoice because a plain
// setChecked(false) would be ignored in an exclusive set.
void showFittedChoice(QRadioButton *button, bool enabled, bool selected, const std::string &caption)
{
    if (!caption.empty())
        button->setText(fromUtf8(caption));
    button->setEnabled(enabled);
    if (selected)
        button->setChecked(true);
    else if (button->isChecked())
        uncheckChoice(button);
}

std::pair<QPushButton *, QPushButton *> buildPanelButtons(
        ToolHost &host, QWidget *page, const char16_t *closeName, const char16_t *redrawName)
{
    QPushButton *close = tabButton(page, closeName, u"X"_s, 0, 4, 22, 22);
    close->setToolTip(u"Закрыть панель обработки"_s);
    QPushButton *redraw = tabButton(page, redrawName, u"R"_s, 0, 4, 22, 22);
    redraw->setToolTip(u"Принудительно перерисовать диаграмму"_s);
    // The page is the context object, so the connections end with it. The host is captured by
    // reference and must live as long as the page can send clicks.
    QObject::connect(close, &QPushButton::clicked, page, [&host] { host.closeToolPanel(); });
    QObject::connect(redraw, &QPushButton::clicked, page,
            [&host] { host.requestRedraw(data::RedrawCause::Data); });
    return {close, redraw};
}

QWidget *choiceArea(QWidget *page, int width)
{
    auto *area = new QWidget(page);
    area->setGeometry(0, 0, width, 180);
    return area;
}

QRadioButton *tabRadio(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width)
{
    return tabControl<QRadioButton>(parent, name, text, QRect(left, top, width, 19));
}

QCheckBox *tabCheck(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width)
{
    return tabControl<QCheckBox>(parent, name, text, QRect(left, top, width, 19));
}

QLineEdit *tabEdit(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width)
{
    // The text is set before the edit is returned, so a handler the caller connects later does not
    // see the initial value as a change.
    auto *edit =
            placedWidget<QLineEdit>(parent, QString::fromUtf16(name), QRect(left, top, width, 21));
    edit->setText(text);
    return edit;
}

QLabel *tabLabel(
        QWidget *parent, const char16_t *name, const QString &text, int left, int top, int width)
{
    return tabControl<QLabel>(parent, name, text, QRect(left, top, width, 19));
}

QPushButton *tabButton(QWidget *parent, const char16_t *name, const QString &text, int left,
        int top, int width, int height)
{
    return tabControl<QPushButton>(parent, name, text, QRect(left, top, width, height));
}

std::string editText(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

void setEditText(QLineEdit *edit, const std::string &text)
{
    edit->setText(fromUtf8(text));
}

// When the host does not step the edit, the fit keeps its state and no redraw is requested.
void stepPointRange(ToolHost &host, QLineEdit *edit, int delta)
{
    if (!host.stepTypedCount(edit, delta))
        return;
    host.fit().apply(processing::tools::FitEvent::RangeEdited);
    host.requestRedraw(data::RedrawCause::View);
}

void pointRangeEdited(ToolHost &host, QLineEdit *edit)
{
    // The fit gets the event for any text, even an unfinished one; only the redraw depends on what
    // was typed.
    host.fit().apply(processing::tools::FitEvent::RangeEdited);
    if (processing::tools::PointEditRequestsRedraw(editText(edit)))
        host.requestRedraw(data::RedrawCause::View);
}

} // namespace ovalis::ui
