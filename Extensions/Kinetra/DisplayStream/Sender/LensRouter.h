#pragma once

#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"

// The DisplayStream sender's answer to the legacy lens service: the lens is never enabled and has
// no viewports. Stateless; any thread.
class LensRouter : public ILensRouter {
public:
    bool isLensEnabled() override { return false; }
    std::vector<LegacyProtocol::LensViewport> getLensViewports() override { return {}; }
};
