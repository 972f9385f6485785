/*
 * Runs the navigator window: the files of a work folder on the left, the tree of open data beside
 * them, action panels on the right, and a folder line and status line below. ListWorkFolder fills
 * the list, ReadDataFile loads the selected file into the shared open data store, and saveOpenData
 * writes that store back to one file. The tree shows the store through m_model, which has to be
 * told when a reading adds nodes. The constructor builds the panels before it connects signals and
 * lays them out, since both steps use the finished widgets. Panel4 is both the waiting notice and
 * the sign that a file is being read.
 */
#include "ui/data/TNavigatorForm.h"

#include "core/data/DataFileLines.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "ui/data/NavigatorTreeModel.h"
#include "ui/data/TExportForm.h"
#include "ui/data/TImportform.h"
#include "ui/data/TNavigatorPop.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/FormsControls.h"
#include "ui/widgets/NamedControls.h"
#include "ui/widgets/SaveFileName.h"
#include "ui/widgets/StatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // ArrangeNavigatorLayout gives the splitter and the action panel whatever these fixed bands
    // leave, and places the buttons by the same sizes, so a change here moves the neighbours too.
    constexpr int TopPanelHeight = 57;
    constexpr int ActionPanelWidth = 206;
    constexpr int FolderPanelHeight = 30;
    constexpr int StatusHeight = 20;
    constexpr int ButtonWidth = 91;
    constexpr int ButtonHeight = 21;

    // The position is left at 0, 0 because ArrangeNavigatorLayout moves the buttons. A button that
    // starts disabled waits for something to act on, such as a selected file.
    QPushButton *topButton(QWidget *parent, const QString &name, const QString &text,
            const QString &hint, bool enabled)
    {
        auto *button = namedButton(parent, name, text, QRect(0, 0, ButtonWidth, ButtonHeight));
        button->setToolTip(hint);
        button->setEnabled(enabled);
        return button;
    }

} // namespace

TNavigatorForm::TNavigatorForm(CoreObjects core, ProgramShell &shell, QWidget *parent)
    : ProgramWindow(u"NavigatorForm"_s, u"Навигатор"_s, parent),
      m_core(core),
      m_shell(shell),
      m_model(new NavigatorTreeModel(core.OpenData, this))
{
    setMinimumSize(699, 490);
    int height = 1072;
    // Without a primary screen the height stays 1072. An available height of 1040 gives 1000; one
    // of 500 gives 460, which the resize below raises to the minimum of 490.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() - 40);
    // Qt holds back the resize event of a window that is not shown yet, so resizeEvent does not
    // lay out panels that do not exist at this point. The call at the end of the constructor makes
    // the first layout.
    resize(721, std::max(height, 490));
    buildTopPanel();
    buildActionPanel();
    buildDisplayPanels();
    buildEditPanels();
    buildFolderPanel();
    buildHelp();
    wire();
    ArrangeNavigatorLayout();
}

TNavigatorForm::~TNavigatorForm() = default;

void TNavigatorForm::buildTopPanel()
{
    Panel1 = namedChild<QFrame>(this, u"Panel1"_s);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setToolTip(u"Двойной щелчек по номеру цикла или шага в дереве открытых данных "
                       u"разрешает/запрещает отображение соответствующих данных на диаграмме"_s);
    BitBtn3 = topButton(Panel1, u"BitBtn3"_s, u"Добавить"_s,
            u"Открыть и добавить к просматриваемым (активным) данным выбранный файл данных "
            u"(открыть рабочий файл). Эквивалентно двойному щелчку по названию файла"_s,
            false);
    BitBtn16 = topButton(Panel1, u"BitBtn16"_s, u"Обновить"_s,
            u"Обновить список файлов  в выбраной папке"_s, true);
    BitBtn1 = topButton(Panel1, u"BitBtn1"_s, u"Сохранить"_s,
            u"Сохранить все открытые (активные) данные в один файл"_s, false);
    BitBtn14 = topButton(Panel1, u"BitBtn14"_s, u"Экспорт"_s,
            u"Экспортировать открытые данные в файлы MS Excel или текстовый файл"_s, false);
    BitBtn9 = topButton(Panel1, u"BitBtn9"_s, u"Импорт"_s,
            u"Импортировать (открыть) данные из других форматов - Tessel"_s, true);
    BitBtn10 = topButton(
            Panel1, u"BitBtn10"_s, u"Диаграмма"_s, u"Открыть диаграмму обработки данных"_s, true);
    BitBtn4 = topButton(Panel1, u"BitBtn4"_s, u"Убрать"_s,
            u"Убрать выделенный блок данных из списка активных (открытых)"_s, false);
    BitBtn8 = topButton(Panel1, u"BitBtn8"_s, u"Убрать все"_s,
            u"Убрать все блоки данных из списка активных (открытых)"_s, false);
    Label6 = namedLabel(Panel1, u"Label6"_s, u"Рабочие файлы в выбранной папке:"_s, QRect());
    QFont small = Label6->font();
    small.setPointSizeF(7.5);
    Label6->setFont(small);
    // The label was created with an empty rectangle, and ArrangeNavigatorLayout centres it by its
    // width, so it must take the size of its text after the font is set.
    Label6->adjustSize();

    Splitter1 = namedChild<QSplitter>(this, u"Splitter1"_s);
    Splitter1->setHandleWidth(8);
    // Keeps a part from being dragged down to nothing, so the minimum widths of the list and the
    // tree hold.
    Splitter1->setChildrenCollapsible(false);
    ListBox1 = namedChild<QListWidget>(Splitter1, u"ListBox1"_s);
    ListBox1->setSortingEnabled(true);
    ListBox1->setMinimumWidth(200);
    ListBox1->setToolTip(u"Список рабочих файлов, доступных к просмотру и редактированию. "
                         u"Добавить (открыть) файл можно выделив его и нажав \"Добавить\", или "
                         u"двойным щелчком по имени файла"_s);
    TreeView1 = namedChild<QTreeView>(Splitter1, u"TreeView1"_s);
    TreeView1->setModel(m_model);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setIndentation(19);
    // Lets the view measure one row instead of each of them, which holds only while the delegate
    // gives all rows the same height.
    TreeView1->setUniformRowHeights(true);
    TreeView1->setMinimumWidth(250);
    // The callbacks look up ColorBox1 and Panel4 when they are called, not here. Panel4 is made
    // later, in buildFolderPanel, so taking its value now would read a widget that does not exist.
    TreeView1->setItemDelegate(new NavigatorTreeDelegate(
            m_core.OpenData, *m_model, [this](int k) { return ColorBox1->colorAt(k); },
            [this] { return Panel4->isHidden(); }, TreeView1));
    Splitter1->addWidget(ListBox1);
    Splitter1->addWidget(TreeView1);
    // Extra window width goes to the tree; the list keeps its own.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({240, 275});
}

void TNavigatorForm::buildFolderPanel()
{
    Panel3 = namedChild<QFrame>(this, u"Panel3"_s);
    Panel3->setFrameShape(QFrame::StyledPanel);
    Panel3->setToolTip(u"В этой панели Вы можете сохранить или открыть свой ранее сохраненный "
                       u"профиль."_s);
    Label10 = namedLabel(Panel3, u"Label10"_s, u"Рабочая папка:"_s, QRect(8, 6, 95, 18));
    Label11 = namedChild<ClickLabel>(Panel3, u"Label11"_s);
    Label11->setText(u"----"_s);
    Label11->setToolTip(u"Выбранная в настоящий момент папка с рабочими файлами"_s);
    Label11->onClick = [this] { Label11Click(); };
    Label11->onDoubleClick = [this] { Label11Click(); };
    BitBtn7 = topButton(
            Panel3, u"BitBtn7"_s, u"Выбрать"_s, u"Выбрать папку с рабочими файлами"_s, true);
    StatusBar1 = new StatusBar({4000}, this);
    StatusBar1->setObjectName(u"StatusBar1"_s);

    Panel4 = namedChild<QFrame>(this, u"Panel4"_s);
    Panel4->setFrameShape(QFrame::Panel);
    Panel4->setFrameShadow(QFrame::Raised);
    Panel4->setAutoFillBackground(true);
    Panel4->setToolTip(u"Выполняется открытие данных, пожалуйста подождите..."_s);
    Panel4->resize(260, 70);
    namedLabel(Panel4, u"Label39"_s, u"Открываю данные..."_s, QRect(12, 10, 236, 20));
    Label40 = namedLabel(Panel4, u"Label40"_s, QString(), QRect(12, 38, 236, 20));
    // The list handlers test isHidden, which reflects this explicit call whether or not the window
    // itself is on screen. Hidden therefore means that no file is being read.
    Panel4->hide();
}

void TNavigatorForm::buildActionPanel()
{
    Panel2 = namedChild<QFrame>(this, u"Panel2"_s);
    Panel2->setFrameShape(QFrame::StyledPanel);
    Memo3 = namedChild<QPlainTextEdit>(Panel2, u"Memo3"_s);
    Memo3->setReadOnly(true);
    Memo3->setFrameShape(QFrame::NoFrame);
    Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the panel's background show behind the text, so the memo looks like part of the panel.
    Memo3->viewport()->setAutoFillBackground(false);
    Memo3->setPlainText(u"В центре этого окна находится\n"
                        u"дерево открытых файлов \n"
                        u"данных. \n"
                        u"Чтобы открыть рабочий файл,\n"
                        u"выделите его в списке слева\n"
                        u"и нажмите \"Добавить\" или\n"
                        u"дважды щелкните по его\n"
                        u"имени.\n"
                        u"Ветви дерева открываются\n"
                        u"и закрываются щелчком по\n"
                        u"значку \"+\" слева от них.\n"
                        u"Двойной щелчок по названию\n"
                        u"ветви показывает или\n"
                        u"скрывает ее данные на\n"
                        u"дереве и на диаграмме.\n"
                        u"Когда Вы выделите ветвь\n"
                        u"дерева, вместо этого\n"
                        u"текста появятся панели\n"
                        u"действий, доступных для\n"
                        u"выбранной ветви: цвет и\n"
                        u"отображение, описание,\n"
                        u"удаление и объединение\n"
                        u"циклов и шагов,\n"
                        u"информация о шаге.\n"
                        u""_s);
}

void TNavigatorForm::wire()
{
    connect(BitBtn16, &QPushButton::clicked, this, &TNavigatorForm::BitBtn16Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TNavigatorForm::BitBtn7Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TNavigatorForm::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TNavigatorForm::BitBtn1Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TNavigatorForm::BitBtn10Click);
    connect(BitBtn14, &QPushButton::clicked, this, &TNavigatorForm::BitBtn14Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TNavigatorForm::BitBtn9Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TNavigatorForm::BitBtn4Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TNavigatorForm::BitBtn8Click);
    connect(ListBox1, &QListWidget::itemClicked, this, &TNavigatorForm::ListBox1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TNavigatorForm::ListBox1DblClick);
    connect(TreeView1, &QTreeView::clicked, this, &TNavigatorForm::TreeView1Click);
    connect(TreeView1, &QTreeView::doubleClicked, this, &TNavigatorForm::TreeView1DblClick);
    // Dragging the handle moves the buttons that line up with the split. Setting sizes from code
    // does not emit splitterMoved, so the layout does not call itself through this connection.
    connect(Splitter1, &QSplitter::splitterMoved, this, &TNavigatorForm::ArrangeNavigatorLayout);
    // Setting the check box or the colour box from code runs no handler: only the user's
    // click or choice does.
    connect(CheckBox1, &QCheckBox::clicked, this, &TNavigatorForm::CheckBox1MouseUp);
    connect(ColorBox1, &QComboBox::activated, this, &TNavigatorForm::ColorBox1Change);
    // Unlike the two signals above, textChanged is also emitted when code sets the text, so
    // Memo1Change runs then too.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TNavigatorForm::Memo1Change);
    connect(BitBtn2, &QPushButton::clicked, this, &TNavigatorForm::BitBtn2Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TNavigatorForm::BitBtn13Click);
    connect(BitBtn12, &QPushButton::clicked, this, &TNavigatorForm::BitBtn12Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TNavigatorForm::BitBtn15Click);
    connect(SpeedButton40, &QToolButton::clicked, this, &TNavigatorForm::SpeedButton40Click);
    connect(SpeedButton41, &QToolButton::clicked, this, &TNavigatorForm::SpeedButton41Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TNavigatorForm::BitBtn6Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TNavigatorForm::BitBtn11Click);
    // Mouse events of a scroll area arrive at its viewport, so a filter on the tree view itself
    // would not see the right click.
    TreeView1->viewport()->installEventFilter(this);
    // A press on a button goes to the button and not to its panel, which is why handlers such as
    // BitBtn3Click call closePopup themselves.
    for (QWidget *panel : {static_cast<QWidget *>(Panel1), static_cast<QWidget *>(Panel2),
                 static_cast<QWidget *>(Panel3)})
        panel->installEventFilter(this);
}

void TNavigatorForm::attachPopup(TNavigatorPop &popup)
{
    // The callbacks set below capture this window, so the pop-up must not call them once the
    // window is destroyed. As setting a control from code runs no handler, each one sets the
    // control and then applies the choice itself.
    m_popup = &popup;
    // The pop-up's choices act as the display panel's own.
    popup.ShownChosen = [this](bool shown) {
        CheckBox1->setChecked(shown);
        ApplyDisplayFlag();
        TreeView1->viewport()->update();
    };
    popup.ColourChosen = [this](int colourIndex) {
        ColorBox1->setCurrentIndex(colourIndex);
        applyColour(colourIndex);
    };
}

// Does nothing when no pop-up is attached or it is already closed, so handlers can call it without
// checking.
void TNavigatorForm::closePopup()
{
    if (m_popup && m_popup->isVisible())
        m_popup->close();
}

void TNavigatorForm::showMessage(const QString &text)
{
    m_shell.ShowMessageWindow(text);
}

std::filesystem::path TNavigatorForm::workFolder() const
{
    return WorkFolder;
}

// Only stores and displays the folder. The file list keeps its old content until ListWorkFolder
// runs, so callers that need a fresh list call that next.
void TNavigatorForm::setWorkFolder(const std::filesystem::path &folder)
{
    WorkFolder = folder;
    Label11->setText(QString::fromStdString(folder.string()));
}

void TNavigatorForm::showEvent(QShowEvent *event)
{
    ProgramWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Only a showing asked for by the program reads the folder again.
    if (!event->spontaneous())
        ListWorkFolder();
}

void TNavigatorForm::resizeEvent(QResizeEvent *event)
{
    ProgramWindow::resizeEvent(event);
    ArrangeNavigatorLayout();
}

void TNavigatorForm::fillColourBoxes()
{
    FillColourPalette(*ColorBox1);
}

void TNavigatorForm::showStatus(const QString &text)
{
    StatusBar1->setPanelText(0, text);
}

void TNavigatorForm::closeEvent(QCloseEvent *event)
{
    // The processing window is closed together with the navigator, so the peers must be set before
    // this window can close.
    m_peers.Processing->close();
    closePopup();
    ProgramWindow::closeEvent(event);
}

bool TNavigatorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (watched == TreeView1->viewport() && press->button() == Qt::RightButton) {
            // The position is in viewport coordinates, as the tree's own lookups expect. Returning
            // true stops the press here, so the tree does not react to the right button by itself.
            TreeView1MouseDown(press->position().toPoint());
            return true;
        }
        // The press still goes on to the base class; only the pop-up is closed on the way.
        if (watched == Panel1 || watched == Panel2 || watched == Panel3)
            closePopup();
    }
    if (event->type() == QEvent::Enter) {
        // The event is passed on afterwards, so feeding the help does not take away the widget's
        // own reaction to the mouse entering.
        for (const auto &[widget, lines] : m_help) {
            if (widget == watched)
                feedHelp(lines);
        }
    }
    return ProgramWindow::eventFilter(watched, event);
}

// Works in two stages: the panels and the splitter take their places first, then the split is
// corrected and the buttons are lined up with it. It runs on each resize, on each drag of the
// handle and after the settings are restored, so it must give the same result when repeated.
void TNavigatorForm::ArrangeNavigatorLayout()
{
    int w = width();
    int h = height();
    // The middle band is what the fixed bands leave: a height of 490 gives 490 - 57 - 30 - 20 =
    // 383. A smaller window cannot make it negative.
    int middleHeight = std::max(h - TopPanelHeight - FolderPanelHeight - StatusHeight, 0);
    Panel1->setGeometry(0, 0, w, TopPanelHeight);
    Splitter1->setGeometry(0, TopPanelHeight, std::max(w - ActionPanelWidth, 0), middleHeight);
    Panel2->setGeometry(w - ActionPanelWidth, TopPanelHeight, ActionPanelWidth, middleHeight);
    Panel3->setGeometry(0, h - FolderPanelHeight - StatusHeight, w, FolderPanelHeight);
    StatusBar1->setGeometry(0, h - StatusHeight, w, StatusHeight);
    BitBtn7->move(Panel3->width() - 8 - ButtonWidth, 4);
    Label11->setGeometry(108, 6, std::max(BitBtn7->x() - 116, 0), 18);

    // The file list keeps at least 200 pixels and leaves the tree its 250 and the buttons room.
    QList<int> sizes = Splitter1->sizes();
    int total = sizes.value(0) + sizes.value(1);
    // With a window 721 wide and a list of 240, only 481 pixels remain beside it, so the list
    // shrinks to 721 - 500 = 221. At a width of 699 the sum gives 199 and the minimum of 200 wins.
    int listWidth = std::max(sizes.value(0), 200);
    if (w - listWidth < 500)
        listWidth = std::max(w - 500, 200);
    // A total of zero means the splitter has no sizes yet, and then there is nothing to divide.
    if (total > 0 && listWidth != sizes.value(0))
        Splitter1->setSizes({listWidth, std::max(total - listWidth, 0)});
    // Read back because the splitter may adjust the requested sizes to its children's minimum
    // widths; the buttons must follow the real split.
    listWidth = Splitter1->sizes().value(0);
    int treeLeft = listWidth + Splitter1->handleWidth();

    BitBtn1->move(treeLeft, 4);
    BitBtn14->move(treeLeft, 30);
    BitBtn9->move(BitBtn1->x() + ButtonWidth + 8, 4);
    BitBtn10->move(BitBtn9->x() + ButtonWidth + 8, 4);
    BitBtn4->move(w - 16 - ButtonWidth, 4);
    BitBtn8->move(w - 16 - ButtonWidth, 30);
    Label6->move(std::max((listWidth - Label6->width()) / 2, 0), 6);
    BitBtn3->move(4, 30);
    BitBtn16->move(std::max(listWidth - ButtonWidth, 0), 30);

    Memo3->setGeometry(16, 8, ActionPanelWidth - 26, std::max(middleHeight - 16, 0));
}

void TNavigatorForm::ListWorkFolder()
{
    Memo3->move(16, Memo3->y());
    // A missing or unset folder is replaced by WorkFiles in the program's folder, which is created
    // if needed. An error in creating it is dropped here, and what the listing below returns is
    // reported instead.
    if (!std::filesystem::is_directory(workFolder())) {
        std::filesystem::path fallback = m_shell.programFolder() / "WorkFiles";
        std::error_code ignored;
        std::filesystem::create_directories(fallback, ignored);
        // Joining an empty path adds a trailing separator, so the folder is shown as "WorkFiles/"
        // rather than "WorkFiles".
        setWorkFolder(fallback / "");
    }
    // The old list and its selection go before the new listing is tried, so a failure leaves an
    // empty list and a disabled button instead of files from another folder.
    BitBtn3->setEnabled(false);
    ListBox1->clear();
    WorkFolderNames = {};
    auto listing = data::ListWorkFolder(workFolder());
    if (!listing) {
        showMessage(fromUtf8(listing.message()));
        return;
    }
    WorkFolderNames = std::move(listing.value());
    // This is a notice, not a failure: the files that were returned are still listed.
    if (WorkFolderNames.TooMany)
        showMessage(u"Количество файлов в выбранной папке превышает максимально отображаемое "
                    u"количество файлов (100). Не все имеющиеся файлы отображены."_s);
    for (const data::WorkFolderEntry &entry : WorkFolderNames.Files) {
        auto *item = new QListWidgetItem(fromUtf8(entry.Name));
        // The list sorts itself by name, so a row number need not match the position in
        // WorkFolderNames. Each item therefore carries its full path, which ReadDataFile takes
        // from here.
        item->setData(Qt::UserRole, QString::fromStdString(entry.File.string()));
        ListBox1->addItem(item);
    }
}

void TNavigatorForm::ChooseWorkFolder()
{
    // Gives the dialog the default starting point when the current folder is gone. Unlike
    // ListWorkFolder, this does not create it.
    if (!std::filesystem::is_directory(workFolder()))
        setWorkFolder(m_shell.programFolder() / "WorkFiles" / "");
    const QString current = QString::fromStdString(WorkFolder.string());
    // FolderBrowser, when set, answers in place of the system dialog. An empty answer counts as
    // cancelled and leaves the folder and the list alone.
    QString chosen = FolderBrowser
            ? FolderBrowser(current)
            : QFileDialog::getExistingDirectory(this, u"Выберите папку"_s, current);
    if (chosen.isEmpty())
        return;
    setWorkFolder(chosen.toStdString());
    // Replaces the red that runFormsHook sets when the stored folder could not be used.
    setTextColour(Label11, Qt::blue);
    ListWorkFolder();
}

void TNavigatorForm::BitBtn16Click()
{
    closePopup();
    ListWorkFolder();
}

void TNavigatorForm::BitBtn7Click()
{
    closePopup();
    ChooseWorkFolder();
}

void TNavigatorForm::Label11Click()
{
    ChooseWorkFolder();
}

void TNavigatorForm::ListBox1Click()
{
    closePopup();
    // An item can be current without being selected, so both are checked, as in ReadDataFile.
    // While Panel4 is shown, a click must not enable the button again.
    if (Panel4->isHidden() && ListBox1->currentItem() && ListBox1->currentItem()->isSelected())
        BitBtn3->setEnabled(true);
}

void TNavigatorForm::BitBtn3Click()
{
    closePopup();
    ReadDataFile();
}

void TNavigatorForm::ListBox1DblClick()
{
    closePopup();
    if (Panel4->isHidden())
        ReadDataFile();
}

void TNavigatorForm::ReadDataFile()
{
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !item->isSelected())
        return;
    // Stays disabled after the reading, too, until the list is clicked again, which avoids adding
    // the same file twice by a repeated press.
    BitBtn3->setEnabled(false);
    // Centres the notice across the window and puts a fifth of the free height above it: in a
    // window 1000 high, (1000 - 70) / 5 = 186.
    int free = std::max(height() - Panel4->height(), 0);
    Panel4->move((width() - Panel4->width()) / 2, free / 5);
    Panel4->raise();
    Panel4->show();
    Panel4->repaint();
    // The count changes every 1000 lines; painting it that often would cost the reading a
    // third of its time, so it is painted at most every 50 ms. No events run while the file is
    // read, so a count is seen only when painted: the labels take it then, and the last count
    // once the reading ends (setting a label's text costs about as much as painting it).
    QElapsedTimer sincePaint;
    // A file that cannot be opened is given no count at all.
    std::int32_t counted = -1;
    std::int32_t shown = -1;
    // Both counts start at -1, so the final call does nothing if progress was never reported.
    auto show = [&] {
        if (counted == shown)
            return;
        QString text = u"Загружено строк: "_s + QString::number(counted);
        StatusBar1->setPanelText(0, text);
        Label40->setText(text);
        shown = counted;
    };
    // Each call records the count, but only some paint it. The timer is not valid before the first
    // call, which therefore paints at once; with calls at 0, 20 and 60 ms the second is only
    // recorded, and the third paints.
    auto progress = [&](std::int32_t lines) {
        counted = lines;
        if (sincePaint.isValid() && sincePaint.elapsed() < 50)
            return;
        show();
        StatusBar1->repaint();
        Label40->repaint();
        sincePaint.start();
    };
    std::filesystem::path file(item->data(Qt::UserRole).toString().toStdString());
    auto read = data::ReadDataFile(m_core.OpenData, file, progress);
    show();
    // The store has grown without the model's knowledge, so the tree shows the new nodes only
    // after this call.
    if (read)
        m_model->appendedNodes();
    // Clicks made during the reading are delivered here, while Panel4 is still shown, so the list
    // handlers ignore them. Hiding the panel first would let a waiting double click start another
    // reading.
    QCoreApplication::processEvents();
    Panel4->hide();
    // A failed reading has changed nothing; the user hears of it once.
    if (!read)
        showMessage(fromUtf8(read.message()));
}

void TNavigatorForm::BitBtn1Click()
{
    (void)saveOpenData();
}

// Returns true only when the file was written; a cancelled dialog and a failed write both give
// false, so a caller can tell whether the data has been stored.
bool TNavigatorForm::saveOpenData()
{
    closePopup();
    // A reference to the shell's record: the assignment after the dialog makes the next save start
    // there, even if this write fails.
    std::filesystem::path &folder = m_shell.lastFolder(LastFolder::NavigatorSave);
    // Until a save remembers its folder (or once that folder is gone) the dialog opens where
    // the list is: the program's own folder is not where the user keeps data.
    std::error_code absent;
    const std::filesystem::path start =
            !folder.empty() && std::filesystem::is_directory(folder, absent) ? folder
                                                                             : workFolder();
    const QString shown = QString::fromStdString(start.string());
    // SaveDialog, when set, answers in place of the file dialog and is given the same starting
    // folder.
    const QString chosen = SaveDialog
            ? SaveDialog(shown)
            : askSaveFileName(this, QString(), u"Varnak Data Files (*.vdf)"_s, u"vdf"_s, shown);
    if (chosen.isEmpty())
        return false;
    const std::filesystem::path target(chosen.toStdString());
    folder = target.parent_path();
    auto written = data::WriteOpenDataFile(m_core.OpenData, target);
    if (written) {
        // Called only after a successful write, so a failed one does not mark the data as saved.
        // Zeroed values do not undo the save; the user is just told of them.
        m_core.OpenData.noteSaved();
        if (written->ZeroedValues > 0)
            showMessage(
                    fromUtf8(data::zeroedValuesMessage(target.string(), written->ZeroedValues)));
    } else {
        showMessage(fromUtf8(written.message()));
    }
    // Runs after success and failure alike, so a file saved into the work folder appears in the
    // list. It also clears the selection.
    ListWorkFolder();
    return written.ok();
}

void TNavigatorForm::BitBtn10Click()
{
    // The protection window sits where the processing window opens.
    if (m_peers.Defence != nullptr)
        m_peers.Defence->close();
    // Showing a window that is already visible does not bring it forward, so it is raised as well.
    m_peers.Processing->show();
    m_peers.Processing->raise();
}

void TNavigatorForm::BitBtn14Click()
{
    closePopup();
    // Placed before it is shown, so the window does not appear in one spot and then jump.
    centreOnPrimaryScreen(*m_peers.Export);
    m_peers.Export->show();
}

void TNavigatorForm::BitBtn9Click()
{
    closePopup();
    centreOnPrimaryScreen(*m_peers.Import);
    m_peers.Import->show();
}

void TNavigatorForm::putFormsState(settings::FormsState &state) const
{
    using settings::FormsWindow;
    // A list width of zero, as from a splitter without sizes, is left out below rather than
    // stored, so it cannot come back as a collapsed list.
    putFormsControls(*this, FormsWindow::TNavigatorForm, state);
    // The list's width is the splitter's first part; the caption shows the folder listed.
    if (const int listWidth = Splitter1->sizes().value(0); listWidth > 0)
        state.setNumber(FormsWindow::TNavigatorForm, "ListBox1.Width", listWidth);
    // Taken from WorkFolder rather than from the label; runFormsHook reads it back under the same
    // key.
    state.setText(FormsWindow::TNavigatorForm, "Label11", WorkFolder.string());
}

void TNavigatorForm::takeFormsVariable(
        const settings::FormsVariables &variables, settings::FormsVariable which)
{
    (void)variables;
    (void)which;
}

// Claims only the list's width and returns false for the rest, which tells the caller that the
// control was not handled here.
bool TNavigatorForm::takeFormsControl(std::string_view control, const settings::FormsState &state)
{
    if (control != "ListBox1.Width")
        return false;
    const int listWidth = state.number(settings::FormsWindow::TNavigatorForm, control);
    const QList<int> sizes = Splitter1->sizes();
    // The splitter may not be laid out yet and report too small a sum, so the window's width is
    // used as a lower bound. With a width of 721 that is 721 - 206 = 515, and a stored list width
    // of 240 leaves 275 for the tree. The limits on the list are applied later, by
    // ArrangeNavigatorLayout.
    const int total = std::max(sizes.value(0) + sizes.value(1), width() - ActionPanelWidth);
    Splitter1->setSizes({listWidth, std::max(total - listWidth, 0)});
    return true;
}

// Reacts to two hooks and ignores the others. The layout hook applies the width limits to sizes
// restored by takeFormsControl.
void TNavigatorForm::runFormsHook(settings::FormsHook hook, const settings::FormsState &state,
        const settings::FormsReadOutcome &outcome)
{
    if (hook == settings::FormsHook::ArrangeNavigatorLayout)
        ArrangeNavigatorLayout();
    if (hook != settings::FormsHook::DataFolder)
        return;
    // Sets the folder without listing it; the list is filled when the window is shown. Red marks a
    // folder that is not the stored one, until the user chooses another.
    setWorkFolder(state.text(settings::FormsWindow::TNavigatorForm, "Label11"));
    if (outcome.DataFolderFellBack)
        setTextColour(Label11, Qt::red);
}

} // namespace ovalis::ui
