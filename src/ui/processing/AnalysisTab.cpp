/*
 * Builds the controls of the "Анализ" page and turns a click on "Выполнить" into one analysis run.
 * `BitBtn67Click` reads the three typed numbers, gathers the other choices into
 * `AnalysisSettings`, has the spectral panel run them and passes the outcome to `showResult`,
 * which writes back the points and enables what the result allows. `BitBtn69Click` switches the
 * diagram to the kind that suits the ticked method. The range edits, their arrows and the "Все"
 * box start no analysis; they go through the host, which holds the fit state and the display mode.
 */
#include "ui/processing/AnalysisTab.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <memory>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

AnalysisTab::AnalysisTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn70, BitBtn71) = buildPanelButtons(host, page, u"BitBtn70", u"BitBtn71");
    // The log sits between the method list and the scope group; the layout widens it.
    Memo2 = placedWidget<QPlainTextEdit>(page, u"Memo2"_s, QRect(930, 4, 200, 166));
    Memo2->setReadOnly(true);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label84 = tabLabel(page, u"Label84", u"Выбрать точки с"_s, 8, 8, 110);
    Edit22 = tabEdit(page, u"Edit22", u"1"_s, 118, 7, 66);
    Edit22->setToolTip(u"Первая точка набора данных для анализа"_s);
    SpeedButton26 = tabButton(page, u"SpeedButton26", u"▲"_s, 186, 7, 20, 11);
    SpeedButton27 = tabButton(page, u"SpeedButton27", u"▼"_s, 186, 18, 20, 11);
    Label85 = tabLabel(page, u"Label85", u"по"_s, 212, 8, 22);
    Edit23 = tabEdit(page, u"Edit23", u"800000"_s, 234, 7, 66);
    Edit23->setToolTip(u"Последняя точка набора данных для анализа"_s);
    SpeedButton28 = tabButton(page, u"SpeedButton28", u"▲"_s, 302, 7, 20, 11);
    SpeedButton29 = tabButton(page, u"SpeedButton29", u"▼"_s, 302, 18, 20, 11);
    CheckBox59 = tabCheck(page, u"CheckBox59", u"Все"_s, 8, 34, 80);
    CheckBox59->setToolTip(
            u"Эта опция отключает выбранные границы аппроксимации, делая обрабатываемым весь "
            u"активный щаг данных. Отключите ее если требуется аппроксимировать только "
            u"определенные точки данных"_s);
    Label125 = tabLabel(page, u"Label125", u"Период, точек"_s, 118, 34, 110);
    Edit27 = tabEdit(page, u"Edit27", u"1024"_s, 234, 33, 66);
    SpeedButton34 = tabButton(page, u"SpeedButton34", u"▲"_s, 302, 33, 20, 11);
    SpeedButton35 = tabButton(page, u"SpeedButton35", u"▼"_s, 302, 44, 20, 11);
    // The spectral methods, their options and the stop of a long spectrum come with their
    // panel; the statistical methods fill the rows it leaves in the same list.
    auto *options = placedWidget<QWidget>(page, u"AnalysisOptions"_s, QRect(4, 56, 300, 74));
    BitBtn67 = tabButton(page, u"BitBtn67", u"Выполнить"_s, 8, 136, 110);
    BitBtn67->setToolTip(u"Выполнить выбранный тип анализа данных"_s);
    BitBtn69 = tabButton(page, u"BitBtn69", u"Диаграмма"_s, 124, 136, 110);
    BitBtn69->setToolTip(u"Показать на диаграмме результат анализа (расчитанный спектр). Данные "
                         u"будут выведены на AC-диаграмму в осях X(F)"_s);
    // Stays disabled until `showResult` receives a result with `DiagramEnabled`; nothing in this
    // class disables it again.
    BitBtn69->setEnabled(false);
    AnalysisUndo = tabButton(page, u"AnalysisUndo", u"Отменить"_s, 240, 136, 84);
    host.registerUndoButton(tools::UndoTab::Analysis, AnalysisUndo);

    ScrollBox1 = placedWidget<QScrollArea>(page, u"ScrollBox1"_s, QRect(330, 4, 594, 166));
    // Has no parent until `setWidget` below, which makes the scroll area its owner. The panel and
    // the four statistical buttons are placed on it before that.
    auto *list = new QWidget;
    constexpr int Rows = 12;
    constexpr int RowHeight = FrequencyAnalysisPanel::MethodRowHeight;
    // The scroll area is 166 pixels tall, so the list carries its own minimum height, twelve rows
    // and 8 pixels of margin, to be scrolled instead of squeezed.
    list->setMinimumSize(570, 8 + Rows * RowHeight);
    // `list`, `options` and `Memo2` are handed over here and so must exist first; `CheckBox79` and
    // `CheckBox80` can be copied from the panel only afterwards.
    Spectral = std::make_unique<FrequencyAnalysisPanel>(host, list, options, Memo2);
    // These take rows 7 to 10 of the list, counted from 0, so the first one lies at y = 4 + 7 *
    // RowHeight. Their order must match the assignments from `rows` below, which go by index.
    const std::array<std::pair<const char16_t *, const char16_t *>, 4> statistical{{
            {u"RadioButton91", u"Корреляционная функция из E(t) или I(t)"},
            {u"RadioButton131", u"Кросс-корреляция ток-потенциал"},
            {u"RadioButton89", u"Диаграмма распределения из E(t) или I(t)"},
            {u"RadioButton102", u"Структурная функция из E(t) или I(t)"},
    }};
    std::array<QRadioButton *, 4> rows{};
    for (std::size_t i = 0; i < statistical.size(); ++i)
        rows[i] = placedControl<QRadioButton>(list, QString::fromUtf16(statistical[i].first),
                QString::fromUtf16(statistical[i].second),
                QRect(4, 4 + (7 + static_cast<int>(i)) * RowHeight, 560, 17));
    ScrollBox1->setWidget(list);
    RadioButton91 = rows[0];
    RadioButton131 = rows[1];
    RadioButton89 = rows[2];
    RadioButton102 = rows[3];
    // Second pointers to boxes that belong to the panel; they must not be used once `Spectral` is
    // gone.
    CheckBox79 = Spectral->CheckBox79;
    CheckBox80 = Spectral->CheckBox80;

    std::tie(GroupBox7, Scope) = buildScopeGroup(page, u"GroupBox7", tools::ScopeTab::Analysis);
    host.registerRangeGroup(tools::RangeGroup::Analysis,
            {CheckBox59, Edit22, Edit23,
                    {Label84, Edit22, Label85, Edit23, SpeedButton26, SpeedButton27, SpeedButton28,
                            SpeedButton29}});

    // This class is not a QObject, so `page` serves as the context that ends the connections. The
    // lambdas keep a bare `this`, so the tab has to live as long as the page can send signals.
    QObject::connect(BitBtn67, &QPushButton::clicked, page, [this] { BitBtn67Click(); });
    QObject::connect(BitBtn69, &QPushButton::clicked, page, [this] { BitBtn69Click(); });
    QObject::connect(CheckBox59, &QCheckBox::toggled, page, [this] { CheckBox59Click(); });
    // `edit` and `delta` are copied into each lambda because the loop variables are gone by the
    // time an arrow is clicked.
    for (const auto &[stepper, edit, delta] :
            {std::tuple{SpeedButton26, Edit22, +1}, {SpeedButton27, Edit22, -1},
                    {SpeedButton28, Edit23, +1}, {SpeedButton29, Edit23, -1}})
        QObject::connect(stepper, &QPushButton::clicked, page,
                [&host, edit = edit, delta = delta] { stepPointRange(host, edit, delta); });
    // The period's own arrows step it by one and always leave it within what a run accepts,
    // whatever was typed; the period shapes no drawing and no data until "Выполнить", so they
    // request nothing else.
    for (const auto &[stepper, delta] : {std::pair{SpeedButton34, +1}, {SpeedButton35, -1}})
        QObject::connect(stepper, &QPushButton::clicked, page, [&host, this, delta = delta] {
            host.stepTypedCount(Edit27, delta, tools::AnalysisSegmentMin, tools::AnalysisSegmentMax,
                    tools::StepLimits::Both);
        });
    // `textEdited` is sent for the user's typing but not for `setText`, so the numbers that
    // `showResult` writes back do not count as a range edit.
    QObject::connect(Edit22, &QLineEdit::textEdited, page, [this] { Edit22KeyUp(); });
    QObject::connect(Edit23, &QLineEdit::textEdited, page, [this] { Edit23KeyUp(); });
}

// The statistical buttons are asked first, then the panel. If the panel has no choice either, the
// amplitude spectrum is the answer, so callers get a method in every case.
tools::AnalysisMethod AnalysisTab::selectedMethod() const
{
    const std::array<std::pair<QRadioButton *, tools::AnalysisMethod>, 4> statistical{{
            {RadioButton91, tools::AnalysisMethod::AutoCorrelation},
            {RadioButton131, tools::AnalysisMethod::CrossCorrelation},
            {RadioButton89, tools::AnalysisMethod::Distribution},
            {RadioButton102, tools::AnalysisMethod::StructureFunction},
    }};
    for (const auto &[button, method] : statistical)
        if (button->isChecked())
            return method;
    return Spectral->selectedMethod().value_or(tools::AnalysisMethod::AmplitudeSpectrum);
}

tools::AnalysedSignal AnalysisTab::shownSignal() const
{
    switch (m_host.shownFittedQuantity()) {
    case tools::FittedQuantity::Potential:
        return tools::AnalysedSignal::Potential;
    case tools::FittedQuantity::Current:
        return tools::AnalysedSignal::Current;
    case tools::FittedQuantity::Other:
        break;
    }
    // Reached for `Other` and for a value outside the three cases, so a quantity that is neither
    // potential nor current is not passed off as one of them.
    return tools::AnalysedSignal::Other;
}

// Collects the settings and runs the chosen analysis. A number that cannot be read ends the click
// with its message, before the data or the controls are touched.
void AnalysisTab::BitBtn67Click()
{
    // A click that arrives while a tool is still working is dropped without a message.
    if (m_host.toolRunning())
        return;
    const char separator = regionalDecimalSeparator();
    tools::AnalysisSettings settings;
    std::array<std::pair<QLineEdit *, double *>, 3> typed{{
            {Edit22, &settings.FirstPoint},
            {Edit23, &settings.LastPoint},
            {Edit27, &settings.SegmentLength},
    }};
    // The edits are read in the order first point, last point, period, and the first failure ends
    // the loop. If `Edit22` reads and `Edit23` does not, only the message for `Edit23` appears and
    // `Edit27` is not looked at.
    for (auto &[edit, value] : typed) {
        const Result<tools::TypedNumber> number = tools::ReadTypedNumber(editText(edit), separator);
        if (!number) {
            m_host.showMessage(fromUtf8(number.message()));
            return;
        }
        *value = number->Value;
    }
    settings.Method = selectedMethod();
    settings.AllPoints = CheckBox59->isChecked();
    settings.Signal = shownSignal();
    settings.Spectral = Spectral->spectralSettings();
    settings.DecimalSeparator = separator;

    tools::AnalysisRunResult result;
    const auto run = [&] {
        // Works on `result` and `settings` by reference, so the run has to be finished before this
        // method goes on to `showResult`. That holds for the direct call and for the one wrapped
        // in the undo.
        result = Spectral->runAnalysis(settings, selectedScope(Scope), BitBtn67);
    };
    // A spectrum or a statistic is a look at the data, which keeps the undo of the edit before
    // it; an impedance method writes over the impedance a step held.
    if (tools::AnalysisWritesImpedance(settings.Method))
        m_host.changeWithUndo(tools::UndoTab::Analysis, run);
    else
        run();
    showResult(result);
}

void AnalysisTab::showResult(const tools::AnalysisRunResult &result)
{
    // The run's own first and last point replace what was typed, so the edits show the range it
    // reports.
    Edit22->setText(QString::number(result.FirstPointText));
    Edit23->setText(QString::number(result.LastPointText));
    // Both flags only switch things on: a result without them leaves the button and the X(F) type
    // as earlier runs left them.
    if (result.DiagramEnabled)
        BitBtn69->setEnabled(true);
    if (result.XfTypeEnabled)
        m_host.enableXfType();
    if (!result.Note.empty())
        m_host.showMessage(fromUtf8(result.Note));
}

void AnalysisTab::BitBtn69Click()
{
    // Only the pure DC mode is changed, since it has to give way for an AC diagram to be seen; the
    // other modes stay as the user set them.
    if (m_host.displayMode() == tools::DisplayMode::Dc)
        m_host.showDisplayMode(tools::DisplayMode::AcDc);
    switch (tools::AnalysisDiagramFor(selectedMethod())) {
    case tools::AnalysisDiagram::XOfF:
        m_host.showAcType(processing::AcDiagramType::XF);
        break;
    case tools::AnalysisDiagram::ImOfRe:
        m_host.showAcType(processing::AcDiagramType::ImRe);
        break;
    // For these methods the change of display mode above is all that is needed, and the AC diagram
    // type stays as it is.
    case tools::AnalysisDiagram::DisplayModeOnly:
        break;
    }
    m_host.requestRedraw(data::RedrawCause::View);
}

// Connected to `toggled`, so it also runs when code changes the box. The ranges are brought up to
// date first, then the fit state is told, and the redraw comes last so that it sees both.
void AnalysisTab::CheckBox59Click()
{
    m_host.ApplyAllDataRanges();
    m_host.fit().apply(tools::FitEvent::AllDataToggled);
    m_host.requestRedraw(data::RedrawCause::View);
}

// Runs on a change of the text, not on key releases: moving the cursor through the edit does not
// bring control here.
void AnalysisTab::Edit22KeyUp()
{
    pointRangeEdited(m_host, Edit22);
}

void AnalysisTab::Edit23KeyUp()
{
    pointRangeEdited(m_host, Edit23);
}

} // namespace ovalis::ui
