#pragma once

#include "core/data/NavigatorEdits.h"
#include "core/data/WorkFolder.h"
#include "ui/shell/CoreObjects.h"
#include "ui/shell/FormsStateHolder.h"
#include "ui/shell/NavigatorTree.h"
#include "ui/shell/ProcessingNavigation.h"
#include "ui/widgets/ProgramWindow.h"
#include "ui/widgets/TColorBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ovalis::ui {

class ClickLabel;
class NavigatorTreeModel;
class ProgramShell;
class TExportForm;
class TImportform;

/// The other windows the navigator opens, handed over by the program's assembly.
struct NavigatorPeers
{
    QWidget *Processing = nullptr;
    TExportForm *Export = nullptr;
    TImportform *Import = nullptr;
    QWidget *Defence = nullptr;
    /// The processing window's navigation grid, which follows a pick in the tree.
    ProcessingNavigation *ProcessingGrid = nullptr;
};
class StatusBar;
class TNavigatorPop;

/// The navigator: lists the data files of a work folder, reads them into the open data and
/// shows these as a tree of blocks, cycles and steps, with the panels that show and edit the
/// selected node. The open data and the tree change only on the user-interface thread.
class TNavigatorForm : public ProgramWindow, public NavigatorTree, public FormsStateHolder
{
    Q_OBJECT

public:
    TNavigatorForm(CoreObjects core, ProgramShell &shell, QWidget *parent = nullptr);

    /// The other windows; set once by the program's assembly.
    void setPeers(NavigatorPeers peers) { m_peers = peers; }

    /// The colour list of the block panel.
    void fillColourBoxes();
    /// A text in the first panel of the status line.
    void showStatus(const QString &text);
    ~TNavigatorForm() override;

    /// The pop-up that shows the display panel beside the mouse; set once by the program's
    /// assembly.
    void attachPopup(TNavigatorPop &popup);

    // Operations.
    /// Fills the file list from the folder of the folder label ("WorkFiles" when it is gone).
    void ListWorkFolder();
    /// Lets the user pick another work folder and lists it.
    void ChooseWorkFolder();
    /// Places the buttons over the file list and the tree.
    void ArrangeNavigatorLayout();

    // The window's part in "Forms.txt".
    void putFormsState(settings::FormsState &state) const override;
    void takeFormsVariable(
            const settings::FormsVariables &variables, settings::FormsVariable which) override;
    bool takeFormsControl(std::string_view control, const settings::FormsState &state) override;
    void runFormsHook(settings::FormsHook hook, const settings::FormsState &state,
            const settings::FormsReadOutcome &outcome) override;
    /// "Сохранить": every open block into one data file the user names. False, after the
    /// message window has said why when the file could not be written, when nothing was saved.
    bool saveOpenData();
    /// Reads the file selected in the list into the open data and the tree.
    void ReadDataFile();
    /// Stores the display check box into the Shown flags of the selected node's data.
    void ApplyDisplayFlag();
    /// Shows only the cycle typed in Edit2 of the active block.
    void ShowSingleCycle();
    /// Colours the selected node's data with colour item k.
    void applyColour(int k);
    /// Shows the blocks that were added to the open data at its end (by the import).
    void showAddedBlocks();
    /// Closes the pop-up when it is shown.
    void closePopup();
    /// The step boxes "1".."10" of the step filter.
    data::StepFilter stepFilter() const;
    /// The selected node's TreePosition; 0 when none.
    std::int32_t selectedPosition() const;
    /// Repaints the tree's marks of the active and the shown steps.
    void repaintTree() override;

    // Handlers.
    void BitBtn16Click();
    void BitBtn7Click();
    void Label11Click();
    void ListBox1Click();
    void BitBtn3Click();
    void ListBox1DblClick();
    void TreeView1Click();
    /// The right button: selects the node under `point` (viewport pixels) and shows the pop-up.
    void TreeView1MouseDown(const QPoint &point);
    void TreeView1DblClick();
    void BitBtn1Click();
    void BitBtn10Click();
    void BitBtn14Click();
    void BitBtn9Click();
    void Memo1Change();
    void BitBtn2Click();
    void CheckBox1MouseUp();
    void ColorBox1Change();
    void BitBtn13Click();
    void BitBtn12Click();
    void BitBtn15Click();
    void SpeedButton40Click();
    void SpeedButton41Click();
    void BitBtn4Click();
    void BitBtn8Click();
    void BitBtn6Click();
    void BitBtn11Click();

    /// Seams for the shell's dialogs: the folder browser (given the start folder) and the save
    /// dialog (given the initial folder, returning the name of the file to write as the save
    /// dialog gives it); each returns the choice, empty when cancelled. Unset, the dialogs run.
    std::function<QString(const QString &)> FolderBrowser;
    std::function<QString(const QString &)> SaveDialog;

    /// The help lines of the control the mouse last entered.
    QStringList LastHelp;

    // The work folder's files, in the order they were found.
    data::WorkFolderListing WorkFolderNames;
    /// The folder whose data files the list shows; Label11 shows it.
    std::filesystem::path WorkFolder;
    void setWorkFolder(const std::filesystem::path &folder);

    // Top panel.
    QFrame *Panel1;
    QPushButton *BitBtn3; ///< "Добавить"
    QPushButton *BitBtn16; ///< "Обновить"
    QPushButton *BitBtn1; ///< "Сохранить"
    QPushButton *BitBtn14; ///< "Экспорт"
    QPushButton *BitBtn9; ///< "Импорт"
    QPushButton *BitBtn10; ///< "Диаграмма"
    QPushButton *BitBtn4; ///< "Убрать"
    QPushButton *BitBtn8; ///< "Убрать все"
    QLabel *Label6;
    // File list, tree and action panel.
    QSplitter *Splitter1;
    QListWidget *ListBox1;
    QTreeView *TreeView1;
    QFrame *Panel2;
    QPlainTextEdit *Memo3; ///< guide text
    // Display panel.
    QGroupBox *DisplayPanel;
    QLabel *Label31;
    TColorBox *ColorBox1;
    QCheckBox *CheckBox1; ///< "Показывать на диаграмме"
    // Step filter; StepBoxes[0] is CheckBox2 for step 1.
    QGroupBox *StepFilterPanel;
    std::array<QCheckBox *, data::MaxSteps> StepBoxes{};
    QPushButton *BitBtn13; ///< "Выбрать все"
    QPushButton *BitBtn12; ///< "Снять все"
    // Single-cycle panel.
    QGroupBox *SingleCyclePanel;
    QLineEdit *Edit2;
    QToolButton *SpeedButton40; ///< up
    QToolButton *SpeedButton41; ///< down
    QPushButton *BitBtn15; ///< redraw
    // Description panel.
    QGroupBox *DescriptionPanel;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn2; ///< "Применить"
    // Delete panel.
    QGroupBox *DeletePanel;
    QLabel *DeleteLabel;
    QPushButton *BitBtn6; ///< "Ок"
    // Merge panel.
    QGroupBox *MergePanel;
    QPushButton *BitBtn11; ///< "Объединить"
    // Step information panel: captions, values and units of its ten rows.
    QGroupBox *StepInfoPanel;
    std::array<QLabel *, 10> StepInfoValues{};
    std::array<QLabel *, 10> StepInfoUnits{};
    QPlainTextEdit *StepInfoComment;
    // Folder panel and status.
    QFrame *Panel3;
    QLabel *Label10;
    ClickLabel *Label11; ///< the work folder
    QPushButton *BitBtn7; ///< "Выбрать"
    StatusBar *StatusBar1;
    // Wait panel.
    QFrame *Panel4;
    QLabel *Label40;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopPanel();
    void buildActionPanel();
    void buildDisplayPanels();
    void buildEditPanels();
    void buildFolderPanel();
    void buildHelp();
    void wire();

    /// Selecting a node: panels, selection and display state; `popupAt` shows the pop-up there.
    void selectNode(const std::optional<QPoint> &popupAt);
    void hideActionPanels();
    void showStepInformation(const data::NodeTarget &target);
    void fillDisplayState(const data::NodeTarget &target);
    /// After an edit that removed or renamed nodes: the tree again, its open branches kept.
    void refreshTree(const std::vector<std::uint32_t> &expanded, std::uint32_t current);
    /// The Ids of the open branches, taken before an edit.
    std::vector<std::uint32_t> expandedIds() const;
    std::uint32_t currentId() const;
    /// Runs an edit of the open data and shows the tree after it.
    template <typename Edit> void editTree(Edit edit);
    /// After removals: the buttons that need open data follow the store.
    void updateDataButtons();
    void showMessage(const QString &text);
    void feedHelp(const QStringList &lines);
    std::filesystem::path workFolder() const;

    CoreObjects m_core;
    ProgramShell &m_shell;
    NavigatorPeers m_peers;
    TNavigatorPop *m_popup = nullptr;
    NavigatorTreeModel *m_model;
    std::vector<std::pair<QWidget *, QStringList>> m_help;
};

} // namespace ovalis::ui
