#include "ui/processing/ApproximationTab.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QButtonGroup>
#include <QPalette>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using processing::tools::ApproximationMethod;
    using processing::tools::FitEvent;

    QPushButton *stepper(QWidget *page, const QString &name, const QString &text, int left, int top)
    {
        auto *button = placedControl<QPushButton>(page, name, text, QRect(left, top, 18, 11));
        QFont small = button->font();
        small.setPointSize(6);
        button->setFont(small);
        return button;
    }

    // A radio button of another tab, when that tab has been built.
    QRadioButton *tabChoice(TDiagramForm2 &form, const QString &name)
    {
        return form.findChild<QRadioButton *>(name);
    }

    // An exclusive choice keeps one button checked; this one leaves none.
    void unselect(QRadioButton *button)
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

    void setFontColour(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
        widget->setPalette(palette);
    }

    // The fitted-polynomial choice of the shift or smoothing tab as the fit state has it.
    void showChoice(QRadioButton *button, bool enabled, bool selected, const std::string &caption)
    {
        if (!caption.empty())
            button->setText(fromUtf8(caption));
        button->setEnabled(enabled);
        if (selected)
            button->setChecked(true);
        else if (button->isChecked())
            unselect(button);
    }

} // namespace

ApproximationTab::ApproximationTab(TDiagramForm2 &form, QWidget *page) : m_form(form), m_page(page)
{
    Label72 = placedControl<QLabel>(page, u"Label72"_s, u"Выбрать точки с"_s, QRect(4, 8, 100, 18));
    Edit12 = placedWidget<QLineEdit>(page, u"Edit12"_s, QRect(104, 6, 62, 22));
    Edit12->setText(u"1"_s);
    Edit12->setToolTip(u"Первая точка набора данных для аппроксимации"_s);
    SpeedButton16 = stepper(page, u"SpeedButton16"_s, u"▲"_s, 168, 6);
    SpeedButton17 = stepper(page, u"SpeedButton17"_s, u"▼"_s, 168, 17);
    Label73 = placedControl<QLabel>(page, u"Label73"_s, u"по"_s, QRect(4, 34, 100, 18));
    Edit13 = placedWidget<QLineEdit>(page, u"Edit13"_s, QRect(104, 32, 62, 22));
    Edit13->setText(u"800000"_s);
    Edit13->setToolTip(u"Последняя точка набора данных для аппроксимации"_s);
    SpeedButton18 = stepper(page, u"SpeedButton18"_s, u"▲"_s, 168, 32);
    SpeedButton19 = stepper(page, u"SpeedButton19"_s, u"▼"_s, 168, 43);
    CheckBox57 =
            placedControl<QCheckBox>(page, u"CheckBox57"_s, u"Все данные"_s, QRect(4, 58, 180, 20));
    Label82 = placedControl<QLabel>(page, u"Label82"_s, u"степени"_s, QRect(4, 86, 100, 18));
    Edit19 = placedWidget<QLineEdit>(page, u"Edit19"_s, QRect(104, 84, 62, 22));
    Edit19->setText(u"3"_s);
    Edit19->setToolTip(u"Степень полинома МНК от 0 до 50, Чебышева до 20"_s);
    SpeedButton14 = stepper(page, u"SpeedButton14"_s, u"▲"_s, 168, 84);
    SpeedButton15 = stepper(page, u"SpeedButton15"_s, u"▼"_s, 168, 95);
    BitBtn46 =
            placedControl<QPushButton>(page, u"BitBtn46"_s, u"Выполнить"_s, QRect(4, 114, 182, 28));
    BitBtn46->setToolTip(u"Аппроксимировать выбранные  точки данных активного шага-цикла-блока "
                         u"данных заданным методом"_s);

    // The method column; its buttons were made with the window and are placed here.
    const int methods = 196;
    form.RadioButton87->setText(u"Прямая y=ax+b в любых выбранных координатах диаграммы"_s);
    form.RadioButton87->setToolTip(
            u"Можно аппроксимировать любые данные в любых координатных осях. Уравнение будет "
            u"рассчитано в системе СИ."_s);
    form.RadioButton87->setGeometry(methods, 6, 380, 20);
    RadioButton63 = placedControl<QRadioButton>(
            page, u"RadioButton63"_s, u"Полином МНК"_s, QRect(methods, 28, 120, 20));
    Label80 = placedControl<QLabel>(
            page, u"Label80"_s, u"(оси E(t), I(t))"_s, QRect(methods + 122, 30, 120, 18));
    form.RadioButton82->setGeometry(methods, 50, 380, 20);
    form.RadioButton88->setGeometry(methods, 72, 380, 20);
    form.CheckBox60->setGeometry(methods, 98, 380, 20);
    form.CheckBox56->setGeometry(methods, 120, 380, 20);
    form.CheckBox56->setChecked(true);
    form.Memo1->setGeometry(methods + 400, 6, form.Memo1->width(), 140);
    // The scope captions are long; the group is widened so none is cut.
    form.GroupBox3->resize(330, form.GroupBox3->height());
    for (QRadioButton *option : {form.RadioButton92, form.RadioButton93, form.RadioButton94,
                 form.RadioButton95, form.RadioButton96})
        option->resize(322, option->height());
    form.Memo1->setReadOnly(true);
    form.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form.Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    TDiagramForm2::makeExclusiveChoice(
            {form.RadioButton87, RadioButton63, form.RadioButton82, form.RadioButton88});

    form.registerRangeGroup(processing::tools::RangeGroup::Approximation,
            {CheckBox57, Edit12, Edit13,
                    {Label72, Edit12, Label73, Edit13, SpeedButton16, SpeedButton17, SpeedButton18,
                            SpeedButton19}});

    connect(BitBtn46, &QPushButton::clicked, this, &ApproximationTab::BitBtn46Click);
    for (QRadioButton *choice :
            {form.RadioButton87, RadioButton63, form.RadioButton88, form.RadioButton82})
        connect(choice, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                MethodClick();
        });
    connect(CheckBox57, &QCheckBox::toggled, this, &ApproximationTab::CheckBox57Click);
    connect(form.CheckBox56, &QCheckBox::toggled, this, &ApproximationTab::CheckBox56Click);
    connect(Edit12, &QLineEdit::textEdited, this, &ApproximationTab::RangeKeyUp);
    connect(Edit13, &QLineEdit::textEdited, this, &ApproximationTab::RangeKeyUp);
    connect(SpeedButton16, &QPushButton::clicked, this, [this] { RangeStep(Edit12, +1); });
    connect(SpeedButton17, &QPushButton::clicked, this, [this] { RangeStep(Edit12, -1); });
    connect(SpeedButton18, &QPushButton::clicked, this, [this] { RangeStep(Edit13, +1); });
    connect(SpeedButton19, &QPushButton::clicked, this, [this] { RangeStep(Edit13, -1); });
    connect(SpeedButton14, &QPushButton::clicked, this,
            [this] { m_form.stepTypedCount(Edit19, +1, 0, processing::tools::MaxFitDegree); });
    connect(SpeedButton15, &QPushButton::clicked, this,
            [this] { m_form.stepTypedCount(Edit19, -1, 0, processing::tools::MaxFitDegree); });
}

ApproximationMethod ApproximationTab::method() const
{
    if (RadioButton63->isChecked())
        return ApproximationMethod::Polynomial;
    if (m_form.RadioButton82->isChecked())
        return ApproximationMethod::Chebyshev;
    if (m_form.RadioButton88->isChecked())
        return ApproximationMethod::Circle;
    return ApproximationMethod::Line;
}

void ApproximationTab::BitBtn46Click()
{
    using namespace processing::tools;
    // Every typed number first: a refused one changes nothing.
    const auto first = m_form.convertTypedNumber(Edit12);
    if (!first)
        return;
    const auto last = m_form.convertTypedNumber(Edit13);
    if (!last)
        return;
    const auto degree = m_form.convertTypedNumber(Edit19);
    if (!degree)
        return;

    ApproximationSettings settings;
    settings.Method = method();
    settings.FirstPoint = *first;
    settings.LastPoint = *last;
    settings.AllData = CheckBox57->isChecked();
    settings.Degree = *degree;
    settings.Normalise = m_form.CheckBox60->isChecked();
    settings.DcType = m_form.shownDcType();
    settings.AcType = m_form.shownAcType();
    settings.Mode = m_form.displayMode();
    settings.Scope = TDiagramForm2::selectedScope({m_form.RadioButton92, m_form.RadioButton93,
            m_form.RadioButton94, m_form.RadioButton95, m_form.RadioButton96});
    settings.Active = m_form.activeStep();
    settings.Separator = regionalDecimalSeparator();

    m_form.Fit.Choices.SubtractSelected = m_form.RadioButton81->isChecked();
    m_form.Fit.Choices.SmoothSelected = m_form.RadioButton83->isChecked();
    m_form.Memo1->clear();
    // The run reads the open data in place: while it runs the window holds every input back
    // and defers its redraw, so nothing on this thread writes them.
    const data::OpenDataStore &store = m_form.openData();
    const FitState before = m_form.Fit;
    m_form.runLongTool(
            BitBtn46, nullptr, [this, &store, before, settings](const ToolControl &control) {
                auto result = std::make_shared<ApproximationResult>(
                        ComputeApproximation(store, before, settings, control));
                return TDiagramForm2::ToolApply([this, result] { applyResult(*result); });
            });
}

void ApproximationTab::applyResult(processing::tools::ApproximationResult &result)
{
    if (result.Stopped)
        return;
    QStringList lines;
    for (const std::string &line : result.Memo)
        lines << fromUtf8(line);
    m_form.Memo1->setPlainText(lines.join(u'\n'));
    Edit12->setText(QString::number(result.First));
    Edit13->setText(QString::number(result.Last));
    Edit19->setText(QString::number(result.Degree));
    if (result.Message) {
        m_form.showMessage(fromUtf8(*result.Message));
        m_form.ShowProcessingStatus(fromUtf8(*result.Message));
    }
    if (result.EnableXf)
        m_form.RadioButton21->setEnabled(true);
    if (result.SelectPlainShift)
        if (QRadioButton *plain = tabChoice(m_form, u"RadioButton61"_s))
            plain->setChecked(true);
    if (result.SelectPlainSmoothing)
        if (QRadioButton *plain = tabChoice(m_form, u"RadioButton53"_s))
            plain->setChecked(true);
    processing::tools::ApplyApproximation(m_form.openData(), m_form.Fit, std::move(result));
    const processing::tools::FittedPolynomialChoices &choices = m_form.Fit.Choices;
    showChoice(m_form.RadioButton81, choices.SubtractEnabled, choices.SubtractSelected,
            choices.SubtractCaption);
    showChoice(m_form.RadioButton83, choices.SmoothEnabled, choices.SmoothSelected,
            choices.SmoothCaption);
}

void TDiagramForm2::UpdateApproximationControls()
{
    m_approximationTab->UpdateApproximationControls();
}

void ApproximationTab::UpdateApproximationControls()
{
    m_form.ResetDiagramTypeColours();
    processing::tools::ApproximationControlsInput input;
    input.Method = method();
    input.Mode = m_form.displayMode();
    input.ShowOnDiagram = m_form.CheckBox53->isChecked();
    input.ToolsVisible = m_form.PageControl2->isVisible();
    input.ManualProcessing = m_form.CheckBox54->isChecked();
    input.ApproximationTabActive = m_form.PageControl2->currentWidget() == m_page;
    const processing::tools::ApproximationControlsView view =
            processing::tools::UpdateApproximationControls(input);
    for (std::string_view name : view.RedTypes)
        if (QRadioButton *type = tabChoice(m_form, fromUtf8(name)))
            setFontColour(type, QColor(255, 0, 0));
    QRadioButton *dc = tabChoice(m_form, u"RadioButton64"_s);
    QRadioButton *ac = tabChoice(m_form, u"RadioButton65"_s);
    if (dc != nullptr && ac != nullptr) {
        dc->setEnabled(view.DcDeletionEnabled);
        ac->setEnabled(view.AcDeletionEnabled);
        (view.AcDeletionEnabled ? ac : dc)->setChecked(true);
    }
}

void ApproximationTab::MethodClick()
{
    UpdateApproximationControls();
    m_form.ArrangePanelsForMode();
}

void ApproximationTab::CheckBox57Click()
{
    m_form.ApplyAllDataRanges();
    m_form.Fit.apply(FitEvent::AllDataToggled);
    m_form.requestRedraw();
}

void ApproximationTab::CheckBox56Click()
{
    m_form.requestRedraw();
}

void ApproximationTab::RangeKeyUp(const QString &text)
{
    m_form.Fit.apply(FitEvent::RangeEdited);
    const std::string typed = text.toStdString();
    if (processing::tools::rangeKeyUpRedraws(typed)
            && processing::tools::ReadTypedNumber(typed, regionalDecimalSeparator()))
        m_form.requestRedraw();
}

void ApproximationTab::RangeStep(QLineEdit *edit, int delta)
{
    if (!m_form.stepTypedCount(edit, delta))
        return;
    m_form.Fit.apply(FitEvent::RangeEdited);
    m_form.requestRedraw();
}

} // namespace ovalis::ui
