#include "data/NavigatorTree.h"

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
    m_nodes.push_back(std::move(node));
    return count();
}

} // namespace ovalis::data
