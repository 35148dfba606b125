#pragma once

#include "CrestalObject.h"
#include "CrestalSingleton.h"
#include "RegistryNotFoundException.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Crestal {

// The process-wide map from a name to a shared object. Process-wide objects are registered under
// their class name, per-session ones under "<session id>:<class name>". The registry holds an
// owning shared pointer to each object; callers may keep copies.
//
// Every operation may be called from any thread and holds the registry's recursive mutex. An
// object released by the registry is destroyed while that mutex is held, on the calling thread,
// after its entry has left the map; its destructor may therefore use the registry again.
class CrestalRegistry : public CrestalSingleton<CrestalRegistry> {
public:
    virtual ~CrestalRegistry();

    // Registers the object, replacing (and releasing first) an object under the same name.
    void add(const std::string& name, std::shared_ptr<CrestalObject> object);
    void add(int id, const std::string& name, std::shared_ptr<CrestalObject> object);

    // A missing name is not an error.
    void remove(const std::string& name);

    // Releases every entry, one at a time, each object after its entry has left the map.
    void clear();

    bool contains(const std::string& name) const;

    // The object under the name, sharing ownership with the registry. Throws
    // RegistryNotFoundException when there is no entry or it is not a T.
    template <typename T> std::shared_ptr<T> get(const std::string& name) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto it = m_objects.find(name);
        if (it == m_objects.end()) {
            throw RegistryNotFoundException("CrestalRegistry::get - object not in registry: " + name);
        }
        std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(it->second);
        if (!object) {
            throw RegistryNotFoundException("CrestalRegistry::get - dynamic pointer cast failed");
        }
        return object;
    }

    // The per-session key: the id in decimal, ":" and the name.
    static std::string getIdName(int id, const std::string& name);

    // The registry's lock, for callers that must make a lookup and a registration one step.
    std::recursive_mutex& mutex() const { return m_mutex; }

private:
    friend class CrestalSingleton<CrestalRegistry>;
    CrestalRegistry() = default;

    mutable std::recursive_mutex m_mutex;
    std::map<std::string, std::shared_ptr<CrestalObject>> m_objects;
};

} // namespace Crestal
