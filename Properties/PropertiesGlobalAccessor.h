#pragma once

#include "IProperties.h"

#include <memory>

// The process-wide way to the program's property system, held weakly: the application shell owns
// the system and stores it here once, right after creating it. Any thread may read; the stored
// reference is guarded, so a concurrent Initialize or ClearInstance is safe too.
class PropertiesGlobalAccessor {
public:
    // Throws Utilities::Exception "Must be initialized with a valid properties system" for an empty
    // or expired reference, keeping the earlier one.
    static void Initialize(std::weak_ptr<Utilities::IProperties> properties);
    // Throw Utilities::Exception "Properties system has expired" when nothing is stored or the
    // system is gone. Properties() relies on the owner keeping the system alive.
    static std::shared_ptr<Utilities::IProperties> PropertiesPtr();
    static Utilities::IProperties* Properties();
    static void ClearInstance();

private:
    static std::weak_ptr<Utilities::IProperties> m_properties;
};
