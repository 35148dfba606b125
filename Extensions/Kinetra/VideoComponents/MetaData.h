#pragma once

#include "ComponentTypes.h"

#include "Properties/PropertyInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class ISystemInterface;

// The description of one component kind, built in or from a plug-in. It holds no data: every
// answer comes from a virtual operation, so one description is shared (std::shared_ptr) by the
// registry and every query, from any thread. The slot order is part of the plug-in contract.
class MetaData {
public:
    virtual ~MetaData() = default;
    virtual std::string name() const = 0;
    virtual Speed speed() const = 0;
    // The properties the component wants registered.
    virtual std::vector<PropertyInfo> properties() const = 0;
    // Whether the component can run on this system; system is the host's and may be null.
    virtual bool isSupported(ISystemInterface* system) const = 0;
};

// One of a component's settings as its description lists it: user-changeable, with its default,
// its kind and the options that kind reads (a range or a choice list).
inline PropertyInfo componentProperty(const char* key, const char* value, std::int32_t kind, const char* options,
                                      const char* description)
{
    PropertyInfo info;
    info.name = key;
    info.value = value;
    info.isMutable = true;
    info.description = description;
    info.kind = kind;
    info.options = options;
    return info;
}
