/*
 * Lets the user save the active channel's live data to a chosen file, with optional companion
 * files beside it. The constructor sets up the three boxes and two buttons. BitBtn1Click() does
 * all the work: it closes the window, asks for a name, fills a request from the shell and the
 * shared state, writes the data file and then the companions, and passes a companion failure to
 * report().
 */
#include "ui/data/TSaveForm.h"

#include "core/data/ChannelCompanionFiles.h"
#include "core/data/ChannelDataFileWriter.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/NamedControls.h"
#include "ui/widgets/TColorBox.h"

#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

TSaveForm::TSaveForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : DataDialog(u"SaveForm"_s, u"Настройка сохранения данных"_s, QSize(420, 150), parent),
      CheckBox1(namedChild<QCheckBox>(this, u"CheckBox1"_s)),
      CheckBox2(namedChild<QCheckBox>(this, u"CheckBox2"_s)),
      CheckBox3(namedChild<QCheckBox>(this, u"CheckBox3"_s)),
      BitBtn1(boldButton(this, u"BitBtn1"_s, u"Сохранить"_s, Qt::red, QRect(60, 90, 140, 26))),
      BitBtn2(boldButton(this, u"BitBtn2"_s, u"Отмена"_s, Qt::blue, QRect(220, 90, 140, 26))),
      m_core(core),
      m_shell(shell)
{
    CheckBox1->setText(u"Сохранить данные в формате Варнак (*.vdf)"_s);
    CheckBox1->setChecked(true);
    // The box stays ticked and cannot be changed; BitBtn1Click() never reads it.
    CheckBox1->setEnabled(false);
    CheckBox1->setGeometry(12, 8, 400, 20);
    CheckBox2->setText(u"Экспортировать также данные в текстовый файл (*.txt)"_s);
    CheckBox2->setGeometry(12, 32, 400, 20);
    CheckBox3->setText(u"Экспортировать также данные импеданса в файл \"Z\" (*.z)"_s);
    CheckBox3->setGeometry(12, 56, 400, 20);
    enterHint(this, u"Для быстрого сохранения просто нажмите \"Enter\""_s, QRect(60, 122, 320, 20));
    setMainButton(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TSaveForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSaveForm::BitBtn2Click);
}

void TSaveForm::BitBtn2Click()
{
    close();
}

void TSaveForm::report(const QString &text)
{
    m_shell.ShowMessageWindow(text);
}

void TSaveForm::BitBtn1Click()
{
    // The window goes away before the file dialog opens, but its boxes are read afterwards, so the
    // object must outlive this close().
    close();
    std::filesystem::path &folder = m_shell.lastFolder(LastFolder::SaveWindow);
    QString title = m_core.Config.ChannelCount > 1 ? u"Сохранение данных активного канала"_s
                                                   : u"Сохранение данных"_s;
    // The clamp keeps the channel in 1..MaxChannels: a stored 0, for example, saves channel 1.
    const int ch = std::clamp<int>(m_core.State.ActiveChannel.load(), 1, instrument::MaxChannels);
    const data::ChannelCompanions companions{CheckBox2->isChecked(), CheckBox3->isChecked()};
    // The data file and every companion its name gives, so that none is replaced unasked.
    const WrittenFiles written = [this, ch, companions](const QString &file) {
        // The chosen file comes first, followed by the companions for the same channel and the
        // same boxes that WriteChannelCompanions() gets below, so the names checked match the
        // names written.
        return QStringList{file}
        + pathTexts(
                data::ChannelCompanionFileNames(m_core.Live, ch, file.toStdString(), companions));
    };
    const QString chosen = chooseSaveFile(title, QString::fromStdString(folder.string()),
            u"Varnak Data Files (*.vdf)"_s, u"vdf"_s, written);
    // An empty name means that nothing was chosen; nothing is written and the remembered folder
    // stays as it was.
    if (chosen.isEmpty())
        return;
    const std::filesystem::path file(chosen.toStdString());
    // folder is a reference into the shell, so this assignment makes the next save start where
    // this one went.
    folder = file.parent_path();

    data::ChannelSaveRequest request;
    request.SaveMode = data::SaveModes::ManualSave;
    request.SavePath = file.string();
    request.ProgramFolder = m_shell.programFolder().string();
    request.AutosaveFolder = (m_shell.programFolder() / "WorkFiles").string();
    request.ExperimentName = m_shell.experimentName(ch).toStdString();
    request.ColourIndex = m_shell.channelColourIndex(ch);
    data::SaveChannelDataFile(ch, request, m_core.Live, m_core.Config, m_core.State.Log);

    // A companion that cannot be written stops the save there; the data file stays.
    if (Status saved = data::WriteChannelCompanions(m_core.Live, ch, file, companions); !saved)
        report(fromUtf8(saved.message()));
}

} // namespace ovalis::ui
