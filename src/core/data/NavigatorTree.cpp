/*
 * Keeps the navigator tree as one flat list in display order, where a node refers to its parent by
 * 1-based position. Parents come before their children and a subtree is an unbroken run, so sizes,
 * roots and places are found by scanning without child lists. Removing nodes shifts later
 * positions, and holders of positions outside the tree must adjust their own.
 */
#include "core/data/NavigatorTree.h"

#include <stdexcept>

namespace ovalis::data {

std::size_t NavigatorTree::index(std::int32_t position) const
{
    if (position < 1 || position > count())
        throw std::out_of_range("tree position " + std::to_string(position));
    return static_cast<std::size_t>(position - 1);
}

const TreeNode &NavigatorTree::node(std::int32_t position) const
{
    return m_nodes[index(position)];
}

TreeNode &NavigatorTree::node(std::int32_t position)
{
    return m_nodes[index(position)];
}

std::int32_t NavigatorTree::addNode(TreeNode node)
{
    if (node.Parent < 0 || node.Parent > count())
        throw std::out_of_range("tree parent " + std::to_string(node.Parent));
    node.Id = m_nextId++;
    m_nodes.push_back(std::move(node));
    return count();
}

std::int32_t NavigatorTree::subtreeSize(std::int32_t position) const
{
    // Called only for its range check; the result is not needed.
    index(position);
    // Display order is pre-order: the subtree ends at the first later node whose parent lies
    // before the node.
    std::int32_t end = position + 1;
    // With parents 0, 1, 2, 1, 0 the subtree of node 1 ends before node 5, so its size is 4.
    while (end <= count() && m_nodes[static_cast<std::size_t>(end - 1)].Parent >= position)
        ++end;
    return end - position;
}

std::int32_t NavigatorTree::removeSubtree(std::int32_t position)
{
    std::int32_t n = subtreeSize(position);
    auto first = m_nodes.begin() + (position - 1);
    m_nodes.erase(first, first + n);
    for (auto it = m_nodes.begin() + (position - 1); it != m_nodes.end(); ++it) {
        // No remaining node has its parent in the removed run, so a parent above `position` lies
        // behind that run: removing 3 nodes at 4 turns parent 9 into 6.
        if (it->Parent > position)
            it->Parent -= n;
    }
    return n;
}

std::int32_t NavigatorTree::rootOf(std::int32_t position) const
{
    // Ends because addNode accepts only parents already in the list, so each move goes to a
    // smaller position.
    while (node(position).Parent != 0)
        position = node(position).Parent;
    return position;
}

std::int32_t NavigatorTree::topLevelIndex(std::int32_t rootPosition) const
{
    index(rootPosition);
    std::int32_t k = 0;
    for (std::int32_t p = 1; p <= rootPosition; ++p)
        k += m_nodes[static_cast<std::size_t>(p - 1)].Parent == 0 ? 1 : 0;
    return k;
}

int NavigatorTree::levelOf(std::int32_t position) const
{
    int level = 0;
    for (std::int32_t p = node(position).Parent; p != 0; p = node(p).Parent)
        ++level;
    return level;
}

std::int32_t NavigatorTree::childIndex(std::int32_t position) const
{
    std::int32_t parent = node(position).Parent;
    std::int32_t k = 0;
    // Children follow their parent, so counting starts just behind it. For a top-level node the
    // parent is 0 and the count covers the top-level nodes from position 1.
    for (std::int32_t p = parent + 1; p <= position; ++p)
        k += m_nodes[static_cast<std::size_t>(p - 1)].Parent == parent ? 1 : 0;
    return k;
}

} // namespace ovalis::data
