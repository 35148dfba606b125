#include "CrestalRegistry.h"

#include <utility>

namespace Crestal {

CrestalRegistry::~CrestalRegistry()
{
    clear();
}

void CrestalRegistry::add(const std::string& name, std::shared_ptr<CrestalObject> object)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    remove(name);
    // The released object's destructor may have registered under this name again; the new
    // object wins.
    m_objects[name] = std::move(object);
}

void CrestalRegistry::add(int id, const std::string& name, std::shared_ptr<CrestalObject> object)
{
    add(getIdName(id, name), std::move(object));
}

void CrestalRegistry::remove(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_objects.find(name);
    if (it == m_objects.end()) {
        return;
    }
    // The map must be consistent before the object can be destroyed, because its destructor
    // may call back into the registry.
    std::shared_ptr<CrestalObject> released = std::move(it->second);
    m_objects.erase(it);
    released.reset();
}

void CrestalRegistry::clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    while (!m_objects.empty()) {
        remove(m_objects.begin()->first);
    }
}

bool CrestalRegistry::contains(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_objects.count(name) != 0;
}

std::string CrestalRegistry::getIdName(int id, const std::string& name)
{
    return std::to_string(id) + ":" + name;
}

} // namespace Crestal
