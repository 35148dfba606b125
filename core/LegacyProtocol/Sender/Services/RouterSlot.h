#pragma once

#include <Ice/LocalException.h>

#include <memory>
#include <mutex>

// One weakly held router of a sender service. The lock guards only the reference: a request takes
// its own strong copy and calls the router without the lock, so a slow router never holds up
// another request or an installRouter, and a router released meanwhile lives until the call ends.
template <typename Router> class RouterSlot {
public:
    explicit RouterSlot(const char* feature) : m_feature(feature) {}

    std::weak_ptr<Router> install(std::weak_ptr<Router> router)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_router.swap(router);
        return router;
    }

    // The installed router; Ice::FeatureNotSupportedException with the slot's feature text when
    // none is installed or it no longer exists.
    std::shared_ptr<Router> get() const
    {
        std::shared_ptr<Router> router;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            router = m_router.lock();
        }
        if (!router) {
            throw Ice::FeatureNotSupportedException(__FILE__, __LINE__, m_feature);
        }
        return router;
    }

private:
    const char* const m_feature;
    mutable std::mutex m_mutex;
    std::weak_ptr<Router> m_router;
};
