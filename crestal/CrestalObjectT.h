#pragma once

#include "CrestalObject.h"
#include "CrestalRegistry.h"

#include <memory>
#include <mutex>
#include <string>

namespace Crestal {

// Base of a registrable class T (T derives from CrestalObjectT<T>). T declares
// `static std::string m_crestalName`, its unqualified class name, which is its registry key.
//
// create() hands ownership of the given object (made with new) to the registry or deletes it;
// callers keep only the shared pointer it returns. Any thread may call it.
template <typename T> class CrestalObjectT : public CrestalObject {
public:
    // The registered instance of T; the given object becomes it when none is registered yet,
    // and is deleted otherwise. Lookup and registration are one step under the registry's lock.
    static std::shared_ptr<T> create(T* object)
    {
        CrestalRegistry* registry = CrestalRegistry::instance();
        std::lock_guard<std::recursive_mutex> lock(registry->mutex());
        if (!registry->contains(T::m_crestalName)) {
            object->addSelfToRegistry();
        } else {
            delete object;
        }
        return registry->get<T>(T::m_crestalName);
    }

    // The per-session form: registers under "<id>:<name>" and stores id in m_id. When the key
    // is taken, the given object is deleted and RegistryNotFoundException is thrown.
    static std::shared_ptr<T> create(int id, T* object)
    {
        CrestalRegistry* registry = CrestalRegistry::instance();
        const std::string key = CrestalRegistry::getIdName(id, T::m_crestalName);
        std::lock_guard<std::recursive_mutex> lock(registry->mutex());
        if (registry->contains(key)) {
            delete object;
            throw RegistryNotFoundException(T::m_crestalName + "::create - object already in registry.");
        }
        object->m_id = id;
        object->addSelfToRegistry(id);
        return registry->get<T>(key);
    }

    // The registry takes ownership of this object (made with new).
    void addSelfToRegistry() { CrestalRegistry::instance()->add(T::m_crestalName, wrapSelf()); }
    void addSelfToRegistry(int id) { CrestalRegistry::instance()->add(id, T::m_crestalName, wrapSelf()); }

    int m_id = -1;

private:
    // When the control block cannot be allocated, shared_ptr deletes the object before it throws.
    std::shared_ptr<CrestalObject> wrapSelf() { return std::shared_ptr<CrestalObject>(static_cast<T*>(this)); }
};

} // namespace Crestal
