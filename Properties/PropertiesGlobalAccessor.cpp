#include "PropertiesGlobalAccessor.h"

#include "utilities/Exception.h"

#include <mutex>

namespace {
std::mutex& accessorMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

std::weak_ptr<Utilities::IProperties> PropertiesGlobalAccessor::m_properties;

void PropertiesGlobalAccessor::Initialize(std::weak_ptr<Utilities::IProperties> properties)
{
    if (properties.expired()) {
        throw Utilities::Exception("Must be initialized with a valid properties system");
    }
    std::lock_guard<std::mutex> guard(accessorMutex());
    m_properties = std::move(properties);
}

std::shared_ptr<Utilities::IProperties> PropertiesGlobalAccessor::PropertiesPtr()
{
    std::shared_ptr<Utilities::IProperties> properties;
    {
        std::lock_guard<std::mutex> guard(accessorMutex());
        properties = m_properties.lock();
    }
    if (!properties) {
        throw Utilities::Exception("Properties system has expired");
    }
    return properties;
}

Utilities::IProperties* PropertiesGlobalAccessor::Properties()
{
    return PropertiesPtr().get();
}

void PropertiesGlobalAccessor::ClearInstance()
{
    std::lock_guard<std::mutex> guard(accessorMutex());
    m_properties.reset();
}
