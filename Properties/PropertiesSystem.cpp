#include "PropertiesSystem.h"

#include "Property.h"

#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <utility>

namespace Utilities {

namespace {

const std::string DELIMITER = ".";
const std::string MUTABLE_SUFFIX = ".IsMutable";
const std::string DEFAULT_ROOT = "Root";

// An exact test: names reach the system already trimmed, and a companion must match to the letter.
bool endsWithSuffix(const std::string& name)
{
    return name.size() >= MUTABLE_SUFFIX.size() &&
           name.compare(name.size() - MUTABLE_SUFFIX.size(), MUTABLE_SUFFIX.size(), MUTABLE_SUFFIX) == 0;
}

bool readBool(const std::string& text)
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, text);
    return value;
}

const IProperties* checkedParent(const IProperties* parent)
{
    return SafePtr<const IProperties*>(parent);
}

} // namespace

std::string sanitizeRoot(const std::string& rootId)
{
    if (rootId.empty()) {
        return DEFAULT_ROOT;
    }
    if (rootId.find(DELIMITER) == std::string::npos) {
        return rootId;
    }
    return Cxx::mergeStrings(DELIMITER, Cxx::split(rootId, DELIMITER));
}

PropertiesSystem::PropertiesSystem(std::string rootId) : m_rootId(sanitizeRoot(rootId))
{
    m_graph = std::make_shared<PropertyGraph>(this, m_rootId);
    addControlProperties();
}

PropertiesSystem::PropertiesSystem(std::string rootId, std::initializer_list<PropertyInfo> infos)
    : PropertiesSystem(std::move(rootId))
{
    for (const auto& info : infos) {
        registerProperty(info, IProperty::DEFAULT);
    }
}

PropertiesSystem::PropertiesSystem(std::string subId, const IProperties* parent) : m_parent(checkedParent(parent))
{
    m_rootId = sanitizeRoot(Cxx::mergeStrings(DELIMITER, {m_parent->getRootId(), subId}));
    m_graph = std::make_shared<PropertyGraph>(this, m_rootId);
}

PropertiesSystem::~PropertiesSystem() = default;

std::string PropertiesSystem::applyRootToProperty(const std::string& name) const
{
    return name.compare(0, m_rootId.size(), m_rootId) == 0 ? name : m_rootId + DELIMITER + name;
}

std::string PropertiesSystem::removeIsMutableFlag(const std::string& name) const
{
    return endsWithSuffix(name) ? name.substr(0, name.size() - MUTABLE_SUFFIX.size()) : name;
}

bool PropertiesSystem::hasMutableSuffix(const std::string& name) const
{
    return endsWithSuffix(name);
}

std::string PropertiesSystem::keyOf(const std::string& name) const
{
    return removeIsMutableFlag(applyRootToProperty(name));
}

void PropertiesSystem::addControlProperties()
{
    PropertyInfo info;
    info.name = m_rootId + DELIMITER + AUTOMATION_API_RESTRICTED_PROPERTY;
    info.value = Cxx::Internal::toString<bool>()(false);
    info.isMutable = false;
    registerProperty(std::move(info), IProperty::DEFAULT);
}

void PropertiesSystem::registerProperty(PropertyInfo info, Source source)
{
    if (info.name.empty()) {
        throw Exception("Property can not have an empty name");
    }
    std::string fullName = applyRootToProperty(info.name);
    if (findOwnProperty(fullName)) {
        throw Exception("Property registered with name: " + fullName);
    }
    if (endsWithSuffix(info.name)) {
        throw Exception("Properties that end with .IsMutable should not be directly added " + fullName);
    }
    info.name = std::move(fullName);
    m_graph->addProperty(createProperty(std::move(info), source));
}

bool PropertiesSystem::addProperty(PropertyInfo info, Source source)
{
    if (doesPropertyExist(info.name)) {
        return false;
    }
    registerProperty(std::move(info), source);
    return true;
}

std::shared_ptr<IProperty> PropertiesSystem::findOwnProperty(const std::string& key) const
{
    // The root id alone names the root node, so that "<root>.IsMutable" locks the whole tree.
    if (key == m_rootId) {
        return m_graph->getProperty();
    }
    const auto node = m_graph->getChild(key);
    return node ? node->getProperty() : nullptr;
}

bool PropertiesSystem::doesPropertyExist(const std::string& name) const
{
    if (findOwnProperty(keyOf(name))) {
        return true;
    }
    return m_parent != nullptr && m_parent->doesPropertyExist(name);
}

std::shared_ptr<IProperty> PropertiesSystem::getProperty(const std::string& name) const
{
    const std::string key = keyOf(name);
    if (auto property = findOwnProperty(key)) {
        return property;
    }
    if (m_parent != nullptr) {
        return m_parent->getProperty(name);
    }
    throw Exception("No property registered with name: " + key);
}

IProperties::PropertyMap PropertiesSystem::properties() const
{
    PropertyMap all = m_graph->getAllProperties();
    if (m_parent != nullptr) {
        for (auto& entry : m_parent->properties()) {
            all.insert(std::move(entry));
        }
    }
    return all;
}

IProperties::PropertyList PropertiesSystem::filterProperties(Filter filter) const
{
    return filter(properties());
}

bool PropertiesSystem::isSourceUnrestricted(const Source& source) const
{
    if (source == IProperty::CODE || source == IProperty::ADMIN_CONFIG) {
        return true;
    }
    if (source != IProperty::AUTOMATIONAPI) {
        return false;
    }
    try {
        // The bare name, so that a child system that lacks it asks its parent, which makes it full with
        // its own root id.
        return readBool(getPropertyValue(AUTOMATION_API_RESTRICTED_PROPERTY));
    } catch (const Exception& e) {
        // Without the control setting the automation interface is restricted like any other source.
        LOG_WARN("Unable to read " << AUTOMATION_API_RESTRICTED_PROPERTY << ": " << e.what());
        return false;
    }
}

void PropertiesSystem::parseProperties(const std::shared_ptr<IPropertyParser>& parser)
{
    if (!parser) {
        throw Exception("Invalid parser supplied");
    }
    const std::string prefix = m_rootId + DELIMITER;
    while (parser->continueParsing()) {
        const ParseEntry entry = parser->parseNext();
        if (entry.name.compare(0, prefix.size(), prefix) != 0) {
            LOG_INFO("Ignoring property: " << entry);
            continue;
        }
        try {
            setPropertyValue(entry.name, entry.value, parser->source());
        } catch (const std::exception& e) {
            LOG_WARN("Failed to set property: " << e.what());
        }
    }
}

std::shared_ptr<IProperty> PropertiesSystem::createProperty(PropertyInfo info, Source source) const
{
    return std::make_shared<Property>(this, std::move(info), source);
}

std::shared_ptr<IProperties> PropertiesSystem::createSubProperties(std::string subId) const
{
    return std::make_shared<PropertiesSystem>(std::move(subId), this);
}

void PropertiesSystem::setPropertyValue(const std::string& name, const std::string& value, const Source& source)
{
    const auto property = getProperty(name);
    try {
        if (hasMutableSuffix(name)) {
            property->setMutable(readBool(value), source);
        } else {
            property->setValue(value, source);
        }
    } catch (const std::exception& e) {
        LOG_WARN(e.what());
    }
}

std::string PropertiesSystem::getPropertyValue(const std::string& name) const
{
    const auto property = getProperty(name);
    if (hasMutableSuffix(name)) {
        return Cxx::Internal::toString<bool>()(property->isMutable());
    }
    return property->getValue();
}

IProperty* PropertiesSystem::operator[](const std::string& name) const
{
    return getProperty(name).get();
}

void PropertiesSystem::removeProperty(const std::string& name)
{
    m_graph->removeChild(applyRootToProperty(name));
}

} // namespace Utilities
