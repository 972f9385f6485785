/*
 * Lays out the integration controls and runs the integration of the current over a range of the
 * active step. The run button converts the three typed numbers and gathers them with the baseline
 * choice, the display units and the diagram kind into one settings object, which goes to
 * IntegrateCurrent together with the step. The result comes back as finished texts for the labels;
 * the range edits and the active point are updated from it as well. Typing in the range or
 * choosing another baseline does not integrate, it only asks the host for a redraw.
 */
#include "ui/processing/IntegrationTab.h"

#include "core/data/OpenDataStore.h"
#include "core/data/StepWalk.h"
#include "core/processing/tools/Integration.h"
#include "ui/processing/ToolHost.h"
#include "ui/processing/ToolTabParts.h"
#include "ui/widgets/FormControls.h"

#include <QFrame>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using namespace processing::tools;

IntegrationTab::IntegrationTab(ToolHost &host, QWidget *page) : m_host(host)
{
    // The first row flows from left to right: each caption returns the x where its edit starts,
    // the steppers stand 62 pixels further and the next caption 86 pixels further. Moving one
    // control therefore shifts all that follow, the baseline buttons included.
    int left = captionBefore(page, u"Выбрать точки с"_s, 8, 6);
    Edit28 = placedWidget<QLineEdit>(page, u"Edit28"_s, QRect(left, 4, 60, 22));
    Edit28->setText(u"28"_s);
    Edit28->setToolTip(u"Первая точка набора данных для интегрирования"_s);
    std::tie(SpeedButton36, SpeedButton37) =
            stepperPair(page, u"SpeedButton36"_s, u"SpeedButton37"_s, QPoint(left + 62, 4));
    left = captionBefore(page, u"по"_s, left + 86, 6);
    Edit29 = placedWidget<QLineEdit>(page, u"Edit29"_s, QRect(left, 4, 60, 22));
    Edit29->setText(u"29"_s);
    Edit29->setToolTip(u"Последняя точка набора данных для интегрирования"_s);
    std::tie(SpeedButton38, SpeedButton39) =
            stepperPair(page, u"SpeedButton38"_s, u"SpeedButton39"_s, QPoint(left + 62, 4));
    const int baselineLeft = left + 96;
    BitBtn53 =
            placedControl<QPushButton>(page, u"BitBtn53"_s, u"Выполнить"_s, QRect(8, 34, 100, 24));
    // The box that would make the whole step the range is never shown, so the range edits stay
    // enabled.
    CheckBox64 = placedControl<QCheckBox>(
            page, u"CheckBox64"_s, u"Все данные"_s, QRect(120, 38, 100, 17));
    CheckBox64->hide();

    // The table holds the addresses of the button members because the buttons do not exist yet;
    // the loop below creates them and stores them through these pointers. The order matters: the
    // index gives both the object name (104 + i) and the row.
    const std::array<std::pair<QRadioButton **, QString>, 5> baselines{{
            {&RadioButton104, u"Интегрировать всю площадь под выбранным участком кривой"_s},
            {&RadioButton105,
                    u"Расчет площади пика - с вычитанием площади под линией, соединяющей крайние "
                    u"точки интегрирования"_s},
            {&RadioButton106,
                    u"Расчет с вычитанием площади под горизонтальной прямой от первой точки "
                    u"интегрирования"_s},
            {&RadioButton107,
                    u"Расчет с вычитанием площади под горизонтальной прямой от последней точки "
                    u"интегрирования"_s},
            {&RadioButton108,
                    u"Интегрирование с вычитанием площади под горизонтальной линией тока ="_s},
    }};
    for (std::size_t i = 0; i < baselines.size(); ++i) {
        // Rows are 18 pixels apart, so the last button (i = 4) stands at 4 + 4 * 18 = 76, level
        // with the edit placed at y = 75 after the loop.
        const int top = 4 + static_cast<int>(i) * 18;
        *baselines[i].first = placedControl<QRadioButton>(page,
                u"RadioButton"_s + QString::number(104 + static_cast<int>(i)), baselines[i].second,
                QRect(baselineLeft, top, 10, 17));
        (*baselines[i].first)->resize((*baselines[i].first)->sizeHint().width(), 17);
        // A change of baseline toggles two buttons, the one released and the one selected.
        // Reacting only to the selected one gives a single redraw request per change.
        connect(*baselines[i].first, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                m_host.requestRedraw(data::RedrawCause::View);
        });
    }
    // The handlers are already connected, so this initial selection also asks the host for a
    // redraw.
    RadioButton104->setChecked(true);
    // This relies on the resize in the loop: the buttons are created 10 pixels wide, and the level
    // edit must start after the real width of the last button's text.
    const int levelLeft = RadioButton108->x() + RadioButton108->width() + 4;
    Edit30 = placedWidget<QLineEdit>(page, u"Edit30"_s, QRect(levelLeft, 75, 60, 20));
    Edit30->setText(u"30"_s);
    // The unit labels follow the unit lists.
    Label98 =
            placedControl<QLabel>(page, u"Label98"_s, QString(), QRect(levelLeft + 64, 77, 40, 17));
    host.followUnit(processing::UnitBox::Current, Label98);

    GroupBox8 = placedWidget<QFrame>(page, u"GroupBox8"_s, QRect(8, 100, 800, 60));
    GroupBox8->setFrameShape(QFrame::StyledPanel);
    QFrame *results = GroupBox8;
    caption(results, u"Результаты интегрирования"_s, 6, 2, 200);
    caption(results, u"Площадь"_s, 6, 20, 56);
    Label91 = placedControl<QLabel>(results, u"Label91"_s, u"-"_s, QRect(64, 20, 80, 17));
    Label93 = placedControl<QLabel>(results, u"Label93"_s, QString(), QRect(146, 20, 40, 17));
    host.followUnit(processing::UnitBox::Charge, Label93);
    caption(results, u"Высота пика"_s, 196, 20, 76);
    Label92 = placedControl<QLabel>(results, u"Label92"_s, u"-"_s, QRect(274, 20, 80, 17));
    Label94 = placedControl<QLabel>(results, u"Label94"_s, QString(), QRect(356, 20, 40, 17));
    host.followUnit(processing::UnitBox::Current, Label94);
    caption(results, u"в точке N"_s, 406, 20, 60);
    Label96 = placedControl<QLabel>(results, u"Label96"_s, u"-"_s, QRect(468, 20, 60, 17));
    caption(results, u"при пот-ле"_s, 536, 20, 70);
    Label100 = placedControl<QLabel>(results, u"Label100"_s, u"-"_s, QRect(608, 20, 120, 17));
    caption(results, u"Расчет произведен в интервале потенциалов"_s, 6, 40, 280);
    caption(results, u"От"_s, 290, 40, 20);
    Label103 = placedControl<QLabel>(results, u"Label103"_s, u"-"_s, QRect(312, 40, 120, 17));
    caption(results, u"до"_s, 440, 40, 20);
    Label105 = placedControl<QLabel>(results, u"Label105"_s, u"-"_s, QRect(462, 40, 120, 17));
    Bevel28 = placedWidget<QFrame>(results, u"Bevel28"_s, QRect(4, 37, 792, 1));
    Bevel28->setFrameShape(QFrame::StyledPanel);
    Bevel29 = placedWidget<QFrame>(results, u"Bevel29"_s, QRect(4, 100, 392, 2));
    Bevel29->setFrameShape(QFrame::StyledPanel);
    Bevel29->hide();

    Label97 = placedControl<QLabel>(page, u"Label97"_s,
            u"Интегрирование выполняется для тока в координатах I(t), I(E)"_s,
            QRect(16, 164, 600, 17));

    connect(BitBtn53, &QPushButton::clicked, this, &IntegrationTab::BitBtn53Click);
    connect(SpeedButton36, &QPushButton::clicked, this, [this] { step(Edit28, +1); });
    connect(SpeedButton37, &QPushButton::clicked, this, [this] { step(Edit28, -1); });
    connect(SpeedButton38, &QPushButton::clicked, this, [this] { step(Edit29, +1); });
    connect(SpeedButton39, &QPushButton::clicked, this, [this] { step(Edit29, -1); });
    // textEdited reports only the user's typing, so the setText calls that write the used range
    // back after a run do not come through these handlers.
    connect(Edit28, &QLineEdit::textEdited, this, &IntegrationTab::Edit28KeyUp);
    connect(Edit29, &QLineEdit::textEdited, this, &IntegrationTab::Edit29KeyUp);
}

void IntegrationTab::step(QLineEdit *edit, int delta)
{
    stepRangeEdit(m_host, edit, delta);
}

void IntegrationTab::keyUp(QLineEdit *edit)
{
    // A text the helper does not accept, such as a half-typed one, leaves the picture as it is.
    if (rangeTextAsksRedraw(edit->text()))
        m_host.requestRedraw(data::RedrawCause::View);
}

void IntegrationTab::Edit28KeyUp()
{
    keyUp(Edit28);
}

void IntegrationTab::Edit29KeyUp()
{
    keyUp(Edit29);
}

void IntegrationTab::BitBtn53Click()
{
    // Every typed number is read before the run, so a text that is no number is told and the
    // run does not start.
    const std::optional<double> first = m_host.convertTypedNumber(Edit28);
    if (!first)
        return;
    const std::optional<double> last = m_host.convertTypedNumber(Edit29);
    if (!last)
        return;
    // The level is converted whichever baseline is chosen, so a text here that does not convert
    // stops the run even when the level is not used.
    const std::optional<double> level = m_host.convertTypedNumber(Edit30);
    if (!level)
        return;

    const processing::ProcessingUnits units = m_host.units();
    IntegrationSettings settings;
    settings.FirstTyped = *first;
    settings.LastTyped = *last;
    settings.LevelTyped = *level;
    // The buttons exclude one another, so the order of the tests does not matter. RadioButton104
    // is not asked: it is the remaining case, Zero.
    settings.Baseline = RadioButton105->isChecked() ? IntegrationBaselineKind::EndpointLine
            : RadioButton106->isChecked()           ? IntegrationBaselineKind::FirstPointLevel
            : RadioButton107->isChecked()           ? IntegrationBaselineKind::LastPointLevel
            : RadioButton108->isChecked()           ? IntegrationBaselineKind::TypedLevel
                                                    : IntegrationBaselineKind::Zero;
    settings.CurrentFactor = units.Current;
    settings.ChargeFactor = units.Charge;
    settings.PotentialFactor = units.Potential;
    settings.PotentialUnit = units.PotentialName;
    settings.Diagram = m_host.shownDcType();
    settings.Mode = m_host.displayMode();
    settings.Separator = regionalDecimalSeparator();

    // The note is filled inside the run and shown after it. The lambda holds references to this
    // local and to the settings, so runTool has to finish it before returning.
    QString note;
    m_host.runTool(BitBtn53, [this, &settings, &note] {
        data::OpenDataStore &store = m_host.openData();
        const data::DataSelection &sel = store.Selection;
        // IntegrateCurrent takes a reference, so a selection without a step with Dc points is
        // passed on as an empty record and gets its answer from the same function. Both arms of
        // the choice below are const lvalues of one type, so no step is copied.
        static const data::StepRecord NoPoints;
        const data::StepRecord *step = StepWithPoints(std::as_const(store), sel.ActiveBlock,
                sel.ActiveCycle, sel.ActiveStep, data::PointKind::Dc);
        const IntegrationResult result = IntegrateCurrent(step ? *step : NoPoints, settings);

        // The warning colour and the level text are set before the check for a computed result, so
        // they are up to date even after a run that gave no area.
        Label97->setStyleSheet(result.Warning ? u"color: red"_s : u"color: black"_s);
        Edit30->setText(fromUtf8(result.LevelText));
        // On this path the range, the active point and the result labels keep what they had, and
        // the note stays empty, so no message follows.
        if (!result.Computed)
            return;
        // The edits now show the points the result was computed for, which need not be the numbers
        // typed.
        Edit28->setText(QString::number(result.First));
        Edit29->setText(QString::number(result.Last));
        // The peak becomes the active point of the shared selection, so its effect is not limited
        // to this tab.
        store.Selection.ActivePoint = result.PeakPoint;
        Label91->setText(fromUtf8(result.AreaText));
        Label92->setText(fromUtf8(result.PeakHeightText));
        Label96->setText(fromUtf8(result.PeakPointText));
        Label100->setText(fromUtf8(result.PeakPotentialText));
        Label103->setText(fromUtf8(result.FromPotentialText));
        Label105->setText(fromUtf8(result.ToPotentialText));
        note = fromUtf8(result.Note);
    });
    if (!note.isEmpty())
        m_host.showMessage(note);
}

} // namespace ovalis::ui
