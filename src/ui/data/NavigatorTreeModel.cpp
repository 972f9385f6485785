/*
 * Presents the store's node tree to Qt views and paints its rows. The model keeps its own arrays
 * of children, rows, parents and Ids, rebuilt by index(), and answers structural questions from
 * them, while texts are read from the store. Positions count from 1 and shift when nodes are
 * removed, so a QModelIndex carries the node's Id and position() translates it back. After the
 * store's tree changes, appendedNodes() or rebuild() must be called to bring the arrays and views
 * up to date. The delegate uses the same translation to find the marks it draws beside a row.
 */
#include "ui/data/NavigatorTreeModel.h"

#include "core/data/NavigatorView.h"
#include "ui/widgets/NamedControls.h"

#include <QPainter>
#include <QTreeView>

namespace ovalis::ui {

NavigatorTreeModel::NavigatorTreeModel(const data::OpenDataStore &store, QObject *parent)
    : QAbstractItemModel(parent),
      m_store(store)
{
    index();
}

// Slot 0 of the arrays stands for the top level, so `count + 1` entries are needed. Nodes 1 to 4
// with parents 0, 1, 1, 0 give children {1, 4} at slot 0 and {2, 3} at slot 1, and rows 0, 0, 1,
// 1.
void NavigatorTreeModel::index()
{
    const data::NavigatorTree &tree = m_store.Tree;
    auto count = static_cast<std::size_t>(tree.count());
    m_children.assign(count + 1, {});
    m_row.assign(count + 1, 0);
    m_parent.assign(count + 1, 0);
    m_id.assign(count + 1, 0);
    m_positionOfId.assign(tree.nextId(), 0);
    for (std::int32_t p = 1; p <= tree.count(); ++p) {
        const data::TreeNode &node = tree.node(p);
        auto &siblings = m_children[static_cast<std::size_t>(node.Parent)];
        // The row is the number of siblings so far, so it must be read before the node is added to
        // them.
        m_row[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(siblings.size());
        siblings.push_back(p);
        m_parent[static_cast<std::size_t>(p)] = node.Parent;
        m_id[static_cast<std::size_t>(p)] = node.Id;
        if (node.Id < m_positionOfId.size())
            m_positionOfId[node.Id] = p;
    }
}

std::int32_t NavigatorTreeModel::position(const QModelIndex &index) const
{
    if (!index.isValid())
        return 0;
    // An Id whose node was removed maps to 0 after index() has run, so an old index resolves to no
    // node instead of to its neighbour.
    auto id = static_cast<std::size_t>(index.internalId());
    return id < m_positionOfId.size() ? m_positionOfId[id] : 0;
}

QModelIndex NavigatorTreeModel::indexAt(std::int32_t position) const
{
    // Only the model's own index is consulted: the store may already have changed while a
    // view asks during a reset.
    if (position < 1 || static_cast<std::size_t>(position) >= m_row.size())
        return {};
    auto p = static_cast<std::size_t>(position);
    return createIndex(m_row[p], 0, static_cast<quintptr>(m_id[p]));
}

std::uint32_t NavigatorTreeModel::nodeId(const QModelIndex &index) const
{
    return position(index) == 0 ? 0 : static_cast<std::uint32_t>(index.internalId());
}

QModelIndex NavigatorTreeModel::indexOfId(std::uint32_t id) const
{
    return id < m_positionOfId.size() ? indexAt(m_positionOfId[id]) : QModelIndex();
}

QModelIndex NavigatorTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    std::int32_t parentPosition = position(parent);
    // An invalid parent means the top level, but a valid one at position 0 is a node that is gone.
    // Without this test its lookup would read slot 0 and return top-level items.
    if (parent.isValid() && parentPosition == 0)
        return {};
    const auto &children = m_children[static_cast<std::size_t>(parentPosition)];
    if (static_cast<std::size_t>(row) >= children.size())
        return {};
    return indexAt(children[static_cast<std::size_t>(row)]);
}

QModelIndex NavigatorTreeModel::parent(const QModelIndex &child) const
{
    std::int32_t p = position(child);
    return p == 0 ? QModelIndex() : indexAt(m_parent[static_cast<std::size_t>(p)]);
}

int NavigatorTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's tree models expect.
    if (parent.column() > 0)
        return 0;
    std::int32_t p = position(parent);
    if (parent.isValid() && p == 0)
        return 0;
    return static_cast<int>(m_children[static_cast<std::size_t>(p)].size());
}

int NavigatorTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant NavigatorTreeModel::data(const QModelIndex &index, int role) const
{
    std::int32_t p = position(index);
    // The store can have shrunk before the arrays are rebuilt, so the position is also checked
    // against the live tree.
    if (p == 0 || p > m_store.Tree.count() || role != Qt::DisplayRole)
        return {};
    return fromUtf8(m_store.Tree.node(p).Text);
}

void NavigatorTreeModel::appendedNodes()
{
    auto before = static_cast<int>(m_children[0].size());
    int after = 0;
    for (std::int32_t p = 1; p <= m_store.Tree.count(); ++p)
        after += m_store.Tree.node(p).Parent == 0 ? 1 : 0;
    // With no top-level node gained there is no row range to announce, so the whole model is
    // reset.
    if (after <= before) {
        rebuild();
        return;
    }
    // Qt wants the new rows announced before the model changes, so the count comes from the store
    // while the arrays are still old. From 3 to 5 top-level nodes announces rows 3 and 4. Existing
    // nodes must have kept their places.
    beginInsertRows({}, before, after - 1);
    index();
    endInsertRows();
}

void NavigatorTreeModel::rebuild()
{
    // The arrays may change only between the two reset calls; afterwards views drop their old
    // indexes and ask again.
    beginResetModel();
    index();
    endResetModel();
}

NavigatorTreeDelegate::NavigatorTreeDelegate(const data::OpenDataStore &store,
        const NavigatorTreeModel &model, std::function<QColor(int)> colour,
        std::function<bool()> drawing, QObject *parent)
    : QStyledItemDelegate(parent),
      m_store(store),
      m_model(model),
      m_colour(std::move(colour)),
      m_drawing(std::move(drawing))
{ }

namespace {

    void line(QPainter &painter, int x1, int y1, int x2, int y2)
    {
        painter.drawLine(x1, y1, x2, y2);
    }

    /// Three lines at y + 6..8, or one at y + 7, from x + left to x + left + 15.
    void shownLines(QPainter &painter, int x, int y, int left, bool all)
    {
        for (int dy = all ? 6 : 7; dy <= (all ? 8 : 7); ++dy)
            line(painter, x + left, y + dy, x + left + 15, y + dy);
    }

    // Sets its own black pen and leaves it set, so the caller must choose the colour again before
    // drawing more.
    void cross(QPainter &painter, int x, int y, int left)
    {
        painter.setPen(Qt::black);
        line(painter, x + left + 4, y + 9, x + left, y + 5);
        line(painter, x + left, y + 9, x + left + 4, y + 5);
    }

    // A filled disc of seven horizontal lines, 8 pixels wide at the middle, in the painter's
    // current pen.
    void circle(QPainter &painter, int x, int y, int left)
    {
        line(painter, x + left + 2, y + 4, x + left + 5, y + 4);
        line(painter, x + left + 2, y + 10, x + left + 5, y + 10);
        for (int dy : {5, 6, 8, 9})
            line(painter, x + left + 1, y + dy, x + left + 6, y + dy);
        line(painter, x + left, y + 7, x + left + 7, y + 7);
    }

} // namespace

void NavigatorTreeDelegate::paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Must come before any use of the index or the store, which may be changing while a file is
    // read.
    if (!m_drawing())
        return;
    bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->fillRect(option.rect, selected ? QColor(166, 202, 240) : QColor(Qt::white));
    painter->setPen(selected ? QColor(0, 0, 128) : QColor(Qt::black));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            index.data(Qt::DisplayRole).toString());

    std::int32_t p = m_model.position(index);
    if (p != 0) {
        data::NodeTarget target = data::locateNode(m_store, p);
        if (auto mark = data::treeMarkFor(m_store, target)) {
            // The marks stand at fixed places from the left edge of the item's row.
            int depth = m_store.Tree.levelOf(p);
            const auto *view = qobject_cast<const QTreeView *>(option.widget);
            int indent = view ? view->indentation() : 19;
            // The item's rectangle starts after the indentation, so it is taken off again to line
            // the marks up across levels. At depth 1 with an indent of 19, a left edge of 57 gives
            // 19.
            int x = option.rect.left() - indent * (depth + 1);
            // Centres a mark area 15 pixels high: a row of 21 starts it 3 pixels down.
            int y = option.rect.top() + (option.rect.height() - 15) / 2;
            bool step = target.Kind == data::TreeNodeKind::Step;
            int left = step ? 131 : 123;
            QColor colour = m_colour(mark->ColourIndex);
            painter->setPen(colour);
            if (mark->Shown == data::TreeMark::Lines::None)
                cross(*painter, x, y, left - 2);
            else
                shownLines(*painter, x, y, left, mark->Shown == data::TreeMark::Lines::All);
            if (mark->Active) {
                // Needed after cross(), which leaves the pen black.
                painter->setPen(colour);
                circle(*painter, x, y, step ? 135 : 127);
            }
        }
    }
    painter->restore();
}

} // namespace ovalis::ui
