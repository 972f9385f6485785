#pragma once

#include "core/data/OpenDataStore.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <vector>

namespace ovalis::ui {

/// The navigator tree of the open data as a Qt model: one item per node of the core's tree, in
/// its order. An index carries its node's Id, which outlives removals before it.
class NavigatorTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit NavigatorTreeModel(const data::OpenDataStore &store, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /// The TreePosition of an index; 0 for none.
    std::int32_t position(const QModelIndex &index) const;
    /// The index of the node at a TreePosition; invalid for 0 or a position outside the tree.
    QModelIndex indexAt(std::int32_t position) const;
    /// The Id of an index's node; 0 for none.
    std::uint32_t nodeId(const QModelIndex &index) const;
    /// The index of the node with Id `id`; invalid when it is gone.
    QModelIndex indexOfId(std::uint32_t id) const;

    /// Shows the top-level nodes the store's tree gained at its end.
    void appendedNodes();
    /// Shows the tree after nodes were removed or renamed anywhere.
    void rebuild();

private:
    void index();

    const data::OpenDataStore &m_store;
    std::vector<std::vector<std::int32_t>> m_children; ///< [0] top level, then per position
    std::vector<std::int32_t> m_row; ///< row under the parent, per position
    std::vector<std::int32_t> m_parent; ///< parent position, per position
    std::vector<std::uint32_t> m_id; ///< node Id, per position
    std::vector<std::int32_t> m_positionOfId; ///< 0 for an Id whose node is gone
};

/// Draws the tree's items: white, or light blue with navy text when selected, and beside cycle
/// and step nodes the marks of what is shown and which is active.
class NavigatorTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    /// `colour` gives the colour of a colour index; `drawing` is false while a file is read.
    NavigatorTreeDelegate(const data::OpenDataStore &store, const NavigatorTreeModel &model,
            std::function<QColor(int)> colour, std::function<bool()> drawing,
            QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
            const QModelIndex &index) const override;

private:
    const data::OpenDataStore &m_store;
    const NavigatorTreeModel &m_model;
    std::function<QColor(int)> m_colour;
    std::function<bool()> m_drawing;
};

} // namespace ovalis::ui
