/*
 * Connects the editor's controls to their handlers and carries out the smaller edits: unit
 * changes, range choices, table size and sweep direction. An edit of a mode's value starts Timer1,
 * which makes BitBtn1 blink until stopBlink is called. Changes that alter captions go through
 * UpdateModeCaptions, and the m_updating flag keeps the form's own writes from being taken for
 * edits by the handlers that test it. A unit change converts the fields first and refreshes
 * captions and forecast afterwards.
 */
#include "core/common/NumericHelpers.h"
#include "core/techniques/EditorUnits.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/EventHook.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using techniques::ModeKind;

namespace {

    void paintBase(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
        widget->setPalette(palette);
    }

    /// Moves the focus off a list entry as soon as it is pressed, so no text caret shows in it.
    class EntryPress : public QObject
    {
    public:
        // The list is not owned. The parent is the watched entry, so the filter is deleted
        // together with it.
        EntryPress(QWidget *list, QObject *parent) : QObject(parent), m_list(list) { }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                m_list->setFocus();
            // Focus is still being handed over while this event runs, so the move to the list is
            // queued until that has finished.
            if (event->type() == QEvent::FocusIn)
                QMetaObject::invokeMethod(
                        m_list, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
            // The event is passed on, so the entry and its other filters still receive it.
            return QObject::eventFilter(watched, event);
        }

    private:
        QWidget *m_list;
    };

} // namespace

// Call it once, after the controls exist: a second call would connect the handlers again and run
// them twice for one action.
void TWorkForm::connectHandlers()
{
    connect(BitBtn1, &QPushButton::clicked, this, &TWorkForm::BitBtn1Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TWorkForm::BitBtn7Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TWorkForm::BitBtn8Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    connect(BitBtn3, &QPushButton::clicked, this, &TWorkForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TWorkForm::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TWorkForm::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TWorkForm::BitBtn6Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TWorkForm::BitBtn9Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TWorkForm::BitBtn10Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TWorkForm::BitBtn11Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TWorkForm::BitBtn12Click);
    connect(Timer1, &QTimer::timeout, this, &TWorkForm::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TWorkForm::Timer2Timer);
    connect(m_ocpPoll, &QTimer::timeout, this, &TWorkForm::pollOcpWait);

    // Kinds count from 1, since modeEntry gives null for 0. A kind up to ModeKindCount must have
    // an entry.
    for (int k = 1; k <= techniques::ModeKindCount; ++k) {
        const auto kind = static_cast<ModeKind>(k);
        QLineEdit *entry = modeEntry(kind);
        entry->installEventFilter(new EntryPress(ListBox1, entry));
        // QLineEdit has no clicked signal, so the mouse release stands in for it.
        entry->installEventFilter(new EventHook(
                QEvent::MouseButtonRelease, [this, kind] { modeEntryClick(kind); }, entry));
    }

    // activated is sent for choices by the user, not for setCurrentIndex, so lists set from code
    // do not start a unit conversion.
    connect(ComboBox27, &QComboBox::activated, this,
            [this] { unitListChange(techniques::UnitQuantity::Potential); });
    connect(ComboBox31, &QComboBox::activated, this,
            [this] { unitListChange(techniques::UnitQuantity::Current); });
    connect(ComboBox32, &QComboBox::activated, this,
            [this] { unitListChange(techniques::UnitQuantity::Time); });
    connect(ComboBox33, &QComboBox::activated, this,
            [this] { unitListChange(techniques::UnitQuantity::Charge); });

    // Every edit of a value of the mode makes "Применить" blink until it is applied.
    for (QLineEdit *edit : {Edit1, Edit2, Edit29, Edit30, Edit31, Edit32, Edit4, Edit5, Edit6,
                 Edit28, Edit3, Edit7, Edit8, Edit9, Edit25, Edit26, Edit10, Edit11, Edit12, Edit13,
                 Edit14, Edit27, Edit15, Edit16, Edit17, Edit18, Edit19, Edit33, Edit20, Edit21,
                 Edit22, Edit23, Edit24, Edit34, Edit35, EditAnalyticalStart, EditAnalyticalEnd,
                 EditAnalyticalRate, EditAnalyticalPulseCount, EditAnalyticalSkip,
                 EditAnalyticalAverage})
        connect(edit, &QLineEdit::textChanged, this, &TWorkForm::startBlink);
    for (QComboBox *combo :
            {ComboBox3, ComboBox4, ComboBox7, ComboBox8, ComboBox9, ComboBox6, ComboBox10,
                    ComboBoxAnalyticalStart, ComboBoxAnalyticalEnd, ComboBoxAnalyticalTechnique,
                    ComboBoxAnalyticalFirst, ComboBoxAnalyticalOperation, ComboBoxAnalyticalSecond})
        connect(combo, &QComboBox::activated, this, &TWorkForm::startBlink);
    // itemChanged is also sent when code writes a cell, hence the test of m_updating.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this] {
        if (!m_updating)
            startBlink();
    });
    connect(StringGridAnalytical, &QTableWidget::itemChanged, this, [this] {
        if (!m_updating)
            startBlink();
    });

    // A press on a control kind not yet chosen is an edit; choosing one refreshes the captions.
    for (QRadioButton *radio : {RadioButton3, RadioButton4, RadioButton5, RadioButton6}) {
        radio->installEventFilter(new EventHook(
                QEvent::MouseButtonPress,
                [this, radio] {
                    // The press arrives before the button switches, so isChecked still gives the
                    // old state and a press on the chosen button does not count as an edit.
                    if (!radio->isChecked() && radio->isEnabled())
                        startBlink();
                },
                radio));
        // A switch sends toggled twice, for the button going off and the one coming on; the
        // captions are refreshed for the second.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_updating)
                UpdateModeCaptions();
        });
    }
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        connect(box, &QCheckBox::toggled, this, [this] {
            startBlink();
            // UpdateModeCaptions sets these boxes again through showFields; without the test, a
            // box it changes would call it once more from inside itself.
            if (!m_updating)
                UpdateModeCaptions();
        });
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        UpdateModeCaptions();
        startBlink();
    });
    connect(ComboBox2, &QComboBox::activated, this, &TWorkForm::ComboBox2Change);
    connect(ComboBox25, &QComboBox::activated, this, &TWorkForm::ComboBox25Change);
    connect(ComboBox5, &QComboBox::activated, this, &TWorkForm::ComboBox5Change);
    connect(ComboBox11, &QComboBox::activated, this, &TWorkForm::ComboBox11Change);

    // These buttons are found by object name and must exist by now. The first two set the sign of
    // Edit18, the next two that of Edit14.
    connect(findChild<QPushButton *>(u"BitBtn21"_s), &QPushButton::clicked, this,
            [this] { setSweepDirection(Edit18, true); });
    connect(findChild<QPushButton *>(u"BitBtn22"_s), &QPushButton::clicked, this,
            [this] { setSweepDirection(Edit18, false); });
    connect(findChild<QPushButton *>(u"BitBtn23"_s), &QPushButton::clicked, this,
            [this] { setSweepDirection(Edit14, true); });
    connect(findChild<QPushButton *>(u"BitBtn24"_s), &QPushButton::clicked, this,
            [this] { setSweepDirection(Edit14, false); });
}

void TWorkForm::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and must not prepare the form afresh.
    if (!event->spontaneous())
        FormShow();
}

void TWorkForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    ProgramWindow::closeEvent(event);
}

// Converts the fields to the unit just chosen in one of the four lists, then refreshes factors,
// captions and, except for charge, the forecast.
void TWorkForm::unitListChange(techniques::UnitQuantity quantity)
{
    // Indexed by the value of quantity, so the order must follow the enum.
    QComboBox *const lists[] = {ComboBox27, ComboBox31, ComboBox32, ComboBox33};
    QComboBox *unitList = lists[static_cast<std::size_t>(quantity)];
    techniques::EditorFields fields = collectFields();
    const int chosen = unitList->currentIndex();
    // The list already shows the new unit; the fields still hold values in the previous one.
    const int previous = quantity == techniques::UnitQuantity::Potential ? m_units[0]
            : quantity == techniques::UnitQuantity::Current              ? m_units[1]
            : quantity == techniques::UnitQuantity::Time                 ? m_units[2]
                                                                         : m_units[3];
    // collectFields has read the new position from the list. The old one is put back so that the
    // conversion starts from the unit the texts are in: for a change from 0 to 1 the field holds 0
    // and chosen is 1.
    switch (quantity) {
    case techniques::UnitQuantity::Potential:
        fields.ComboBox27 = previous;
        break;
    case techniques::UnitQuantity::Current:
        fields.ComboBox31 = previous;
        break;
    case techniques::UnitQuantity::Time:
        fields.ComboBox32 = previous;
        break;
    case techniques::UnitQuantity::Charge:
        fields.ComboBox33 = previous;
        break;
    }
    const Status changed =
            techniques::changeEditorUnit(fields, quantity, chosen, regionalDecimalSeparator());
    // Returning the list from code sends no activated, so this does not start another conversion.
    if (!changed) {
        // Nothing was converted: the list goes back to the unit the fields are in.
        unitList->setCurrentIndex(previous);
        ShowEditorWarning(QString::fromStdString(changed.message()), 2);
        return;
    }
    // showFields also stores the new units in m_units, where the next change finds them as the
    // previous ones.
    showFields(fields);
    // Comes before the choice below, which copies one of the factors into NewUnitFactor.
    deriveFactors();
    NewUnitFactor = quantity == techniques::UnitQuantity::Potential ? PotentialFactor
            : quantity == techniques::UnitQuantity::Current         ? CurrentFactor
            : quantity == techniques::UnitQuantity::Time            ? TimeFactor
                                                                    : ChargeFactor;
    UpdateModeCaptions();
    if (quantity != techniques::UnitQuantity::Charge)
        reportFailure(ForecastMode());
}

// The order is potential, current, time, charge, as unitListChange expects.
void TWorkForm::rememberUnits()
{
    m_units = {ComboBox27->currentIndex(), ComboBox31->currentIndex(), ComboBox32->currentIndex(),
            ComboBox33->currentIndex()};
}

// Starting a running timer would begin its interval anew, so quick typing could hold the blink
// back; a running timer is therefore left alone.
void TWorkForm::startBlink()
{
    if (!Timer1->isActive())
        Timer1->start();
}

// Clearing m_blinkRed makes the next blink begin with the red phase.
void TWorkForm::stopBlink()
{
    Timer1->stop();
    m_blinkRed = false;
    QFont font = BitBtn1->font();
    font.setBold(false);
    BitBtn1->setFont(font);
    BitBtn1->setStyleSheet(QString());
}

void TWorkForm::Timer1Timer()
{
    m_blinkRed = !m_blinkRed;
    QFont font = BitBtn1->font();
    font.setBold(m_blinkRed);
    BitBtn1->setFont(font);
    BitBtn1->setStyleSheet(m_blinkRed ? u"color: rgb(255, 0, 0);"_s : QString());
}

// Keeps the position in ComboBox5 from lying below that in ComboBox2. With ComboBox5 at 2,
// choosing 4 in ComboBox2 moves it to 4 and paints it green if it is enabled. The move sends no
// activated, so ComboBox5Change does not repaint it.
void TWorkForm::ComboBox2Change()
{
    UpdateModeCaptions();
    startBlink();
    if (ComboBox5->currentIndex() < ComboBox2->currentIndex()) {
        ComboBox5->setCurrentIndex(ComboBox2->currentIndex());
        if (ComboBox5->isEnabled())
            paintBase(ComboBox5, QColor(0, 255, 0));
    }
}

// Position 1 moves ComboBox5 to its last entry before the captions are worked out, so they are
// based on the new choice.
void TWorkForm::ComboBox25Change()
{
    if (ComboBox25->currentIndex() == 1)
        ComboBox5->setCurrentIndex(ComboBox5->count() - 1);
    UpdateModeCaptions();
    startBlink();
}

// White first removes an earlier mark. With ComboBox2 at 3, choosing 3 or less turns the list
// orange, while 4 leaves it white.
void TWorkForm::ComboBox5Change()
{
    startBlink();
    paintBase(ComboBox5, QColor(255, 255, 255));
    if (ComboBox5->isEnabled() && ComboBox5->currentIndex() <= ComboBox2->currentIndex())
        paintBase(ComboBox5, QColor(255, 158, 0));
}

// The header item must already exist, since it is used without a test.
void TWorkForm::ComboBox11Change()
{
    startBlink();
    StringGrid1->item(0, 1)->setText(u"Длительность, "_s + ComboBox11->currentText());
}

// Stretches the table and collapses Panel3 and Panel4 to make room. Panel9 stays 37 pixels taller
// than the grid in both cases: 531 to 494 and 565 to 528.
void TWorkForm::BitBtn12Click()
{
    const bool pulse = m_selectedKind == static_cast<std::uint8_t>(ModeKind::ArbitraryPulse);
    StringGrid1->setFixedHeight(pulse ? 494 : 528);
    Panel9->setFixedHeight(pulse ? 531 : 565);
    Panel3->setFixedHeight(32);
    Panel4->setFixedHeight(32);
    LayoutEditorPanels();
}

// Returns to the heights that preparejobselect also sets for a newly chosen mode.
void TWorkForm::BitBtn11Click()
{
    StringGrid1->setFixedHeight(169);
    Panel9->setFixedHeight(205);
    LayoutEditorPanels();
}

void TWorkForm::setSweepDirection(QLineEdit *rate, bool up)
{
    try {
        // The sign is dropped before the direction is applied, so repeated presses give the same
        // result: from -5, up gives 5 and down gives -5. Text that is not a number stays as typed
        // and brings a warning.
        const double value = std::fabs(
                common::TypedStrToFloat(rate->text().toStdString(), regionalDecimalSeparator()));
        rate->setText(QString::fromStdString(
                common::FloatToText(up ? value : -value, regionalDecimalSeparator())));
    } catch (const common::ConversionError &error) {
        ShowEditorWarning(QString::fromUtf8(error.what()), 2);
    }
}

} // namespace ovalis::ui
