/*
 * Turns the fields of the FRA panel into instrument commands and brings the answers back to
 * labels, a table, a memo and a chart. Button handlers that talk to the instrument run their work
 * inside runExclusive, send through m_core or m_bench and put the returned error number in Label4;
 * the shift loop is driven by Timer1 instead. AnalyserJobRunning keeps both that loop and the test
 * spectrum alive, and their stop buttons end them by clearing it. Correction references travel
 * between StringGrid3 and Constants.AnalyserCalibration under CommandMutex, while
 * TestSpectrumTable holds uncorrected readings so that a changed reference can be applied without
 * measuring again.
 */
#include "core/common/AtomicFile.h"
#include "core/common/NumericHelpers.h"
#include "core/service/CalibrationMath.h"
#include "core/service/TwoRcModel.h"
#include "ui/service/TCLForm.h"
#include "ui/service/TCLFormControls.h"
#include "ui/service/TClDiagram.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormControls.h"

#include <QCoreApplication>
#include <QHeaderView>

#include <mutex>

using namespace Qt::StringLiterals;

// The analyser tools of the calibration window: direct set-ups, shift tuning, gain steppers,
// test spectrum, reference adjustment, raw sine arrays and the model spectrum.
namespace ovalis::ui {

using namespace calibration;

namespace {

    QGroupBox *toolGroup(QWidget *parent, const QString &title, int x, int y, int w, int h)
    {
        auto *group = new QGroupBox(title, parent);
        group->setGeometry(x, y, w, h);
        return group;
    }

    // An empty item list leaves the box without a selection, so currentIndex() is -1 until items
    // are added.
    QComboBox *list(
            QWidget *parent, const QString &name, const QStringList &items, int x, int y, int w)
    {
        auto *box = namedChild<QComboBox>(parent, name);
        box->addItems(items);
        box->setGeometry(x, y, w, 22);
        return box;
    }

    QCheckBox *tick(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
    {
        auto *box = namedChild<QCheckBox>(parent, name);
        box->setText(text);
        box->setGeometry(x, y, w, 20);
        return box;
    }

    // The slider starts in the middle of its range, so both directions are open from the first
    // position.
    QSlider *trackBar(QWidget *parent, const QString &name, int x, int y, int w)
    {
        auto *bar = namedChild<QSlider>(parent, name);
        bar->setOrientation(Qt::Horizontal);
        bar->setRange(0, service::TrackBarMax);
        bar->setValue(service::TrackBarMax / 2);
        bar->setGeometry(x, y, w, 22);
        return bar;
    }

    // Gives the typed text as UTF-8, the form in which the number parsers receive it here.
    std::string text(const QLineEdit *edit)
    {
        return edit->text().toStdString();
    }

} // namespace

// Creates the controls group by group with coordinates relative to the enclosing group box. The
// default texts matter: the handlers parse these same fields, so each default has to be a value
// its parser accepts.
void TCLForm::buildAnalyserGroup()
{
    GroupBox1 = namedChild<QGroupBox>(this, u"GroupBox1"_s);
    GroupBox1->setTitle(u"FRA"_s);
    GroupBox1->setGeometry(572, 2, 1028, 494);
    const QString sep(QChar::fromLatin1(separator()));
    // The table's headers and the longest button caption fit only in a smaller type.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);

    QGroupBox *pot = toolGroup(GroupBox1, u"Задать все потенциостат"_s, 6, 16, 198, 240);
    caption(pot, u"Irange"_s, 6, 20, 60);
    // The two range lists are created empty. As long as they stay so, their index is -1, which
    // selectedCurrentRange() and selectedPotentialRange() turn into range 1.
    ComboBox2 = list(pot, u"ComboBox2"_s, {}, 70, 20, 124);
    caption(pot, u"Erange"_s, 6, 44, 60);
    ComboBox7 = list(pot, u"ComboBox7"_s, {}, 70, 44, 124);
    // The item order is part of the command: the index is sent as ControlKind, and index 1 also
    // selects the second scaling step in BitBtn14Click().
    ComboBox3 = list(pot, u"ComboBox3"_s, {u"Потенциостат"_s, u"Гальваностат"_s}, 70, 68, 124);
    caption(pot, u"Режим"_s, 6, 68, 60);
    caption(pot, u"ЦАП"_s, 6, 92, 60);
    Edit8 = calibrationEdit(pot, u"Edit8"_s, u"32768"_s, 70, 92, 124);
    CheckBox2 = tick(pot, u"CheckBox2"_s, u"In Real"_s, 70, 116, 124);
    caption(pot, u"Ячейка"_s, 6, 138, 60);
    ComboBox4 = list(pot, u"ComboBox4"_s, {u"Внутренняя"_s, u"Внешняя"_s}, 70, 138, 124);
    caption(pot, u"Включ."_s, 6, 162, 60);
    ComboBox5 = list(pot, u"ComboBox5"_s, {u"Выкл"_s, u"Вкл"_s}, 70, 162, 124);
    CheckBox3 = tick(pot, u"CheckBox3"_s, u"IR ON"_s, 6, 188, 64);
    caption(pot, u"IR Values"_s, 70, 186, 60);
    Edit21 = calibrationEdit(pot, u"Edit21"_s, u"0"_s, 130, 186, 30);
    Edit22 = calibrationEdit(pot, u"Edit22"_s, u"0"_s, 164, 186, 30);
    BitBtn14 = calibrationButton(pot, u"BitBtn14"_s, u"Задать"_s, 70, 212, 124);

    QGroupBox *fra = toolGroup(GroupBox1, u"Задать все FRA"_s, 208, 16, 198, 240);
    caption(fra, u"Amp"_s, 6, 20, 60);
    Edit10 = calibrationEdit(fra, u"Edit10"_s, u"100"_s, 70, 20, 124);
    caption(fra, u"FRQ"_s, 6, 44, 60);
    Edit9 = calibrationEdit(fra, u"Edit9"_s, u"1000"_s, 70, 44, 124);
    CheckBox10 = tick(fra, u"CheckBox10"_s, u"Синус включен"_s, 6, 70, 188);
    CheckBox11 = tick(fra, u"CheckBox11"_s, u"Младший диап ампл"_s, 6, 92, 188);
    caption(fra, u"EShift"_s, 6, 116, 60);
    Edit11 = calibrationEdit(fra, u"Edit11"_s, u"0"_s, 70, 116, 124);
    caption(fra, u"IShift"_s, 6, 140, 60);
    Edit12 = calibrationEdit(fra, u"Edit12"_s, u"0"_s, 70, 140, 124);
    CheckBox12 = tick(fra, u"CheckBox12"_s, u"Sh in Real (with CL used)"_s, 6, 166, 188);
    BitBtn16 = calibrationButton(fra, u"BitBtn16"_s, u"Задать"_s, 70, 212, 124);

    QGroupBox *shift = toolGroup(GroupBox1, u"Shift DACs offset calibrate"_s, 410, 16, 198, 240);
    // The four rows share one layout, so the loop fills the members through pointers: n = 0
    // creates "Edit3" at y = 20 and stores it in Edit3, n = 3 creates "Edit6" at y = 92 and stores
    // it in Edit6. Names and pointers must stay in the same order.
    const char *shiftNames[] = {"EShOffset", "IShOffset", "EShGain", "IShGain"};
    QLineEdit **shiftEdits[] = {&Edit3, &Edit4, &Edit5, &Edit6};
    for (int n = 0; n < 4; ++n) {
        caption(shift, QString::fromLatin1(shiftNames[n]), 6, 20 + 24 * n, 70);
        *shiftEdits[n] =
                calibrationEdit(shift, u"Edit%1"_s.arg(n + 3), u"0"_s, 80, 20 + 24 * n, 114);
    }
    caption(shift, u"U"_s, 6, 118, 14);
    TrackBar1 = trackBar(shift, u"TrackBar1"_s, 22, 118, 172);
    caption(shift, u"I"_s, 6, 144, 14);
    TrackBar2 = trackBar(shift, u"TrackBar2"_s, 22, 144, 172);
    BitBtn7 = calibrationButton(shift, u"BitBtn7"_s, u"Старт"_s, 6, 174, 90);
    BitBtn8 = calibrationButton(shift, u"BitBtn8"_s, u"Стоп"_s, 104, 174, 90);
    Label11 = namedChild<QLabel>(shift, u"Label11"_s);
    Label11->setGeometry(6, 206, 188, 20);
    Label11->setText(u"--"_s);
    // Single shot, because Timer1Timer() decides itself whether another round follows.
    Timer1 = namedTimer(this, u"Timer1"_s, 150);
    Timer1->setSingleShot(true);

    QGroupBox *gain = toolGroup(GroupBox1, u"Gain"_s, 612, 16, 198, 240);
    caption(gain, u"U"_s, 6, 20, 14);
    BitBtn9 = calibrationButton(gain, u"BitBtn9"_s, u"\\/"_s, 24, 18, 80);
    BitBtn10 = calibrationButton(gain, u"BitBtn10"_s, u"/\\"_s, 110, 18, 84);
    caption(gain, u"I"_s, 6, 46, 14);
    BitBtn11 = calibrationButton(gain, u"BitBtn11"_s, u"\\/"_s, 24, 44, 80);
    BitBtn12 = calibrationButton(gain, u"BitBtn12"_s, u"/\\"_s, 110, 44, 84);
    caption(gain, u"Шаг"_s, 6, 72, 40);
    Edit7 = calibrationEdit(gain, u"Edit7"_s, u"1100"_s, 50, 72, 80);
    UpDown1 = namedChild<QSpinBox>(gain, u"UpDown1"_s);
    UpDown1->setRange(0, 32000);
    UpDown1->setValue(1100);
    UpDown1->setGeometry(134, 72, 60, 22);
    // The link runs one way: the spin box overwrites Edit7, but typing in Edit7 does not move the
    // spin box. stepGain() reads Edit7, so the typed text is what counts.
    connect(UpDown1, &QSpinBox::valueChanged, this,
            [this](int value) { Edit7->setText(QString::number(value)); });
    BitBtn13 =
            calibrationButton(gain, u"BitBtn13"_s, u"SetSHGain+AutoSHift+SinExampl"_s, 6, 98, 188);
    BitBtn13->setFont(small);
    BitBtn18 = calibrationButton(gain, u"BitBtn18"_s, u"AutoSHift+SinExampl"_s, 6, 126, 188);
    BitBtn17 = calibrationButton(gain, u"BitBtn17"_s, u"SinExampl"_s, 6, 154, 188);
    BitBtn15 = calibrationButton(gain, u"BitBtn15"_s, u"Типичные"_s, 6, 182, 188);
    caption(gain, u"Gain"_s, 6, 212, 40);
    Label32 = namedChild<QLabel>(gain, u"Label32"_s);
    Label32->setGeometry(50, 212, 144, 20);

    QGroupBox *spectrum = toolGroup(GroupBox1, u"Тест-спектр"_s, 814, 16, 206, 240);
    caption(spectrum, u"Fmax, К"_s, 6, 20, 70);
    Edit13 = calibrationEdit(spectrum, u"Edit13"_s, u"100"_s, 80, 20, 120);
    caption(spectrum, u"Шаг"_s, 6, 44, 70);
    // The default is put together with the separator in force, since the same separator is later
    // passed to TypedStrToFloat() for this field.
    Edit14 = calibrationEdit(spectrum, u"Edit14"_s, u"1"_s + sep + u"3"_s, 80, 44, 120);
    BitBtn19 = calibrationButton(spectrum, u"BitBtn19"_s, u"Старт"_s, 6, 70, 94);
    BitBtn20 = calibrationButton(spectrum, u"BitBtn20"_s, u"Стоп"_s, 106, 70, 94);
    caption(spectrum, u"R расчетное"_s, 6, 100, 80);
    Label30 = namedChild<QLabel>(spectrum, u"Label30"_s);
    Label30->setGeometry(90, 100, 110, 20);
    caption(spectrum, u"Внутренний"_s, 6, 126, 76);
    SpeedButton1 = calibrationButton(spectrum, u"SpeedButton1"_s, u"+"_s, 84, 124, 24, 24);
    SpeedButton2 = calibrationButton(spectrum, u"SpeedButton2"_s, u"-"_s, 110, 124, 24, 24);
    Edit15 = calibrationEdit(spectrum, u"Edit15"_s, u"5"_s, 140, 125, 60);
    caption(spectrum, u"Внешний"_s, 6, 154, 76);
    SpeedButton3 = calibrationButton(spectrum, u"SpeedButton3"_s, u"+"_s, 84, 152, 24, 24);
    SpeedButton4 = calibrationButton(spectrum, u"SpeedButton4"_s, u"-"_s, 110, 152, 24, 24);
    Edit16 = calibrationEdit(spectrum, u"Edit16"_s, u"5"_s, 140, 153, 60);
    BitBtn26 = calibrationButton(spectrum, u"BitBtn26"_s, u"FRA Test"_s, 6, 206, 194);

    // Row 0 and column 0 are left for headings. The values take rows 1 to 9 of columns 1 to 8, 72
    // cells in all, and the loops that read or write the table start at 1 for that reason.
    StringGrid3 = namedChild<QTableWidget>(GroupBox1, u"StringGrid3"_s);
    StringGrid3->setGeometry(6, 262, 630, 226);
    StringGrid3->setRowCount(10);
    StringGrid3->setFont(small);
    StringGrid3->setColumnCount(9);
    StringGrid3->horizontalHeader()->hide();
    StringGrid3->verticalHeader()->hide();
    StringGrid3->setColumnWidth(0, 86);
    for (int column = 1; column <= 8; ++column)
        StringGrid3->setColumnWidth(column, 66);
    for (int row = 0; row < 10; ++row)
        StringGrid3->setRowHeight(row, 22);

    QGroupBox *model = toolGroup(GroupBox1, u"Модель: две RC-цепи"_s, 642, 258, 226, 230);
    // These captions are also data: BitBtn24Click() hands the selected text to the unit factor
    // functions, so a changed spelling has to be changed there too. The order fixes the defaults
    // set below, index 2 for ohms and index 1 for kilohms.
    const QStringList ohms{u"МОм"_s, u"КОм"_s, u"Ом"_s, u"мОм"_s};
    const QStringList farads{u"мкФ"_s, u"нФ"_s, u"пФ"_s};
    caption(model, u"R1"_s, 6, 22, 24);
    Edit17 = calibrationEdit(model, u"Edit17"_s, u"100"_s, 34, 22, 100);
    ComboBox6 = list(model, u"ComboBox6"_s, ohms, 140, 22, 82);
    ComboBox6->setCurrentIndex(2);
    caption(model, u"C1"_s, 6, 48, 24);
    Edit18 = calibrationEdit(model, u"Edit18"_s, u"1"_s, 34, 48, 100);
    ComboBox8 = list(model, u"ComboBox8"_s, farads, 140, 48, 82);
    caption(model, u"R2"_s, 6, 74, 24);
    Edit19 = calibrationEdit(model, u"Edit19"_s, u"1"_s, 34, 74, 100);
    ComboBox9 = list(model, u"ComboBox9"_s, ohms, 140, 74, 82);
    ComboBox9->setCurrentIndex(1);
    caption(model, u"C2"_s, 6, 100, 24);
    Edit20 = calibrationEdit(model, u"Edit20"_s, u"10"_s, 34, 100, 100);
    ComboBox10 = list(model, u"ComboBox10"_s, farads, 140, 100, 82);
    BitBtn24 = calibrationButton(model, u"BitBtn24"_s, u"Redraw"_s, 6, 132, 104);
    BitBtn25 = calibrationButton(model, u"BitBtn25"_s, u"Clear"_s, 118, 132, 104);

    QGroupBox *sine = toolGroup(GroupBox1, u"Синус"_s, 874, 258, 146, 230);
    BitBtn21 = calibrationButton(sine, u"BitBtn21"_s, u"FullSinArray"_s, 6, 20, 138);
    Button1 = calibrationButton(sine, u"Button1"_s, u"Save array!"_s, 6, 48, 138);
    Memo1 = namedChild<QPlainTextEdit>(sine, u"Memo1"_s);
    Memo1->setGeometry(6, 78, 138, 144);

    // The list takes the buttons that start instrument work or change the stored references. Both
    // stop buttons are left out, as are those that deal just with fields, the chart or a file:
    // BitBtn15, BitBtn24, BitBtn25 and Button1.
    for (QWidget *button : std::initializer_list<QWidget *>{BitBtn14, BitBtn16, BitBtn7, BitBtn9,
                 BitBtn10, BitBtn11, BitBtn12, BitBtn13, BitBtn17, BitBtn18, BitBtn19, BitBtn21,
                 BitBtn26, SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        m_instrumentButtons.push_back(button);
}

// Ranges count from 1 while the list counts from 0. No selection gives 0 and is raised to 1. There
// is no upper limit here, so code that indexes the nine entries per potential range caps the
// result at 9 itself.
int TCLForm::selectedCurrentRange() const
{
    return std::max(ComboBox2->currentIndex() + 1, 1);
}

// Held to 1..4 because the reference table has four blocks of nine entries for each kind of
// reference; a fifth range would run into the next kind or past the last one.
int TCLForm::selectedPotentialRange() const
{
    return std::clamp(ComboBox7->currentIndex() + 1, 1, 4);
}

// Builds one complete channel frame from the group and sends it. Label4 is set to a dash first and
// gets the error number after the send, so a dash that stays means that nothing was sent.
void TCLForm::BitBtn14Click()
{
    runExclusive([this] {
        Label4->setText(u"-"_s);
        double value = common::TypedStrToFloat(text(Edit8), separator());
        const bool real = CheckBox2->isChecked();
        if (real) {
            // A real value is scaled by a million, and by a million again for the second control
            // kind: 0.5 becomes 500000 in the first and 500000000000 in the second. Without the
            // tick the typed code goes out unscaled.
            value *= 1e6;
            if (ComboBox3->currentIndex() == 1)
                value *= 1e6;
        }
        device::ChannelConfigFrame frame;
        frame.CurrentRange = ComboBox2->currentIndex() + 1;
        frame.PotentialRange = ComboBox7->currentIndex() + 1;
        frame.ControlKind = ComboBox3->currentIndex();
        frame.Value = value;
        frame.ExternalCell = static_cast<std::uint8_t>(ComboBox4->currentIndex());
        frame.CellOn = static_cast<std::uint8_t>(ComboBox5->currentIndex());
        frame.PhysicalValueFlag = real ? 1 : 0;
        frame.Equivalent = 2;
        frame.IrCompensationOn = CheckBox3->isChecked() ? 1 : 0;
        const std::int32_t ir1 = common::CleanStrToInt(text(Edit21));
        const std::int32_t ir2 = common::CleanStrToInt(text(Edit22));
        // The check has to come before the casts below: the frame fields are single bytes, and 256
        // would silently become 0.
        if (ir1 < 0 || ir1 > 255 || ir2 < 0 || ir2 > 255) {
            message("Значения IR должны быть от 0 до 255");
            return;
        }
        frame.IrValue1 = static_cast<std::uint8_t>(ir1);
        frame.IrValue2 = static_cast<std::uint8_t>(ir2);
        Label4->setText(QString::number(m_commands.SendChannelConfig(frame)));
    });
}

// Sends the sine settings and both shifts in one command. The amplitude is read into a wide
// integer and checked before it is narrowed to a byte, so 300 is refused instead of being sent as
// 44.
void TCLForm::BitBtn16Click()
{
    runExclusive([this] {
        Label4->setText(u"-"_s);
        std::int32_t amplitude = common::CleanStrToInt(text(Edit10));
        if (amplitude < 0 || amplitude > 255) {
            message("Код амплитуды должен быть от 0 до 255");
            return;
        }
        device::AnalyserSetup setup;
        setup.Amplitude = static_cast<std::uint8_t>(amplitude);
        setup.SineOn = CheckBox10->isChecked() ? 1 : 0;
        setup.LowAmplitudeRange = CheckBox11->isChecked() ? 1 : 0;
        setup.Frequency = common::TypedStrToFloat(text(Edit9), separator());
        setup.PotentialShift = common::CleanStrToInt(text(Edit11));
        setup.CurrentShift = common::CleanStrToInt(text(Edit12));
        // The mode tells the instrument how to take the shifts: 1 for plain codes, 2 when the box
        // is ticked. The test spectrum also uses 0 for its steps after the first setup.
        setup.ShiftMode = CheckBox12->isChecked() ? 2 : 1;
        Label4->setText(QString::number(m_core.Analyser.SendAnalyserSetup(setup)));
    });
}

// Starts the repeating shift setup. Timer1Timer() rearms the timer just while the flag is 1, and
// the start button stays disabled until BitBtn8Click() enables it again.
void TCLForm::BitBtn7Click()
{
    BitBtn7->setEnabled(false);
    AnalyserJobRunning = 1;
    Timer1->start();
}

// One round of shift tuning: reads both sliders, shows their offsets in Edit3 and Edit4
// (overwriting what was typed there), sends them and rearms the timer. As the timer is restarted
// after the send has returned, the 150 ms pause is counted from the end of one command to the
// start of the next, and slow answers cannot make rounds pile up.
void TCLForm::Timer1Timer()
{
    Timer1->stop();
    Label4->setText(u"-"_s);
    Label11->setText(u"Setting.."_s);
    const std::int64_t e = service::shiftOffsetFromTrackBar(TrackBar1->value());
    const std::int64_t i = service::shiftOffsetFromTrackBar(TrackBar2->value());
    Edit3->setText(QString::number(e));
    Edit4->setText(QString::number(i));
    device::AnalyserSetup setup;
    // The shifts are tuned with the sine on at zero amplitude and a fixed frequency of 1 MHz,
    // whatever the fields of the FRA group hold.
    setup.Amplitude = 0;
    setup.SineOn = 1;
    setup.Frequency = 1'000'000.0;
    setup.PotentialShift = static_cast<std::int32_t>(e);
    setup.CurrentShift = static_cast<std::int32_t>(i);
    setup.ShiftMode = 1;
    std::int32_t errors = m_core.Analyser.SendAnalyserSetup(setup);
    Label11->setText(u"--"_s);
    // The state is looked at after the send, so a stop made in the meantime is not undone by
    // rearming. A hidden window ends the loop as well.
    if (AnalyserJobRunning == 1 && isVisible())
        Timer1->start();
    Label4->setText(QString::number(errors));
}

// The flag is cleared before the timer is stopped; with the flag still at 1, a round in progress
// could start the timer again. The short pumped wait lets pending events run before the start
// button is enabled.
void TCLForm::BitBtn8Click()
{
    AnalyserJobRunning = 0;
    Timer1->stop();
    common::DelayMs(20, [this] { pump(); });
    BitBtn7->setEnabled(true);
}

// Common path of the gain and sine buttons. The order is fixed: AC mode, gain pair, trigger, then
// reading the samples, so that the samples belong to the settings just made. The flags leave out
// steps, and alwaysShow raises the progress signal even when the read reported errors.
void TCLForm::sampleAnalyser(bool sendPair, bool trigger, bool setAcMode, bool alwaysShow)
{
    Label4->setText(u"-"_s);
    // Both gains are parsed before anything is sent, also when sendPair is false, so an unreadable
    // gain field stops every variant of this call.
    auto eGain = service::parseDecimalInteger(text(Edit5), "EShGain");
    auto iGain = service::parseDecimalInteger(text(Edit6), "IShGain");
    if (!eGain || !iGain) {
        message(!eGain ? eGain.message() : iGain.message());
        return;
    }
    if (setAcMode)
        m_core.State.AcMode.store(1);
    if (sendPair)
        (void)m_core.Analyser.SendValuePair(
                static_cast<double>(*eGain), static_cast<double>(*iGain));
    if (trigger)
        (void)m_core.Analyser.TriggerAnalyser();
    std::int32_t e = m_core.Analyser.ReadSineSamples();
    // A failed read leaves the signal alone, unless the caller wants the samples shown regardless.
    if (e == 0 || alwaysShow)
        m_core.State.Signals.ImpedanceProgress.store(1);
    Label4->setText(QString::number(e));
}

// Moves one gain by a step and samples with the result; which is 0 for the potential gain in Edit5
// and 1 for the current gain in Edit6. If the step function refuses the result, its message is
// shown and the field keeps the old gain.
void TCLForm::stepGain(int which, bool down, bool setAcMode)
{
    runExclusive([this, which, down, setAcMode] {
        QLineEdit *edit = which == 0 ? Edit5 : Edit6;
        auto gain = service::parseDecimalInteger(text(edit), which == 0 ? "EShGain" : "IShGain");
        if (!gain) {
            message(gain.message());
            return;
        }
        std::int64_t m = common::CleanStrToInt(text(Edit7));
        auto next = down ? service::gainStepDown(*gain, m) : service::gainStepUp(*gain, m);
        if (!next) {
            message(next.message());
            return;
        }
        // The new gain must be in the field before the call: sampleAnalyser() takes both gains
        // from the edits and sends them as a pair, the untouched one included.
        edit->setText(QString::number(*next));
        sampleAnalyser(true, true, setAcMode, false);
    });
}

void TCLForm::BitBtn9Click()
{
    stepGain(0, true, false);
}

void TCLForm::BitBtn10Click()
{
    stepGain(0, false, false);
}

void TCLForm::BitBtn11Click()
{
    stepGain(1, true, false);
}

void TCLForm::BitBtn12Click()
{
    stepGain(1, false, false);
}

// Full sequence: AC mode, gains from the fields, trigger, read.
void TCLForm::BitBtn13Click()
{
    runExclusive([this] { sampleAnalyser(true, true, true, false); });
}

// As BitBtn13Click() but without sending the gains, so the instrument keeps those it has.
void TCLForm::BitBtn18Click()
{
    runExclusive([this] { sampleAnalyser(false, true, true, false); });
}

// Just reads the samples again, with no gain pair and no trigger, and raises the progress signal
// whatever the result.
void TCLForm::BitBtn17Click()
{
    runExclusive([this] { sampleAnalyser(false, false, true, true); });
}

// Fills in typical values on screen, with nothing sent and the stored constants unchanged; the
// table values reach the constants when takeAnalyserGrid() next runs.
void TCLForm::BitBtn15Click()
{
    const QString offset = QString::number(service::TypicalShiftOffset);
    const QString gain = QString::number(service::TypicalShiftGain);
    Edit3->setText(offset);
    Edit4->setText(offset);
    Edit5->setText(gain);
    Edit6->setText(gain);
    // Covers rows 1 to 6 of columns 1 to 4; the other cells keep their text. The array counts from
    // 0, so cell (1, 1) comes from [0][0] and cell (6, 4) from [5][3].
    for (int row = 1; row <= 6; ++row)
        for (int column = 1; column <= 4; ++column)
            setTableCell(StringGrid3, row, column,
                    fromUtf8(common::FloatToText(
                            service::TypicalAnalyserValues[static_cast<std::size_t>(row - 1)]
                                                          [static_cast<std::size_t>(column - 1)],
                            separator())));
}

// Moves the table into the stored constants, all cells or none: values are parsed into a local
// copy, which replaces the stored array once the last cell has converted. With firstTwoGroupsOnly,
// columns 5 to 8 are not read.
Status TCLForm::takeAnalyserGrid(bool firstTwoGroupsOnly)
{
    // Starting from the stored array keeps the entries whose cells are not read; a copy that began
    // with zeros would wipe them.
    std::array<double, instrument::DeviceConstants::AnalyserCalibrationSize> values{};
    {
        std::lock_guard lock(m_core.Link.CommandMutex);
        values = m_core.Constants.AnalyserCalibration;
    }
    for (int column = 1; column <= (firstTwoGroupsOnly ? 4 : 8); ++column) {
        for (int row = 1; row <= 9; ++row) {
            try {
                values[static_cast<std::size_t>(service::analyserCellIndex(column, row))] =
                        common::TypedStrToFloat(cellText(StringGrid3, row, column), separator());
            } catch (const common::ConversionError &e) {
                // The column and row in the message are those of the table, counted from 1, so the
                // operator can find the bad cell.
                return Error{std::string(e.what()) + " (таблица FRA, столбец "
                        + std::to_string(column) + ", строка " + std::to_string(row) + ")"};
            }
        }
    }
    std::lock_guard lock(m_core.Link.CommandMutex);
    m_core.Constants.AnalyserCalibration = values;
    return {};
}

// Counterpart of takeAnalyserGrid(), using the same index function. The array is copied under the
// lock and shown after its release, so the command mutex is not held while 72 cells are formatted.
// Text typed but not yet taken is overwritten.
void TCLForm::showAnalyserGrid()
{
    std::array<double, instrument::DeviceConstants::AnalyserCalibrationSize> values{};
    {
        std::lock_guard lock(m_core.Link.CommandMutex);
        values = m_core.Constants.AnalyserCalibration;
    }
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 9; ++row)
            setTableCell(StringGrid3, row, column,
                    fromUtf8(common::FloatToText(values[static_cast<std::size_t>(
                                                         service::analyserCellIndex(column, row))],
                            separator())));
}

// Computes the scale for the selected ranges, shows it in Label30 and returns it, so the number on
// screen is the one the caller corrects with.
double TCLForm::showRangeScale()
{
    double r = 0.0;
    {
        std::lock_guard lock(m_core.Link.CommandMutex);
        r = service::rangeScale(
                m_core.Constants, m_core.Config, selectedPotentialRange(), selectedCurrentRange());
    }
    Label30->setText(fromUtf8(common::FloatToText(r, separator())));
    return r;
}

// Measures a test spectrum point by point. Input is checked and the table taken before the first
// command; then comes a setup at the top frequency with a trigger, followed by one pass per
// frequency that sets, reads, stores, corrects and draws.
void TCLForm::BitBtn19Click()
{
    runExclusive([this] {
        // The field is in kilohertz: the default 100 gives 100000 Hz.
        const double fmax = common::TypedStrToFloat(text(Edit13), separator()) * 1000.0;
        const double step = common::TypedStrToFloat(text(Edit14), separator());
        const std::int32_t amplitude = common::CleanStrToInt(text(Edit10));
        if (amplitude < 0 || amplitude > 255) {
            message("Код амплитуды должен быть от 0 до 255");
            return;
        }
        auto frequencies = service::sweepFrequencies(fmax, step);
        if (!frequencies) {
            message(frequencies.message());
            return;
        }
        // The references used below come from the stored constants, so edits in the table have to
        // be taken first. An unreadable cell cancels the run before anything is sent.
        if (Status s = takeAnalyserGrid(true); !s) {
            message(s.message());
            return;
        }
        AnalyserJobRunning = 1;
        const int j = selectedPotentialRange();
        // Capped at 9, as each potential range has nine entries and a tenth would fall into the
        // next range's block.
        const int k = std::min(selectedCurrentRange(), 9);
        const int variant = service::correctionVariant(k, m_core.Analyser.AnalyserVariant.load());
        const double r = showRangeScale();
        // Internal references start at 36 and external ones at 0, in blocks of nine per potential
        // range. For potential range 2 and current range 3 the internal entry is 36 + 9 + 2 = 47
        // and the external one 9 + 2 = 11; the last ones are 71 and 35. Both are copied once, so a
        // whole run is corrected with the same references.
        const double internal =
                m_core.Constants
                        .AnalyserCalibration[static_cast<std::size_t>(36 + 9 * (j - 1) + (k - 1))];
        const double external =
                m_core.Constants
                        .AnalyserCalibration[static_cast<std::size_t>(9 * (j - 1) + (k - 1))];
        device::AnalyserSetup setup;
        setup.Amplitude = static_cast<std::uint8_t>(amplitude);
        setup.SineOn = 1;
        setup.Frequency = fmax;
        setup.ShiftMode = 1;
        // A command that failed leaves the readings of an earlier frequency in place: the sweep
        // stops there and says so rather than draw them as this frequency's point.
        const auto failed = [this](std::int32_t errors, const QString &where) {
            if (errors == 0)
                return false;
            Label4->setText(QString::number(errors));
            memoLine(u"Тест-спектр остановлен "_s + where
                    + u": прибор не ответил или ответ искажен"_s);
            return true;
        };
        std::int32_t errors = m_core.Analyser.SendAnalyserSetup(setup);
        errors += m_core.Analyser.TriggerAnalyser();
        // A failure at this point leaves the earlier spectrum and its records in place, since they
        // are cleared further down. The flag must be reset on this exit too.
        if (failed(errors, u"до первой частоты"_s)) {
            AnalyserJobRunning = 0;
            return;
        }
        TClDiagram &chart = *m_chart;
        chart.clearSeries(1);
        TestSpectrumTable.clear();
        chart.show();
        // The link, the stop flag and the window are looked at before each frequency. A stop
        // therefore takes effect at the next pass, and the points already measured stay.
        for (double f : *frequencies) {
            if (m_core.State.LinkUp.load() != 1 || AnalyserJobRunning != 1 || !isVisible())
                break;
            const QString frequency = fromUtf8(common::FloatToText(f, separator()));
            Label4->setText(QString::number(TestSpectrumTable.size()) + u"   "_s + frequency);
            // Lets the window handle events during the run; this is how a click on the stop button
            // gets to clear the flag.
            pump();
            setup.Frequency = f;
            // Mode 1 was used for the setup before the loop; each step of the sweep is sent with
            // mode 0.
            setup.ShiftMode = 0;
            errors = m_core.Analyser.SendAnalyserSetup(setup);
            errors += m_core.Analyser.ReadImpedanceResult();
            errors += m_core.Analyser.FetchSineSamples();
            m_core.State.Signals.ImpedanceProgress.store(1);
            if (failed(errors, u"на частоте "_s + frequency + u" Гц"_s))
                break;
            const device::AnalyserReadings readings = m_core.Analyser.readings();
            // Stored as read, without correction, so that drawCorrectedSpectrum() can work the
            // same points out again with other references.
            service::TestSpectrumRecord record;
            record.Values = {readings.VoltageInPhase, readings.VoltageQuadrature,
                    readings.CurrentInPhase, readings.CurrentQuadrature};
            // The frequency comes from the readings and not from the requested f, and it is this
            // one that goes into the correction and the memo.
            record.Frequency = readings.Frequency;
            TestSpectrumTable.push_back(record);
            service::ImpedancePoint z = service::correctedPoint(
                    record, variant, internal, external, r, m_core.Config.ChassisTypeCode);
            memoLine(fromUtf8(common::FloatToText(record.Frequency, separator()) + "  "
                    + common::FloatToText(z.Re, separator()) + "  "
                    + common::FloatToText(z.Im, separator())));
            chart.addPoints(1, {z.Re}, {z.Im});
            // Redrawn after each point so that the curve grows while the sweep runs.
            chart.redraw();
        }
        AnalyserJobRunning = 0;
    });
}

// Sets the flag and nothing else; the sweep sees it before its next frequency and finishes by
// itself.
void TCLForm::BitBtn20Click()
{
    AnalyserJobRunning = 0;
}

// Recomputes the last test spectrum from its stored readings with the present references and draws
// it as series 2. Series 1 keeps the points as corrected during the sweep, so the two can be
// compared. The ranges are those selected now: after a change of range the old readings are
// corrected with another range's entries. With no records, series 2 ends up empty.
void TCLForm::drawCorrectedSpectrum()
{
    const int j = selectedPotentialRange();
    const int k = std::min(selectedCurrentRange(), 9);
    const int variant = service::correctionVariant(k, m_core.Analyser.AnalyserVariant.load());
    const double r = showRangeScale();
    const auto &table = m_core.Constants.AnalyserCalibration;
    const double internal = table[static_cast<std::size_t>(36 + 9 * (j - 1) + (k - 1))];
    const double external = table[static_cast<std::size_t>(9 * (j - 1) + (k - 1))];
    QVector<double> x, y;
    for (const service::TestSpectrumRecord &record : TestSpectrumTable) {
        service::ImpedancePoint z = service::correctedPoint(
                record, variant, internal, external, r, m_core.Config.ChassisTypeCode);
        x.append(z.Re);
        y.append(z.Im);
    }
    TClDiagram &chart = *m_chart;
    chart.clearSeries(2);
    chart.addPoints(2, x, y);
    chart.redraw();
}

// Adds one signed step to the reference of the selected ranges, then refreshes the table and the
// corrected curve. The step is converted first, so a bad step field changes nothing.
void TCLForm::adjustReference(bool internal, double sign)
{
    const double step = common::TypedStrToFloat(text(internal ? Edit15 : Edit16), separator());
    // The whole table is taken before the change, because showAnalyserGrid() rewrites all its
    // cells below and would discard edits not yet stored.
    if (Status s = takeAnalyserGrid(false); !s) {
        message(s.message());
        return;
    }
    const int j = selectedPotentialRange();
    const int k = std::min(selectedCurrentRange(), 9);
    // Same layout as in the sweep. With both ranges at 1, an internal step of 5 and sign -1 lower
    // entry 36 by 5; the external entry would be 0.
    const auto at = static_cast<std::size_t>((internal ? 36 : 0) + 9 * (j - 1) + (k - 1));
    {
        std::lock_guard lock(m_core.Link.CommandMutex);
        m_core.Constants.AnalyserCalibration[at] += sign * step;
    }
    showAnalyserGrid();
    drawCorrectedSpectrum();
}

void TCLForm::SpeedButton1Click()
{
    runExclusive([this] { adjustReference(true, 1.0); });
}

void TCLForm::SpeedButton2Click()
{
    runExclusive([this] { adjustReference(true, -1.0); });
}

void TCLForm::SpeedButton3Click()
{
    runExclusive([this] { adjustReference(false, 1.0); });
}

void TCLForm::SpeedButton4Click()
{
    runExclusive([this] { adjustReference(false, -1.0); });
}

// Reads the raw sine arrays block by block into FullSineFirst and FullSineSecond and plots them.
// Series 1 and 2 are borrowed for this, so a test spectrum drawn there disappears, though its
// records remain in TestSpectrumTable.
void TCLForm::BitBtn21Click()
{
    runExclusive([this] {
        TClDiagram &chart = *m_chart;
        chart.clearSeries(1);
        chart.clearSeries(2);
        chart.show();
        Memo1->clear();
        FullSineFirst.clear();
        FullSineSecond.clear();
        for (int b = service::SineArrayBlock::FirstBlock; b <= service::SineArrayBlock::LastBlock;
                ++b) {
            service::SineArrayBlock block;
            bool read = false;
            std::int32_t e = m_bench.readSineArrayBlock(b, block, read);
            Label4->setText(QString::number(e));
            // When no block was read the loop ends quietly; the error text below is for a block
            // that was requested and came back with errors.
            if (!read)
                break;
            // The arrays are whole or not at all: a block not read would be saved as samples.
            if (e != 0) {
                FullSineFirst.clear();
                FullSineSecond.clear();
                chart.clearSeries(1);
                chart.clearSeries(2);
                Memo1->appendPlainText(u"Массивы не прочитаны: на запрос блока %1 прибор не "
                                       u"ответил или ответ искажен"_s.arg(b));
                break;
            }
            QVector<double> count, first, second;
            for (int pair = 0; pair < service::SineArrayBlock::Pairs; ++pair) {
                FullSineFirst.push_back(block.first(pair));
                FullSineSecond.push_back(block.second(pair));
                // Taken after the push, so the horizontal axis is a running sample number that
                // starts at 1 and carries on across blocks.
                count.append(static_cast<double>(FullSineFirst.size()));
                first.append(block.first(pair));
                second.append(block.second(pair));
                // Just the blocks numbered up to 4 are listed in the memo, one line per pair with
                // its four raw values: pair 2 prints Raw[8] to Raw[11].
                if (b <= 4) {
                    QString line;
                    for (int i = 0; i < 4; ++i)
                        line += QString::number(block.Raw[static_cast<std::size_t>(4 * pair + i)])
                                + u"     "_s;
                    Memo1->appendPlainText(line);
                }
            }
            // The order is crossed: the second value of each pair goes to series 1 and the first
            // to series 2.
            chart.addPoints(1, count, second);
            chart.addPoints(2, count, first);
            // A short pumped pause between blocks keeps the window responding during the long
            // read.
            common::DelayMs(16, [this] { pump(); });
        }
        chart.redraw();
    });
}

// Saves the arrays from BitBtn21Click() as text. Nothing is written when the dialog gives no path
// or fewer than two samples are held. Both arrays are filled and cleared together, so the size of
// one serves for both.
void TCLForm::Button1Click()
{
    const QString path = choosePath(u"Сохранить массив"_s, true);
    if (path.isEmpty() || FullSineFirst.size() <= 1)
        return;
    std::string out;
    // One line per sample, second value first, then 21 spaces, the first value and CR LF. The text
    // is complete in memory before the file is written in one atomic step.
    for (std::size_t i = 0; i < FullSineFirst.size(); ++i)
        out += std::to_string(FullSineSecond[i]) + std::string(21, ' ')
                + std::to_string(FullSineFirst[i]) + "\r\n";
    Status s = common::writeFileAtomically(path.toStdString(), out);
    if (!s)
        message(s.message());
}

// Draws the calculated spectrum of the two RC circuits as series 4, apart from the measured
// curves. It sends nothing to the instrument. The frequency limit and step come from the test
// spectrum fields, so model and measurement can share the same frequencies.
void TCLForm::BitBtn24Click()
{
    try {
        const char sep = separator();
        const double fmax = common::TypedStrToFloat(text(Edit13), sep) * 1000.0;
        const double step = common::TypedStrToFloat(text(Edit14), sep);
        auto unit = [](const QComboBox *box) { return box->currentText().toStdString(); };
        const double r1 = common::TypedStrToFloat(text(Edit17), sep)
                * service::resistanceUnitFactor(unit(ComboBox6));
        const double c1 = common::TypedStrToFloat(text(Edit18), sep)
                * service::capacitanceUnitFactor(unit(ComboBox8));
        const double r2 = common::TypedStrToFloat(text(Edit19), sep)
                * service::resistanceUnitFactor(unit(ComboBox9));
        const double c2 = common::TypedStrToFloat(text(Edit20), sep)
                * service::capacitanceUnitFactor(unit(ComboBox10));
        TClDiagram &chart = *m_chart;
        // Reached after every field has converted, so an unreadable number leaves the old model
        // curve standing. A frequency limit or step refused by sweepFrequencies() is reported
        // after the curve has been cleared.
        chart.clearSeries(4);
        chart.show();
        auto frequencies = service::sweepFrequencies(fmax, step);
        if (!frequencies) {
            message(frequencies.message());
            return;
        }
        QVector<double> x, y;
        for (const service::ImpedancePoint &z :
                service::modelSpectrum(*frequencies, r1, c1, r2, c2)) {
            x.append(z.Re);
            y.append(z.Im);
        }
        chart.addPoints(4, x, y);
        chart.redraw();
    } catch (const common::ConversionError &e) {
        message(e.what());
    }
}

// Removes just the model curve; the measured series stay on the chart.
void TCLForm::BitBtn25Click()
{
    m_chart->clearSeries(4);
    m_chart->redraw();
}

// Reads one test value and shows it in the memo, divided by 1000: 1234567 appears as 1234.567 with
// the separator in force. If nothing was read the memo stays empty and Label4 alone shows the
// result.
void TCLForm::BitBtn26Click()
{
    runExclusive([this] {
        Memo1->clear();
        // Paints the emptied memo at once, so the old value is not on screen while the read is
        // under way.
        Memo1->repaint();
        std::int32_t value = 0;
        bool read = false;
        std::int32_t e = m_bench.readTestValue(value, read);
        Label4->setText(QString::number(e));
        if (read && e != 0)
            Memo1->appendPlainText(
                    u"Тестовое значение не прочитано: прибор не ответил или ответ искажен"_s);
        else if (read)
            Memo1->appendPlainText(fromUtf8(
                    common::FloatToText(static_cast<double>(value) / 1000.0, separator())));
    });
}

} // namespace ovalis::ui
