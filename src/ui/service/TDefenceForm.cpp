/*
 * Lets the user edit four protective limits as texts with units and moves them between the fields
 * and the limits file. Showing the window reads the file into the fields; applying converts the
 * fields, writes the file and reloads the shared limits cache. Any change to a field starts a
 * timer that blinks the apply button, and the blink stops only when the fields have just been
 * loaded or successfully applied.
 */
#include "ui/service/TDefenceForm.h"

#include "core/device/SharedState.h"
#include "core/instrument/ProtectiveLimitsCache.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormControls.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // The position of a unit in the list matters: units() passes on the bare index, not the text,
    // so reordering the items would change how the limits are converted.
    QComboBox *unitBox(
            QWidget *parent, const QString &name, const QStringList &units, int left, int top)
    {
        auto *box = placedWidget<QComboBox>(parent, name, {left, top, 68, 24});
        box->addItems(units);
        return box;
    }

    QLineEdit *limitEdit(
            QWidget *parent, const QString &name, const QString &hint, int left, int top)
    {
        auto *edit = placedWidget<QLineEdit>(parent, name, {left, top, 80, 24});
        edit->setToolTip(hint);
        return edit;
    }

} // namespace

TDefenceForm::TDefenceForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"DefenceForm"_s, u"Защитные функции"_s, parent),
      m_core(core),
      m_shell(shell)
{
    // Set before the window is first shown, because Qt hides a visible window when its flags
    // change.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setDesignedSize(QSize(600, 170));

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(8, 8, 584, 112);
    QLabel *title = caption(panel, u"Пользовательские защитные функции"_s, 12, 8, 400);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    // Each row: its caption, then the maximum and the minimum, each with its unit.
    const QStringList potentialUnits{u"В"_s, u"мВ"_s, u"мкВ"_s};
    const QStringList currentUnits{u"А"_s, u"мА"_s, u"мкА"_s, u"нА"_s, u"пА"_s};
    caption(panel, u"Разрешенный интервал потенциалов:"_s, 12, 42, 246);
    Edit24 = limitEdit(
            panel, u"Edit24"_s, u"Предел по потенциалу, выше которого сработает защита"_s, 262, 40);
    ComboBox1 = unitBox(panel, u"ComboBox1"_s, potentialUnits, 346, 40);
    Edit25 = limitEdit(
            panel, u"Edit25"_s, u"Предел по потенциалу, ниже которого сработает защита"_s, 424, 40);
    ComboBox2 = unitBox(panel, u"ComboBox2"_s, potentialUnits, 508, 40);
    caption(panel, u"Разрешенный интервал токов:"_s, 12, 78, 246);
    Edit26 = limitEdit(
            panel, u"Edit26"_s, u"Предел по току, выше которого сработает защита"_s, 262, 76);
    ComboBox3 = unitBox(panel, u"ComboBox3"_s, currentUnits, 346, 76);
    Edit27 = limitEdit(
            panel, u"Edit27"_s, u"Предел по току, ниже которого сработает защита"_s, 424, 76);
    ComboBox4 = unitBox(panel, u"ComboBox4"_s, currentUnits, 508, 76);

    BitBtn1 = placedControl<QPushButton>(this, u"BitBtn1"_s, u"Применить"_s, {188, 130, 130, 30});
    BitBtn1->setToolTip(u"Принять и сохранить изменения"_s);
    BitBtn3 = placedControl<QPushButton>(this, u"BitBtn3"_s, u"Отключить"_s, {325, 130, 130, 30});
    BitBtn3->setToolTip(
            u"Программа задаст значния параметров защиты, заведомо недостижимые прибором"_s);
    BitBtn2 = placedControl<QPushButton>(this, u"BitBtn2"_s, u"Выход"_s, {462, 130, 130, 30});
    BitBtn2->setToolTip(u"Закрыть окно настроек защитных функций"_s);

    Timer1 = namedTimer(this, u"Timer1"_s, 500);

    connect(BitBtn1, &QPushButton::clicked, this, &TDefenceForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TDefenceForm::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDefenceForm::BitBtn2Click);
    connect(Timer1, &QTimer::timeout, this, &TDefenceForm::Timer1Timer);
    // An edit's text changed by the user or by code starts the blink; a unit only by the user.
    for (QLineEdit *edit : edits()) {
        // Every change restarts the timer, so while the user types faster than its interval the
        // button does not toggle.
        connect(edit, &QLineEdit::textChanged, Timer1, qOverload<>(&QTimer::start));
        m_typedFields.watch(edit);
    }
    for (QComboBox *box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        connect(box, &QComboBox::activated, Timer1, qOverload<>(&QTimer::start));
}

// Only a show made by the program reloads the file. Restoring a minimised window gives a
// spontaneous event, and reloading then would throw away texts not yet applied.
void TDefenceForm::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Esc closes the window when a button or nothing in it has the focus; in a field or list the key
// goes on to the base class.
void TDefenceForm::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = focusWidget();
    const bool onButton =
            focus == nullptr || focus == BitBtn1 || focus == BitBtn2 || focus == BitBtn3;
    if (event->key() == Qt::Key_Escape && onButton) {
        close();
        return;
    }
    ProgramWindow::keyPressEvent(event);
}

// Built anew from the base folder on every call, so reading and writing follow the folder in force
// at that moment.
std::filesystem::path TDefenceForm::limitsFile() const
{
    return instrument::protectiveLimitsPath(m_core.State.baseFolder());
}

// The order is that of edits(): potential maximum and minimum, then current maximum and minimum.
// The conversions pair a text with its unit by position, so both must change together.
service::LimitUnits TDefenceForm::units() const
{
    return {ComboBox1->currentIndex(), ComboBox2->currentIndex(), ComboBox3->currentIndex(),
            ComboBox4->currentIndex()};
}

// Setting the texts fires textChanged and so can start the blink; a caller that wants the button
// at rest must call stopBlink afterwards. acceptAll then makes these texts the ones restoreRefused
// falls back to.
void TDefenceForm::showTexts(const service::LimitTexts &texts)
{
    auto fields = edits();
    for (std::size_t n = 0; n < fields.size(); ++n)
        fields[n]->setText(fromUtf8(texts[n]));
    m_typedFields.acceptAll();
}

// Limits that were read are shown in the units already chosen in the lists, which stay as they
// are. Only the failure branch puts the lists back to their first units, which the disabled values
// go with.
void TDefenceForm::FormShow()
{
    centreOnPrimaryScreen(*this);
    auto limits = instrument::readProtectiveLimits(limitsFile());
    if (limits) {
        showTexts(service::limitFieldTexts(*limits, units(), regionalDecimalSeparator()));
    } else {
        for (QComboBox *box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
            box->setCurrentIndex(0);
        showTexts(service::disabledLimitTexts());
        message(limits.message()
                + "\nПоказаны значения, заведомо недостижимые прибором (как по кнопке "
                  "«Отключить»); нажмите «Применить», чтобы сохранить их.");
    }
    // Has to come last, since filling the fields above has probably started the timer.
    stopBlink();
}

// Runs in steps that each stop at a failure: convert, write, then take over the limits. After a
// failed write, Limits and the cache keep their former values and the blink goes on, although the
// texts already count as accepted.
void TDefenceForm::BitBtn1Click()
{
    service::LimitTexts texts;
    auto fields = edits();
    for (std::size_t n = 0; n < fields.size(); ++n)
        texts[n] = fields[n]->text().toStdString();
    auto limits = service::limitsFromFields(texts, units(), regionalDecimalSeparator());
    if (!limits) {
        // The blink goes on: nothing was applied, and a field without a digit gets back its
        // last accepted text.
        message(limits.message());
        m_typedFields.restoreRefused();
        return;
    }
    m_typedFields.acceptAll();
    Status written = instrument::writeProtectiveLimits(limitsFile(), *limits);
    if (!written) {
        message(written.message());
        return;
    }
    Limits = *limits;
    // Reloaded only after the write has succeeded, so the cache is never refreshed for limits that
    // did not reach the file.
    m_core.LimitsCache.reload();
    stopBlink();
    // The warning comes after the limits are in force; it informs the user and undoes nothing.
    std::string warning = service::limitsWarning(Limits);
    if (!warning.empty())
        message(warning);
}

// Nothing is written here. The new texts start the blink through textChanged, which shows that the
// values still have to be applied; setting the lists from code does not emit activated.
void TDefenceForm::BitBtn3Click()
{
    showTexts(service::disabledLimitTexts());
    for (QComboBox *box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        box->setCurrentIndex(0);
}

void TDefenceForm::BitBtn2Click()
{
    close();
}

void TDefenceForm::Timer1Timer()
{
    toggleApplyLook(BitBtn1);
}

// The timer may stop while the button is in its highlighted phase, so the normal look is set
// explicitly.
void TDefenceForm::stopBlink()
{
    Timer1->stop();
    setApplyLook(BitBtn1, Qt::black, false);
}

void TDefenceForm::message(const std::string &text)
{
    m_shell.ShowMessageWindow(fromUtf8(text));
}

} // namespace ovalis::ui
