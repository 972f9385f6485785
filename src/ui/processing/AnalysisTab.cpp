#include "ui/processing/AnalysisTab.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/TypedInput.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/FormControls.h"

#include <QVBoxLayout>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

AnalysisTab::AnalysisTab(TDiagramForm2 &form, QWidget *page) : m_form(form)
{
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
    CheckBox79 = tabCheck(page, u"CheckBox79", u"Наклонный ноль"_s, 8, 60, 150);
    CheckBox79->setChecked(true);
    CheckBox80 = tabCheck(page, u"CheckBox80", u"О.Хан"_s, 170, 60, 120);
    BitBtn67 = tabButton(page, u"BitBtn67", u"Выполнить"_s, 8, 92, 110);
    BitBtn67->setToolTip(u"Выполнить выбранный тип анализа данных"_s);
    BitBtn69 = tabButton(page, u"BitBtn69", u"Диаграмма"_s, 124, 92, 110);
    BitBtn69->setToolTip(u"Показать на диаграмме результат анализа (расчитанный спектр). Данные "
                         u"будут выведены на AC-диаграмму в осях X(F)"_s);
    BitBtn69->setEnabled(false);

    ScrollBox1 = placedWidget<QScrollArea>(page, u"ScrollBox1"_s, QRect(330, 4, 558, 166));
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(1);
    const std::array<std::pair<const char16_t *, const char16_t *>, 12> methods{{
            {u"RadioButton84", u"Фурье-анализ с расчетом амплитуды X(F) из E(t) или I(t)"},
            {u"RadioButton124", u"Фурье-анализ с расчетом СПМ из E(t) или I(t)"},
            {u"RadioButton145", u"Фурье анализ с расчетом СПМ из аппаратной кросс-к. E(t)+I(t)"},
            {u"RadioButton146", u"Вейвлет анализ с расчетом СПМ из E(t) или I(t)"},
            {u"RadioButton147",
                    u"Фурье анализ с расчетом СПМ из аппаратной кросс-к. E(t)+I(t) "
                    u"скользящим отрезком"},
            {u"RadioButton110",
                    u"Фурье-анализ с расчетом импеданса из данных E(t)+I(t) одного "
                    u"блока данных"},
            {u"RadioButton103",
                    u"Фурье-анализ с расчетом импеданса из данных E(t)+E(t) соседних "
                    u"блоков данных"},
            {u"RadioButton91", u"Корреляционная функция из E(t) или I(t)"},
            {u"RadioButton131", u"Кросс-корреляция ток-потенциал"},
            {u"RadioButton89", u"Диаграмма распределения из E(t) или I(t)"},
            {u"RadioButton102", u"Структурная функция из E(t) или I(t)"},
            {u"RadioButton148", u"Расчет дисперсии с разбиением на отрезки заданного периода"},
    }};
    for (std::size_t i = 0; i < methods.size(); ++i) {
        Methods[i] = namedChild<QRadioButton>(list, QString::fromUtf16(methods[i].first));
        Methods[i]->setText(QString::fromUtf16(methods[i].second));
        rows->addWidget(Methods[i]);
    }
    ScrollBox1->setWidget(list);
    ScrollBox1->setWidgetResizable(true);
    RadioButton84 = Methods[0];
    RadioButton124 = Methods[1];
    RadioButton145 = Methods[2];
    RadioButton146 = Methods[3];
    RadioButton147 = Methods[4];
    RadioButton110 = Methods[5];
    RadioButton103 = Methods[6];
    RadioButton91 = Methods[7];
    RadioButton131 = Methods[8];
    RadioButton89 = Methods[9];
    RadioButton102 = Methods[10];
    RadioButton148 = Methods[11];
    RadioButton84->setChecked(true);

    // The log sits between the method list and the scope group; the layout widens it.
    form.Memo2->move(894, 4);
    form.Memo2->resize(form.Memo2->width(), 166);
    form.Memo2->setReadOnly(true);
    form.Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Scope = buildScopeGroup(form.GroupBox7, tools::ScopeTab::Analysis);
    form.registerRangeGroup(tools::RangeGroup::Analysis,
            {CheckBox59, Edit22, Edit23,
                    {Label84, Edit22, Label85, Edit23, SpeedButton26, SpeedButton27, SpeedButton28,
                            SpeedButton29}});

    QObject::connect(BitBtn67, &QPushButton::clicked, &form, [this] { BitBtn67Click(); });
    QObject::connect(BitBtn69, &QPushButton::clicked, &form, [this] { BitBtn69Click(); });
    QObject::connect(CheckBox59, &QCheckBox::toggled, &form, [this] { CheckBox59Click(); });
    for (const auto &[stepper, edit, delta] :
            {std::tuple{SpeedButton26, Edit22, +1}, {SpeedButton27, Edit22, -1},
                    {SpeedButton28, Edit23, +1}, {SpeedButton29, Edit23, -1}})
        QObject::connect(stepper, &QPushButton::clicked, &form,
                [&form, edit = edit, delta = delta] { stepPointRange(form, edit, delta); });
    QObject::connect(Edit22, &QLineEdit::textEdited, &form, [this] { Edit22KeyUp(); });
    QObject::connect(Edit23, &QLineEdit::textEdited, &form, [this] { Edit23KeyUp(); });
}

tools::AnalysisMethod AnalysisTab::selectedMethod() const
{
    for (std::size_t i = 0; i < Methods.size(); ++i)
        if (Methods[i]->isChecked())
            return static_cast<tools::AnalysisMethod>(i);
    return tools::AnalysisMethod::AmplitudeSpectrum;
}

tools::AnalysedSignal AnalysisTab::shownSignal() const
{
    switch (m_form.shownFittedQuantity()) {
    case tools::FittedQuantity::Potential:
        return tools::AnalysedSignal::Potential;
    case tools::FittedQuantity::Current:
        return tools::AnalysedSignal::Current;
    case tools::FittedQuantity::Other:
        break;
    }
    return tools::AnalysedSignal::Other;
}

void AnalysisTab::BitBtn67Click()
{
    if (m_form.toolRunning())
        return;
    const char separator = regionalDecimalSeparator();
    tools::AnalysisSettings settings;
    std::array<std::pair<QLineEdit *, double *>, 3> typed{{
            {Edit22, &settings.FirstPoint},
            {Edit23, &settings.LastPoint},
            {Edit27, &settings.SegmentLength},
    }};
    for (auto &[edit, value] : typed) {
        const Result<tools::TypedNumber> number = tools::ReadTypedNumber(editText(edit), separator);
        if (!number) {
            m_form.showMessage(fromUtf8(number.message()));
            return;
        }
        *value = number->Value;
    }
    settings.Method = selectedMethod();
    settings.AllPoints = CheckBox59->isChecked();
    settings.Signal = shownSignal();
    settings.Spectral.Detrend = CheckBox79->isChecked();
    settings.Spectral.Hann = CheckBox80->isChecked();
    settings.Spectral.Threads = 0;
    settings.DecimalSeparator = separator;

    m_form.Memo2->clear();
    data::OpenDataStore &store = m_form.openData();
    const tools::ScopeWalk walk =
            tools::scopeWalk(TDiagramForm2::selectedScope(Scope), m_form.activeStep());
    const processing::FitResults fit = m_form.Fit.Results;
    m_form.runLongTool(BitBtn67, nullptr, [&](const tools::ToolControl &control) {
        auto computation = std::make_shared<tools::AnalysisComputation>(
                tools::ComputeAnalysis(store, fit, settings, walk, control));
        return TDiagramForm2::ToolApply([this, &store, computation] {
            showResult(tools::ApplyAnalysis(store, m_form.Fit.Results, std::move(*computation)));
        });
    });
}

void AnalysisTab::showResult(const tools::AnalysisRunResult &result)
{
    Edit22->setText(QString::number(result.FirstPointText));
    Edit23->setText(QString::number(result.LastPointText));
    for (const std::string &line : result.Memo2)
        m_form.Memo2->appendPlainText(fromUtf8(line));
    if (result.DiagramEnabled)
        BitBtn69->setEnabled(true);
    if (result.XfTypeEnabled)
        m_form.RadioButton21->setEnabled(true);
}

void AnalysisTab::BitBtn69Click()
{
    if (m_form.RadioButton32->isChecked())
        m_form.RadioButton34->setChecked(true);
    switch (tools::AnalysisDiagramFor(selectedMethod())) {
    case tools::AnalysisDiagram::XOfF:
        m_form.RadioButton21->setChecked(true);
        break;
    case tools::AnalysisDiagram::ImOfRe:
        m_form.RadioButton17->setChecked(true);
        break;
    case tools::AnalysisDiagram::DisplayModeOnly:
        break;
    }
    m_form.requestRedraw();
}

void AnalysisTab::CheckBox59Click()
{
    m_form.ApplyAllDataRanges();
    m_form.Fit.apply(tools::FitEvent::AllDataToggled);
    m_form.requestRedraw();
}

void AnalysisTab::Edit22KeyUp()
{
    pointRangeEdited(m_form, Edit22);
}

void AnalysisTab::Edit23KeyUp()
{
    pointRangeEdited(m_form, Edit23);
}

} // namespace ovalis::ui
