/*
 * Builds the "Аппроксимация" page and carries a fit from the typed settings to the open data.
 * `BitBtn46Click` reads the numbers, copies the settings and the fit state and starts a long run.
 * The run computes an `ApproximationResult`, which `applyResult` puts into the controls, the data
 * and the fit state. Between runs, range changes are reported to the host's fit state and followed
 * by redraws. `UpdateApproximationControls` and `allowMethods` keep the choices on offer in step
 * with the method and the diagram.
 */
#include "ui/processing/ApproximationTab.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <memory>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using processing::tools::ApproximationMethod;
    using processing::tools::FitEvent;

    // Makes one half of an up and down pair. Each is 11 pixels tall, so two of them match a 22
    // pixel edit: beside `Edit12`, at y = 6, they sit at 6 and 17. The 6 point font lets the arrow
    // fit.
    QPushButton *stepper(QWidget *page, const QString &name, const QString &text, int left, int top)
    {
        auto *button = placedControl<QPushButton>(page, name, text, QRect(left, top, 18, 11));
        QFont small = button->font();
        small.setPointSize(6);
        button->setFont(small);
        return button;
    }

} // namespace

// The defaults are ticked before the signals are connected, so building the page neither calls
// `MethodClick` nor requests a redraw.
ApproximationTab::ApproximationTab(ToolHost &host, QWidget *page) : m_host(host), m_page(page)
{
    std::tie(BitBtn40, BitBtn51) = buildPanelButtons(host, page, u"BitBtn40", u"BitBtn51");
    std::tie(GroupBox3, Scope) =
            buildScopeGroup(page, u"GroupBox3", processing::tools::ScopeTab::Approximation);
    makeExclusiveChoice({Scope[0], Scope[1], Scope[2], Scope[3], Scope[4]});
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

    // The method column.
    const int methods = 196;
    RadioButton87 = placedControl<QRadioButton>(page, u"RadioButton87"_s,
            u"Прямая y=ax+b в любых выбранных координатах диаграммы"_s, QRect(methods, 6, 380, 20));
    RadioButton87->setToolTip(
            u"Можно аппроксимировать любые данные в любых координатных осях. Уравнение будет "
            u"рассчитано в системе СИ."_s);
    RadioButton87->setChecked(true);
    RadioButton63 = placedControl<QRadioButton>(
            page, u"RadioButton63"_s, u"Полином МНК"_s, QRect(methods, 28, 120, 20));
    Label80 = placedControl<QLabel>(
            page, u"Label80"_s, u"(оси E(t), I(t))"_s, QRect(methods + 122, 30, 120, 18));
    RadioButton82 = placedControl<QRadioButton>(
            page, u"RadioButton82"_s, u"Полином Чебышева"_s, QRect(methods, 50, 380, 20));
    RadioButton88 = placedControl<QRadioButton>(page, u"RadioButton88"_s,
            u"Окружность (только в координатах Im(Re))"_s, QRect(methods, 72, 380, 20));
    CheckBox60 = placedControl<QCheckBox>(
            page, u"CheckBox60"_s, u"Нормировать ось Х на [-1,1]"_s, QRect(methods, 98, 380, 20));
    CheckBox56 = placedControl<QCheckBox>(
            page, u"CheckBox56"_s, u"Показать на диаграмме центр"_s, QRect(methods, 120, 380, 20));
    CheckBox56->setChecked(true);
    Memo1 = placedWidget<QPlainTextEdit>(page, u"Memo1"_s, QRect(methods + 400, 6, 200, 140));
    // The scope captions are long; the group is widened so none is cut.
    GroupBox3->resize(330, GroupBox3->height());
    for (QRadioButton *option : Scope)
        option->resize(322, option->height());
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Ties the four methods into one exclusive choice, apart from the scope buttons, which were
    // grouped above. `method()` relies on at most one of them being ticked.
    makeExclusiveChoice({RadioButton87, RadioButton63, RadioButton82, RadioButton88});

    host.registerRangeGroup(processing::tools::RangeGroup::Approximation,
            {CheckBox57, Edit12, Edit13,
                    {Label72, Edit12, Label73, Edit13, SpeedButton16, SpeedButton17, SpeedButton18,
                            SpeedButton19}});

    connect(BitBtn46, &QPushButton::clicked, this, &ApproximationTab::BitBtn46Click);
    // A change of method sends `toggled` twice, from the button that loses the tick and from the
    // one that gains it. Going from the line to the circle thus gives two signals, and the test on
    // `checked` leaves one call of `MethodClick`.
    for (QRadioButton *choice : {RadioButton87, RadioButton63, RadioButton88, RadioButton82})
        connect(choice, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                MethodClick();
        });
    connect(CheckBox57, &QCheckBox::toggled, this, &ApproximationTab::CheckBox57Click);
    connect(CheckBox56, &QCheckBox::toggled, this, &ApproximationTab::CheckBox56Click);
    connect(Edit12, &QLineEdit::textEdited, this, &ApproximationTab::RangeKeyUp);
    connect(Edit13, &QLineEdit::textEdited, this, &ApproximationTab::RangeKeyUp);
    connect(SpeedButton16, &QPushButton::clicked, this, [this] { RangeStep(Edit12, +1); });
    connect(SpeedButton17, &QPushButton::clicked, this, [this] { RangeStep(Edit12, -1); });
    connect(SpeedButton18, &QPushButton::clicked, this, [this] { RangeStep(Edit13, +1); });
    connect(SpeedButton19, &QPushButton::clicked, this, [this] { RangeStep(Edit13, -1); });
    // The degree is kept between 0 and `MaxFitDegree`. Unlike the range arrows, these raise no fit
    // event and no redraw, because the degree matters only to the next run.
    connect(SpeedButton14, &QPushButton::clicked, this,
            [this] { m_host.stepTypedCount(Edit19, +1, 0, processing::tools::MaxFitDegree); });
    connect(SpeedButton15, &QPushButton::clicked, this,
            [this] { m_host.stepTypedCount(Edit19, -1, 0, processing::tools::MaxFitDegree); });
}

// The line is the fallback and is not tested for, so a method added to the page needs its own test
// here or it will run as a line.
ApproximationMethod ApproximationTab::method() const
{
    if (RadioButton63->isChecked())
        return ApproximationMethod::Polynomial;
    if (RadioButton82->isChecked())
        return ApproximationMethod::Chebyshev;
    if (RadioButton88->isChecked())
        return ApproximationMethod::Circle;
    return ApproximationMethod::Line;
}

void ApproximationTab::BitBtn46Click()
{
    using namespace processing::tools;
    // Every typed number first: a refused one changes nothing.
    const auto first = m_host.convertTypedNumber(Edit12);
    if (!first)
        return;
    const auto last = m_host.convertTypedNumber(Edit13);
    if (!last)
        return;
    const auto degree = m_host.convertTypedNumber(Edit19);
    if (!degree)
        return;

    // A copy of everything the run needs from the controls and the host, taken now so that the
    // computation does not have to ask a widget.
    ApproximationSettings settings;
    settings.Method = method();
    settings.FirstPoint = *first;
    settings.LastPoint = *last;
    settings.AllData = CheckBox57->isChecked();
    settings.Degree = *degree;
    settings.Normalise = CheckBox60->isChecked();
    settings.DcType = m_host.shownDcType();
    settings.AcType = m_host.shownAcType();
    settings.Mode = m_host.displayMode();
    settings.Scope = selectedScope(Scope);
    settings.Active = m_host.activeStep();
    settings.Separator = regionalDecimalSeparator();

    // Comes before the fit state is copied below, so whatever it changes in that state is already
    // part of what the run starts from.
    m_host.takeFittedPolynomialChoices();
    Memo1->clear();
    // The run reads the open data in place: while it runs the window holds every input back
    // and defers its redraw, so nothing on this thread writes them.
    const data::OpenDataStore &store = m_host.openData();
    const FitState before = m_host.fit();
    // The work is split in two: the outer function computes, and the function it returns changes
    // the controls and the data. `before` and `settings` are captured by value because they are
    // locals of this click, while `store` refers to the host's own data.
    m_host.runLongTool(
            BitBtn46, nullptr, [this, &store, before, settings](const ToolControl &control) {
                // Held by a shared pointer so that the returned function can be copied without
                // copying the result, and so that `applyResult` may still move out of it.
                auto result = std::make_shared<ApproximationResult>(
                        ComputeApproximation(store, before, settings, control, &m_chebyshevMemory));
                return ToolHost::ToolApply([this, result] { applyResult(*result); });
            });
}

// Takes over a computed fit. The parameter is not const because its contents are moved into the
// data near the end, so a result can be applied only once.
void ApproximationTab::applyResult(processing::tools::ApproximationResult &result)
{
    // A stopped run changes neither the data nor the fit state here; the report stays empty, as
    // the click had already cleared it.
    if (result.Stopped)
        return;
    QStringList lines;
    for (const std::string &line : result.Memo)
        lines << fromUtf8(line);
    Memo1->setPlainText(lines.join(u'\n'));
    // The range and the degree are shown as the result gives them. `setText` does not send
    // `textEdited`, so this does not come back through `RangeKeyUp` as an edit by the user.
    Edit12->setText(QString::number(result.First));
    Edit13->setText(QString::number(result.Last));
    Edit19->setText(QString::number(result.Degree));
    if (result.Message) {
        m_host.showMessage(fromUtf8(*result.Message));
        m_host.ShowProcessingStatus(fromUtf8(*result.Message));
    }
    if (result.EnableXf)
        m_host.enableXfType();
    // Both flags are read out before `std::move` gives the result away; after that call its
    // contents can no longer be relied on.
    const bool plainShift = result.SelectPlainShift;
    const bool plainSmoothing = result.SelectPlainSmoothing;
    processing::tools::ApplyApproximation(m_host.openData(), m_host.fit(), std::move(result));
    m_host.showFittedPolynomialChoices(plainShift, plainSmoothing);
}

// Gathers the state of the page and the host into a plain input, lets the function of the same
// name in `processing::tools` decide, and passes the decision to the host. The namespace must be
// spelled out in that call, or the name would mean this method.
void ApproximationTab::UpdateApproximationControls()
{
    processing::tools::ApproximationControlsInput input;
    input.Method = method();
    input.Mode = m_host.displayMode();
    input.ShowOnDiagram = m_host.showsResultOnDiagram();
    input.ToolsVisible = m_host.toolPanelShown();
    input.ManualProcessing = m_host.manualProcessing();
    input.ApproximationTabActive = m_host.isFrontToolPage(m_page);
    const processing::tools::ApproximationControlsView view =
            processing::tools::UpdateApproximationControls(input);
    m_host.markDiagramTypes(view.RedTypes);
    m_host.allowPointDeletionKinds(view.DcDeletionEnabled, view.AcDeletionEnabled);
}

void ApproximationTab::allowMethods(bool circle)
{
    RadioButton88->setEnabled(circle);
    CheckBox56->setEnabled(circle);
    // The circle cannot stay chosen while it is disabled, so the choice falls back to the line.
    // The tick runs `MethodClick` at once, and the lines below then read the new method, which is
    // why this step comes before them.
    if (!circle && RadioButton88->isChecked())
        RadioButton87->setChecked(true);
    CheckBox60->setEnabled(RadioButton82->isChecked());
    const bool scoped = !RadioButton87->isChecked() && !RadioButton88->isChecked();
    for (QRadioButton *choice : Scope)
        choice->setEnabled(scoped);
    // For a line or a circle the scope is fixed at the fourth option, which `BitBtn46Click` then
    // reads like any other. Going back to a polynomial enables the buttons again but does not
    // restore the earlier scope.
    if (!scoped)
        Scope[3]->setChecked(true);
}

void ApproximationTab::MethodClick()
{
    UpdateApproximationControls();
    m_host.arrangePanels();
}

void ApproximationTab::CheckBox57Click()
{
    m_host.ApplyAllDataRanges();
    m_host.fit().apply(FitEvent::AllDataToggled);
    m_host.requestRedraw(data::RedrawCause::View);
}

// The centre mark belongs to the drawing alone, so a new view is enough and the fit state is not
// told.
void ApproximationTab::CheckBox56Click()
{
    m_host.requestRedraw(data::RedrawCause::View);
}

// Every edit is reported to the fit state, but a redraw is requested only when the text passes
// `rangeKeyUpRedraws` and reads as a number. A half-typed entry therefore leaves the diagram as it
// is.
void ApproximationTab::RangeKeyUp(const QString &text)
{
    m_host.fit().apply(FitEvent::RangeEdited);
    const std::string typed = text.toStdString();
    if (processing::tools::rangeKeyUpRedraws(typed)
            && processing::tools::ReadTypedNumber(typed, regionalDecimalSeparator()))
        m_host.requestRedraw(data::RedrawCause::View);
}

void ApproximationTab::RangeStep(QLineEdit *edit, int delta)
{
    // If the step is refused, neither the fit state nor the diagram hears of it. Otherwise the
    // same event as for typing is raised here, since the arrows do not go through `RangeKeyUp`.
    if (!m_host.stepTypedCount(edit, delta))
        return;
    m_host.fit().apply(FitEvent::RangeEdited);
    m_host.requestRedraw(data::RedrawCause::View);
}

} // namespace ovalis::ui
