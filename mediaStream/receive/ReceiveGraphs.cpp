#include "mediaStream/receive/ReceiveGraphs.h"

#include "crestal/CrestalRegistry.h"

namespace MediaStream {

std::shared_ptr<IReceiveGraph> findReceiveGraph(int sessionId)
{
    auto* registry = Crestal::CrestalRegistry::instance();
    const std::string key = Crestal::CrestalRegistry::getIdName(sessionId, "MorvelMediaConsumer");
    std::lock_guard<std::recursive_mutex> lock(registry->mutex());
    if (!registry->contains(key)) {
        return nullptr;
    }
    return registry->get<IReceiveGraph>(key);
}

} // namespace MediaStream
