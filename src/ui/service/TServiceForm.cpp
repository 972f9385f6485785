/*
 * Lays out the four groups of the service window, connects their signals and keeps the dependent
 * lists and unit labels in step with the user's choices. Showing the window picks the active
 * channel and refills the verification lists from the loaded configuration, while closing or
 * hiding it ends a running loop. The channel buttons are turned into a channel number only in
 * detectch, which also publishes that number in the shared state.
 */
#include "ui/service/TServiceForm.h"

#include "core/common/NumericHelpers.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/RangeLists.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    QPushButton *button(QWidget *parent, const QString &name, const QString &text, int left,
            int top, int width = 130)
    {
        return placedControl<QPushButton>(parent, name, text, {left, top, width, 30});
    }

    QComboBox *list(QWidget *parent, const QString &name, int left, int top, int width)
    {
        return placedWidget<QComboBox>(parent, name, {left, top, width, 24});
    }

} // namespace

// The last three members are built from one another: m_retries refers to m_commands and m_port to
// m_retries. They must stay declared in this order, so that each exists before its user and is
// destroyed after it.
TServiceForm::TServiceForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"ServiceForm"_s, u"Обслуживание прибора"_s, parent),
      m_core(core),
      m_shell(shell),
      m_commands(core.Link, core.State, core.Config, core.Constants),
      m_retries(core.Link, core.State, core.Config, m_commands),
      m_port(core.Link, m_retries, core.Config)
{
    setDesignedSize(QSize(960, 478));
    // The groups come before the connections, since connect needs the controls to exist. Checking
    // a radio button while building therefore reaches no slot, which is why the build methods call
    // showValueUnit and RadioButton11Click themselves.
    buildChannelGroup();
    buildManualGroup();
    buildSelfTestGroup();
    buildVerificationGroup();

    m_loopTimer = new QTimer(this);
    // Single-shot, so a turn is never queued behind a slow one: the timer fires once and has to be
    // started again for the next turn.
    m_loopTimer->setSingleShot(true);
    connect(m_loopTimer, &QTimer::timeout, this, &TServiceForm::loopTurn);
    m_selfTestTimer = new QTimer(this);
    m_selfTestTimer->setSingleShot(true);
    connect(m_selfTestTimer, &QTimer::timeout, this, &TServiceForm::selfTestStep);

    connect(BitBtn1, &QPushButton::clicked, this, &TServiceForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TServiceForm::BitBtn2Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TServiceForm::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TServiceForm::BitBtn6Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TServiceForm::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TServiceForm::BitBtn7Click);
    // Radio buttons act on real changes, from code as from the user; lists on the user's choice.
    connect(RadioButton9, &QRadioButton::toggled, this, &TServiceForm::showValueUnit);
    // Switching between the two buttons runs the slot twice, once for each; it only reads the
    // present state, so the repeat does no harm.
    connect(RadioButton10, &QRadioButton::toggled, this, &TServiceForm::showValueUnit);
    connect(ComboBox6, &QComboBox::activated, this, &TServiceForm::showValueUnit);
    connect(ComboBox7, &QComboBox::activated, this, &TServiceForm::showValueUnit);
    // toggled also fires for the button being switched off, so only the one switched on may refill
    // the lists.
    connect(RadioButton11, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton11Click();
    });
    connect(RadioButton12, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton12Click();
    });
    connect(ComboBox4, &QComboBox::activated, this, &TServiceForm::ComboBox4Change);
}

// The port goes back to the device thread even when the program ends during a check.
TServiceForm::~TServiceForm() = default;

// The channel is used directly as an index, so it must lie in 1..MaxChannels. Disabling a button
// does not clear its check mark, and detectch looks only at the mark.
void TServiceForm::setChannelPresent(int channel, bool present)
{
    RadioButton[channel]->setEnabled(present);
}

void TServiceForm::setPolarisationMarkVisible(bool visible)
{
    Label7->setVisible(visible);
}

// The verification range list is not filled here: it depends on the chosen quantity and is rebuilt
// by RadioButton11Click or RadioButton12Click, which FormShow calls on each showing.
void TServiceForm::applyDeviceConfig(const instrument::DeviceConfig &config)
{
    fillRangeList(ComboBox1, potentialRangeLabels(config), true);
    fillRangeList(ComboBox2, currentRangeLabels(config), true);
    fillRangeList(ComboBox5, referenceResistorLabels(config), true);
}

void TServiceForm::buildChannelGroup()
{
    GroupBox1 = placedControl<QGroupBox>(this, u"GroupBox1"_s, u"Выбор канала"_s, {8, 8, 300, 84});
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        QRadioButton *channel = namedChild<QRadioButton>(GroupBox1, u"RadioButton%1"_s.arg(ch));
        channel->setText(u"Канал %1"_s.arg(ch));
        // Four buttons to a row, 72 pixels apart across and 28 down. Channel 6 gives column 5 % 4
        // = 1 and row 5 / 4 = 1, hence x = 82 and y = 52.
        channel->setGeometry(10 + 72 * ((ch - 1) % 4), 24 + 28 * ((ch - 1) / 4), 70, 22);
        RadioButton[ch] = channel;
    }
    // Radio buttons with the same parent exclude one another, so the channels form one set, apart
    // from the pairs in the other group boxes.
    RadioButton[1]->setChecked(true);
}

void TServiceForm::buildManualGroup()
{
    GroupBox2 = placedControl<QGroupBox>(
            this, u"GroupBox2"_s, u"Ручная проверка канала"_s, {8, 98, 300, 372});
    QWidget *g = GroupBox2;
    RadioButton9 =
            placedControl<QRadioButton>(g, u"RadioButton9"_s, u"Потенциал"_s, {12, 24, 110, 22});
    RadioButton9->setChecked(true);
    RadioButton10 = placedControl<QRadioButton>(g, u"RadioButton10"_s, u"Ток"_s, {130, 24, 80, 22});
    caption(g, u"Диап. пот-ла"_s, 12, 54, 104);
    ComboBox1 = list(g, u"ComboBox1"_s, 120, 52, 168);
    caption(g, u"Диап. тока"_s, 12, 84, 104);
    ComboBox2 = list(g, u"ComboBox2"_s, 120, 82, 168);
    caption(g, u"Эталон"_s, 12, 114, 104);
    ComboBox5 = list(g, u"ComboBox5"_s, 120, 112, 168);
    CheckBox1 =
            placedControl<QCheckBox>(g, u"CheckBox1"_s, u"Внешняя ячейка"_s, {12, 144, 200, 22});
    caption(g, u"Значение"_s, 12, 176, 104);
    Edit1 = placedWidget<QLineEdit>(g, u"Edit1"_s, {120, 174, 100, 24});
    Edit1->setText(u"0"_s);
    Label2 = placedWidget<QLabel>(g, u"Label2"_s, {226, 176, 60, 20});
    BitBtn1 = button(g, u"BitBtn1"_s, u"Задать"_s, 12, 208);
    BitBtn2 = button(g, u"BitBtn2"_s, u"Выкл."_s, 158, 208);
    BitBtn2->setEnabled(false);

    caption(g, u"Потенциал:"_s, 12, 252, 112);
    Label5 = placedWidget<QLabel>(g, u"Label5"_s, {126, 252, 86, 20});
    ComboBox6 = list(g, u"ComboBox6"_s, 216, 250, 72);
    ComboBox6->addItems({u"В"_s, u"мВ"_s, u"мкВ"_s});
    // Index 1 is «мВ», which also becomes the first text of Label2, because potential is the
    // quantity checked at the start.
    ComboBox6->setCurrentIndex(1);
    caption(g, u"Ток:"_s, 12, 282, 112);
    Label6 = placedWidget<QLabel>(g, u"Label6"_s, {126, 282, 86, 20});
    ComboBox7 = list(g, u"ComboBox7"_s, 216, 280, 72);
    ComboBox7->addItems({u"А"_s, u"мА"_s, u"мкА"_s, u"нА"_s, u"пА"_s});
    ComboBox7->setCurrentIndex(1);
    caption(g, u"Сопротивление:"_s, 12, 312, 112);
    Label10 = placedWidget<QLabel>(g, u"Label10"_s, {126, 312, 86, 20});
    caption(g, u"Ом"_s, 216, 312, 60);
    for (QLabel *readout : {Label5, Label6, Label10})
        readout->setText(u"0"_s);
    Label7 = placedControl<QLabel>(
            g, u"Label7"_s, u"Поляризация внешней ячейки включена"_s, {12, 342, 280, 20});
    Label7->setStyleSheet(u"color: red"_s);
    Label7->hide();
    // Reads the current texts of the unit lists, so it must follow their filling.
    showValueUnit();
}

void TServiceForm::buildSelfTestGroup()
{
    GroupBox3 = placedControl<QGroupBox>(
            this, u"GroupBox3"_s, u"Автоматическая проверка канала"_s, {316, 8, 370, 462});
    Memo1 = namedChild<QPlainTextEdit>(GroupBox3, u"Memo1"_s);
    Memo1->setGeometry(10, 24, 350, 384);
    Memo1->setReadOnly(true);
    BitBtn7 = button(GroupBox3, u"BitBtn7"_s, u"Выполнить"_s, 10, 420, 170);
    BitBtn4 = button(GroupBox3, u"BitBtn4"_s, u"Копировать"_s, 190, 420, 170);
}

void TServiceForm::buildVerificationGroup()
{
    GroupBox4 =
            placedControl<QGroupBox>(this, u"GroupBox4"_s, u"Поверка канала"_s, {694, 8, 258, 462});
    QWidget *g = GroupBox4;
    RadioButton11 =
            placedControl<QRadioButton>(g, u"RadioButton11"_s, u"Напряжение"_s, {12, 24, 120, 22});
    RadioButton11->setChecked(true);
    RadioButton12 = placedControl<QRadioButton>(g, u"RadioButton12"_s, u"Ток"_s, {140, 24, 80, 22});
    caption(g, u"Диапазон"_s, 12, 56, 80);
    ComboBox3 = list(g, u"ComboBox3"_s, 96, 54, 150);
    caption(g, u"Выходное значение"_s, 12, 88, 234);
    Edit2 = placedWidget<QLineEdit>(g, u"Edit2"_s, {12, 110, 140, 24});
    Edit2->setText(u"0"_s);
    ComboBox4 = list(g, u"ComboBox4"_s, 160, 110, 86);
    caption(g, u"Измеренное значение"_s, 12, 144, 234);
    Edit3 = placedWidget<QLineEdit>(g, u"Edit3"_s, {12, 166, 140, 24});
    Edit3->setReadOnly(true);
    Edit3->setText(u"0"_s);
    Label19 = placedWidget<QLabel>(g, u"Label19"_s, {160, 168, 86, 20});
    BitBtn5 = button(g, u"BitBtn5"_s, u"Задать"_s, 12, 202, 113);
    BitBtn6 = button(g, u"BitBtn6"_s, u"Отключить"_s, 133, 202, 113);
    BitBtn6->setEnabled(false);
    Memo2 = namedChild<QPlainTextEdit>(g, u"Memo2"_s);
    Memo2->setGeometry(12, 244, 234, 206);
    Memo2->setReadOnly(true);
    Memo2->setPlainText(
            u"Подключите к выходам канала эталонный прибор: вольтметр для поверки напряжения, "
            "амперметр для поверки тока. Выберите диапазон и выходное значение и нажмите "
            "«Задать». Сравните показание эталонного прибора с измеренным значением. "
            "«Отключить» завершает поверку и отключает ячейку."_s);
    // Fills ComboBox3 and ComboBox4 and sets Label19, so all three have to exist by now.
    RadioButton11Click();
}

// A spontaneous show, such as restoring the minimised window, must not run FormShow, which would
// reset the chosen channel.
void TServiceForm::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Closing a visible window also hides it, so FormClose can run twice for one close, and it also
// runs when no loop was started. stopLoop has to accept both.
void TServiceForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    ProgramWindow::closeEvent(event);
}

// A spontaneous hide, such as the user minimising the window, leaves the loop running.
void TServiceForm::hideEvent(QHideEvent *event)
{
    // Hidden by any road, the window ends its loop: the poll gives the port back only while it
    // is hidden and no check holds it.
    if (!event->spontaneous())
        FormClose();
    ProgramWindow::hideEvent(event);
}

// Channel 1 is checked first as the fallback: if the active channel is not a valid number, that
// choice stands.
void TServiceForm::FormShow()
{
    centreOnPrimaryScreen(*this);
    RadioButton[1]->setChecked(true);
    const int active = m_core.State.ActiveChannel.load();
    if (instrument::isChannel(active))
        RadioButton[active]->setChecked(true);
    // Called directly because toggled does not fire for a button that is already checked, and the
    // ranges must be read again from the configuration at each showing.
    if (RadioButton12->isChecked())
        RadioButton12Click();
    else
        RadioButton11Click();
}

void TServiceForm::FormClose()
{
    stopLoop();
}

// With no button checked, selected stays 0 and chooseServiceChannel settles the channel from that
// and the channel count. The result may differ from the checked button, so code that drives the
// instrument should use ServiceChannel rather than the buttons.
void TServiceForm::detectch()
{
    int selected = 0;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        if (RadioButton[ch]->isChecked())
            selected = ch;
    ServiceChannel = service::chooseServiceChannel(selected, m_core.Config.ChannelCount);
    m_core.State.ActiveChannel = static_cast<std::uint8_t>(ServiceChannel);
}

void TServiceForm::showValueUnit()
{
    Label2->setText(
            RadioButton10->isChecked() ? ComboBox7->currentText() : ComboBox6->currentText());
}

// Both selections are saved by index before clear() resets them to -1, then restored if the new
// list is long enough. With 4 ranges, a saved index of 5 falls back to 0. Going from four current
// units to two voltage units, «нА» at index 3 becomes «В», while «мА» at index 1 becomes «мВ».
void TServiceForm::fillVerificationLists(const QStringList &ranges, const QStringList &units)
{
    const int range = std::max(0, ComboBox3->currentIndex());
    ComboBox3->clear();
    ComboBox3->addItems(ranges);
    // At least one visible row is asked for even when the configuration has no ranges; the list
    // then stays empty with no selection.
    ComboBox3->setMaxVisibleItems(std::max(1, static_cast<int>(ranges.size())));
    ComboBox3->setCurrentIndex(range < ranges.size() ? range : 0);
    int unit = ComboBox4->currentIndex();
    if (unit < 0 || unit >= units.size())
        unit = 0;
    ComboBox4->clear();
    ComboBox4->addItems(units);
    ComboBox4->setCurrentIndex(unit);
    // setCurrentIndex does not emit activated, so the label beside the measured value has to be
    // updated by hand.
    ComboBox4Change();
}

// Ranges are numbered from 1 and collected up to the first number the configuration lacks, so list
// index 0 stands for range 1, and a range after a gap would not be listed.
void TServiceForm::RadioButton11Click()
{
    QStringList ranges;
    const instrument::DeviceConfig &config = m_core.Config;
    for (int r = 1; config.hasPotentialRange(r); ++r)
        ranges.append(fromUtf8(config.potentialRange(r).Label));
    fillVerificationLists(ranges, {u"В"_s, u"мВ"_s});
}

// Works like RadioButton11Click, with the same offset of one between list index and range number,
// but offers four units instead of two.
void TServiceForm::RadioButton12Click()
{
    QStringList ranges;
    const instrument::DeviceConfig &config = m_core.Config;
    for (int k = 1; config.hasCurrentRange(k); ++k)
        ranges.append(fromUtf8(config.currentRange(k).Label));
    fillVerificationLists(ranges, {u"А"_s, u"мА"_s, u"мкА"_s, u"нА"_s});
}

void TServiceForm::ComboBox4Change()
{
    Label19->setText(ComboBox4->currentText());
}

// Every line gets its own line end, the last one included: a report of "a" and "b" is copied as
// "a\r\nb\r\n". An empty report is handled apart, because splitting an empty string yields one
// empty line and would copy a lone line end.
void TServiceForm::BitBtn4Click()
{
    QString text;
    const QString memo = Memo1->toPlainText();
    const QStringList lines = memo.isEmpty() ? QStringList() : memo.split(u'\n');
    for (const QString &line : lines)
        text += line + u"\r\n"_s;
    QGuiApplication::clipboard()->setText(text);
}

void TServiceForm::message(const QString &text)
{
    m_shell.ShowMessageWindow(text);
}

// Uses the regional decimal separator, so numbers shown in this window follow the user's locale.
QString TServiceForm::number(double x) const
{
    return fromUtf8(common::FloatToText(x, regionalDecimalSeparator()));
}

} // namespace ovalis::ui
