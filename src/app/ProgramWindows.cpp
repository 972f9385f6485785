/*
 * Creates the program's windows, connects them to one another and runs their startup steps. The
 * main window comes first, with just enough callbacks to work alone; the others are built either
 * straight away by the constructor or after the main window's first paint. Once all exist, wire()
 * hands out plain pointers and references between them, while ownership stays with the unique_ptr
 * members. Showing the main window and completing the others can happen in either order, and the
 * m_mainShown flag makes the startup reset follow whichever comes last.
 */
#include "app/ProgramWindows.h"

#include "ui/data/TExportForm.h"
#include "ui/data/TImportform.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TNavigatorPop.h"
#include "ui/data/TSaveForm.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TAboutProg.h"
#include "ui/main/TFreport.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/main/TStopForm.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/service/TCLForm.h"
#include "ui/service/TClDiagram.h"
#include "ui/service/TDefenceForm.h"
#include "ui/service/TServiceForm.h"
#include "ui/shell/THelpForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/shell/TSetupForm.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TPlanForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/TPopupform.h"
#include "ui/widgets/WindowFront.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>

namespace ovalis::ui {

// The main window is the shell every other window asks; it is built first, the others after it
// and in the same order as always.
ProgramWindows::ProgramWindows(CoreObjects core) : ProgramWindows(core, MainWindowFirst{})
{
    buildOtherWindows();
}

// Leaves the other window pointers null until buildOtherWindows() runs, so until then nothing here
// may dereference them.
ProgramWindows::ProgramWindows(CoreObjects core, MainWindowFirst)
    : MainForm(std::make_unique<TMainForm>(core)),
      m_core(core)
{
    // A question raised behind the message window would wait there for an answer nobody sees.
    keepModalWindowsInFront(*qApp);
    handOverCallbacks();
}

// Can be reached from the full constructor, from the posted call after the first paint and from
// the main window's own callback. The check of complete() turns a later call into a no-op, so
// windows already wired are not replaced.
void ProgramWindows::buildOtherWindows()
{
    if (complete())
        return;
    CoreObjects core = m_core;
    // The others keep working against the main window as their shell, so it has to exist before
    // them and be destroyed after them.
    ProgramShell &shell = *MainForm;
    WorkForm = std::make_unique<TWorkForm>(core, shell);
    CLForm = std::make_unique<TCLForm>(core, shell);
    DefenceForm = std::make_unique<TDefenceForm>(core, shell);
    diagramform = std::make_unique<Tdiagramform>(core, shell);
    ServiceForm = std::make_unique<TServiceForm>(core, shell);
    NavigatorForm = std::make_unique<TNavigatorForm>(core, shell);
    DiagramForm2 = std::make_unique<TDiagramForm2>(core, shell);
    PROGForm = std::make_unique<TPROGForm>(core, shell);
    SetupForm = std::make_unique<TSetupForm>(shell);
    MessageForm = std::make_unique<TMessageForm>();
    AboutForm = std::make_unique<TAboutForm>();
    AboutProg = std::make_unique<TAboutProg>();
    ExportForm = std::make_unique<TExportForm>(core, shell);
    StopForm = std::make_unique<TStopForm>();
    HelpForm = std::make_unique<THelpForm>();
    StartForm = std::make_unique<TStartForm>();
    ClDiagram = std::make_unique<TClDiagram>();
    Freport = std::make_unique<TFreport>();
    SaveForm = std::make_unique<TSaveForm>(core, shell);
    Importform = std::make_unique<TImportform>(core, shell);
    Popupform = std::make_unique<TPopupform>();
    NavigatorPop = std::make_unique<TNavigatorPop>();
    NavigatorForm->attachPopup(*NavigatorPop);
    PlanForm = std::make_unique<TPlanForm>(core, shell);
    // Must follow the last construction above, because wire() dereferences the windows and passes
    // on their pointers.
    wire();
    // When the main window was shown before the others existed, mainWindowShown() could only set
    // the flag. The reset it had to leave out is done here.
    if (m_mainShown) {
        resetForStartup();
        // The run buttons the main window shares with the measurement window start disabled
        // there too.
        MainForm->DisableChannelControls();
    }
}

// Covers the time before the other windows exist: the window pointers in this set keep their
// defaults. wire() later passes a new set, which therefore repeats these three callbacks.
void ProgramWindows::handOverCallbacks()
{
    MainWindowPeers callbacks;
    callbacks.ResetForStartup = [this] { mainWindowShown(); };
    callbacks.PrepareForStartup = [this] { prepareForStartup(); };
    callbacks.BuildOtherWindows = [this] { buildOtherWindows(); };
    MainForm->setPeers(std::move(callbacks));
}

void ProgramWindows::mainWindowShown()
{
    // Set before the check, so that a later buildOtherWindows() knows that a reset is still due.
    m_mainShown = true;
    if (complete())
        resetForStartup();
}

namespace {

    /// Builds the other windows once the main window's first frame is painted, then goes.
    class AfterFirstPaint : public QObject
    {
    public:
        // The main window is the parent, so it deletes this object if it goes before the posted
        // call has run, and Qt then drops that call.
        explicit AfterFirstPaint(ProgramWindows &windows)
            : QObject(windows.MainForm.get()),
              m_windows(windows)
        {
            windows.MainForm->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // More paint events may arrive before the queued call runs; m_seen keeps them from
            // posting it again.
            if (event->type() == QEvent::Paint && !m_seen) {
                m_seen = true;
                // Posted, so the whole frame is painted and shown first.
                QMetaObject::invokeMethod(
                        this,
                        [this] {
                            m_windows.buildOtherWindows();
                            // Destroying the object also removes it as an event filter, so later
                            // events no longer pass through here.
                            deleteLater();
                        },
                        Qt::QueuedConnection);
            }
            // The base class returns false, so the paint event still reaches the main window.
            return QObject::eventFilter(watched, event);
        }

    private:
        ProgramWindows &m_windows;
        bool m_seen = false;
    };

} // namespace

// The filter is installed before show(), otherwise the first paint could be missed. It needs no
// owner here, since it is a child of the main window and deletes itself.
void ProgramWindows::showMainWindowFirst()
{
    if (!complete())
        new AfterFirstPaint(*this);
    MainForm->show();
}

// Windows that refer to each other, such as WorkForm and PROGForm, cannot both receive the other
// in their constructors, so these links are set once both exist.
void ProgramWindows::wire()
{
    MainWindowPeers main;
    main.Live = diagramform.get();
    main.Editor = WorkForm.get();
    main.Programmer = PROGForm.get();
    main.Plan = PlanForm.get();
    main.Service = ServiceForm.get();
    main.Calibration = CLForm.get();
    main.Navigator = NavigatorForm.get();
    main.Save = SaveForm.get();
    main.Processing = DiagramForm2.get();
    main.Defence = DefenceForm.get();
    main.About = AboutForm.get();
    main.AboutProg = AboutProg.get();
    main.AnalyserMessages = Freport.get();
    main.Start = StartForm.get();
    main.Stop = StopForm.get();
    main.Messages = MessageForm.get();
    main.Help = HelpForm.get();
    main.Settings = SetupForm.get();
    // The order in which a loaded model sets the windows up.
    main.ConfigViews = {DiagramForm2.get(), WorkForm.get(), ServiceForm.get(), CLForm.get()};
    main.ResetForStartup = [this] { mainWindowShown(); };
    main.PrepareForStartup = [this] { prepareForStartup(); };
    main.BuildOtherWindows = [this] { buildOtherWindows(); };
    main.SaveOpenData = [this] { return NavigatorForm->saveOpenData(); };
    using settings::FormsWindow;
    main.FormsWindows = {{FormsWindow::TNavigatorForm, NavigatorForm.get(), NavigatorForm.get()},
            {FormsWindow::Tdiagramform, diagramform.get(), diagramform.get()},
            {FormsWindow::TDiagramForm2, DiagramForm2.get(), DiagramForm2.get()},
            {FormsWindow::TServiceForm, ServiceForm.get()},
            {FormsWindow::TWorkForm, WorkForm.get()},
            {FormsWindow::TDefenceForm, DefenceForm.get()},
            {FormsWindow::TPROGForm, PROGForm.get()}, {FormsWindow::TSetupForm, SetupForm.get()},
            {FormsWindow::TExportForm, ExportForm.get()},
            {FormsWindow::TImportform, Importform.get()}, {FormsWindow::TSaveForm, SaveForm.get()},
            {FormsWindow::TFreport, Freport.get()}, {FormsWindow::TPlanForm, PlanForm.get()}};
    MainForm->setPeers(std::move(main));

    // The lists passed to setPeers are matched by position, so their order must follow the members
    // of the receiving type.
    diagramform->setPeers({MainForm.get(), StartForm.get(), ServiceForm.get(), CLForm.get(),
            SaveForm.get(), Popupform.get()});
    WorkForm->setProgrammer(*PROGForm);
    PROGForm->setEditor(*WorkForm);
    CLForm->setPeers(*ClDiagram, *ServiceForm);
    // DiagramForm2 fills two separate places in this list, the first and the last.
    NavigatorForm->setPeers({DiagramForm2.get(), ExportForm.get(), Importform.get(),
            DefenceForm.get(), DiagramForm2.get()});
    DiagramForm2->setColumnPopup(*Popupform);
    // A copy or save the pop-up cannot finish is told in the message window.
    Popupform->ShowMessage = [main = MainForm.get()](
                                     const QString &text) { main->ShowMessageWindow(text); };
    DiagramForm2->setNavigatorTree(*NavigatorForm);
    ExportForm->setNavigator(*NavigatorForm);
    Importform->setNavigator(*NavigatorForm);
    Freport->ClearMessages = [main = MainForm.get()] { main->forgetAnalyserMessages(); };
}

void ProgramWindows::resetForStartup()
{
    DiagramForm2->resetForStartup();
    diagramform->resetForStartup();
    AboutProg->show();
}

// Dereferences windows other than the main one, so it may be called only after buildOtherWindows()
// has finished.
void ProgramWindows::prepareForStartup()
{
    NavigatorForm->fillColourBoxes();
    NavigatorPop->fillColourBoxes();
    DiagramForm2->fillColourBoxes();
    diagramform->fillColourBoxes();
    // Centred on the main window horizontally: with x 100, width 1000 and a report 400 wide, the
    // report goes to x 400. Its top is 200 below the main window's y.
    Freport->move(MainForm->x() + (MainForm->width() - Freport->width()) / 2, MainForm->y() + 200);
    diagramform->prepareForStartup();
    AboutProg->show();
    PROGForm->prepareForStartup();
}

// Members go in the reverse order of their declaration: the main window last.
ProgramWindows::~ProgramWindows() = default;

// Repeats the order of buildOtherWindows() by hand with the main window in front, so a window
// added there must be added here at the same place. Entries are null for windows not built yet.
std::vector<QWidget *> ProgramWindows::creationOrder() const
{
    return {MainForm.get(), WorkForm.get(), CLForm.get(), DefenceForm.get(), diagramform.get(),
            ServiceForm.get(), NavigatorForm.get(), DiagramForm2.get(), PROGForm.get(),
            SetupForm.get(), MessageForm.get(), AboutForm.get(), AboutProg.get(), ExportForm.get(),
            StopForm.get(), HelpForm.get(), StartForm.get(), ClDiagram.get(), Freport.get(),
            SaveForm.get(), Importform.get(), Popupform.get(), NavigatorPop.get(), PlanForm.get()};
}

} // namespace ovalis::ui
