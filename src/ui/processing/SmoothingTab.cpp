/*
 * Builds the controls of the smoothing tab and runs the chosen method over the open data. The run
 * handler maps the radio buttons to a method, lets ReadSmoothing check the typed strength, writes
 * the accepted text back and gives a SmoothingPass to the host together with the undo key and the
 * selected scope. The arrow buttons step the same strength field, and choosing another method only
 * asks for a redraw.
 */
#include "ui/processing/SmoothingTab.h"

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/Smoothing.h"
#include "ui/processing/ToolHost.h"
#include "ui/widgets/FormControls.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace tools = processing::tools;

SmoothingTab::SmoothingTab(ToolHost &host, QWidget *page) : m_host(host)
{
    std::tie(BitBtn39, BitBtn56) = buildPanelButtons(host, page, u"BitBtn39", u"BitBtn56");
    QWidget *area = choiceArea(page, 430);
    RadioButton53 = tabRadio(area, u"RadioButton53", u"Усреднение"_s, 8, 8, 300);
    RadioButton54 =
            tabRadio(area, u"RadioButton54", u"Сглаживание скользящим средним"_s, 8, 28, 300);
    RadioButton55 = tabRadio(area, u"RadioButton55", u"Сглаживание Вейвлет"_s, 8, 48, 300);
    RadioButton83 = tabRadio(area, u"RadioButton83",
            u"Сглаживание расчитанным в аппроксимации полиномом"_s, 8, 68, 420);
    RadioButton83->setEnabled(false);
    RadioButton86 = tabRadio(area, u"RadioButton86", u"Удаление случайных выбросов"_s, 8, 88, 300);
    // The default is checked before the toggled connections below are made, so building the tab
    // requests no redraw.
    RadioButton53->setChecked(true);
    Label71 = tabLabel(area, u"Label71", u"Степень действия"_s, 8, 112, 130);
    Edit11 = tabEdit(area, u"Edit11", u"3"_s, 140, 111, 56);
    Edit11->setToolTip(u"Степень, в которой произвести сглаживание данных тока и потенциала"_s);
    SpeedButton23 = tabButton(area, u"SpeedButton23", u"▲"_s, 198, 111, 20, 11);
    SpeedButton24 = tabButton(area, u"SpeedButton24", u"▼"_s, 198, 122, 20, 11);
    BitBtn45 = tabButton(area, u"BitBtn45", u"Выполнить"_s, 8, 140, 110);
    BitBtn45->setToolTip(u"Выполнить сглаживание данных тока и потенциала"_s);
    BitBtn61 = tabButton(area, u"BitBtn61", u"Отменить"_s, 124, 140, 110);
    std::tie(GroupBox2, Scope) = buildScopeGroup(page, u"GroupBox2", tools::ScopeTab::Smoothing);
    // The host receives the undo button here; this class connects no click handler to it.
    host.registerUndoButton(tools::UndoTab::Smoothing, BitBtn61);
    QObject::connect(BitBtn45, &QPushButton::clicked, page, [this] { BitBtn45Click(); });
    QObject::connect(SpeedButton23, &QPushButton::clicked, page, [this] { SpeedButton23Click(); });
    QObject::connect(SpeedButton24, &QPushButton::clicked, page, [this] { SpeedButton24Click(); });
    // The result legend names the chosen method.
    for (QRadioButton *method :
            {RadioButton53, RadioButton54, RadioButton55, RadioButton83, RadioButton86})
        QObject::connect(method, &QRadioButton::toggled, page, [&host](bool checked) {
            // A change of method toggles two buttons, the old one off and the new one on. Reacting
            // to the checked one alone gives one redraw request per change. The lambda holds the
            // host by reference, so the host must outlive these buttons.
            if (checked)
                host.requestRedraw(data::RedrawCause::View);
        });
}

bool SmoothingTab::shortStrength() const
{
    return RadioButton55->isChecked() || RadioButton86->isChecked();
}

void SmoothingTab::BitBtn45Click()
{
    // The radio buttons exclude one another, so the order of the tests is free; Averaging is what
    // remains when none of the four tested buttons is checked.
    const tools::SmoothingMethod method = RadioButton54->isChecked()
            ? tools::SmoothingMethod::MovingAverage
            : RadioButton55->isChecked() ? tools::SmoothingMethod::Wavelet
            : RadioButton83->isChecked() ? tools::SmoothingMethod::FittedCurve
            : RadioButton86->isChecked() ? tools::SmoothingMethod::Outliers
                                         : tools::SmoothingMethod::Averaging;
    // The method goes in along with the text. A failure leaves the field, the data and the undo
    // state as they were.
    const Result<tools::SmoothingRun> run =
            tools::ReadSmoothing(method, editText(Edit11), regionalDecimalSeparator());
    if (!run) {
        m_host.showMessage(fromUtf8(run.message()));
        return;
    }
    setEditText(Edit11, run->Edit11);
    data::OpenDataStore &store = m_host.openData();
    // The fitted curve is described for every method, since one pass type serves all five choices.
    const tools::FittedCurveSource fitted{m_host.fit().Results, m_host.fit().Ranges, store.Spectra,
            store.ChebyshevCurves, m_host.shownFittedQuantity()};
    m_host.runEditTool(BitBtn45, tools::UndoTab::Smoothing, tools::SmoothingPass(*run, fitted),
            selectedScope(Scope));
}

void SmoothingTab::SpeedButton23Click()
{
    // The upper limit follows the method chosen at the moment of the press: 10 for the wavelet and
    // the outlier removal, 100 for the other three. From the starting 3 a press asks for 4.
    m_host.stepTypedCount(Edit11, +1, 2, shortStrength() ? 10 : 100);
}

void SmoothingTab::SpeedButton24Click()
{
    m_host.stepTypedCount(Edit11, -1, 2, 100);
}

} // namespace ovalis::ui
