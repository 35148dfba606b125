#pragma once

#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"

#include <memory>

namespace KinetraMediaStream {

class ClientPipelineManager;

// Installed (weakly) on the connection's cursor media plane: hands the sender's cursor shapes and
// positions to the pipeline manager, positions as unsigned 16-bit values. Ice threads of the cursor
// plane, several at once; the router shares the manager.
class CursorMediaPlaneRouter : public ICursorMediaPlaneRouter {
public:
    explicit CursorMediaPlaneRouter(std::shared_ptr<ClientPipelineManager> manager);

    void sendData(LegacyProtocol::ICursorShapeData shape) override;
    void sendPosition(short x, short y) override;

private:
    std::shared_ptr<ClientPipelineManager> m_manager;
};

} // namespace KinetraMediaStream
