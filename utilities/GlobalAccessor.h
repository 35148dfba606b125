#pragma once

#include "Exception.h"

#include <memory>
#include <mutex>
#include <utility>

namespace Utilities {

// A process-wide weak reference to one object of type T. The owner makes the object through
// initialize and keeps the returned reference; everybody else reaches it through Ptr for as long
// as the owner keeps it.
//
// Threads: any; the stored reference is read and replaced under a mutex.
template <typename T> class GlobalAccessor {
public:
    // Makes the object from args, publishes a weak reference to it (replacing any earlier one) and
    // returns the owning reference.
    template <typename... Args> static std::shared_ptr<T> initialize(Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        std::lock_guard<std::mutex> lock(s_mutex);
        m_weakInstance = object;
        return object;
    }

    // Throws Utilities::Exception "Instance has expired" when the object is gone or none was made.
    static std::shared_ptr<T> Ptr()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        std::shared_ptr<T> object = m_weakInstance.lock();
        if (!object) {
            throw Exception("Instance has expired");
        }
        return object;
    }

    static void clear()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        m_weakInstance.reset();
    }

private:
    static inline std::weak_ptr<T> m_weakInstance;
    static inline std::mutex s_mutex;
};

} // namespace Utilities
