#pragma once

#include "utilities/Cxx.h"
#include "utilities/Exception.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Utilities {

// The message of the exception that every tree operation throws for a malformed path.
std::string namespaceTreePathErrorMessage(const std::string& delimiter);

// Base of a tree of named nodes addressed by paths relative to a node ("a.b.c" below the node,
// whose first component names a child, never the node itself).
//
// T is the concrete node class, derived from NamespaceTreeNode<T>; it supplies a static
// `delimiter()` (a one-character text) and `createNode(name, path)`.
//
// Ownership: a parent owns its children through shared pointers and has no link back; a node taken
// out of the tree lives on, with its subtree, as long as someone holds it.
//
// Threads: every node has its own recursive lock. Each operation holds the lock of the node it was
// called on for its whole run and takes a further node's lock while it uses that node's children,
// always parent before child. Operations re-enter the lock on the same thread (overrides call the
// base versions, `addChild` calls `createNode`).
//
// Errors: a path or pattern that is empty or begins or ends with the delimiter throws
// Utilities::Exception before anything changes.
template <class T> class NamespaceTreeNode {
public:
    using NodePtr = std::shared_ptr<T>;

    virtual ~NamespaceTreeNode() = default;

    NamespaceTreeNode(const NamespaceTreeNode&) = delete;
    NamespaceTreeNode& operator=(const NamespaceTreeNode&) = delete;

    // The node at the path below this one, or an empty pointer.
    virtual NodePtr getChild(const std::string& path) const;

    // Every node below this one that matches the pattern: "*" matches one level, "**" followed by
    // more components one or more levels, "**" last exactly one level. This node never matches.
    virtual std::vector<NodePtr> findChildren(const std::string& pattern) const;

    // Makes the node at the path, with any missing node on the way; an existing node at the end of
    // the path is replaced, subtree and all.
    virtual NodePtr addChild(const std::string& path);

    // Takes the node at the path out of its parent; a missing node or parent is no error.
    virtual void removeChild(const std::string& path);

    virtual NodePtr createNode(const std::string& name, const std::string& path) = 0;

    virtual void validatePath(const std::string& path) const;

    const std::string& getName() const { return m_name; }
    const std::string& getPath() const { return m_path; }

    // Non-empty parts joined with the delimiter; no parts or only empty ones give "".
    static std::string makePath(const std::vector<std::string>& parts);

protected:
    using Components = std::vector<std::string>;

    NamespaceTreeNode(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}

    // Recursive worker of findChildren: matches the components [first, end) below this node.
    void findChildren(Components::const_iterator first, Components::const_iterator end,
                      std::vector<NodePtr>& result) const;

    // The child of that name, made with the given path when missing. Runs inside addChild, which
    // holds this node's lock.
    NodePtr getNodeOrAddIfNotFound(const std::string& name, std::string path);

    std::recursive_mutex& nodeLock() const { return m_lock; }

private:
    static NamespaceTreeNode& base(T& node) { return node; }
    static const NamespaceTreeNode& base(const T& node) { return node; }

    mutable std::recursive_mutex m_lock;
    const std::string m_name;
    const std::string m_path;
    std::unordered_map<std::string, NodePtr> m_children;
};

template <class T> void NamespaceTreeNode<T>::validatePath(const std::string& path) const
{
    const std::string delimiter = T::delimiter();
    const bool bad = path.empty() || path.compare(0, delimiter.size(), delimiter) == 0 ||
                     (path.size() >= delimiter.size() &&
                      path.compare(path.size() - delimiter.size(), delimiter.size(), delimiter) == 0);
    if (bad) {
        throw Exception(namespaceTreePathErrorMessage(delimiter));
    }
}

template <class T> typename NamespaceTreeNode<T>::NodePtr NamespaceTreeNode<T>::getChild(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    validatePath(path);
    const Components components = Cxx::split(path, T::delimiter());
    NodePtr current;
    const NamespaceTreeNode* node = this;
    for (const auto& component : components) {
        std::lock_guard<std::recursive_mutex> nodeGuard(node->m_lock);
        const auto found = node->m_children.find(component);
        if (found == node->m_children.end()) {
            return NodePtr();
        }
        current = found->second;
        node = &base(*current);
    }
    return current;
}

template <class T>
typename NamespaceTreeNode<T>::NodePtr NamespaceTreeNode<T>::getNodeOrAddIfNotFound(const std::string& name,
                                                                                    std::string path)
{
    const auto found = m_children.find(name);
    if (found != m_children.end()) {
        return found->second;
    }
    NodePtr node = createNode(name, path);
    m_children[name] = node;
    return node;
}

template <class T> typename NamespaceTreeNode<T>::NodePtr NamespaceTreeNode<T>::addChild(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    validatePath(path);
    const std::string delimiter = T::delimiter();
    // split drops a trailing empty piece, which validatePath has already ruled out.
    const Components components = Cxx::split(path, delimiter);
    std::string runningPath = m_name + delimiter + components.front();
    if (components.size() == 1) {
        NodePtr node = createNode(components.front(), runningPath);
        m_children[components.front()] = node;
        return node;
    }
    NodePtr parent = getNodeOrAddIfNotFound(components.front(), runningPath);
    for (std::size_t k = 1; k + 1 < components.size(); ++k) {
        runningPath += delimiter + components[k];
        NamespaceTreeNode& parentNode = base(*parent);
        std::lock_guard<std::recursive_mutex> parentGuard(parentNode.m_lock);
        parent = parentNode.getNodeOrAddIfNotFound(components[k], runningPath);
    }
    runningPath += delimiter + components.back();
    NodePtr node = createNode(components.back(), runningPath);
    NamespaceTreeNode& parentNode = base(*parent);
    std::lock_guard<std::recursive_mutex> parentGuard(parentNode.m_lock);
    parentNode.m_children[components.back()] = node;
    return node;
}

template <class T> void NamespaceTreeNode<T>::removeChild(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    validatePath(path);
    const std::string delimiter = T::delimiter();
    const auto last = path.rfind(delimiter);
    if (last == std::string::npos) {
        m_children.erase(path);
        return;
    }
    // Virtual on purpose: a derived tree that rewrites paths resolves the parent its own way.
    const NodePtr parent = getChild(path.substr(0, last));
    if (!parent) {
        return;
    }
    NamespaceTreeNode& parentNode = base(*parent);
    std::lock_guard<std::recursive_mutex> parentGuard(parentNode.m_lock);
    parentNode.m_children.erase(path.substr(last + delimiter.size()));
}

template <class T>
std::vector<typename NamespaceTreeNode<T>::NodePtr> NamespaceTreeNode<T>::findChildren(const std::string& pattern) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    validatePath(pattern);
    const Components components = Cxx::split(pattern, T::delimiter());
    std::vector<NodePtr> result;
    findChildren(components.begin(), components.end(), result);
    return result;
}

template <class T>
void NamespaceTreeNode<T>::findChildren(Components::const_iterator first, Components::const_iterator end,
                                        std::vector<NodePtr>& result) const
{
    if (first == end) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::string& component = *first;
    const bool multiLevel = component == "**";
    const bool wildcard = multiLevel || component == "*";
    const auto rest = first + 1;
    for (const auto& entry : m_children) {
        if (!wildcard && entry.first != component) {
            continue;
        }
        const NamespaceTreeNode& child = base(*entry.second);
        if (rest == end) {
            result.push_back(entry.second);
            continue;
        }
        child.findChildren(rest, end, result);
        if (multiLevel) {
            child.findChildren(first, end, result);
        }
    }
}

template <class T> std::string NamespaceTreeNode<T>::makePath(const std::vector<std::string>& parts)
{
    std::string path;
    for (const auto& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!path.empty()) {
            path += T::delimiter();
        }
        path += part;
    }
    return path;
}

} // namespace Utilities
