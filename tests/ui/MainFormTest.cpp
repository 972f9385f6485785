#include "data/OpenDataStore.h"
#include "device/DeviceConfig.h"
#include "device/DeviceConstants.h"
#include "device/Link.h"
#include "device/LiveDataStore.h"
#include "device/SharedState.h"
#include "live/Tdiagramform.h"
#include "main/ProgramWindows.h"
#include "main/TAboutForm.h"
#include "main/TAboutProg.h"
#include "main/TMainForm.h"
#include "main/TMessageForm.h"
#include "main/TSetupForm.h"
#include "settings/SetupFile.h"
#include "techniques/TWorkForm.h"
#include "widgets/StatusBar.h"
#include "widgets/TColorBox.h"

#include <QFontMetrics>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>

using namespace Qt::StringLiterals;
using namespace ovalis;

namespace {

/// The program as main.cpp builds it, started in a fresh program folder of its own.
class Program
{
public:
    Program() : link(state, config), windows({state, config, constants, link, live, openData})
    {
        QDir::setCurrent(folder.path());
    }

    ~Program() { QDir::setCurrent(QDir::tempPath()); }

    ui::TMainForm &main() { return *windows.MainForm; }

    std::filesystem::path programFolder() const { return folder.path().toStdString(); }

    void writeSetup(const char *bytes) const
    {
        std::filesystem::create_directories(programFolder() / "CfgFiles");
        std::ofstream(settings::setupFilePath(programFolder()), std::ios::binary) << bytes;
    }

    /// Shows the main window and waits for the deferred start-up to finish.
    bool start()
    {
        main().show();
        return QTest::qWaitFor([this] { return main().StartupComplete == 1; }, 5000);
    }

    QStringList memoLines(QPlainTextEdit *memo) const
    {
        return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    device::SharedState state;
    device::DeviceConfig config;
    device::DeviceConstants constants;
    device::Link link;
    device::LiveDataStore live;
    data::OpenDataStore openData;
    ui::ProgramWindows windows;
};

} // namespace

class MainFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // Without a Cyrillic font every caption draws as boxes and nothing else would notice.
    void cyrillicFontIsInstalled()
    {
        QFontMetrics metrics(QApplication::font());
        QVERIFY(metrics.inFontUcs4(U'С'));
    }

    void windowsAreCreatedHiddenInTheirOrder()
    {
        Program program;
        const std::pair<const char16_t *, const char16_t *> expected[] = {
                {u"MainForm", u"Ovalis"},
                {u"WorkForm", u"Редактор единичных режимов"},
                {u"CLForm", u"Калибровки"},
                {u"DefenceForm", u"Защитные функции"},
                {u"diagramform", u"Диаграмма измерения"},
                {u"ServiceForm", u"Обслуживание прибора"},
                {u"NavigatorForm", u"Навигатор"},
                {u"DiagramForm2", u""},
                {u"PROGForm", u"Программатор"},
                {u"SetupForm", u"Настройки"},
                {u"MessageForm", u"Ovalis, сообщение"},
                {u"AboutForm", u"Возможности прибора"},
                {u"AboutProg", u"Ovalis"},
                {u"ExportForm", u"Настройки экспорта данных"},
                {u"StopForm", u"Остановка работы всех каналов"},
                {u"HelpForm", u"Ovalis - Окно подсказок"},
                {u"StartForm", u"Запуск эксперимента"},
                {u"ClDiagram", u"ClDiagram"},
                {u"Freport", u"Ovalis - Сообщения частотного анализатора"},
                {u"SaveForm", u"Настройка сохранения данных"},
                {u"Importform", u"Настройки импорта данных"},
                {u"Popupform", u""},
                {u"NavigatorPop", u"NavigatorPop"},
                {u"PlanForm", u"Планировщик"},
        };
        std::vector<QWidget *> windows = program.windows.creationOrder();
        QCOMPARE(windows.size(), std::size(expected));
        for (std::size_t i = 0; i < windows.size(); ++i) {
            QWidget *window = windows[i];
            QCOMPARE(window->objectName(), QString::fromUtf16(expected[i].first));
            QCOMPARE(window->windowTitle(), QString::fromUtf16(expected[i].second));
            QVERIFY(window->isWindow());
            QVERIFY(!window->isVisible());
            // Only the main window ends the program when it closes.
            QCOMPARE(window->testAttribute(Qt::WA_QuitOnClose), i == 0);
        }
    }

    void startUpResetsTheSharedStateAndCompletes()
    {
        Program program;
        program.writeSetup("1\r\n2\r\n2\r\n2\r\n1\r\n0\r\n4\r\n");
        program.state.LinkUp.store(1);
        program.state.ActiveChannel.store(5);
        program.state.Requests.post(3, device::Action::StartWork);
        program.state.Signals.RedrawRequested.store(1);
        ui::TMainForm &main = program.main();

        main.show();
        QCOMPARE(main.StartupComplete, 0);
        QCOMPARE(program.state.LinkUp.load(), 0);
        QCOMPARE(program.state.ActiveChannel.load(), 1);
        for (int ch = 1; ch <= device::MaxChannels; ++ch) {
            QCOMPARE(program.state.Requests.get(ch), (device::ChannelRequest{0, 1}));
            QCOMPARE(program.state.ChannelEnabled[ch].load(), 1);
        }
        QCOMPARE(program.state.Signals.RedrawRequested.load(), 0);
        QCOMPARE(main.ProgramFolder, program.programFolder());
        QVERIFY(program.windows.AboutProg->isVisible());
        QVERIFY(main.Timer3->isActive());

        QVERIFY(QTest::qWaitFor([&] { return main.StartupComplete == 1; }, 5000));
        QCOMPARE(program.memoLines(main.Memo2),
                (QStringList{u"Создаю таблицу..."_s, u"Обнуляю данные обработки..."_s,
                        u"Обнуляю данные регистрации..."_s, u"Настраиваю диаграммы..."_s,
                        u"Заполняю формы..."_s, u"Считываю файл настроек..."_s,
                        u"Загрузка программы завершена"_s,
                        u"Загружаю параметры виртуального прибора..."_s}));
        QVERIFY(!main.Panel8->isVisible());
        QVERIFY(!main.Timer3->isActive());
        QVERIFY(main.Timer1->isActive());
        QVERIFY(main.Timer2->isActive());
        QCOMPARE(program.config.BaudMultiplier, 8);
        QVERIFY(main.Label7->text().endsWith(u", ВИРТУАЛЬНО"_s));
        QCOMPARE(main.Setup.Units, (settings::DisplayUnits{1, 2, 2, 2, 1, 4}));
        QVERIFY(!program.windows.MessageForm->isVisible());

        QCOMPARE(main.StatusBar1->panelText(0), u"Прибор не подключен"_s);
        QCOMPARE(main.StatusBar1->panelText(1), u"Не подключен"_s);
        QCOMPARE(main.StringGrid1->item(15, 0)->text(), u"Re, Oм"_s);
        QCOMPARE(main.StringGrid1->item(0, 8)->text(), u"           8"_s);
        QCOMPARE(program.windows.WorkForm->StringGrid1->item(30, 1)->text(), u"0"_s);

        // Every colour box holds the whole palette, its first colour chosen.
        for (auto *box : program.windows.MainForm->findChildren<ui::TColorBox *>()
                        + program.windows.diagramform->findChildren<ui::TColorBox *>()) {
            QCOMPARE(box->count(), 53);
            QCOMPARE(box->currentIndex(), 0);
            QCOMPARE(box->maxVisibleItems(), 53);
        }
        QCOMPARE(main.ColorBox[3]->colorAt(49), QColor(255, 168, 0));

        // A picture for the build's artefacts, compared with nothing.
        main.grab().save(
                QCoreApplication::applicationDirPath() + u"/main-window-after-start.png"_s);
    }

    void aMissingSettingsFileIsReportedOnceAndStartUpCompletes()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QCOMPARE(main.Setup.lines(), settings::InitialSetupLines);
        QVERIFY(program.windows.MessageForm->isVisible());
        QStringList message = program.windows.MessageForm->lines();
        QCOMPARE(message.size(), 1);
        QVERIFY(message[0].contains(u"Setup.txt"_s));
        QCOMPARE(program.memoLines(main.Memo1).filter(u"Setup.txt"_s).size(), 1);
    }

    void aSettingsLineThatIsNoNumberIsReportedWithItsLine()
    {
        Program program;
        program.writeSetup("2\r\n2\r\nabc\r\n2\r\n0\r\n0\r\n4\r\n");
        QVERIFY(program.start());
        QCOMPARE(program.main().Setup.lines(), settings::InitialSetupLines);
        QStringList message = program.windows.MessageForm->lines();
        QCOMPARE(message.size(), 1);
        QVERIFY(message[0].contains(u"строка 3"_s));
    }

    void statusLineCountsDotsWhileConnected()
    {
        Program program;
        ui::TMainForm &main = program.main();
        ui::StatusBar &bar = *main.StatusBar1;

        main.ShowStatusMessage(u"нет связи"_s, 1);
        QCOMPARE(bar.panelText(0), u"нет связи"_s);
        QCOMPARE(bar.panelText(1), u"Не подключен"_s);

        program.state.LinkUp.store(1);
        const char16_t *dots[] = {u" ..", u" ...", u" ....", u" .....", u" ......", u" ."};
        for (const char16_t *expected : dots) {
            main.ShowStatusMessage(u"строка"_s, 0);
            QCOMPARE(bar.panelText(1), u"Подключен"_s + QString::fromUtf16(expected));
        }
        program.state.Reconnecting.store(1);
        main.ShowStatusMessage(QString(), 1);
        QCOMPARE(bar.panelText(0), QString());
        QCOMPARE(bar.panelText(1), u"Ошибка .."_s);
        // Only messages sent to the memo become its lines.
        QCOMPARE(main.Memo1->toPlainText(), u"нет связи\n"_s);
    }

    void messageWindowReplacesAppendsAndCentres()
    {
        Program program;
        ui::TMainForm &main = program.main();
        ui::TMessageForm &window = *program.windows.MessageForm;
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        main.ShowMessageWindow(u"первое"_s);
        main.ShowMessageWindow(u"второе"_s);
        QCOMPARE(window.lines(), QStringList{u"второе"_s});
        main.AppendMessageWindow(u"третье\r\nи четвертое"_s);
        main.AppendMessageWindow(QString());
        QCOMPARE(window.lines(),
                (QStringList{u"второе"_s, u"третье"_s, u"и четвертое"_s, QString()}));
        QVERIFY(window.isVisible());
        QVERIFY(window.BitBtn1->hasFocus() || !QApplication::focusWidget());

        window.move(0, 0);
        main.AppendMessageWindow(u"снова в центре"_s);
        QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.frameGeometry().left(),
                (screen.width() - window.frameGeometry().width()) / 2);
        QCOMPARE(window.frameGeometry().top(),
                (screen.height() - window.frameGeometry().height()) / 2);

        QTest::keyClick(window.Memo1, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        main.AppendMessageWindow(u"после закрытия"_s);
        QCOMPARE(window.lines().size(), 6);
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
