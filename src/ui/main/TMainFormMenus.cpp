/*
 * Builds the main window's menu and work-type controls and handles their clicks, mostly by
 * showing, closing or placing the other windows reached through m_peers. SelectWorkType turns the
 * choice in ComboBox5 into the job's mode flags and opens the matching window. setProcessingView
 * switches between measuring and processing, and its callers then open or close the windows that
 * belong to each mode. BitBtn22Click hands the window rectangles to the control code and applies
 * the ones it returns. Peer windows are reused after closing, so they must not delete themselves
 * on close.
 */
#include "core/control/RunControls.h"
#include "core/control/WindowArrangement.h"
#include "core/device/FraMessages.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TAboutProg.h"
#include "ui/main/TFreport.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/shell/TSetupForm.h"
#include "ui/widgets/CustomPlot.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // The menu owns the new action, and the object name lets it be found by name later.
    QAction *entry(QMenu *menu, const QString &name, const QString &caption)
    {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    }

    // Mixes the frame's position with the client size on purpose of matching place: QWidget::move
    // positions the frame, while resize sets the area inside it.
    control::WindowRect rectOf(const QWidget &window)
    {
        QRect frame = window.frameGeometry();
        return {frame.x(), frame.y(), window.width(), window.height()};
    }

    // The rectangle is relative to the work area, so its origin is added back: Left 100 on an area
    // starting at 60 gives x = 160. A hidden window is placed too, without being shown.
    void place(QWidget &window, const control::WindowRect &rect, const QRect &area)
    {
        window.resize(rect.Width, rect.Height);
        window.move(area.left() + rect.Left, area.top() + rect.Top);
    }

} // namespace

void TMainForm::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    N1 = bar->addMenu(u"Файл"_s);
    N1->setObjectName(u"N1"_s);
    N7 = entry(N1, u"N7"_s, u"Сохранить"_s);
    N21 = entry(N1, u"N21"_s, u"Выход"_s);
    N10 = bar->addMenu(u"Настройки"_s);
    N10->setObjectName(u"N10"_s);
    N11 = entry(N10, u"N11"_s, u"Общее"_s);
    // N12, like N22 below, is not created here and must exist before this call. Both start
    // disabled until EnableServiceMenus finds them allowed.
    N10->addAction(N12);
    N12->setEnabled(false);
    N13 = bar->addMenu(u"Обработка"_s);
    N13->setObjectName(u"N13"_s);
    N14 = entry(N13, u"N14"_s, u"Навигатор"_s);
    N16 = bar->addMenu(u"Помощь"_s);
    N16->setObjectName(u"N16"_s);
    N17 = entry(N16, u"N17"_s, u"О программе"_s);
    N18 = entry(N16, u"N18"_s, u"Помощь"_s);
    N19 = entry(N16, u"N19"_s, u"Язык"_s);
    N18->setEnabled(false);
    N19->setEnabled(false);
    N20 = entry(N16, u"N20"_s, u"Возможности прибора"_s);
    N16->addAction(N22);
    N22->setEnabled(false);

    connect(N7, &QAction::triggered, this, &TMainForm::N7Click);
    connect(N21, &QAction::triggered, this, &TMainForm::N21Click);
    connect(N11, &QAction::triggered, this, &TMainForm::N11Click);
    connect(N12, &QAction::triggered, this, &TMainForm::N12Click);
    connect(N14, &QAction::triggered, this, &TMainForm::N14Click);
    connect(N17, &QAction::triggered, this, &TMainForm::N17Click);
    connect(N20, &QAction::triggered, this, &TMainForm::N20Click);
    connect(N22, &QAction::triggered, this, &TMainForm::N22Click);
}

// ComboBox5, BitBtn18, BitBtn24 and both charts are used without being created here, so they must
// be built earlier.
void TMainForm::buildWorkType(QWidget *central)
{
    Label27 = namedClickLabel(central, u"Label27"_s, u"Тип работы"_s, QRect(6, 40, 70, 16),
            [this] { Label27Click(); });
    Label24 = namedClickLabel(central, u"Label24"_s, u"Рабочая программа:"_s, QRect(8, 62, 118, 15),
            [this] { SelectWorkType(); });
    Label26 = namedClickLabel(central, u"Label26"_s, u"Не задана"_s, QRect(8, 78, 118, 15),
            [this] { SelectWorkType(); });
    BitBtn52 = namedButton(central, u"BitBtn52"_s, u"Задать"_s, QRect(128, 64, 58, 26));
    // The list's handler runs on the user's choice; filling it from code changes nothing.
    connect(ComboBox5, &QComboBox::activated, this, &TMainForm::ComboBox5Change);
    connect(BitBtn52, &QPushButton::clicked, this, &TMainForm::BitBtn52Click);

    BitBtn1 = namedButton(central, u"BitBtn1"_s, u"Измерение"_s, QRect(112, 4, 82, 27));
    BitBtn2 = namedButton(central, u"BitBtn2"_s, u"Обработка"_s, QRect(196, 4, 82, 27));
    connect(BitBtn1, &QPushButton::clicked, this, &TMainForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TMainForm::BitBtn2Click);

    auto small = [central](
                         const QString &name, const QString &text, int left, const QString &hint) {
        QPushButton *widget = namedButton(central, name, text, QRect(left, 98, 27, 27));
        widget->setToolTip(hint);
        return widget;
    };
    BitBtn24->setToolTip(u"Настройки"_s);
    BitBtn21 = small(u"BitBtn21"_s, u"Д"_s, 37, u"Диаграмма измерения"_s);
    BitBtn22 = small(u"BitBtn22"_s, u"▦"_s, 66, u"Выстроить окна"_s);
    BitBtn23 = small(u"BitBtn23"_s, u"С"_s, 95, u"Сохранить данные активного канала"_s);
    BitBtn46 = small(u"BitBtn46"_s, u"Def"_s, 124, u"Защитные функции"_s);
    BitBtn4 = small(u"BitBtn4"_s, u"?"_s, 153, u"Помощь"_s);
    connect(BitBtn21, &QPushButton::clicked, this, &TMainForm::BitBtn21Click);
    connect(BitBtn22, &QPushButton::clicked, this, &TMainForm::BitBtn22Click);
    connect(BitBtn23, &QPushButton::clicked, this, &TMainForm::BitBtn23Click);
    connect(BitBtn46, &QPushButton::clicked, this, &TMainForm::BitBtn46Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TMainForm::BitBtn4Click);
    connect(BitBtn18, &QPushButton::clicked, this, &TMainForm::BitBtn18Click);
    // Both charts share one slot; it takes no arguments, so Qt drops the mouse event the signal
    // carries.
    connect(Chart1, &QCustomPlot::mousePress, this, &TMainForm::Chart1Click);
    connect(Chart2, &QCustomPlot::mousePress, this, &TMainForm::Chart1Click);
}

// Leaves one of the plan, programmer and editor windows open and closes the other two. Index 2
// means the plan, 1 the programmer, and anything else, including -1 for no selection, the editor.
// Each branch sets both mode flags in a single update, so they are never both 1 through this
// method.
void TMainForm::SelectWorkType()
{
    int index = ComboBox5->currentIndex();
    techniques::JobSelection &jobs = m_core.Jobs;
    auto notSet = [this] {
        Label26->setText(u"Не задана"_s);
        setTextColour(Label26, Qt::black);
    };
    if (index == 2) {
        jobs.update([](techniques::JobState &job) {
            job.SchedulerMode = 1;
            job.ProgrammerMode = 0;
        });
        m_peers.Editor->window().close();
        m_peers.Programmer->window().close();
        m_peers.Plan->window().show();
    } else if (index == 1) {
        techniques::JobState job = jobs.state();
        bool empty = true;
        // Steps are numbered from 1, and kind 0 marks an unset one. A single step with another
        // kind is enough to leave the caption as it is.
        for (int step = 1; step <= techniques::ProgrammerSteps; ++step)
            empty = empty && job.StepModeKinds[step] == 0;
        if (empty)
            notSet();
        jobs.update([](techniques::JobState &state) {
            state.ProgrammerMode = 1;
            state.SchedulerMode = 0;
        });
        m_peers.Editor->window().close();
        m_peers.Programmer->window().show();
        m_peers.Plan->window().close();
    } else {
        // The selected mode is dropped only when the programmer flag is still set, so this test
        // must run before the flag is cleared below. Choosing the editor again, or coming from the
        // plan, which has already cleared the flag, keeps the selection.
        if (jobs.state().ProgrammerMode == 1) {
            jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 0; });
            notSet();
        }
        jobs.update([](techniques::JobState &job) {
            job.ProgrammerMode = 0;
            job.SchedulerMode = 0;
        });
        m_peers.Programmer->window().close();
        m_peers.Editor->window().show();
        m_peers.Plan->window().close();
    }
}

void TMainForm::ComboBox5Change()
{
    SelectWorkType();
}

// Works with the list unchanged, so it also reopens the window of the current work type after the
// user has closed it.
void TMainForm::BitBtn52Click()
{
    SelectWorkType();
}

void TMainForm::Label27Click()
{
    // Steps through the list and wraps around: with three entries, 0, 1, 2 and then 0 again.
    int next = ComboBox5->currentIndex() + 1;
    ComboBox5->setCurrentIndex(next >= ComboBox5->count() ? 0 : next);
    // The explicit call is needed because setCurrentIndex does not emit activated, the signal
    // ComboBox5Change listens to.
    SelectWorkType();
}

// The flag has to change before ArrangeMainLayout runs, which picks the window's height from it.
// wholeView extends the switch to the save and settings entries and the work-type controls;
// without it they stay as they were.
void TMainForm::setProcessingView(bool processing, bool wholeView)
{
    ProcessingView = processing ? 1 : 0;
    ArrangeMainLayout();
    for (QWidget *button : {BitBtn23, BitBtn21, BitBtn24})
        button->setVisible(!processing);
    if (wholeView) {
        N7->setEnabled(!processing);
        N11->setEnabled(!processing);
        Label27->setVisible(!processing);
        ComboBox5->setVisible(!processing);
    }
}

void TMainForm::showProcessingWindows()
{
    m_peers.Navigator->show();
    for (QWidget *window : {&m_peers.Programmer->window(), &m_peers.Editor->window(),
                 &m_peers.Live->window(), m_peers.Defence})
        window->close();
}

void TMainForm::BitBtn2Click()
{
    setProcessingView(true, true);
    showProcessingWindows();
    // Both entries go off with the measuring view; BitBtn1Click brings them back through
    // EnableServiceMenus if the conditions still hold.
    N12->setEnabled(false);
    N22->setEnabled(false);
    ShowStatusMessage(u"Режим обработки данных"_s, 1);
}

void TMainForm::N14Click()
{
    // Opens the same windows as BitBtn2Click but leaves the menus and work-type controls alone.
    setProcessingView(true, false);
    showProcessingWindows();
}

void TMainForm::BitBtn1Click()
{
    // Passing true restores all the controls, whichever of the two ways led into processing. The
    // measuring windows closed on the way in are not reopened here: BitBtn21Click shows the live
    // one and SelectWorkType the one for the work type.
    setProcessingView(false, true);
    m_peers.Navigator->close();
    m_peers.Processing->close();
    EnableServiceMenus();
    ShowStatusMessage(u"Режим измерений"_s, 1);
}

// Gathers the channel states, the link state and the access code, and lets the control function of
// the same name decide. It only ever enables entries; turning them off is done in buildMenu and
// BitBtn2Click.
void TMainForm::EnableServiceMenus()
{
    const device::SharedState &state = m_core.State;
    instrument::PerChannel<control::ChannelView> channels{};
    // Channels count from 1, so slot 0 keeps its default value.
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        channels[ch] = control::readChannelView(state, ch);
    control::ServiceMenus menus =
            control::EnableServiceMenus(channels, state.LinkUp.load() == 1, accessCode());
    if (menus.Service)
        N22->setEnabled(true);
    if (menus.Calibrations)
        N12->setEnabled(true);
}

void TMainForm::BitBtn22Click()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Returns before the arrangement advances, so a click without a screen does not skip one.
    if (screen == nullptr)
        return;
    QRect area = screen->availableGeometry();
    WindowArrangement = control::NextArrangement(WindowArrangement);
    QWidget &live = m_peers.Live->window();
    QWidget &editor = m_peers.Editor->window();
    QWidget &programmer = m_peers.Programmer->window();
    QWidget &navigator = *m_peers.Navigator;
    QWidget &processing = *m_peers.Processing;
    control::ArrangedWindows before{rectOf(*this), rectOf(live), rectOf(editor), rectOf(programmer),
            rectOf(navigator), rectOf(processing)};
    // The arranging function receives only the area's width and height, not its origin. A main
    // window at x = 70 on an area starting at 60 is therefore passed as 10.
    before.Main.Left -= area.left();
    control::ArrangedWindows after = control::ArrangeWindows(
            before, WindowArrangement, ProcessingView == 1, area.width(), area.height());
    // The main window goes to the corner of the work area and keeps its size, so nothing from the
    // result is applied to it.
    move(area.topLeft());
    if (ProcessingView == 1) {
        place(navigator, after.Navigator, area);
        place(processing, after.Processing, area);
        // In processing, the measuring windows, the settings and the defence window keep their
        // places.
        return;
    }
    place(live, after.Live, area);
    place(editor, after.Editor, area);
    place(programmer, after.Programmer, area);
    for (QWidget *centred : {static_cast<QWidget *>(m_peers.Settings), m_peers.Defence})
        centreOnWorkArea(*centred);
}

void TMainForm::BitBtn21Click()
{
    m_peers.Live->window().show();
}

void TMainForm::BitBtn23Click()
{
    ShowSaveWindow();
}

void TMainForm::N7Click()
{
    ShowSaveWindow();
}

void TMainForm::ShowSaveWindow()
{
    // The save window gives its "Сохранить" the focus whenever it is shown.
    QWidget &save = *m_peers.Save;
    // Centred before it is shown, so it does not appear elsewhere and jump. The raise and
    // activation below matter when it is already open behind another window.
    centreOnWorkArea(save);
    save.show();
    save.raise();
    save.activateWindow();
}

void TMainForm::N11Click()
{
    m_peers.Settings->show();
}

void TMainForm::N12Click()
{
    m_peers.Calibration->window().show();
}

void TMainForm::N22Click()
{
    for (QPushButton *run :
            {BitBtn11, BitBtn15, BitBtn12, BitBtn43, BitBtn14, BitBtn13, BitBtn6, BitBtn7})
        run->setEnabled(false);
    // The live window has its own start, stop and monitor controls. Disabling only the buttons
    // above would leave a run controllable from there while the service window is open.
    for (control::RunControl twin :
            {control::RunControl::Start, control::RunControl::Stop, control::RunControl::Monitor})
        m_peers.Live->setRunControlEnabled(twin, false);
    m_peers.Service->window().show();
}

void TMainForm::N20Click()
{
    showCapabilitiesWindow();
}

void TMainForm::N17Click()
{
    // show does nothing to a window already on screen, so closing it first makes it appear afresh;
    // if it is not open, the close has no effect.
    m_peers.AboutProg->close();
    m_peers.AboutProg->show();
}

void TMainForm::BitBtn46Click()
{
    m_peers.Defence->show();
}

void TMainForm::BitBtn18Click()
{
    TFreport &messages = *m_peers.AnalyserMessages;
    // The same button opens and hides the messages, going by what is on screen now, so it stays
    // right after Chart1Click has hidden them.
    messages.setVisible(!messages.isVisible());
}

void TMainForm::Chart1Click()
{
    m_peers.AnalyserMessages->hide();
}

} // namespace ovalis::ui
