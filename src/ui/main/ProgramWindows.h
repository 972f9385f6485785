#pragma once

#include "ui/main/CoreObjects.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace ovalis::ui {

class TMainForm;
class TWorkForm;
class TCLForm;
class TDefenceForm;
class Tdiagramform;
class TServiceForm;
class TNavigatorForm;
class TDiagramForm2;
class TPROGForm;
class TSetupForm;
class TMessageForm;
class TAboutForm;
class TAboutProg;
class TExportForm;
class TStopForm;
class THelpForm;
class TStartForm;
class TClDiagram;
class TFreport;
class TSaveForm;
class TImportform;
class TPopupform;
class TNavigatorPop;
class TPlanForm;

/// Every window of the program, each the single instance of its class. All are created hidden,
/// the main window first, and none is destroyed before the program ends; they are destroyed in
/// the reverse order, the main window last.
class ProgramWindows
{
public:
    /// Asks for the main window alone; the others come with buildOtherWindows().
    struct MainWindowFirst
    { };

    /// Every window at once.
    explicit ProgramWindows(CoreObjects core);
    ProgramWindows(CoreObjects core, MainWindowFirst);
    ~ProgramWindows();

    /// Builds the other windows, once, in their order of creation; those the main window's first
    /// showing sets up are set up as it would.
    void buildOtherWindows();

    /// True once every window exists.
    bool complete() const { return PlanForm != nullptr; }

    /// Shows the main window, and builds the other windows as soon as its first frame is painted:
    /// the user sees the program at once, and every window exists well before the deferred
    /// start-up, which builds them itself should it come first.
    void showMainWindowFirst();
    /// What the main window's first showing does to the other windows: now when they exist,
    /// else as they are built.
    void mainWindowShown();

    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    /// The windows in the order they were created.
    std::vector<QWidget *> creationOrder() const;

    std::unique_ptr<TMainForm> MainForm;
    std::unique_ptr<TWorkForm> WorkForm;
    std::unique_ptr<TCLForm> CLForm;
    std::unique_ptr<TDefenceForm> DefenceForm;
    std::unique_ptr<Tdiagramform> diagramform;
    std::unique_ptr<TServiceForm> ServiceForm;
    std::unique_ptr<TNavigatorForm> NavigatorForm;
    std::unique_ptr<TDiagramForm2> DiagramForm2;
    std::unique_ptr<TPROGForm> PROGForm;
    std::unique_ptr<TSetupForm> SetupForm;
    std::unique_ptr<TMessageForm> MessageForm;
    std::unique_ptr<TAboutForm> AboutForm;
    std::unique_ptr<TAboutProg> AboutProg;
    std::unique_ptr<TExportForm> ExportForm;
    std::unique_ptr<TStopForm> StopForm;
    std::unique_ptr<THelpForm> HelpForm;
    std::unique_ptr<TStartForm> StartForm;
    std::unique_ptr<TClDiagram> ClDiagram;
    std::unique_ptr<TFreport> Freport;
    std::unique_ptr<TSaveForm> SaveForm;
    std::unique_ptr<TImportform> Importform;
    std::unique_ptr<TPopupform> Popupform;
    std::unique_ptr<TNavigatorPop> NavigatorPop;
    std::unique_ptr<TPlanForm> PlanForm;

private:
    void setUpForFirstShowing();

    CoreObjects m_core;
    bool m_mainShown = false;
};

} // namespace ovalis::ui
