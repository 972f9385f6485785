/*
 * Creates and owns the program's windows, either all at once or with the main window first and the
 * others after its first painted frame. The second way serves a quick start: showMainWindowFirst
 * installs an event filter, and the first paint posts a call to buildOtherWindows. The set-up for
 * the first showing needs both the complete set of windows and a main window that has been shown.
 * These can happen in either order, so both mainWindowShown and buildOtherWindows check for the
 * other's part.
 */
#include "ui/main/ProgramWindows.h"

#include "ui/data/TExportForm.h"
#include "ui/data/TImportform.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TNavigatorPop.h"
#include "ui/data/TSaveForm.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TAboutForm.h"
#include "ui/main/TAboutProg.h"
#include "ui/main/TFreport.h"
#include "ui/main/THelpForm.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TMessageForm.h"
#include "ui/main/TSetupForm.h"
#include "ui/main/TStartForm.h"
#include "ui/main/TStopForm.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/service/TCLForm.h"
#include "ui/service/TClDiagram.h"
#include "ui/service/TDefenceForm.h"
#include "ui/service/TServiceForm.h"
#include "ui/techniques/TPROGForm.h"
#include "ui/techniques/TPlanForm.h"
#include "ui/techniques/TWorkForm.h"
#include "ui/widgets/TPopupform.h"

#include <QEvent>
#include <QMetaObject>

namespace ovalis::ui {

// Builds the complete set at once, going through the constructor that makes the main window alone.
ProgramWindows::ProgramWindows(CoreObjects core) : ProgramWindows(core, MainWindowFirst{})
{
    buildOtherWindows();
}

// The main window receives a reference to this object while it is still under construction, so its
// constructor must not use the other windows. It is given the parameter `core`, which is valid
// whatever the order of the members.
ProgramWindows::ProgramWindows(CoreObjects core, MainWindowFirst)
    : MainForm(std::make_unique<TMainForm>(core, *this)),
      m_core(core)
{ }

void ProgramWindows::buildOtherWindows()
{
    // Makes a second call harmless, for example when the posted call arrives after the windows
    // exist.
    if (complete())
        return;
    CoreObjects core = m_core;
    WorkForm = std::make_unique<TWorkForm>(core, *this);
    CLForm = std::make_unique<TCLForm>(core, *this);
    DefenceForm = std::make_unique<TDefenceForm>(core, *this);
    diagramform = std::make_unique<Tdiagramform>(core, *this);
    ServiceForm = std::make_unique<TServiceForm>(core, *this);
    NavigatorForm = std::make_unique<TNavigatorForm>(core, *this);
    DiagramForm2 = std::make_unique<TDiagramForm2>(core.OpenData);
    PROGForm = std::make_unique<TPROGForm>(core, *this);
    // Takes the main window itself, which the constructor has already made.
    SetupForm = std::make_unique<TSetupForm>(*MainForm);
    MessageForm = std::make_unique<TMessageForm>();
    AboutForm = std::make_unique<TAboutForm>();
    AboutProg = std::make_unique<TAboutProg>();
    ExportForm = std::make_unique<TExportForm>(core, *this);
    StopForm = std::make_unique<TStopForm>();
    HelpForm = std::make_unique<THelpForm>();
    StartForm = std::make_unique<TStartForm>();
    ClDiagram = std::make_unique<TClDiagram>();
    Freport = std::make_unique<TFreport>();
    SaveForm = std::make_unique<TSaveForm>(core, *this);
    Importform = std::make_unique<TImportform>(core, *this);
    Popupform = std::make_unique<TPopupform>();
    // Dereferences NavigatorForm, so it must come after that window is created.
    NavigatorPop = std::make_unique<TNavigatorPop>(*NavigatorForm);
    PlanForm = std::make_unique<TPlanForm>(core, *this);
    // The links capture `this` and look a window up when they are called, so this object must stay
    // at its address for as long as DiagramForm2 can call them.
    DiagramForm2->setProgramLinks({
            [this] { return MainForm->StartupComplete == 1; },
            [this] { return SetupForm->Edit1->text(); },
            [this](const QString &text) { MainForm->ShowMessageWindow(text); },
            [this] { Popupform->close(); },
    });
    // True when the main window was shown first; otherwise mainWindowShown does the set-up later.
    if (m_mainShown)
        setUpForFirstShowing();
}

void ProgramWindows::mainWindowShown()
{
    // Recorded even if the other windows are still missing, so that buildOtherWindows can catch
    // up.
    m_mainShown = true;
    if (complete())
        setUpForFirstShowing();
}

// Touches several of the later windows, so it may run just when all of them exist.
void ProgramWindows::setUpForFirstShowing()
{
    // The run buttons the main window shares with the measurement window start disabled there
    // too.
    MainForm->DisableChannelControls();
    DiagramForm2->ProcessingDisplayMode = 0;
    diagramform->RedrawBusy = 0;
    diagramform->DiagramDepth = 100;
    AboutProg->show();
    // The plain pointer stays valid because the main window is destroyed after Freport.
    Freport->ClearMessages = [main = MainForm.get()] { main->dropAnalyserMessages(); };
    DiagramForm2->ComboBoxEx5->setCurrentIndex(0);
}

namespace {

    /// Builds the other windows once the main window's first frame is painted, then goes.
    class AfterFirstPaint : public QObject
    {
    public:
        // As a child of the main window the filter is deleted with it if no paint ever comes.
        AfterFirstPaint(ProgramWindows &windows)
            : QObject(windows.MainForm.get()),
              m_windows(windows)
        {
            windows.MainForm->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // More paint events can arrive before the posted call runs; the flag keeps them from
            // posting another.
            if (event->type() == QEvent::Paint && !m_seen) {
                m_seen = true;
                // Posted, so the whole frame is painted and shown first.
                QMetaObject::invokeMethod(
                        this,
                        [this] {
                            // With `this` as the context object, Qt drops the posted call if the
                            // filter has been destroyed meanwhile.
                            m_windows.buildOtherWindows();
                            // Deletion waits for the event loop, and Qt removes the event filter
                            // with the object.
                            deleteLater();
                        },
                        Qt::QueuedConnection);
            }
            // The event is passed on, so the window still paints itself.
            return QObject::eventFilter(watched, event);
        }

    private:
        ProgramWindows &m_windows;
        bool m_seen = false;
    };

} // namespace

// The filter is installed before the window is shown, so it cannot miss the first paint. The main
// window owns it as its parent, which is why the pointer is not kept.
void ProgramWindows::showMainWindowFirst()
{
    if (!complete())
        new AfterFirstPaint(*this);
    MainForm->show();
}

// Members go in the reverse order of their declaration: the main window last.
ProgramWindows::~ProgramWindows() = default;

// The list follows the order in buildOtherWindows and must be changed along with it. Until that
// method has run, the entries after the main window are null.
std::vector<QWidget *> ProgramWindows::creationOrder() const
{
    return {MainForm.get(), WorkForm.get(), CLForm.get(), DefenceForm.get(), diagramform.get(),
            ServiceForm.get(), NavigatorForm.get(), DiagramForm2.get(), PROGForm.get(),
            SetupForm.get(), MessageForm.get(), AboutForm.get(), AboutProg.get(), ExportForm.get(),
            StopForm.get(), HelpForm.get(), StartForm.get(), ClDiagram.get(), Freport.get(),
            SaveForm.get(), Importform.get(), Popupform.get(), NavigatorPop.get(), PlanForm.get()};
}

} // namespace ovalis::ui
