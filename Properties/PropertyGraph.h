#pragma once

#include "IProperty.h"
#include "PropertyTrackerManager.h"

#include "utilities/NamespaceTree/NamespaceTreeNode.h"

#include <map>
#include <memory>
#include <string>

namespace Utilities {
class IProperties;
}

// One node of a property system's tree of dotted names. Every node carries a property: the
// registered one, or for a namespace a placeholder with the value "1", so every name has a value
// and a mutability.
//
// Mutability cascade: each node watches its own property through a control tracker; when the
// property's mutability changes, the control flag of every direct child's property takes the
// node's combined mutability, and so on down the tree. The same rule is applied to nodes that are
// added later, so a setting that appears below a locked namespace starts locked.
//
// Threads: the tree operations hold the node's recursive lock (see NamespaceTreeNode); the owner
// system addresses only its root node, with full names.
class PropertyGraph : public Utilities::NamespaceTreeNode<PropertyGraph> {
public:
    using PropertyPtr = std::shared_ptr<Utilities::IProperty>;
    using SubTree = std::map<std::string, NodePtr>;
    using PropertyMap = std::map<std::string, PropertyPtr>;

    // Throws Utilities::Exception for a null owner. The owner is not owned and outlives the node.
    PropertyGraph(Utilities::IProperties* owner, std::string name, std::string path);
    PropertyGraph(Utilities::IProperties* owner, std::string id);
    ~PropertyGraph() override;

    static std::string delimiter() { return "."; }

    // These three accept a path that starts with this node's name and strip it first.
    NodePtr getChild(const std::string& path) const override;
    NodePtr addChild(const std::string& path) override;
    void removeChild(const std::string& path) override;
    NodePtr createNode(const std::string& name, const std::string& path) override;

    // Puts the property at the node of its name, making the nodes on the way. Throws
    // Utilities::Exception for a null property.
    virtual void addProperty(PropertyPtr property);

    // Replaces the node's property and installs the control tracker on it.
    void setProperty(PropertyPtr property);
    PropertyPtr getProperty() const;
    SubTree getSubTree() const;
    // This node's property and every one below it, by full path.
    PropertyMap getAllProperties() const;
    bool doesPropertyExist(const std::string& path) const;
    std::string removeSelfIfNeeded(const std::string& path) const;

private:
    void cascadeMutability() const;
    // Gives each node along the path the mutability its parent imposes.
    void inheritMutability(const std::string& path) const;

    Utilities::IProperties* m_owner;
    PropertyPtr m_property;
    Utilities::PropertyTrackerManager m_controlRegistrations;
};
