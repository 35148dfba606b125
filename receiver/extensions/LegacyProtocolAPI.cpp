#include "receiver/extensions/LegacyProtocolAPI.h"

#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/ILegacyClient.h"
#include "utilities/Exception.h"

namespace LegacyProtocolAPI {

namespace {

template <typename System> void initializeAll(const std::shared_ptr<System>& system, const ObjectMap& objects)
{
    for (const auto& entry : objects) {
        if (!entry.second) {
            continue;
        }
        ExtensionObject& object = *entry.second;
        if ((object.features() & Features::LegacyProtocol) == 0) {
            continue;
        }
        auto* client = dynamic_cast<ILegacyClient*>(&object);
        if (client == nullptr) {
            throw Utilities::Exception(
                "Object[" + object.getId() +
                "] contained feature : LegacyProtocol, but does not support the correct interface");
        }
        client->initialize(system);
    }
}

} // namespace

void initializeExtensions(const std::shared_ptr<IReceiverSystem>& system, const ObjectMap& objects)
{
    initializeAll(system, objects);
}

void initializeExtensions(const std::shared_ptr<ISenderSystem>& system, const ObjectMap& objects)
{
    initializeAll(system, objects);
}

} // namespace LegacyProtocolAPI
