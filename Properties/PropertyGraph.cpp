/*
 * Keeps a tree of dotted names in which locks pass downwards. The constructor gives every node a
 * placeholder property, which addProperty later replaces through setProperty. setProperty also
 * installs a control tracker, whose callback runs cascadeMutability when the property's mutability
 * changes; inheritMutability applies the same rule to nodes that arrive later. The node lock has
 * to be recursive, because addProperty holds it while calling addChild and inheritMutability on
 * the same node, and both take it again.
 */
#include "PropertyGraph.h"

#include "IProperties.h"
#include "TPropertyChangeTracker.h"

#include "utilities/Exception.h"

#include <mutex>
#include <utility>

namespace {
const char* const PLACEHOLDER_VALUE = "1";
const char* const CONTROL_TRACKER_SUFFIX = "-ControlTracker";

// Runs in the initialiser list, so a null owner throws before the constructor body calls
// createProperty on it.
Utilities::IProperties* checkedOwner(Utilities::IProperties* owner)
{
    if (owner == nullptr) {
        throw Utilities::Exception("PropertyGraph::PropertyGraph - Invalid parent supplied to node");
    }
    return owner;
}
} // namespace

PropertyGraph::PropertyGraph(Utilities::IProperties* owner, std::string name, std::string path)
    : NamespaceTreeNode(std::move(name), std::move(path)), m_owner(checkedOwner(owner))
{
    PropertyInfo placeholder;
    placeholder.name = getPath();
    placeholder.value = PLACEHOLDER_VALUE;
    setProperty(m_owner->createProperty(std::move(placeholder), Utilities::IProperty::DEFAULT));
}

PropertyGraph::PropertyGraph(Utilities::IProperties* owner, std::string id) : PropertyGraph(owner, id, id) {}

// The control registrations go before the property, so the tracker is taken off a property that
// someone else may keep.
PropertyGraph::~PropertyGraph() = default;

// For the node "Telvane", "Telvane.Network.Port" becomes "Network.Port", the extra 1 dropping the
// dot. "Telvane." would leave nothing, so it is returned whole, trailing dot included.
std::string PropertyGraph::removeSelfIfNeeded(const std::string& path) const
{
    const std::string& name = getName();
    if (path.size() > name.size() && path.compare(0, name.size(), name) == 0) {
        std::string rest = path.substr(name.size() + 1);
        return rest.empty() ? path : rest;
    }
    return path;
}

PropertyGraph::NodePtr PropertyGraph::getChild(const std::string& path) const
{
    return NamespaceTreeNode::getChild(removeSelfIfNeeded(path));
}

PropertyGraph::NodePtr PropertyGraph::addChild(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(nodeLock());
    const std::string relative = removeSelfIfNeeded(path);
    NodePtr node = NamespaceTreeNode::addChild(relative);
    inheritMutability(relative);
    return node;
}

void PropertyGraph::removeChild(const std::string& path)
{
    NamespaceTreeNode::removeChild(removeSelfIfNeeded(path));
}

// Children share this node's owner, and their constructor gives them a placeholder at once.
PropertyGraph::NodePtr PropertyGraph::createNode(const std::string& name, const std::string& path)
{
    return std::make_shared<PropertyGraph>(m_owner, name, path);
}

void PropertyGraph::addProperty(PropertyPtr property)
{
    if (!property) {
        throw Utilities::Exception("PropertyGraph::addProperty - Invalid property supplied to node");
    }
    std::lock_guard<std::recursive_mutex> guard(nodeLock());
    // Copied out first, because the next statement moves the property away and the name is needed
    // again after it.
    const std::string name = property->getName();
    addChild(name)->setProperty(std::move(property));
    // The new property replaced a placeholder that had already been given its parent's lock.
    inheritMutability(removeSelfIfNeeded(name));
}

void PropertyGraph::setProperty(PropertyPtr property)
{
    std::lock_guard<std::recursive_mutex> guard(nodeLock());
    m_property = std::move(property);
    if (!m_property) {
        return;
    }
    const std::string name = m_property->getName();
    // The value callback is null, so only mutability changes reach the node. The other callback
    // captures a plain this; the registration stored below takes the tracker off when the node is
    // destroyed.
    auto tracker = std::make_shared<TPropertyChangeTracker<std::string>>(nullptr, name + CONTROL_TRACKER_SUFFIX,
                                                                         [this](bool) { cascadeMutability(); });
    m_controlRegistrations += std::make_shared<Utilities::PropertyTrackerRegistration>(m_property, tracker);
}

PropertyGraph::PropertyPtr PropertyGraph::getProperty() const
{
    std::lock_guard<std::recursive_mutex> guard(nodeLock());
    return m_property;
}

void PropertyGraph::cascadeMutability() const
{
    // Children take the combined flag, not the flag of the switch that moved: a namespace whose
    // own lock is lifted while a lock above it still holds must keep its subtree locked.
    const PropertyPtr property = getProperty();
    if (!property) {
        return;
    }
    const bool mutableNow = property->isMutable();
    for (const auto& child : getSubTree()) {
        if (const PropertyPtr childProperty = child.second->getProperty()) {
            // A change of the child's mutability fires the child's own control tracker, which
            // carries the lock one level further.
            childProperty->setControlMutable(mutableNow);
        }
    }
}

void PropertyGraph::inheritMutability(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> guard(nodeLock());
    const PropertyGraph* parent = this;
    NodePtr keep;
    // Works from the top down, so a parent's flag is settled before its child reads it: below a
    // locked "Network", the path "Tls.Version" locks "Tls" first and then "Version".
    for (const auto& component : Cxx::split(path, delimiter())) {
        // One child looked up, not the whole level copied: this runs for every property added.
        NodePtr found = component.empty() ? nullptr : parent->NamespaceTreeNode::getChild(component);
        if (!found) {
            return;
        }
        const PropertyPtr parentProperty = parent->getProperty();
        const PropertyPtr childProperty = found->getProperty();
        if (parentProperty && childProperty) {
            childProperty->setControlMutable(parentProperty->isMutable());
        }
        // Keeps the node that parent points to alive while the next component is looked up.
        keep = std::move(found);
        parent = keep.get();
    }
}

PropertyGraph::SubTree PropertyGraph::getSubTree() const
{
    SubTree subTree;
    for (const auto& child : findChildren("*")) {
        subTree[child->getName()] = child;
    }
    return subTree;
}

PropertyGraph::PropertyMap PropertyGraph::getAllProperties() const
{
    PropertyMap all;
    if (const PropertyPtr property = getProperty()) {
        all.emplace(getPath(), property);
    }
    for (const auto& child : getSubTree()) {
        for (auto& entry : child.second->getAllProperties()) {
            all.insert(std::move(entry));
        }
    }
    return all;
}

// True for a namespace as well, since its node exists and carries a placeholder.
bool PropertyGraph::doesPropertyExist(const std::string& path) const
{
    return getChild(path) != nullptr;
}
