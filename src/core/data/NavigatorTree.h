#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::data {

/// What a node of the navigator tree stands for.
enum class TreeNodeKind : std::uint8_t {
    Block, ///< a block: "file (block name)"
    Info, ///< "Информация"
    InfoLine, ///< one line under "Информация"
    Data, ///< "Экспериментальные данные"
    Cycle, ///< "Цикл:  n"
    PhysicalCycle, ///< "Физический номер цикла: n"
    Step, ///< "Шаг:  n"
};

/// One node; Parent is the TreePosition of its parent, 0 for a top-level node. Cycle and Step
/// address the data a cycle or step node stands for, so a node is mapped to its slot by
/// number, never by counting its neighbours.
struct TreeNode
{
    std::string Text; ///< UTF-8
    std::int32_t Parent = 0;
    TreeNodeKind Kind = TreeNodeKind::Block;
    std::int32_t Cycle = 0;
    std::int32_t Step = 0;
    /// Set by the tree when the node is added and never reused, so that a window can keep
    /// hold of a node while the nodes before it come and go.
    std::uint32_t Id = 0;
};

/// The navigator tree as plain data: the nodes in display order, a node's TreePosition being its
/// 1-based place in that order. The navigator window shows it; the core fills it.
class NavigatorTree
{
public:
    std::int32_t count() const { return static_cast<std::int32_t>(m_nodes.size()); }

    /// The node at TreePosition 1..count(); any other position throws std::out_of_range.
    const TreeNode &node(std::int32_t position) const;
    TreeNode &node(std::int32_t position);

    /// Adds a node at the end of the display order and returns its TreePosition; the parent
    /// is 0 or an existing position on the last branch, so that the order stays the display
    /// order. A parent outside the tree throws std::out_of_range.
    std::int32_t addNode(TreeNode node);

    /// The number of nodes in the subtree of the node at `position`, the node included: in
    /// display order they are positions position .. position + size - 1.
    std::int32_t subtreeSize(std::int32_t position) const;

    /// Removes the node at `position` with its descendants, moves the nodes behind them up and
    /// returns how many nodes went.
    std::int32_t removeSubtree(std::int32_t position);

    /// The position of the top-level node above the node at `position` (the node itself when
    /// it is top-level).
    std::int32_t rootOf(std::int32_t position) const;

    /// The 1-based place of a top-level node among the top-level nodes.
    std::int32_t topLevelIndex(std::int32_t rootPosition) const;

    /// The depth of a node: 0 for a top-level node.
    int levelOf(std::int32_t position) const;

    /// The 1-based place of a node among its parent's children.
    std::int32_t childIndex(std::int32_t position) const;

    void clear() { m_nodes.clear(); }

    /// Takes room for `count` nodes in all, so that adding up to that many cannot fail.
    void reserve(std::size_t count) { m_nodes.reserve(count); }

    /// The Id the next added node gets; every Id below it was given once.
    std::uint32_t nextId() const { return m_nextId; }

private:
    std::size_t index(std::int32_t position) const;

    std::vector<TreeNode> m_nodes;
    std::uint32_t m_nextId = 1;
};

} // namespace ovalis::data
