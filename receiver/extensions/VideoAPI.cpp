#include "receiver/extensions/VideoAPI.h"

#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/IVideoClient.h"
#include "utilities/Exception.h"

namespace VideoAPI {

namespace {

// The object's video interface, or null when it lacks the Video feature.
IVideoClient* videoClientOf(ExtensionObject& object)
{
    if ((object.features() & Features::Video) == 0) {
        return nullptr;
    }
    auto* client = dynamic_cast<IVideoClient*>(&object);
    if (client == nullptr) {
        throw Utilities::Exception("Incorrect configuration of object: " + object.getId() +
                                   " it has the Video feature but does not implement to correct interfaces");
    }
    return client;
}

} // namespace

void initializeComponents(const std::shared_ptr<ICompositor>& compositor, const ObjectMap& objects)
{
    for (const auto& entry : objects) {
        IVideoClient* client = entry.second ? videoClientOf(*entry.second) : nullptr;
        if (client != nullptr && client->getMode() == IVideoClient::TakesCompositor) {
            client->setCompositor(compositor);
        }
    }
}

std::shared_ptr<ICompositor> getCompositor(const ObjectMap& objects)
{
    for (const auto& entry : objects) {
        IVideoClient* client = entry.second ? videoClientOf(*entry.second) : nullptr;
        if (client == nullptr || client->getMode() != IVideoClient::SuppliesCompositor) {
            continue;
        }
        auto compositor = client->getCompositor();
        if (!compositor) {
            throw Utilities::Exception("Incorrect configuration of object: " + entry.second->getId() +
                                       " it stated it supplies a video compositor but in fact does not");
        }
        return compositor;
    }
    return nullptr;
}

} // namespace VideoAPI
