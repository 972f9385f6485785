/*
 * Lets the user pick a text file layout and reads a chosen file into the open data. The
 * constructor builds one radio button per kind, and the position of the checked button gives the
 * kind number passed to data::ImportTextFile. The import button leads to the form's own
 * ImportTextFile, which asks for a file, reads it whole, imports it and shows the report in the
 * memo. The navigator is told of an added block, so setNavigator must come before any import. A
 * complete import closes the window; otherwise it stays open with the memo in view.
 */
#include "ui/data/TImportform.h"

#include "core/common/AtomicFile.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/NamedControls.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TImportform::TImportform(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : DataDialog(u"Importform"_s, u"Настройки импорта данных"_s, QSize(560, 500), parent),
      m_core(core),
      m_shell(shell)
{
    RadioGroup1 = namedPanel(this, u"RadioGroup1"_s, u"Тип файла"_s);
    RadioGroup1->setGeometry(8, 8, 544, 150);
    // The order here fixes the kind numbers: entry 0 labels kind 1, and so on. The loop below
    // indexes both arrays up to KindButtons.size(), so captions and hints need an entry for each
    // kind, in the same order.
    static const char16_t *const captions[] = {u"Текстовые файлы данных программ Tessel и Morrow",
            u"Текстовые файлы программы измерения ЭХ шумов",
            u"Текстовый файл время-потенциал (секунды-вольты)",
            u"Текстовый файл время-ток (секунды-амперы)", u"Текстовый файл частота-амплитуда",
            u"Текстовый файл время, потенциал, ток (с., В, А)"};
    static const char16_t *const hints[] = {
            u"Текстовые файлы, сохраненные в программах Tessel и Morrow приборов предыдущей "
            u"платформы (предыдущих поколений) по измерительной части не совместимых с ПО Ovalis",
            u"Текстовые файлы программы для работы с прибором измерения электрохимических шумов",
            u"Текстовый файл с двумя колонками данных времени и потенциала, разделены пробелами "
            u"(не менее 3х), неиспользуемая импортом шапка из 8-ми строк (данные начинаются с 9й "
            u"строки). Вместо потенциала может стоять любая другая величина в единицах СИ, она "
            u"будет считаться потенциалом",
            u"Текстовый файл с двумя колонками данных времени и тока, разделены пробелами (не "
            u"менее 3х), неиспользуемая импортом шапка из 8-ми строк (данные начинаются с 9й "
            u"строки). Вместо тока может стоять любая другая величина в единицах СИ, она будет "
            u"считаться током",
            u"", u""};
    for (std::size_t k = 0; k < KindButtons.size(); ++k) {
        auto *radio =
                namedChild<QRadioButton>(RadioGroup1, u"RadioButton"_s + QString::number(k + 1));
        radio->setText(QString::fromUtf16(captions[k]));
        radio->setToolTip(QString::fromUtf16(hints[k]));
        // Rows are 21 pixels apart: the sixth button starts at 20 + 5 * 21 = 125 and ends at 145,
        // just inside the 150 pixel panel. Another kind would need a taller panel.
        radio->setGeometry(8, 20 + static_cast<int>(k) * 21, 528, 20);
        KindButtons[k] = radio;
    }
    KindButtons[0]->setChecked(true);
    CheckBox1 = namedChild<QCheckBox>(this, u"CheckBox1"_s);
    CheckBox1->setText(u"Выводить все содержимое файла во время его чтения"_s);
    CheckBox1->setToolTip(u"При включении этой опции, в меню нижу будет отображено все "
                          u"содержимое открыттого файла. Занимает достаточно много времени!"_s);
    CheckBox1->setGeometry(12, 164, 540, 20);
    Memo1 = namedChild<QPlainTextEdit>(this, u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setGeometry(8, 188, 544, 236);
    Memo1->setPlainText(u"\nВ этом окне Вы можете импортировать (открыть) файлы, \n"
                        u"сохрененные в других программах и форматах\n\n"
                        u"Внимание! При импорте не все параметры эксперимента будут \n"
                        u"доступны, например, скорости разверток, типы \n"
                        u"экспериментов, причины их завершений и некоторые другие \n"
                        u"заполнены не будут"_s);
    Panel1 = namedChild<QFrame>(this, u"Panel1"_s);
    Panel1->setFrameShape(QFrame::Panel);
    // The panel lies over the memo and is created after it, so it stacks on top; without a filled
    // background the memo's text would show through.
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(160, 270, 240, 50);
    namedLabel(Panel1, u"Label1"_s, u"Открываю данные..."_s, QRect(12, 14, 216, 20));
    Panel1->hide();
    BitBtn1 = boldButton(this, u"BitBtn1"_s, u"Импортировать"_s, Qt::red, QRect(110, 432, 160, 28));
    BitBtn1->setToolTip(u"Произвести открытие (импорт) выбранного типа файлов"_s);
    BitBtn2 = boldButton(this, u"BitBtn2"_s, u"Закрыть"_s, Qt::blue, QRect(290, 432, 160, 28));
    enterHint(this, u"Для быстрого импорта просто нажмите \"Enter\""_s, QRect(110, 468, 340, 20));
    setMainButton(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TImportform::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TImportform::BitBtn2Click);
}

// Each showing starts without the waiting panel.
void TImportform::showEvent(QShowEvent *event)
{
    Panel1->hide();
    DataDialog::showEvent(event);
}

// Turns the button's index into the kind number: with the third button checked, k is 2 and the
// result is 3. Kind 1 is the fallback and matches the button checked at the start.
int TImportform::importKind() const
{
    for (std::size_t k = 0; k < KindButtons.size(); ++k) {
        if (KindButtons[k]->isChecked())
            return static_cast<int>(k) + 1;
    }
    return 1;
}

void TImportform::BitBtn1Click()
{
    ImportTextFile();
}

void TImportform::BitBtn2Click()
{
    close();
}

void TImportform::ImportTextFile()
{
    // Happens before the file dialog, so even a cancelled choice removes the introduction or the
    // last report.
    Memo1->clear();
    std::filesystem::path &folder = m_shell.lastFolder(LastFolder::Import);
    QString chosen = chooseOpenFile(
            QString(), QString::fromStdString(folder.string()), u"Text files (*.txt)"_s);
    if (chosen.isEmpty())
        return;
    Panel1->show();
    // Reading and importing run in this thread, so the panel is painted at once instead of waiting
    // for the event loop. Each way out after this point hides it again.
    Panel1->repaint();
    std::filesystem::path file(chosen.toStdString());
    // The shell's folder is updated as soon as a file is chosen, even if reading it then fails.
    folder = file.parent_path();
    auto text = common::readWholeFile(file);
    // A file that cannot be read leaves the window open with the reason in the memo, so another
    // can be tried.
    if (!text) {
        Memo1->appendPlainText(fromUtf8(text.message()));
        Panel1->hide();
        return;
    }
    // The importer gets the file's name without its folder, along with the whole text.
    data::ImportReport report = data::ImportTextFile(
            m_core.OpenData, importKind(), *text, file.filename().string(), CheckBox1->isChecked());
    QStringList lines;
    for (const std::string &line : report.Memo)
        lines << fromUtf8(line);
    // Appending the joined lines once spares the memo an update per line, which matters when the
    // whole file is echoed.
    Memo1->appendPlainText(lines.join(u'\n'));
    // BlockAdded and Complete are judged separately: an import that added a block but did not
    // complete updates the navigator and still leaves the window open.
    if (report.BlockAdded)
        m_navigator->showAddedBlocks();
    Panel1->hide();
    if (report.Complete)
        close();
}

} // namespace ovalis::ui
