/*
 * Builds the potential and current readouts of the main window and keeps them in step with the
 * active channel. UpdateLiveValues takes one copy of the channel's status, chooses the units if
 * that is automatic, and derives from it the digits, marks, overload warnings and range labels. In
 * the end the finished texts are passed on to the live window, so both windows show the same
 * figures. The drawing code of the charts calls it too, and buildReadouts must have created the
 * labels before.
 */
#include "core/common/NumericHelpers.h"
#include "core/control/ChannelTableRules.h"
#include "core/device/Analyser.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/CustomPlot.h"

#include <QFontMetrics>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Pixel sizes between which showDigits fits a number: it starts at the larger and does not go
    // below the smaller.
    constexpr int DigitsPixelSize = 29;
    constexpr int SmallestDigitsPixelSize = 12;

    // The list starts hidden, in the corner of its panel where the digits stand. Its rows follow
    // the order of settings::unitLabels.
    QComboBox *quickUnitList(QWidget *parent, const QString &name, settings::UnitKind kind)
    {
        auto *list = namedChild<QComboBox>(parent, name);
        for (std::string_view unit : settings::unitLabels(kind))
            list->addItem(fromUtf8(unit));
        list->setGeometry(2, 2, 70, 22);
        list->hide();
        return list;
    }

    QLabel *mark(QWidget *parent, const QString &name, const QString &text, QRect geometry)
    {
        QLabel *widget = namedLabel(parent, name, text, geometry);
        // The label's font is copied, changed and set again, so everything but the size is kept.
        QFont font = widget->font();
        font.setPointSize(7);
        widget->setFont(font);
        widget->hide();
        return widget;
    }

    QLabel *digits(QWidget *parent, const QString &name)
    {
        QLabel *widget = namedLabel(parent, name, u"0"_s, QRect(2, 2, 110, 40));
        QFont font(u"Tahoma"_s);
        font.setBold(true);
        font.setPixelSize(DigitsPixelSize);
        widget->setFont(font);
        widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A readout is a display: nothing can be typed into it.
        widget->setTextInteractionFlags(Qt::NoTextInteraction);
        setTextColour(widget, QColor(0, 0, 128));
        return widget;
    }

    // The normal colour of the digits, the same as set in digits(); UpdateLiveValues returns to it
    // after an overload.
    const QColor Navy(0, 0, 128);

} // namespace

// Shrinks the font one pixel at a time until the text fits the label. The search begins at the
// full size on each call, so a short number after a long one is large again. At the smallest size
// the text is set even if it is still too wide.
void mainform::showDigits(QLabel *readout, const QString &text)
{
    QFont font = readout->font();
    int size = DigitsPixelSize;
    font.setPixelSize(size);
    const int room = readout->contentsRect().width();
    while (size > SmallestDigitsPixelSize && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(--size);
    readout->setFont(font);
    readout->setText(text);
}

// Creates one panel for potential and one for current, each with its digits, clickable unit label,
// marks and a hidden unit list. UpdateLiveValues later decides which marks are seen.
void TMainForm::buildReadouts(QWidget *central)
{
    Panel11 = namedChild<QFrame>(central, u"Panel11"_s);
    Panel11->setFrameShape(QFrame::StyledPanel);
    Panel11->setGeometry(500, 36, 195, 44);
    Label10 = digits(Panel11, u"Label10"_s);
    Label12 = namedClickLabel(
            Panel11, u"Label12"_s, u"мкВ"_s, QRect(116, 3, 40, 18), [this] { Label12Click(); });
    Label47 = namedLabel(Panel11, u"Label47"_s, u"a"_s, QRect(158, 3, 10, 18));
    Label42 = mark(Panel11, u"Label42"_s, u"Потен."_s, QRect(116, 24, 70, 16));
    ComboBox8 = quickUnitList(Panel11, u"ComboBox8"_s, settings::UnitKind::Potential);

    Panel12 = namedChild<QFrame>(central, u"Panel12"_s);
    Panel12->setFrameShape(QFrame::StyledPanel);
    Panel12->setGeometry(500, 82, 195, 44);
    Label11 = digits(Panel12, u"Label11"_s);
    Label13 = namedClickLabel(
            Panel12, u"Label13"_s, u"мкА"_s, QRect(116, 3, 40, 18), [this] { Label13Click(); });
    Label46 = namedLabel(Panel12, u"Label46"_s, u"a"_s, QRect(158, 3, 10, 18));
    Label38 = mark(Panel12, u"Label38"_s, u"AutoR."_s, QRect(160, 5, 34, 14));
    Label40 = mark(Panel12, u"Label40"_s, u"Cell On"_s, QRect(116, 26, 38, 14));
    Label41 = mark(Panel12, u"Label41"_s, u"ExtCell"_s, QRect(155, 26, 38, 14));
    ComboBox6 = quickUnitList(Panel12, u"ComboBox6"_s, settings::UnitKind::Current);
    // The hand cursor shows that these two labels can be clicked.
    for (QWidget *unit : {static_cast<QWidget *>(Label12), static_cast<QWidget *>(Label13)})
        unit->setCursor(Qt::PointingHandCursor);
}

// Brings the mains pickup bar to zero height. The height is set before the move, because the
// centring reads it back, with the same formula as in showMainsPickup.
void TMainForm::resetMainsBar()
{
    Shape1->resize(Shape1->width(), 0);
    Shape1->move(Shape1->x(), std::max(0, (Chart2->height() - Shape1->height()) / 2 + 1));
}

// Refreshes everything that depends on the latest status of the active channel. The steps build on
// each other: the ranges choose the units, the units give the labels and factors, and the finished
// label texts are copied last.
void TMainForm::UpdateLiveValues()
{
    try {
        device::SharedState &state = m_core.State;
        const instrument::DeviceConfig &config = m_core.Config;
        int a = state.ActiveChannel.load();
        // Without a valid channel there is no status to show: the digits become 0 and the marks
        // and range labels are hidden.
        if (!instrument::isChannel(a)) {
            mainform::showDigits(Label10, u"0"_s);
            mainform::showDigits(Label11, u"0"_s);
            for (QWidget *hidden : {Label40, Label41, Label38, Label42, Label43, Label44})
                hidden->hide();
            for (QLabel *range : CurrentRangeLabels)
                range->hide();
            m_peers.Service->setPolarisationMarkVisible(false);
            return;
        }
        // One copy serves the whole method, so digits, marks and warnings agree with each other
        // even if a new status arrives meanwhile.
        const device::ChannelStatus s = state.channelStatus(a);
        const device::LastPoint last = m_core.Live.lastPoint();
        const char sep = regionalDecimalSeparator();
        // The pickup value and its bar are kept only while the work state is 2; in other states
        // both go back to zero.
        if (state.ChannelWorkState[a].load() != 2) {
            state.MainsPickup[a].store(0.0);
            resetMainsBar();
        }

        bool automatic = Setup.AutoUnits == 1;
        for (QLabel *autoMark : {Label46, Label47})
            autoMark->setVisible(automatic);
        m_peers.Live->setAutomaticUnitMarks(automatic);
        // The pointers are null for a range outside the tables, so each later use has to test them
        // first.
        const instrument::CurrentRangeSpec *currentRange =
                config.hasCurrentRange(s.CurrentRangeNumber)
                ? &config.currentRange(s.CurrentRangeNumber)
                : nullptr;
        const instrument::PotentialRangeSpec *potentialRange =
                config.hasPotentialRange(s.PotentialRangeNumber)
                ? &config.potentialRange(s.PotentialRangeNumber)
                : nullptr;
        // The choice is written into Setup.Units itself, and the code below reads the units from
        // there in both the automatic and the manual case.
        if (automatic) {
            // A range outside the model's tables chooses no unit.
            settings::DisplayUnits &units = Setup.Units;
            if (currentRange != nullptr)
                units.CurrentUnit = control::AutoCurrentUnit(currentRange->FullScale);
            if (potentialRange != nullptr)
                units.PotentialUnit = control::AutoPotentialUnit(potentialRange->FullScale);
            // The charge unit follows the charge itself, as opposed to the two units above, which
            // follow the full scale of a range.
            units.ChargeUnit = control::AutoChargeUnit(s.Charge);
            int action = state.Requests.get(a).Action;
            // An impedance measurement is assumed when the analyser reports a frequency, both
            // ranges are set and the requested action is 1 or 2. The time unit then follows the
            // time of the last point alone.
            bool impedance = m_core.Analyser.readings().Frequency > 0 && s.CurrentRangeNumber > 0
                    && s.PotentialRangeNumber > 0 && (action == 1 || action == 2);
            units.TimeUnit = control::AutoTimeUnit(impedance ? last.Time : s.Time + last.WorkTime);
        }

        using settings::UnitKind;
        // The same index gives the label and the factor, so the number and the unit beside it
        // cannot disagree.
        std::int32_t potentialUnit =
                settings::unitIndexOrStandard(UnitKind::Potential, Setup.Units.PotentialUnit);
        std::int32_t currentUnit =
                settings::unitIndexOrStandard(UnitKind::Current, Setup.Units.CurrentUnit);
        Label12->setText(fromUtf8(settings::unitLabel(UnitKind::Potential, potentialUnit)));
        // The value is converted to the chosen unit first and rounded afterwards, so the rounding
        // applies to the figure that is displayed.
        double potential = common::RoundForReadout(
                s.Potential * control::UnitFactor(UnitKind::Potential, potentialUnit));
        // The potential is shown when either StatusBit2 or StatusBit1 is set. The current further
        // down needs StatusBit1 or a noise meter, otherwise it reads 0.
        mainform::showDigits(Label10,
                s.StatusBit2 == 1 || s.StatusBit1 == 1
                        ? fromUtf8(common::FloatToText(potential, sep))
                        : u"0"_s);
        Label13->setText(fromUtf8(settings::unitLabel(UnitKind::Current, currentUnit)));
        double current = common::RoundForReadout(
                s.Current * control::UnitFactor(UnitKind::Current, currentUnit));
        // StatusBit0 decides what the button sets, potential or current. Label49 copies the
        // matching unit, so Label12 and Label13 must have their texts by now.
        if (s.StatusBit0 == 0) {
            Label49->setText(Label12->text());
            BitBtn42->setText(u"Задать пот-л"_s);
        } else {
            Label49->setText(Label13->text());
            BitBtn42->setText(u"Задать ток"_s);
        }
        mainform::showDigits(Label11,
                s.StatusBit1 == 1 || config.NoiseMeter == 1
                        ? fromUtf8(common::FloatToText(current, sep))
                        : u"0"_s);
        Label40->setVisible(s.StatusBit1 == 1);
        Label41->setVisible(s.StatusBit2 == 1);
        Label38->setVisible(s.StatusAutoRange == 1 && state.ChannelWorkState[a].load() != 1);

        // Only with AcMode 0 and the cell on do these labels show the ranges;
        // ShowImpedanceProgress uses the same four for its own texts.
        if (state.AcMode.load() == 0 && state.ActiveCellOn.load() == 1) {
            QString potentialLabel = potentialRange ? fromUtf8(potentialRange->Label) : QString();
            QString currentLabel = currentRange ? fromUtf8(currentRange->Label) : QString();
            Label14->setText(potentialLabel);
            Label21->setText(potentialRange ? u"-"_s + potentialLabel : QString());
            Label15->setText(currentLabel);
            Label22->setText(currentRange ? u"-"_s + currentLabel : QString());
        }
        m_peers.Service->setPolarisationMarkVisible(s.StatusBit2 == 1 && s.StatusBit1 == 1);

        // Two percent beyond full scale are still accepted in both directions: with a full scale
        // of 200 the warning starts above 204 or below -204. The values compared are those of the
        // status, before the unit factor is applied.
        auto overloaded = [](double value, double fullScale) {
            return value > 1.02 * fullScale || value < -1.02 * fullScale;
        };
        // An overload is reported only with StatusBit2 set and a known range, as there is no limit
        // to compare with otherwise.
        bool potentialOverload = s.StatusBit2 == 1 && potentialRange != nullptr
                && overloaded(s.Potential, potentialRange->FullScale);
        bool currentOverload = s.StatusBit2 == 1 && currentRange != nullptr
                && overloaded(s.Current, currentRange->FullScale);
        Label43->setVisible(potentialOverload);
        setTextColour(Label10, potentialOverload ? QColor(Qt::red) : Navy);
        Label44->setVisible(currentOverload);
        setTextColour(Label11, currentOverload ? QColor(Qt::red) : Navy);

        if (s.StatusBit2 == 1) {
            Label42->setText(u"Вольтм."_s);
            Label42->show();
        }
        // Comes after the voltmeter text on purpose of precedence: with both bits set, the
        // potentiostat or galvanostat text replaces it.
        if (s.StatusBit1 == 1) {
            Label42->setText(s.StatusBit0 == 1 ? u"Гальван."_s : u"Потен."_s);
            Label42->show();
        }
        // With StatusBit2 at 0 the label is hidden even if it was shown just above, unless the
        // service window is open.
        if (s.StatusBit2 == 0 && !m_peers.Service->window().isVisible())
            Label42->hide();

        if (RangeLabelsShown == 1 && s.StatusBit1 == 1) {
            // The comparison is made with range 1, whichever range is in use: with a full scale of
            // 2 there, a current above 1.5 in either direction counts as high.
            bool high = config.hasCurrentRange(1)
                    && std::fabs(s.Current) > 0.75 * config.currentRange(1).FullScale;
            for (std::size_t k = 0; k < CurrentRangeLabels.size(); ++k) {
                QLabel *range = CurrentRangeLabels[k];
                range->show();
                // Range numbers start at 1 and the labels at 0, so label 0 stands for range 1. The
                // range in use is blue, or orange when the current is high; the others are light
                // grey.
                bool inUse = static_cast<int>(k) + 1 == s.CurrentRangeNumber;
                setTextColour(range,
                        !inUse ? QColor(200, 200, 200)
                               : (high ? QColor(255, 158, 0) : QColor(140, 140, 255)));
            }
        } else {
            for (QLabel *range : CurrentRangeLabels)
                range->hide();
        }

        // Has to stay last, since it passes on the texts that the labels hold at this point.
        m_peers.Live->mirrorReadouts(
                Label12->text(), Label13->text(), Label10->text(), Label11->text());
    } catch (const std::exception &) {
        // The readouts stay as far as they were updated.
    }
}

void TMainForm::ShowImpedanceView()
{
    m_peers.Live->showImpedanceView();
}

void TMainForm::ShowDcView()
{
    m_peers.Live->showDcView();
}

// Changes only the setting and the letter beside the button. The range labels follow when
// UpdateLiveValues next runs, and they appear only while StatusBit1 is set.
void TMainForm::BitBtn10Click()
{
    if (RangeLabelsShown == 1) {
        RangeLabelsShown = 0;
        Label33->setText(QString());
    } else {
        RangeLabelsShown = 1;
        Label33->setText(u"R"_s);
    }
}

// Lets the live window follow the run of the active channel once new data are decoded. While there
// are none, or the window is hidden, it returns before stopping Timer1, so the timer keeps
// ticking.
void TMainForm::Timer1Timer()
{
    device::SharedState &state = m_core.State;
    if (state.NewDataDecoded.load() != 1 || !m_peers.Live->window().isVisible())
        return;
    // Timer1 rests during the work and is started again at the end, which is reached after an
    // exception too.
    Timer1->stop();
    try {
        bool running = false;
        // An action above 1 on one channel is enough, even if that channel is not the active one.
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            running = running || state.Requests.get(ch).Action > 1;
        if (running && state.NewDataDecoded.load() == 1) {
            Timer4->start();
            int a = state.ActiveChannel.load();
            if (instrument::isChannel(a)) {
                m_peers.Live->followRun(m_core.Live.currentCycle(a), m_core.Live.currentStep(a));
            }
        }
    } catch (const std::exception &) {
        ShowStatusMessage(u"Диапазон данных проверен"_s, 1);
        // Timer4 is started here as well, so it runs after a failure just as after a successful
        // pass with a running channel.
        Timer4->start();
    }
    Timer1->start();
}

} // namespace ovalis::ui
