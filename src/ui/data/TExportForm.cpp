/*
 * Builds a settings window whose radio buttons and check box hold the export choices, then turns
 * them into a data::ExportOptions and hands it, with the open data, to one of three writers. The
 * file type buttons drive refreshlabels, which greys out choices the type does not use; showing
 * the window repeats that after checking for filled steps. The export button reads the choices,
 * closes the window, asks for a file name and runs the writer under a waiting message of the
 * shell. The outcome goes to the navigator's status line or to a message window, so setNavigator
 * must have been called before an export starts.
 */
#include "ui/data/TExportForm.h"

#include "ui/data/TNavigatorForm.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/NamedControls.h"
#include "ui/widgets/StatusBar.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Rows are 20 pixels apart and start 20 below the group's top, so row 2 sits at y = 60. Qt
    // makes radio buttons with the same parent exclusive, so each group box keeps one choice of
    // its own without a button group.
    QRadioButton *choice(QGroupBox *group, const QString &name, const QString &text,
            const QString &hint, int row, bool checked = false)
    {
        auto *radio = namedChild<QRadioButton>(group, name);
        radio->setText(text);
        radio->setToolTip(hint);
        radio->setGeometry(8, 20 + row * 20, 300, 20);
        radio->setChecked(checked);
        return radio;
    }

} // namespace

TExportForm::TExportForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : DataDialog(u"ExportForm"_s, u"Настройки экспорта данных"_s, QSize(700, 330), parent),
      m_core(core),
      m_shell(shell)
{
    GroupBox1 = namedPanel(this, u"GroupBox1"_s, u"Тип файла"_s);
    GroupBox1->setGeometry(8, 8, 310, 110);
    RadioButton1 = choice(GroupBox1, u"RadioButton1"_s, u"Текстовый (txt)"_s,
            u"Данные будут сохранены в текстовый файл"_s, 0, true);
    RadioButton2 = choice(GroupBox1, u"RadioButton2"_s, u"MS Excell (xls)"_s,
            u"Данные будут сохранены в файл MS Excell"_s, 1);
    RadioButton7 =
            choice(GroupBox1, u"RadioButton7"_s, u"Файл данных импеданса (Z)"_s, QString(), 2);
    CheckBox1 = namedChild<QCheckBox>(GroupBox1, u"CheckBox1"_s);
    CheckBox1->setText(u"Расширение \"xlsx\" вместо \"xls\""_s);
    // Indented and placed just under the third row, which ends at y = 80.
    CheckBox1->setGeometry(26, 82, 280, 20);

    GroupBox2 = namedPanel(this, u"GroupBox2"_s, u"Экспортируемые данные"_s);
    GroupBox2->setGeometry(326, 8, 366, 90);
    RadioButton3 = choice(
            GroupBox2, u"RadioButton3"_s, u"Все открытые в обработке данные"_s, QString(), 0, true);
    RadioButton4 = choice(
            GroupBox2, u"RadioButton4"_s, u"Только видимые на диаграмме данные"_s, QString(), 1);
    RadioButton5 =
            choice(GroupBox2, u"RadioButton5"_s, u"Только активный блок-шаг-цикл"_s, QString(), 2);

    GroupBox3 = namedPanel(this, u"GroupBox3"_s, u"Разбиение по времени"_s);
    GroupBox3->setGeometry(8, 124, 310, 68);
    RadioButton6 = choice(GroupBox3, u"RadioButton6"_s, u"Все шаги и циклы с нуля"_s,
            u"Время в каждом новом цикле и шаге данных будет начинаться с нуля"_s, 0, true);
    RadioButton8 = choice(GroupBox3, u"RadioButton8"_s, u"Все шаги и циклы друг за другом"_s,
            u"Все данные (всех циклов и шагов) будут сохранены по времени друг за другом как "
            u"продолжение друг друга"_s,
            1);

    GroupBox4 = namedPanel(this, u"GroupBox4"_s, u"Шапка и заголовки"_s);
    GroupBox4->setGeometry(326, 104, 366, 88);
    RadioButton9 = choice(GroupBox4, u"RadioButton9"_s, u"Экспортировать только данные"_s,
            u"Будут экспортированы только сами данные с подписями номеров шагов и циклов"_s, 0,
            true);
    RadioButton10 = choice(GroupBox4, u"RadioButton10"_s,
            u"Экспортировать также все вспомогательные атрибуты"_s,
            u"Данные будут экспортированы с шапками в которых будут прописаны дополнительные "
            u"параметры каждого шага: потенциалы разомкнутой цепи, параметры стационарности, "
            u"скорости развертки, комментарии и даты"_s,
            1);
    // Keeps the place of row 1 (20 + 20 = 40) but widens the button from 300 to 354 pixels for its
    // long caption.
    RadioButton10->setGeometry(8, 40, 354, 20);

    GroupBox5 = namedPanel(this, u"GroupBox5"_s, u"Разделитель целой и дробной части"_s);
    GroupBox5->setGeometry(8, 198, 684, 48);
    RadioButton11 = choice(GroupBox5, u"RadioButton11"_s, u"Как настроено в операционной системе"_s,
            QString(), 0, true);
    RadioButton11->setGeometry(8, 20, 300, 20);
    // These three buttons share one line, so they all pass row 0 and are then placed by hand from
    // left to right.
    RadioButton12 = choice(GroupBox5, u"RadioButton12"_s, u"Точка"_s, QString(), 0);
    RadioButton12->setGeometry(330, 20, 120, 20);
    RadioButton13 = choice(GroupBox5, u"RadioButton13"_s, u"Запятая"_s, QString(), 0);
    RadioButton13->setGeometry(460, 20, 120, 20);

    BitBtn1 =
            boldButton(this, u"BitBtn1"_s, u"Экспортировать"_s, Qt::red, QRect(180, 256, 160, 28));
    BitBtn2 = boldButton(this, u"BitBtn2"_s, u"Отмена"_s, Qt::blue, QRect(360, 256, 160, 28));
    enterHint(this, u"Для быстрого экспорта просто нажмите \"Enter\""_s, QRect(180, 292, 340, 20));
    setMainButton(BitBtn1);

    // A change of type emits toggled both from the button going off and from the one going on, so
    // refreshlabels runs twice. It works out each state afresh, so the last run settles the
    // result.
    for (QRadioButton *type : {RadioButton1, RadioButton2, RadioButton7})
        connect(type, &QRadioButton::toggled, this, &TExportForm::refreshlabels);
    connect(BitBtn1, &QPushButton::clicked, this, &TExportForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TExportForm::BitBtn2Click);
    // The default buttons were checked before the signals were connected, so the first enabling
    // has to be done by hand.
    refreshlabels();
}

void TExportForm::showEvent(QShowEvent *event)
{
    DataDialog::showEvent(event);
    // The open data can change while the window is closed, so the impedance type is judged at each
    // showing. If it was selected and no step is filled, the choice moves to text before the
    // button is disabled; otherwise a disabled button would remain the chosen type.
    bool impedance = m_core.OpenData.CountFilledSteps() > 0;
    if (!impedance && RadioButton7->isChecked())
        RadioButton1->setChecked(true);
    RadioButton7->setEnabled(impedance);
    refreshlabels();
}

// The impedance type switches off the time and header choices, while the data scope and the
// decimal separator stay open for each type. Disabled buttons keep their check marks, so options()
// still reports them and they come back unchanged when another type is picked.
void TExportForm::refreshlabels()
{
    bool impedance = RadioButton7->isChecked();
    for (QRadioButton *radio : {RadioButton6, RadioButton8, RadioButton9, RadioButton10})
        radio->setEnabled(!impedance);
    CheckBox1->setEnabled(RadioButton2->isChecked());
}

data::ExportOptions TExportForm::options() const
{
    data::ExportOptions options;
    // Point gives 1, comma gives 2, and anything else, meaning the system's setting, gives 3. The
    // regional separator is filled in whatever the mode is.
    options.SeparatorMode = RadioButton12->isChecked() ? 1 : RadioButton13->isChecked() ? 2 : 3;
    options.RegionalSeparator = regionalDecimalSeparator();
    // All is the fallback when neither the shown nor the active scope is checked.
    options.Scope = RadioButton4->isChecked() ? data::ExportScope::Shown
            : RadioButton5->isChecked()       ? data::ExportScope::Active
                                              : data::ExportScope::All;
    options.TimesRunOn = RadioButton8->isChecked();
    options.Attributes = RadioButton10->isChecked();
    return options;
}

void TExportForm::BitBtn2Click()
{
    close();
}

void TExportForm::navigatorStatus(const QString &text)
{
    m_navigator->showStatus(text);
}

// Shared ending of the writer branches; an empty status clears the navigator's line after a
// failure. It has to run before a failure text is shown, because both use the shell's message
// window and a later closing would take the failure text away.
void TExportForm::finished(const QString &status)
{
    navigatorStatus(status);
    m_shell.closeMessageWindow();
}

void TExportForm::BitBtn1Click()
{
    // A copy taken at the click, before the window closes and the file dialog opens.
    const data::ExportOptions chosenOptions = options();
    const bool impedance = RadioButton7->isChecked();
    const QString filter = impedance    ? u"Файлы данных импеданса (*.z)"_s
            : RadioButton2->isChecked() ? u"Файлы MS Excell (*.xls *.xlsx)"_s
                                        : u"Текстовые файлы (*.txt)"_s;
    // The check box counts only for a workbook: with RadioButton2 and CheckBox1 checked the suffix
    // is "xlsx", while with RadioButton1 checked it is "txt" whatever the check box says.
    const QString suffix = impedance    ? u"z"_s
            : RadioButton1->isChecked() ? u"txt"_s
            : CheckBox1->isChecked()    ? u"xlsx"_s
                                        : u"xls"_s;
    // Removes the result of an earlier export, so a cancelled dialog leaves no old success text on
    // the line.
    navigatorStatus(QString());
    close();
    // A reference, so the assignment after the dialog updates the shell's own record. Cancelling
    // leaves that record as it was.
    std::filesystem::path &folder = m_shell.lastFolder(LastFolder::Export);
    // The impedance files take names of their own, one a step, from the chosen one, which is
    // never written: the question is about them.
    const data::OpenDataStore &store = m_core.OpenData;
    // Captures by reference, including a local of this method, so the function may be used only
    // while this click is being handled.
    const WrittenFiles zFiles = [&store, &chosenOptions](const QString &file) {
        return pathTexts(data::ImpedanceZFileNames(store, chosenOptions, file.toStdString()));
    };
    const QString chosen = chooseSaveFile(QString(), QString::fromStdString(folder.string()),
            filter, suffix, impedance ? zFiles : WrittenFiles());
    if (chosen.isEmpty())
        return;
    const std::filesystem::path file(chosen.toStdString());
    m_shell.ShowMessageWindow(u"Идет экспорт данных, пожалуйста подождите."_s);
    m_shell.AppendMessageWindow(u"Это сообщение автоматически закроется по завершению экспорта"_s);
    // The writers run in this thread before control returns to the event loop, so the message has
    // to be painted now to be seen during the export.
    m_shell.repaintMessageWindow();
    folder = file.parent_path();

    // Whatever happens the waiting message goes; a failure is then reported on its own.
    if (impedance) {
        auto written = data::WriteImpedanceZFiles(store, chosenOptions, file);
        finished(written ? u"Все открытые данные экспортированы в файл(ы) данных импеданса"_s
                         : QString());
        if (!written)
            m_shell.ShowMessageWindow(fromUtf8(written.message()));
        return;
    }
    if (RadioButton1->isChecked()) {
        Status text = data::WriteExportTextFile(store, chosenOptions, file);
        finished(text ? u"Все открытые данные экспортированы в текстовый файл"_s : QString());
        if (!text)
            m_shell.ShowMessageWindow(fromUtf8(text.message()));
        return;
    }
    // Reached when neither impedance nor text is selected, so the workbook is the remaining case.
    auto workbook = data::WriteExportWorkbook(store, chosenOptions, file);
    if (!workbook) {
        finished(QString());
        m_shell.ShowMessageWindow(fromUtf8(workbook.message()));
        return;
    }
    // A cut workbook counts as written, so it is reported on the status line rather than in a
    // message window, and without the row count.
    finished(workbook->Cut ? u"Ошибка! НЕ все открытые данные экспортированы в Excel файл"_s
                           : u"Все открытые данные успешно экспортированы в Excel файл, кол-во "
                             u"строк: "_s
                            + QString::number(workbook->ReportedRows));
}

} // namespace ovalis::ui
