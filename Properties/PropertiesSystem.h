#pragma once

#include "IProperties.h"
#include "PropertyGraph.h"

#include "utilities/SafePtr.h"

#include <initializer_list>
#include <memory>
#include <string>

// The setting that lets the automation interface change locked settings, below the root id.
constexpr const char AUTOMATION_API_RESTRICTED_PROPERTY[] = "Properties.AutomationApi.UnRestricted";

namespace Utilities {

// "Root" for an empty id; an id with dots loses its empty pieces (".a..b." becomes "a.b").
std::string sanitizeRoot(const std::string& rootId);

// The property system of one namespace: a tree of PropertyGraph nodes under the root id, and
// optionally a parent system that answers for names this one lacks.
//
// Sources: CODE and ADMIN_CONFIG are always unrestricted, AUTOMATIONAPI while the setting
// AUTOMATION_API_RESTRICTED_PROPERTY is true, every other source may change only what is mutable.
//
// Threads: no lock of its own; the tree serialises its operations (see PropertyGraph) and each
// property locks itself (see Property). A child system must be released before its parent.
class PropertiesSystem : public IProperties {
public:
    explicit PropertiesSystem(std::string rootId);
    PropertiesSystem(std::string rootId, std::initializer_list<PropertyInfo> infos);
    // A child whose root id is the parent's, ".", and subId. Throws Utilities::Exception
    // "Resource is not valid" for a null parent.
    PropertiesSystem(std::string subId, const IProperties* parent);
    ~PropertiesSystem() override;

    PropertiesSystem(const PropertiesSystem&) = delete;
    PropertiesSystem& operator=(const PropertiesSystem&) = delete;

    void registerProperty(PropertyInfo info, Source source) override;
    bool addProperty(PropertyInfo info, Source source) override;
    bool doesPropertyExist(const std::string& name) const override;
    std::shared_ptr<IProperty> getProperty(const std::string& name) const override;
    PropertyMap properties() const override;
    PropertyList filterProperties(Filter filter) const override;
    bool isSourceUnrestricted(const Source& source) const override;
    void parseProperties(const std::shared_ptr<IPropertyParser>& parser) override;
    std::string getRootId() const override { return m_rootId; }
    std::shared_ptr<IProperty> createProperty(PropertyInfo info, Source source) const override;
    std::shared_ptr<IProperties> createSubProperties(std::string subId) const override;
    void setPropertyValue(const std::string& name, const std::string& value, const Source& source) override;
    std::string getPropertyValue(const std::string& name) const override;
    IProperty* operator[](const std::string& name) const override;
    void removeProperty(const std::string& name) override;
    bool hasMutableSuffix(const std::string& name) const override;

    std::string applyRootToProperty(const std::string& name) const;
    std::string removeIsMutableFlag(const std::string& name) const;
    void addControlProperties();

private:
    // The full name without a companion suffix.
    std::string keyOf(const std::string& name) const;
    std::shared_ptr<IProperty> findOwnProperty(const std::string& key) const;

    std::string m_rootId;
    const IProperties* m_parent = nullptr;
    std::shared_ptr<PropertyGraph> m_graph;
};

} // namespace Utilities
