#include "ui/processing/ToolTabControls.h"

#include "core/processing/tools/PointEdits.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/FormControls.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    template <typename T>
    T *tabControl(QWidget *parent, const char16_t *name, const QString &text, QRect place)
    {
        return placedControl<T>(parent, QString::fromUtf16(name), text, place);
    }

} // namespace

ScopeOptions buildScopeGroup(QFrame *group, processing::tools::ScopeTab tab)
{
    namespace tools = processing::tools;
    const tools::ScopeGroup names = tools::scopeGroup(tab);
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
        options[i] = placedControl<QRadioButton>(group, fromUtf8(names.Options[i]),
                fromUtf8(tools::scopeCaption(tab, option)),
                QRect(6, 22 + 20 * option - 20, 300, 19));
        if (option == 4 && tools::hasSingleStepFitHint(tab))
            options[i]->setToolTip(fromUtf8(tools::SingleStepFitHint));
    }
    options[static_cast<std::size_t>(names.Initial) - 1]->setChecked(true);
    return options;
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

void stepPointRange(TDiagramForm2 &form, QLineEdit *edit, int delta)
{
    if (!form.stepTypedCount(edit, delta))
        return;
    form.Fit.apply(processing::tools::FitEvent::RangeEdited);
    form.requestRedraw();
}

void pointRangeEdited(TDiagramForm2 &form, QLineEdit *edit)
{
    form.Fit.apply(processing::tools::FitEvent::RangeEdited);
    if (processing::tools::PointEditRequestsRedraw(editText(edit)))
        form.requestRedraw();
}

} // namespace ovalis::ui
