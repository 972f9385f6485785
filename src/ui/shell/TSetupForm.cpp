/*
 * Lets the user choose display units and the end-of-run sound, and type the access code. Each
 * showing fills the controls from the setup file; applying writes them back and has the shell load
 * the file again, so choices reach the program only by way of the file. From a change until a
 * successful apply, Timer1 keeps toggling the look of the apply button. The access code is not
 * among the file's lines and is handed out by accessCode instead.
 */
#include "ui/shell/TSetupForm.h"

#include "core/common/NumericHelpers.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormControls.h"
#include "ui/widgets/ProgramWindow.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using settings::UnitKind;

    // Makes one row, a caption and its list. The entries keep the order of unitLabels, so a list
    // index is the unit index that the setup file stores.
    QComboBox *unitList(
            QWidget *parent, const QString &name, const QString &caption, UnitKind kind, int top)
    {
        auto *label = new QLabel(caption, parent);
        label->setGeometry(16, top + 3, 90, 17);
        auto *list = namedChild<QComboBox>(parent, name);
        list->setGeometry(110, top, 150, 22);
        for (std::string_view unit : settings::unitLabels(kind))
            list->addItem(QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())));
        list->setCurrentIndex(settings::standardUnit(kind));
        return list;
    }

} // namespace

TSetupForm::TSetupForm(ProgramShell &shell, QWidget *parent)
    : QDialog(parent,
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                    | Qt::WindowCloseButtonHint),
      m_shell(shell)
{
    prepareWindow(*this, u"SetupForm"_s, u"Настройки"_s);
    setFixedSize(552, 385);

    auto *units =
            new QGroupBox(u"Единицы измерения при отображении данных во время работы"_s, this);
    units->setGeometry(8, 8, 536, 190);
    // Rows follow every 28 pixels, a list 22 high and a gap of 6: 24, 52, 80, 108, 136.
    ComboBox3 = unitList(units, u"ComboBox3"_s, u"Потенциал"_s, UnitKind::Potential, 24);
    ComboBox4 = unitList(units, u"ComboBox4"_s, u"Ток"_s, UnitKind::Current, 52);
    ComboBox7 = unitList(units, u"ComboBox7"_s, u"Время"_s, UnitKind::Time, 80);
    ComboBox8 = unitList(units, u"ComboBox8"_s, u"Заряд"_s, UnitKind::Charge, 108);
    ComboBox1 = unitList(units, u"ComboBox1"_s, u"Импеданс"_s, UnitKind::Impedance, 136);
    CheckBox1 = namedChild<QCheckBox>(units, u"CheckBox1"_s);
    CheckBox1->setText(u"Автоматические единицы измерения "_s);
    CheckBox1->setGeometry(16, 164, 400, 20);

    auto *sound = new QGroupBox(u"Сигнализация о завершении эксперимента"_s, this);
    sound->setGeometry(8, 206, 536, 70);
    CheckBox3 = namedChild<QCheckBox>(sound, u"CheckBox3"_s);
    CheckBox3->setText(u"Выводить звуковое оповещение по завершению эксперимента"_s);
    CheckBox3->setGeometry(16, 22, 510, 20);
    auto *note =
            new QLabel(u"(необходимо, чтобы в операционной системе были включены звуки)"_s, sound);
    note->setGeometry(34, 44, 490, 17);

    auto *codeCaption = new QLabel(u"Пароль для доступа к калибровкам"_s, this);
    codeCaption->setGeometry(16, 290, 260, 17);
    Edit1 = namedChild<QLineEdit>(this, u"Edit1"_s);
    Edit1->setGeometry(16, 310, 150, 22);
    // The access code is typed as a password: nobody looking on reads it.
    Edit1->setEchoMode(QLineEdit::Password);

    BitBtn1 = namedChild<QPushButton>(this, u"BitBtn1"_s);
    BitBtn1->setText(u"Применить"_s);
    BitBtn1->setGeometry(200, 350, 105, 27);
    BitBtn4 = namedChild<QPushButton>(this, u"BitBtn4"_s);
    BitBtn4->setText(u"Стандартные"_s);
    BitBtn4->setGeometry(315, 350, 105, 27);
    BitBtn2 = namedChild<QPushButton>(this, u"BitBtn2"_s);
    BitBtn2->setText(u"Выйти"_s);
    BitBtn2->setGeometry(430, 350, 105, 27);

    // The interval in milliseconds: the button's look changes twice a second while the reminder
    // runs.
    Timer1 = namedTimer(this, u"Timer1"_s, 500);

    connect(BitBtn1, &QPushButton::clicked, this, &TSetupForm::BitBtn1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TSetupForm::BitBtn4Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSetupForm::BitBtn2Click);
    connect(Timer1, &QTimer::timeout, this, &TSetupForm::Timer1Timer);
    // Lists fire only on the user's choice; the boxes also when set from code, so filling the
    // window restarts the reminder and FormShow stops it afterwards.
    for (QComboBox *list : {ComboBox3, ComboBox4, ComboBox7, ComboBox8, ComboBox1})
        connect(list, &QComboBox::activated, this, &TSetupForm::startApplyReminder);
    for (QCheckBox *box : {CheckBox1, CheckBox3})
        connect(box, &QCheckBox::toggled, this, &TSetupForm::startApplyReminder);
}

void TSetupForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Filling the controls then would throw away choices not yet applied.
    if (!event->spontaneous())
        FormShow();
}

void TSetupForm::FormShow()
{
    // Read afresh at each showing, so choices left without applying are gone the next time.
    auto lines = settings::ReadSetupFile(m_shell.setupFilePath());
    // An unreadable file was reported when the settings were loaded; offer the initial units.
    fillControls(lines ? *lines : settings::InitialSetupLines);
    stopApplyReminder();
}

void TSetupForm::fillControls(const settings::SetupLines &lines)
{
    using namespace settings;
    // An index outside the list would leave it with no selection, and controlLines would then
    // write -1 to the file; hence the units pass through unitIndexOrStandard.
    ComboBox3->setCurrentIndex(
            unitIndexOrStandard(UnitKind::Potential, lines[SetupLine::PotentialUnit]));
    ComboBox4->setCurrentIndex(
            unitIndexOrStandard(UnitKind::Current, lines[SetupLine::CurrentUnit]));
    ComboBox7->setCurrentIndex(unitIndexOrStandard(UnitKind::Time, lines[SetupLine::TimeUnit]));
    ComboBox8->setCurrentIndex(unitIndexOrStandard(UnitKind::Charge, lines[SetupLine::ChargeUnit]));
    // Only the value 1 ticks a box; 0 or any other number clears it.
    CheckBox3->setChecked(lines[SetupLine::EndSound] == 1);
    CheckBox1->setChecked(lines[SetupLine::AutoUnits] == 1);
    ComboBox1->setCurrentIndex(
            unitIndexOrStandard(UnitKind::Impedance, lines[SetupLine::ImpedanceUnit]));
}

settings::SetupLines TSetupForm::controlLines() const
{
    // The values go by position, so their order must match the lines that fillControls reads by
    // name; the impedance unit comes last, after both boxes. Units 0, 1, 2 and 0 with the sound
    // on, automatic units off and impedance unit 1 give 0, 1, 2, 0, 1, 0, 1.
    return {ComboBox3->currentIndex(), ComboBox4->currentIndex(), ComboBox7->currentIndex(),
            ComboBox8->currentIndex(), CheckBox3->isChecked() ? 1 : 0,
            CheckBox1->isChecked() ? 1 : 0, ComboBox1->currentIndex()};
}

void TSetupForm::BitBtn1Click()
{
    // Written before the reload, which would otherwise bring back the old settings.
    Status written = settings::WriteSetupFile(m_shell.setupFilePath(), controlLines());
    if (!written) {
        // The reminder keeps running: the choices are not applied.
        m_shell.ShowMessageWindow(QString::fromStdString(written.message()));
        return;
    }
    common::DelayMs(1, [] { QCoreApplication::processEvents(); });
    m_shell.LoadSetupFile();
    stopApplyReminder();
}

void TSetupForm::BitBtn4Click()
{
    // Changes the controls alone; the file and the running program keep their settings until
    // BitBtn1 is clicked.
    ComboBox3->setCurrentIndex(settings::standardUnit(settings::UnitKind::Potential));
    ComboBox4->setCurrentIndex(settings::standardUnit(settings::UnitKind::Current));
    ComboBox7->setCurrentIndex(settings::standardUnit(settings::UnitKind::Time));
    ComboBox8->setCurrentIndex(settings::standardUnit(settings::UnitKind::Charge));
    CheckBox3->setChecked(true);
    // Needed explicitly: setting a list from code does not fire activated, and a box that was
    // already ticked does not fire toggled.
    startApplyReminder();
}

void TSetupForm::BitBtn2Click()
{
    // Closes without writing. The typed access code stays in Edit1, since fillControls does not
    // touch it.
    close();
}

void TSetupForm::Timer1Timer()
{
    toggleApplyLook(BitBtn1);
}

QString TSetupForm::accessCode() const
{
    return Edit1->text();
}

void TSetupForm::startApplyReminder()
{
    // Starting a running timer begins its interval again, so changes less than 500 ms apart put
    // off the next toggle.
    Timer1->start();
}

void TSetupForm::stopApplyReminder()
{
    // The timer may stop while the button is highlighted, so the plain black caption is restored
    // as well.
    Timer1->stop();
    setApplyCaption(Qt::black, false);
}

void TSetupForm::setApplyCaption(const QColor &colour, bool bold)
{
    setApplyLook(BitBtn1, colour, bold);
}

} // namespace ovalis::ui
