/*
 * Builds the panels beside the navigator's tree and runs the handlers that act on the selected
 * node. A pick in the tree goes through selectNode, which turns the node's position into a target,
 * updates the store's selection, then fills and shows the panels that fit the target. Button
 * handlers read the position again, change the open data through functions of the data namespace
 * and then repaint or rebuild the tree. Edits that can change nodes run inside editTree, which
 * carries the open branches and the current node over by Id. The two build methods must run before
 * any handler, buildDisplayPanels first.
 */
#include "core/data/NavigatorView.h"
#include "ui/data/NavigatorTreeModel.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/data/TNavigatorPop.h"
#include "ui/widgets/NamedControls.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Panel width in pixels. Controls spanning a panel subtract their margins from it (190 - 16 =
    // 174), but others have fixed numbers fitted to 190, such as BitBtn12, which ends at 98 + 84 =
    // 182. A new width means moving those too.
    constexpr int PanelWidth = 190;

    // Makes one group box of the action column, hidden until selectNode shows it. Its children are
    // placed by absolute geometry, so nothing adjusts the height to them: the caller must pass one
    // that covers the lowest child, as with DescriptionPanel, where BitBtn2 ends at 120 + 22 = 142
    // of 150.
    QGroupBox *actionPanel(QWidget *parent, const QString &name, const QString &title, int height)
    {
        QGroupBox *panel = namedPanel(parent, name, title);
        panel->setFixedSize(PanelWidth, height);
        panel->hide();
        return panel;
    }

} // namespace

// Creates Panel2's layout and the four panels that describe or display a node. Panel2 must exist
// already, and buildEditPanels has to follow, because it appends to the layout made here.
void TNavigatorForm::buildDisplayPanels()
{
    // The panels are narrow: their texts use the small font they were laid out for.
    QFont small = Panel2->font();
    small.setPointSizeF(8.0);
    Panel2->setFont(small);
    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    DescriptionPanel = actionPanel(Panel2, u"DescriptionPanel"_s, u"Описание"_s, 150);
    Memo1 = namedChild<QPlainTextEdit>(DescriptionPanel, u"Memo1"_s);
    Memo1->setGeometry(8, 20, PanelWidth - 16, 94);
    BitBtn2 = namedButton(
            DescriptionPanel, u"BitBtn2"_s, u"Применить"_s, QRect(8, 120, PanelWidth - 16, 22));
    for (QWidget *w : {static_cast<QWidget *>(Memo1), static_cast<QWidget *>(BitBtn2)})
        w->setToolTip(u"Задать описание либо всему блоку либо отдельному шагу данных"_s);
    // There is nothing to apply until the text is edited; Memo1Change switches the button on.
    BitBtn2->setEnabled(false);

    DisplayPanel = actionPanel(Panel2, u"DisplayPanel"_s, u"Отображение"_s, 96);
    Label31 = namedLabel(DisplayPanel, u"Label31"_s, QString(), QRect(8, 20, PanelWidth - 16, 18));
    namedLabel(DisplayPanel, u"Label32"_s, u"Цвет"_s, QRect(8, 44, 34, 18));
    ColorBox1 = namedChild<TColorBox>(DisplayPanel, u"ColorBox1"_s);
    ColorBox1->setGeometry(44, 42, PanelWidth - 52, 22);
    FillColourPalette(*ColorBox1);
    ColorBox1->setToolTip(u"Назаначить цвет всем выбранным данным - всему блоку, всем циклам или "
                          u"отдельному шагу"_s);
    CheckBox1 = namedChild<QCheckBox>(DisplayPanel, u"CheckBox1"_s);
    CheckBox1->setText(u"Показывать на диаграмме"_s);
    CheckBox1->setGeometry(8, 70, PanelWidth - 16, 20);
    CheckBox1->setToolTip(u"Выбрать - отображать или нет выбранные данные - всему блоку, всем "
                          u"циклам или отдельному шагу"_s);

    StepFilterPanel = actionPanel(Panel2, u"StepFilterPanel"_s, u"Будут показаны шаги"_s, 104);
    StepFilterPanel->setToolTip(u"Позволяет выбрать во всех циклах отображение только одного или "
                                u"нескольких конкретных шагов, а не всех"_s);
    // Object names run one ahead of the step numbers, so step 1 is CheckBox2, while the array
    // index runs one behind. The boxes stand five to a row: step 7 gets column 6 % 5 = 1 and row 6
    // / 5 = 1, which puts it at x = 44, y = 42.
    for (int s = 1; s <= data::MaxSteps; ++s) {
        auto *box = namedChild<QCheckBox>(StepFilterPanel, u"CheckBox"_s + QString::number(s + 1));
        box->setText(QString::number(s));
        box->setChecked(true);
        box->setGeometry(8 + ((s - 1) % 5) * 36, 20 + ((s - 1) / 5) * 22, 36, 20);
        box->setToolTip(
                u"Во всех выбранных циклах будет или нет показан шаг "_s + QString::number(s));
        StepBoxes[static_cast<std::size_t>(s - 1)] = box;
    }
    BitBtn13 = namedButton(StepFilterPanel, u"BitBtn13"_s, u"Выбрать все"_s, QRect(8, 70, 84, 24));
    BitBtn13->setToolTip(u"Отметить галочки всем шагам на этой панели"_s);
    BitBtn12 = namedButton(StepFilterPanel, u"BitBtn12"_s, u"Снять все"_s, QRect(98, 70, 84, 24));
    BitBtn12->setToolTip(u"Убрать галочки со всех шагов на этой панели"_s);

    StepInfoPanel = actionPanel(Panel2, u"StepInfoPanel"_s, u"Доп. информация о шаге"_s, 252);
    QFont rows = small;
    rows.setPointSizeF(7.0);
    StepInfoPanel->setFont(rows);
    StepInfoPanel->setToolTip(u"Вспомогательная информация о работе выделенного шага данных"_s);
    // The captions and the hints are matched to the rows by index alone, so both tables must keep
    // the row order that describeStep gives its Rows. An empty hint leaves the row without a
    // tooltip.
    static const char *const captions[] = {"Пот-л РЦ 'до'", "Пот-л РЦ 'после'", "Установл-е пот-л",
            "Установл-е ток", "Установл-е заряд", "Режим работы", "Развертка", "Кол-во точек",
            "Кол-во точек AC", "Время от старта"};
    static const char *const hints[] = {"", "", "Значение потенциала установления",
            "Значение тока установления", "", "", "",
            "Количество точек данных постояннотоковых измерений",
            "Количество точек данных импедансных измерений",
            "Суммарное время, прошедшее от момента старта всего эксперимента"};
    // RowCount must not exceed ten, the size of both tables and of the two label arrays.
    for (std::size_t k = 0; k < data::StepInformation::RowCount; ++k) {
        // Rows are 18 pixels apart, so the tenth starts at 20 + 9 * 18 = 182 and ends at 199, just
        // above the comment box at 204. One more row would run into that box.
        int y = 20 + static_cast<int>(k) * 18;
        QString row = QString::number(k + 1);
        QLabel *caption = namedLabel(StepInfoPanel, u"StepInfoCaption"_s + row,
                QString::fromUtf8(captions[k]), QRect(4, y, 88, 17));
        StepInfoValues[k] = namedLabel(
                StepInfoPanel, u"StepInfoValue"_s + row, QString(), QRect(92, y, 64, 17));
        StepInfoUnits[k] = namedLabel(
                StepInfoPanel, u"StepInfoUnit"_s + row, QString(), QRect(156, y, 32, 17));
        QString hint = QString::fromUtf8(hints[k]);
        for (QLabel *label : {caption, StepInfoValues[k], StepInfoUnits[k]})
            label->setToolTip(hint);
    }
    StepInfoComment = namedChild<QPlainTextEdit>(StepInfoPanel, u"StepInfoComment"_s);
    StepInfoComment->setReadOnly(true);
    StepInfoComment->setGeometry(6, 204, PanelWidth - 12, 42);

    // The order of these calls is the order from top to bottom. Hidden panels take no room in the
    // layout, so the visible ones close up.
    layout->addWidget(DescriptionPanel);
    layout->addWidget(DisplayPanel);
    layout->addWidget(StepFilterPanel);
    layout->addWidget(StepInfoPanel);
}

// Adds the panels for viewing one cycle, deleting and merging below those of buildDisplayPanels.
void TNavigatorForm::buildEditPanels()
{
    SingleCyclePanel = actionPanel(Panel2, u"SingleCyclePanel"_s, u"Просмотр отного цикла"_s, 100);
    namedLabel(SingleCyclePanel, u"Label33"_s, u"На диаграмме будет отображен"_s,
            QRect(8, 20, PanelWidth - 16, 17));
    namedLabel(SingleCyclePanel, u"Label34"_s, u"только один цикл:"_s,
            QRect(8, 38, PanelWidth - 16, 17));
    Edit2 = namedChild<QLineEdit>(SingleCyclePanel, u"Edit2"_s);
    Edit2->setText(u"2"_s);
    Edit2->setGeometry(8, 62, 50, 24);
    Edit2->setToolTip(u"Номер одного отображаемого цикла"_s);
    SpeedButton40 = namedChild<QToolButton>(SingleCyclePanel, u"SpeedButton40"_s);
    SpeedButton40->setArrowType(Qt::UpArrow);
    SpeedButton40->setGeometry(60, 62, 22, 12);
    SpeedButton41 = namedChild<QToolButton>(SingleCyclePanel, u"SpeedButton41"_s);
    SpeedButton41->setArrowType(Qt::DownArrow);
    SpeedButton41->setGeometry(60, 74, 22, 12);
    BitBtn15 =
            namedButton(SingleCyclePanel, u"BitBtn15"_s, u"Перерисовать"_s, QRect(90, 62, 92, 24));
    BitBtn15->setToolTip(u"Принудительно перерисовать диаграмму"_s);

    DeletePanel = actionPanel(Panel2, u"DeletePanel"_s, u"Удаление"_s, 60);
    DeleteLabel = namedLabel(DeletePanel, u"DeleteLabel"_s, QString(), QRect(8, 26, 110, 18));
    BitBtn6 = namedButton(DeletePanel, u"BitBtn6"_s, u"Ок"_s, QRect(122, 24, 60, 24));
    BitBtn6->setToolTip(u"Удалить выбранный цикл данных"_s);

    MergePanel = actionPanel(Panel2, u"MergePanel"_s, u"Объединение шагов в циклах"_s, 84);
    namedLabel(MergePanel, u"Label35"_s, u"Объединить все шаги в каждом из"_s,
            QRect(8, 20, PanelWidth - 16, 17));
    namedLabel(MergePanel, u"Label36"_s, u"выбранных циклов в один шаг"_s,
            QRect(8, 37, PanelWidth - 16, 17));
    BitBtn11 = namedButton(MergePanel, u"BitBtn11"_s, u"Объединить"_s, QRect(8, 56, 100, 22));
    BitBtn11->setToolTip(u"Объединить все шаги данных в один шаг для выбранного цикла, или в "
                         u"каждом цикле для выбраннго блока данных"_s);

    // The cast is unchecked and holds only because buildDisplayPanels has given Panel2 a
    // QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(Panel2->layout());
    layout->addWidget(SingleCyclePanel);
    layout->addWidget(DeletePanel);
    layout->addWidget(MergePanel);
    // The stretch takes up the spare height and keeps the visible panels at the top. It has to
    // stay last: a panel added after it would be pushed to the bottom.
    layout->addStretch(1);
}

// Reads the boxes afresh on each call, so callers get the ticks as they stand now. Index 0 is step
// 1.
data::StepFilter TNavigatorForm::stepFilter() const
{
    data::StepFilter filter{};
    for (std::size_t k = 0; k < filter.size(); ++k)
        filter[k] = StepBoxes[k]->isChecked();
    return filter;
}

// Valid positions start at 1, which leaves 0 free to mean that no node is current. Handlers test
// for 0 before they pass the position to locateNode.
std::int32_t TNavigatorForm::selectedPosition() const
{
    QModelIndex current = TreeView1->currentIndex();
    return current.isValid() ? m_model->position(current) : 0;
}

void TNavigatorForm::hideActionPanels()
{
    // The casts give the braced list a single element type; without them the mixed pointer types
    // would not compile.
    for (QWidget *panel : {static_cast<QWidget *>(DescriptionPanel),
                 static_cast<QWidget *>(DisplayPanel), static_cast<QWidget *>(StepFilterPanel),
                 static_cast<QWidget *>(StepInfoPanel), static_cast<QWidget *>(SingleCyclePanel),
                 static_cast<QWidget *>(DeletePanel), static_cast<QWidget *>(MergePanel)})
        panel->hide();
}

void TNavigatorForm::TreeView1Click()
{
    selectNode(std::nullopt);
}

// A press on empty space leaves the selection and the panels as they are. Otherwise the node
// becomes current first, because selectNode works from the tree's current index and not from an
// argument.
void TNavigatorForm::TreeView1MouseDown(const QPoint &point)
{
    QModelIndex index = TreeView1->indexAt(point);
    if (!index.isValid())
        return;
    TreeView1->setCurrentIndex(index);
    closePopup();
    // The pop-up is placed in screen coordinates, so the viewport point is converted here.
    selectNode(TreeView1->viewport()->mapToGlobal(point));
}

// Brings the store's selection, the panels, the processing grid and the pop-up into line with the
// tree's current node. The steps before the position check also run when no node is current.
void TNavigatorForm::selectNode(const std::optional<QPoint> &popupAt)
{
    closePopup();
    data::OpenDataStore &store = m_core.OpenData;
    BitBtn8->setEnabled(store.BlockCount() > 0);
    Memo3->hide();
    std::int32_t position = selectedPosition();
    if (store.Tree.count() == 0 || position == 0)
        return;
    // The target is worked out once and shared by the calls below, so the panels, the selection
    // and the display state all speak of the same node.
    data::NodeTarget target = data::locateNode(store, position);
    data::NavigatorPanels panels = data::panelsFor(store, target);
    BitBtn4->setEnabled(panels.Remove);
    BitBtn1->setEnabled(true);
    BitBtn14->setEnabled(true);
    hideActionPanels();
    // The namespace must be written out: a plain selectNode would name this method. The call comes
    // before the grid is updated, since the grid is given store.Selection.ActiveBlock.
    data::selectNode(store, target);
    if (!panels.DisplayCaption.empty())
        Label31->setText(fromUtf8(panels.DisplayCaption));
    DeleteLabel->setText(fromUtf8(panels.DeleteText));
    if (panels.Description) {
        // setPlainText emits textChanged just as typing does. Blocking it keeps the loading of a
        // description from counting as an edit, and BitBtn2 stays off until the user changes the
        // text.
        QSignalBlocker quiet(Memo1);
        Memo1->setPlainText(fromUtf8(store.block(target.Block).Header.Description));
        BitBtn2->setEnabled(false);
    }
    if (panels.StepInformation)
        showStepInformation(target);
    DescriptionPanel->setVisible(panels.Description);
    DisplayPanel->setVisible(panels.Display);
    StepFilterPanel->setVisible(panels.StepFilter);
    StepInfoPanel->setVisible(panels.StepInformation);
    SingleCyclePanel->setVisible(panels.SingleCycle);
    DeletePanel->setVisible(panels.Delete);
    MergePanel->setVisible(panels.Merge);
    if (panels.Display)
        fillDisplayState(target);
    // The grid is a peer handed over through setPeers, so it may still be null.
    if (m_peers.ProcessingGrid != nullptr) {
        m_peers.ProcessingGrid->SyncNavigationGrid(data::isStep(target.Step));
        m_peers.ProcessingGrid->showActiveBlock(store.Selection.ActiveBlock);
    }
    repaintTree();
    // Comes last because the pop-up copies its caption, colour and tick from the controls filled
    // above. It needs a point, which only the right button supplies, a node whose panels allow it
    // and an attached pop-up. The offset sets it 20 pixels to the right of the mouse.
    if (popupAt && panels.PopUp && m_popup)
        m_popup->showFor(Label31->text(), ColorBox1->currentIndex(), CheckBox1->isChecked(),
                *popupAt + QPoint(20, 0));
}

void TNavigatorForm::repaintTree()
{
    TreeView1->viewport()->update();
}

void TNavigatorForm::fillDisplayState(const data::NodeTarget &target)
{
    data::DisplayState state = data::displayState(m_core.OpenData, target);
    ColorBox1->setCurrentIndex(state.ColourIndex);
    CheckBox1->setChecked(state.Shown);
}

// Does nothing unless the target names both a cycle and a step, since both are needed to look the
// step up in its block. The caption from describeStep replaces the panel's initial title.
void TNavigatorForm::showStepInformation(const data::NodeTarget &target)
{
    const data::OpenDataStore &store = m_core.OpenData;
    if (!data::isCycle(target.Cycle) || !data::isStep(target.Step))
        return;
    data::StepInformation info =
            data::describeStep(store.block(target.Block).step(target.Cycle, target.Step),
                    target.Cycle, target.Step, regionalDecimalSeparator());
    StepInfoPanel->setTitle(fromUtf8(info.Caption));
    for (std::size_t k = 0; k < data::StepInformation::RowCount; ++k) {
        StepInfoValues[k]->setText(fromUtf8(info.Rows[k].Value));
        StepInfoUnits[k]->setText(fromUtf8(info.Rows[k].Unit));
    }
    StepInfoComment->setPlainText(fromUtf8(info.DeviceComment));
}

// Walks the positions from 1 to the count and notes Ids instead of positions, because a removal
// renumbers the nodes behind it and a saved position could then point to another node.
std::vector<std::uint32_t> TNavigatorForm::expandedIds() const
{
    std::vector<std::uint32_t> ids;
    for (std::int32_t p = 1; p <= m_core.OpenData.Tree.count(); ++p) {
        QModelIndex index = m_model->indexAt(p);
        if (index.isValid() && TreeView1->isExpanded(index))
            ids.push_back(m_model->nodeId(index));
    }
    return ids;
}

std::uint32_t TNavigatorForm::currentId() const
{
    return m_model->nodeId(TreeView1->currentIndex());
}

// Ids that no longer resolve after the rebuild are skipped, so branches removed by the edit simply
// drop out. If the current node itself is gone, no other node is chosen in its place.
void TNavigatorForm::refreshTree(const std::vector<std::uint32_t> &expanded, std::uint32_t current)
{
    m_model->rebuild();
    for (std::uint32_t id : expanded) {
        QModelIndex index = m_model->indexOfId(id);
        if (index.isValid())
            TreeView1->expand(index);
    }
    QModelIndex index = m_model->indexOfId(current);
    if (index.isValid())
        TreeView1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// The Ids must be taken before the edit, while the model still matches the store. The edit runs at
// once and ahead of the rebuild, so a position read just before the call still fits inside it. The
// definition is in this source file, so a call from another one would not link.
template <typename Edit> void TNavigatorForm::editTree(Edit edit)
{
    std::vector<std::uint32_t> expanded = expandedIds();
    std::uint32_t current = currentId();
    edit();
    refreshTree(expanded, current);
}

// BitBtn4 is only ever switched off here. Switching it on depends on the selected node and is left
// to selectNode.
void TNavigatorForm::updateDataButtons()
{
    const data::OpenDataStore &store = m_core.OpenData;
    bool any = store.Tree.count() > 0;
    BitBtn1->setEnabled(any);
    BitBtn14->setEnabled(any);
    BitBtn8->setEnabled(store.BlockCount() > 0);
    if (store.BlockCount() == 0)
        BitBtn4->setEnabled(false);
}

// Announces the new nodes to the model without a rebuild, so no Ids need saving. This fits only
// nodes added at the end.
void TNavigatorForm::showAddedBlocks()
{
    m_model->appendedNodes();
    updateDataButtons();
}

// Passes on the tick together with the step filter, so the step boxes have a say in which flags
// change. It does not repaint; CheckBox1MouseUp and TreeView1DblClick do that after the call.
void TNavigatorForm::ApplyDisplayFlag()
{
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    data::ApplyDisplayFlag(m_core.OpenData, data::locateNode(m_core.OpenData, position),
            CheckBox1->isChecked(), stepFilter());
}

// Unlike ApplyDisplayFlag, this repaints the tree itself. Here k is an index into the items of
// ColorBox1.
void TNavigatorForm::applyColour(int k)
{
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    data::ApplyColour(m_core.OpenData, data::locateNode(m_core.OpenData, position), k);
    TreeView1->viewport()->update();
}

void TNavigatorForm::Memo1Change()
{
    BitBtn2->setEnabled(true);
}

// The description goes through editTree and not a mere repaint, so the tree is rebuilt with the
// new text and the user's open branches return.
void TNavigatorForm::BitBtn2Click()
{
    closePopup();
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    editTree([&] {
        data::ApplyDescription(m_core.OpenData, data::locateNode(m_core.OpenData, position),
                Memo1->toPlainText().toStdString());
    });
}

// The new state is read from the box, so this must run after the box has changed.
void TNavigatorForm::CheckBox1MouseUp()
{
    closePopup();
    ApplyDisplayFlag();
    TreeView1->viewport()->update();
}

// Flips the display state of a block, data, cycle or step node; other kinds are left alone. The
// flip starts from what CheckBox1 holds and not from the store, so selectNode must have filled the
// box for this node: a ticked box becomes clear, and that is what gets stored.
void TNavigatorForm::TreeView1DblClick()
{
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    switch (m_core.OpenData.Tree.node(position).Kind) {
    case data::TreeNodeKind::Block:
    case data::TreeNodeKind::Data:
    case data::TreeNodeKind::Cycle:
    case data::TreeNodeKind::Step:
        break;
    default:
        return;
    }
    DisplayPanel->show();
    CheckBox1->setChecked(!CheckBox1->isChecked());
    ApplyDisplayFlag();
    TreeView1->viewport()->update();
}

void TNavigatorForm::ColorBox1Change()
{
    closePopup();
    applyColour(ColorBox1->currentIndex());
}

// Changes only the ticks. The data follow when ApplyDisplayFlag or ShowSingleCycle next reads the
// filter.
void TNavigatorForm::BitBtn13Click()
{
    for (QCheckBox *box : StepBoxes)
        box->setChecked(true);
}

void TNavigatorForm::BitBtn12Click()
{
    for (QCheckBox *box : StepBoxes)
        box->setChecked(false);
}

// The text of Edit2 is passed on as typed, and a failed result comes back with a message for the
// user. The tree is repainted in either case.
void TNavigatorForm::ShowSingleCycle()
{
    auto shown = data::ShowSingleCycle(m_core.OpenData, Edit2->text().toStdString(), stepFilter());
    if (!shown)
        showMessage(fromUtf8(shown.message()));
    TreeView1->viewport()->update();
}

void TNavigatorForm::BitBtn15Click()
{
    closePopup();
    ShowSingleCycle();
}

// Edit2 has to be updated first, because ShowSingleCycle takes the cycle number from there.
// Stepping up consults the open data as well as the text, while stepping down needs the text
// alone.
void TNavigatorForm::SpeedButton40Click()
{
    Edit2->setText(QString::number(data::nextSingleCycle(
            m_core.OpenData, Edit2->text().toStdString(), regionalDecimalSeparator())));
    closePopup();
    ShowSingleCycle();
}

void TNavigatorForm::SpeedButton41Click()
{
    Edit2->setText(QString::number(
            data::previousSingleCycle(Edit2->text().toStdString(), regionalDecimalSeparator())));
    closePopup();
    ShowSingleCycle();
}

// Removes the selected node's block, and only when the node is the block itself. The button goes
// off at once and stays off until selectNode finds a removable node again.
void TNavigatorForm::BitBtn4Click()
{
    BitBtn4->setEnabled(false);
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    data::NodeTarget target = data::locateNode(m_core.OpenData, position);
    if (target.Kind != data::TreeNodeKind::Block)
        return;
    editTree([&] { data::RemoveBlock(m_core.OpenData, target.Block); });
    // Leaves no node current, so selectedPosition gives 0 until the next pick. That agrees with
    // the guide text shown and the panels hidden below.
    TreeView1->setCurrentIndex({});
    Memo3->show();
    hideActionPanels();
    updateDataButtons();
}

// Needs no selection, as it clears the whole store. With the block count at 0, updateDataButtons
// then also switches off BitBtn4 and this button.
void TNavigatorForm::BitBtn8Click()
{
    closePopup();
    editTree([&] { data::RemoveAllBlocks(m_core.OpenData); });
    Memo3->show();
    hideActionPanels();
    updateDataButtons();
}

// The panel is hidden before the position check, so it closes even when no node is current.
void TNavigatorForm::BitBtn6Click()
{
    closePopup();
    DeletePanel->hide();
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    editTree([&] {
        data::DeleteNodeData(m_core.OpenData, data::locateNode(m_core.OpenData, position));
    });
    // These panels were filled for the node as it was before the deletion, so they are hidden
    // until another pick fills them again.
    DisplayPanel->hide();
    StepInfoPanel->hide();
    MergePanel->hide();
}

// Follows the pattern of BitBtn6Click: hide the panel, check the position, edit with the branches
// kept, then hide the panels that described the node before the merge.
void TNavigatorForm::BitBtn11Click()
{
    closePopup();
    MergePanel->hide();
    std::int32_t position = selectedPosition();
    if (position == 0)
        return;
    editTree([&] {
        data::MergeSteps(m_core.OpenData, data::locateNode(m_core.OpenData, position));
    });
    DeletePanel->hide();
    DisplayPanel->hide();
}

} // namespace ovalis::ui
