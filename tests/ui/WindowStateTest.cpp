// The window-state file as the program reads it at start and writes it at close: every window's
// geometry and choices kept from one run to the next, and the files a user's disk may hold.

#include "ProgramFixture.h"
#include "core/common/Cp1251.h"
#include "core/device/SharedState.h"
#include "core/instrument/PerChannel.h"
#include "core/settings/FormsFile.h"
#include "core/settings/FormsLineTable.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/widgets/FormsControls.h"
#include "ui/widgets/NamedControls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>
#include <string>
#include <type_traits>

namespace {

using namespace ovalis;
using namespace Qt::StringLiterals;
using settings::FormsControlKind;
using settings::FormsLine;
using settings::FormsState;
using settings::FormsWindow;
using test::Program;

/// The controls of the file that the windows do not build: options never shown and fields of
/// tools the program does not have.
const std::set<std::pair<FormsWindow, std::string_view>> NotBuilt = {
        {FormsWindow::TDiagramForm2, "RadioButton19"},
        {FormsWindow::TDiagramForm2, "RadioButton20"}, {FormsWindow::TDiagramForm2, "Edit21"},
        {FormsWindow::TImportform, "RadioButton7"}};

std::map<FormsWindow, QWidget *> formsWindows(Program &program)
{
    const std::map<QString, FormsWindow> byName = {{u"MainForm"_s, FormsWindow::TMainForm},
            {u"NavigatorForm"_s, FormsWindow::TNavigatorForm},
            {u"diagramform"_s, FormsWindow::Tdiagramform},
            {u"DiagramForm2"_s, FormsWindow::TDiagramForm2},
            {u"ServiceForm"_s, FormsWindow::TServiceForm}, {u"WorkForm"_s, FormsWindow::TWorkForm},
            {u"DefenceForm"_s, FormsWindow::TDefenceForm}, {u"PROGForm"_s, FormsWindow::TPROGForm},
            {u"SetupForm"_s, FormsWindow::TSetupForm}, {u"ExportForm"_s, FormsWindow::TExportForm},
            {u"Importform"_s, FormsWindow::TImportform}, {u"SaveForm"_s, FormsWindow::TSaveForm},
            {u"Freport"_s, FormsWindow::TFreport}, {u"PlanForm"_s, FormsWindow::TPlanForm}};
    std::map<FormsWindow, QWidget *> windows;
    for (QWidget *window : program.windows.creationOrder())
        if (auto it = byName.find(window->objectName()); it != byName.end())
            windows[it->second] = window;
    return windows;
}

QString name(std::string_view control)
{
    return QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
}

/// The names a line's control or option group has.
std::vector<std::string_view> controlsOf(const FormsLine &line)
{
    std::vector<std::string_view> names(line.Options.begin(), line.Options.end());
    if (!line.Control.empty())
        names.push_back(line.Control);
    return names;
}

bool keepsControls(const FormsLine &line)
{
    return line.Window != FormsWindow::None
            && settings::formsControlKind(line) != FormsControlKind::None;
}

/// What every window shows of the file's controls, and the variables.
FormsState shownState(Program &program)
{
    FormsState state(program.core.State.DecimalSeparator);
    for (auto [which, window] : formsWindows(program)) {
        if (auto *holder = dynamic_cast<ui::FormsStateHolder *>(window))
            holder->putFormsState(state);
        else
            ui::putFormsControls(*window, which, state);
    }
    return state;
}

std::filesystem::path formsFile(const Program &program)
{
    return settings::formsFilePath(program.programFolder());
}

std::string readBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path &file, const std::string &bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> linesOf(const std::string &bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string bytes;
    for (const std::string &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

/// Every choice of the file set to something other than the start's, within what the file
/// gives back whole: the title source stays on its first option, each maximum above its minimum,
/// each list within its items.
void changeEveryChoice(Program &program, const std::filesystem::path &folders)
{
    std::map<FormsWindow, QWidget *> windows = formsWindows(program);
    FormsState state = shownState(program);
    for (const FormsLine &line : settings::FormsLineTable()) {
        if (!keepsControls(line) || line.Rule == settings::FormsRule::TitleSource)
            continue;
        QWidget &window = *windows.at(line.Window);
        const std::string_view control = line.Control;
        switch (settings::formsControlKind(line)) {
        case FormsControlKind::CheckBox:
            state.setChecked(line.Window, control, !state.checked(line.Window, control));
            break;
        case FormsControlKind::OptionGroup:
            // The last option the window has that is not the one checked.
            for (auto option = line.Options.rbegin(); option != line.Options.rend(); ++option)
                if (ui::hasFormsControl(window, *option) && !state.checked(line.Window, *option)) {
                    state.setChecked(line.Window, *option, true);
                    break;
                }
            break;
        case FormsControlKind::List: {
            QWidget *list = window.findChild<QWidget *>(name(control));
            int count = 0;
            if (auto *box = qobject_cast<QComboBox *>(list))
                count = box->count();
            if (auto *pages = qobject_cast<QTabWidget *>(list))
                count = pages->count();
            if (count > 1)
                state.setNumber(line.Window, control,
                        (std::max(state.number(line.Window, control), 0) + 1) % count);
            break;
        }
        case FormsControlKind::Field:
            state.setText(line.Window, control,
                    std::to_string(line.Rule == settings::FormsRule::RealMaximum
                                    ? 1000 + line.Number
                                    : line.Number));
            break;
        case FormsControlKind::Text:
            if (control == "Label5")
                state.setText(line.Window, control, (folders / "Автосохранение").string());
            else if (control == "Label11")
                state.setText(line.Window, control, (folders / "Данные").string() + "/");
            else
                state.setText(line.Window, control, "Опыт " + std::to_string(line.Number));
            break;
        default:
            break;
        }
    }
    for (const FormsLine &line : settings::FormsLineTable())
        if (keepsControls(line) && settings::formsControlKind(line) != FormsControlKind::Geometry
                && line.Control != "Label5" && line.Control != "Label11")
            ui::takeFormsLine(*windows.at(line.Window), line, state);

    ui::TMainForm &main = program.main();
    main.setAutosaveFolder(QString::fromStdString((folders / "Автосохранение").string()));
    program.windows.NavigatorForm->setWorkFolder(folders / "Данные" / "");
    program.core.State.ChannelEnabled[2].store(0);
    program.core.State.ChannelEnabled[7].store(0);
    main.RadioButton[3]->setChecked(true);
    main.OscillogramMode = 1;
    main.RangeLabelsShown = 0;
    main.LastFolders = {folders / "импорт", folders / "сохранение", folders / "экспорт",
            folders / "окно сохранения"};
    program.windows.diagramform->DiagramAxisOffsets = {12, 34};
    program.windows.DiagramForm2->ProcessingAxisOffsets = {5, 6};

    // Sizes first: a left or top is kept only where the window still fits the work area.
    program.windows.NavigatorForm->resize(700, 500);
    program.windows.NavigatorForm->move(40, 30);
    program.windows.diagramform->resize(640, 480);
    program.windows.diagramform->move(20, 50);
    program.windows.DiagramForm2->resize(760, 560);
    program.windows.DiagramForm2->move(10, 60);
    for (FormsWindow which : {FormsWindow::TServiceForm, FormsWindow::TDefenceForm})
        windows.at(which)->move(15, 25);
}

/// Answers every message box the program opens while it lives, keeping the last text.
class MessageBoxAnswer
{
public:
    MessageBoxAnswer()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                    Text = box->text();
                    box->accept();
                }
        });
        m_poll.start(20);
    }

    QString Text;

private:
    QTimer m_poll;
};

template <typename T> QString shown(const T &value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return QString::fromStdString(value);
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else {
        QStringList items;
        for (const auto &item : value)
            items << shown(item);
        return items.join(u' ');
    }
}

/// The variables in which `after` differs from `before`, each with both values.
QString differences(const settings::FormsVariables &after, const settings::FormsVariables &before)
{
    QString text;
    const auto compare = [&text](const char *name, const auto &a, const auto &b) {
        if (a != b)
            text += u"\n  %1: %2, expected %3"_s.arg(QString::fromLatin1(name), shown(a), shown(b));
    };
#define OVALIS_COMPARE_VARIABLE(field) compare(#field, after.field, before.field)
    OVALIS_COMPARE_VARIABLE(SavedChannelEnabled);
    OVALIS_COMPARE_VARIABLE(ChannelEnabled);
    OVALIS_COMPARE_VARIABLE(SavedActiveChannel);
    OVALIS_COMPARE_VARIABLE(ActiveChannel);
    OVALIS_COMPARE_VARIABLE(FullMainView);
    OVALIS_COMPARE_VARIABLE(ModelCode);
    OVALIS_COMPARE_VARIABLE(LiveReportColumnFlags);
    OVALIS_COMPARE_VARIABLE(ReportColumnFlags);
    OVALIS_COMPARE_VARIABLE(OscillogramMode);
    OVALIS_COMPARE_VARIABLE(RangeLabelsShown);
    OVALIS_COMPARE_VARIABLE(DiagramAxisOffsets);
    OVALIS_COMPARE_VARIABLE(ProcessingAxisOffsets);
    OVALIS_COMPARE_VARIABLE(LastFolders);
    OVALIS_COMPARE_VARIABLE(ReservedValue);
#undef OVALIS_COMPARE_VARIABLE
    return text;
}

/// The active channel is kept only where it has a board: the main window's poll, which may run
/// at any moment, also while the program closes, takes the role from a channel without one. So
/// every channel has one here, as on a connected chassis, from before the file is read.
void boardInEveryChannel(Program &program)
{
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        program.core.State.ChannelBoardType[ch].store(2);
}

QStringList memo(Program &program)
{
    return program.memoLines(program.main().Memo1);
}

} // namespace

class WindowStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void everyControlOfTheFileIsOneOfItsWindow()
    {
        Program program;
        std::map<FormsWindow, QWidget *> windows = formsWindows(program);
        QCOMPARE(windows.size(), std::size_t{14});
        for (const FormsLine &line : settings::FormsLineTable()) {
            if (!keepsControls(line))
                continue;
            for (std::string_view control : controlsOf(line)) {
                const bool built = ui::hasFormsControl(*windows.at(line.Window), control);
                QVERIFY2(built != NotBuilt.contains({line.Window, control}),
                        qPrintable(u"%1 %2"_s.arg(line.Number).arg(name(control))));
                QVERIFY2(
                        windows.at(line.Window)->findChildren<QWidget *>(name(control)).size() <= 1,
                        qPrintable(name(control)));
            }
        }
    }

    // Closed with every choice changed, the program writes the whole file; started again it
    // shows the same, and closed again it writes the same bytes.
    void aClosedProgramIsRestoredWhole()
    {
        QTemporaryDir folders;
        const std::filesystem::path base = folders.path().toStdString();
        for (const char *folder : {"Автосохранение", "Данные"})
            std::filesystem::create_directories(base / folder);

        FormsState before;
        std::string written;
        {
            Program program;
            QVERIFY(program.start(boardInEveryChannel));
            changeEveryChoice(program, base);
            before = shownState(program);
            QVERIFY(program.main().close());
            written = readBytes(formsFile(program));
        }
        const std::vector<std::string> lines = linesOf(written);
        QCOMPARE(lines.size(), std::size_t{353});
        QCOMPARE(joined(lines), written);
        QCOMPARE(lines[97], "0");
        QCOMPARE(lines[103], "0");
        QCOMPARE(lines[243], lines[242]);
        QCOMPARE(common::cp1251ToUtf8(lines[71 - 1]), (base / "Автосохранение").string());

        Program program;
        writeBytes(formsFile(program), written);
        QVERIFY(program.start(boardInEveryChannel));
        QVERIFY(!memo(program).contains(u"Прочитать настройки программы не удалось"_s));
        const FormsState after = shownState(program);
        std::map<FormsWindow, QWidget *> windows = formsWindows(program);
        for (const FormsLine &line : settings::FormsLineTable()) {
            if (!keepsControls(line))
                continue;
            for (std::string_view control : controlsOf(line)) {
                if (!ui::hasFormsControl(*windows.at(line.Window), control))
                    continue;
                const QString where = u"%1 %2"_s.arg(line.Number).arg(name(control));
                QVERIFY2(after.number(line.Window, control) == before.number(line.Window, control),
                        qPrintable(where));
                QVERIFY2(after.text(line.Window, control) == before.text(line.Window, control),
                        qPrintable(where));
            }
        }
        // The saved flags come back as the flags the program had.
        settings::FormsVariables expected = before.Variables;
        expected.SavedChannelEnabled = expected.ChannelEnabled;
        expected.SavedActiveChannel = static_cast<std::uint8_t>(expected.ActiveChannel);
        QVERIFY2(after.Variables == expected, qPrintable(differences(after.Variables, expected)));
        ui::TMainForm &main = program.main();
        QCOMPARE(program.core.State.ChannelEnabled[2].load(), 0);
        QCOMPARE(program.core.State.ActiveChannel.load(), 3);
        QCOMPARE(main.SavedActiveChannel, 3);
        QCOMPARE(main.Label31->text(), u"s"_s);
        QCOMPARE(main.Label33->text(), QString());
        QCOMPARE(main.runSettings().AutosaveFolderFrom, settings::AutosaveFolderOrigin::Confirmed);
        QCOMPARE(main.Label5->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(main.experimentName(4), u"Опыт 65"_s);
        QCOMPARE(program.windows.NavigatorForm->Label11->text(),
                QString::fromStdString((base / "Данные" / "").string()));
        QCOMPARE(program.windows.NavigatorForm->geometry().size(), QSize(700, 500));
        QCOMPARE(program.windows.NavigatorForm->pos(), QPoint(40, 30));

        QVERIFY(main.close());
        QCOMPARE(readBytes(formsFile(program)), written);
    }

    // The lines the file does not give back as they were written.
    void linesThatDoNotComeBackAsWritten()
    {
        std::string start;
        {
            Program program;
            QVERIFY(program.start(boardInEveryChannel));
            QVERIFY(program.main().close());
            start = readBytes(formsFile(program));
        }

        struct Case
        {
            int Line;
            std::string Value;
            std::string WrittenBack;
        };

        const Case cases[] = {
                {72, "3", "1"}, // the title source starts on its first option
                {91, "0", "1"}, // no active channel keeps the one there is
                {135, "2", " 1.00000000000000E+0000"}, // a maximum not above its minimum
                {46, "99", "-1"}, // beyond the list's items: nothing selected
                {33, "-4", "0"}, // below the first item: the first
                {105, "7", "1"}, // a two-way group: anything but 0 is its second option
        };
        for (const Case &c : cases) {
            std::vector<std::string> lines = linesOf(start);
            lines[static_cast<std::size_t>(c.Line - 1)] = c.Value;
            if (c.Line == 135)
                lines[135] = " 5.00000000000000E+0000";
            Program program;
            writeBytes(formsFile(program), joined(lines));
            QVERIFY(program.start(boardInEveryChannel));
            QVERIFY(program.main().close());
            const std::string back =
                    linesOf(readBytes(formsFile(program)))[static_cast<std::size_t>(c.Line - 1)];
            QVERIFY2(back == c.WrittenBack,
                    qPrintable(u"line %1: %2"_s.arg(c.Line).arg(QString::fromStdString(back))));
        }
    }

    // The processing report's fifteenth column box is set by its flag and again by a later line:
    // the later line holds, and the flag follows the box.
    void aBoxOfTwoLinesTakesTheLaterOne()
    {
        std::vector<std::string> start;
        {
            Program program;
            QVERIFY(program.start());
            QVERIFY(program.main().close());
            start = linesOf(readBytes(formsFile(program)));
        }
        for (const auto &[flag, box] : {std::pair{"1", "0"}, std::pair{"0", "1"}}) {
            std::vector<std::string> lines = start;
            lines[193] = flag;
            lines[239] = box;
            Program program;
            writeBytes(formsFile(program), joined(lines));
            QVERIFY(program.start());
            ui::TDiagramForm2 &processing = *program.windows.DiagramForm2;
            const bool checked = std::string(box) == "1";
            QCOMPARE(processing.findChild<QCheckBox *>(u"CheckBox30"_s)->isChecked(), checked);
            QCOMPARE(processing.ReportColumnFlags[14], checked ? 1 : 0);
        }
    }

    void awkwardFiles()
    {
        std::vector<std::string> start;
        std::string firstFolder;
        const QString failed = u"Прочитать настройки программы не удалось"_s;
        const QString autosaveMissing = u"Открыть папку для автосохранения не удалось, загружена "
                                        u"стандартная \"Workfiles\" в папке программы"_s;
        const QString dataMissing = u"Открыть папку с данными не удалось, загружена стандартная "
                                    u"\"Workfiles\" в папке программы"_s;
        {
            Program program;
            QVERIFY(program.start());
            // The first start has no file, which is no failure: "R" is shown, the standard
            // folders are used, and the close stores them.
            QVERIFY(!memo(program).contains(failed));
            QVERIFY(!memo(program).contains(autosaveMissing));
            QCOMPARE(program.main().runSettings().AutosaveFolder,
                    (program.programFolder() / "WorkFiles").string());
            QVERIFY(program.main().Label5->palette().color(QPalette::WindowText)
                    != QColor(Qt::red));
            QCOMPARE(program.main().Label33->text(), u"R"_s);
            QVERIFY(program.main().close());
            start = linesOf(readBytes(formsFile(program)));
            QCOMPARE(start.size(), std::size_t{353});
            firstFolder = program.programFolder().string();
        }
        {
            // The second start finds the folders the first one used (moved with the program).
            Program program;
            std::vector<std::string> moved = start;
            for (std::string &line : moved)
                if (line.starts_with(firstFolder))
                    line.replace(0, firstFolder.size(), program.programFolder().string());
            QCOMPARE(moved[70], (program.programFolder() / "WorkFiles").string());
            std::filesystem::create_directories(program.programFolder() / "WorkFiles");
            writeBytes(formsFile(program), joined(moved));
            QVERIFY(program.start());
            QVERIFY(!memo(program).contains(failed));
            QVERIFY(!memo(program).contains(autosaveMissing));
            QVERIFY(!memo(program).contains(dataMissing));
        }
        const auto withLine = [&start](int line, std::string value) {
            std::vector<std::string> lines = start;
            lines[static_cast<std::size_t>(line - 1)] = std::move(value);
            return joined(lines);
        };

        {
            // Short: the geometry of the first 21 lines, the rest read as 0 or empty.
            std::vector<std::string> lines(start.begin(), start.begin() + 21);
            lines[2] = "720";
            lines[3] = "500";
            lines[4] = "30";
            Program program;
            writeBytes(formsFile(program), joined(lines));
            QVERIFY(program.start());
            ui::TNavigatorForm &navigator = *program.windows.NavigatorForm;
            QCOMPARE(navigator.geometry().size(), QSize(720, 500));
            QCOMPARE(navigator.x(), 30);
            QVERIFY(!memo(program).contains(failed));
            QVERIFY(memo(program).contains(autosaveMissing));
            QCOMPARE(program.main().runSettings().AutosaveFolder,
                    (program.programFolder() / "WorkFiles").string());
            QCOMPARE(program.main().Label5->palette().color(QPalette::WindowText), QColor(Qt::red));
            QCOMPARE(navigator.Label11->text(),
                    QString::fromStdString((program.programFolder() / "WorkFiles" / "").string()));
            QCOMPARE(program.main().Label33->text(), QString());
        }
        {
            // A comma in a real line stops the reading there; what came before stays.
            Program program;
            std::vector<std::string> lines = linesOf(withLine(107, "1,5"));
            lines[105] = "1"; // line 106: the programmer's reverse control, second option
            lines[154] = "7"; // line 155: the model, never reached
            writeBytes(formsFile(program), joined(lines));
            QVERIFY(program.start());
            QVERIFY(memo(program).contains(failed));
            QVERIFY(formsWindows(program)
                            .at(FormsWindow::TPROGForm)
                            ->findChild<QRadioButton *>(u"RadioButton4"_s)
                            ->isChecked());
            QVERIFY(program.core.Config.ModelCode != 7);
        }
        {
            // Line 150 must be an integer token; line 149 before it is applied.
            Program program;
            std::vector<std::string> lines = linesOf(withLine(150, "3.0"));
            lines[148] = "2";
            writeBytes(formsFile(program), joined(lines));
            QVERIFY(program.start());
            QVERIFY(memo(program).contains(failed));
            QCOMPARE(program.windows.diagramform->findChild<QComboBox *>(u"ColorBox2"_s)
                             ->currentIndex(),
                    2);
        }
        {
            // Off the work area and beyond it: put back on the screen.
            std::vector<std::string> lines = linesOf(withLine(5, "-30"));
            lines[2] = "5000";
            Program program;
            writeBytes(formsFile(program), joined(lines));
            QVERIFY(program.start());
            QCOMPARE(program.windows.NavigatorForm->x(), 0);
            // As narrow as the file says, or as the window can be.
            QCOMPARE(program.windows.NavigatorForm->width(),
                    std::max(500, program.windows.NavigatorForm->minimumWidth()));
            QVERIFY(!memo(program).contains(failed));
        }
        {
            // An active channel beyond the eight is none, for the first connection too.
            Program program;
            writeBytes(formsFile(program), withLine(91, "200"));
            QVERIFY(program.start());
            QCOMPARE(program.main().SavedActiveChannel, 0);
            QVERIFY(program.core.State.ActiveChannel.load() <= 8);
        }
        {
            // An autosave folder that is gone: the program's own, in red, and told.
            Program program;
            writeBytes(formsFile(program), withLine(71, "/нет/такой/папки"));
            QVERIFY(program.start());
            QVERIFY(memo(program).contains(autosaveMissing));
            QVERIFY(!memo(program).contains(failed));
            QCOMPARE(program.main().Label5->text(),
                    QString::fromStdString((program.programFolder() / "WorkFiles").string()));
            QCOMPARE(program.main().Label5->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
    }

    // Closed while starting, before the file was read: the file stays as the last run left it.
    void aCloseDuringTheStartUpKeepsTheFile()
    {
        Program program;
        std::vector<std::string> lines(353, "0");
        lines[2] = "720";
        writeBytes(formsFile(program), joined(lines));
        ui::TMainForm &main = program.main();
        // Closed as soon as the start-up shows its progress, which it does before it reads
        // the file.
        test::StartupCloser closer(main);
        main.show();
        OVALIS_WAIT_FOR(closer.closed(), program.seen());
        QCOMPARE(main.StartupComplete, 0);
        QCOMPARE(readBytes(formsFile(program)), joined(lines));
    }

    // On a screen under 900 pixels, as the test screen is: the compact view at the top left.
    void aLowScreenGetsTheCompactView()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QCOMPARE(main.pos(), QPoint(0, 0));
        QCOMPARE(main.FullMainView, 0);
        QVERIFY(memo(program).contains(
                u"Очень низкое разрешение экрана. Для комфортной работы рекомендуется монитор с "
                u"бОльшим разрешением"_s));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget &editor = *formsWindows(program).at(FormsWindow::TWorkForm);
        QCOMPARE(editor.pos(), QPoint(area.width() - editor.width(), 0));
    }

    // A programmer field that does not convert keeps the file as it was and says so; one that
    // converts to nothing saves 0.
    void aFieldThatDoesNotConvertKeepsThePreviousFile()
    {
        Program program;
        QVERIFY(program.start());
        QWidget &programmer = *formsWindows(program).at(FormsWindow::TPROGForm);
        auto *field = programmer.findChild<QLineEdit *>(u"Edit5"_s);
        field->setText(u"abc"_s);
        QVERIFY(program.main().close());
        const std::string saved = readBytes(formsFile(program));
        QCOMPARE(linesOf(saved)[106], " 0.00000000000000E+0000");

        Program again;
        writeBytes(formsFile(again), saved + "");
        QVERIFY(again.start());
        formsWindows(again)
                .at(FormsWindow::TPROGForm)
                ->findChild<QLineEdit *>(u"Edit5"_s)
                ->setText(u"--5"_s);
        MessageBoxAnswer answer;
        QVERIFY(again.main().close());
        QCOMPARE(answer.Text, u"Ошибка, не смог открыть файл конфигурации программы"_s);
        QCOMPARE(readBytes(formsFile(again)), saved);
    }
};

QTEST_MAIN(WindowStateTest)
#include "WindowStateTest.moc"
