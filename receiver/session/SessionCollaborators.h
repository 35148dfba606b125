#pragma once

#include "receiver/display/IDisplayModel.h"
#include "receiver/session/IDisplayView.h"
#include "receiver/session/IMediaControl.h"
#include "receiver/session/ISenderIdSource.h"
#include "receiver/session/ISenderTrustCheck.h"
#include "receiver/session/ISessionConnectSequence.h"

#include <memory>

namespace Receiver {

// The parts of the program a session works with that are made elsewhere. Any of them may be
// missing; the session then uses the program's own where it has one (the connect road, the Ice
// facade's sender ids, the certificate store's trust check) and otherwise logs what it could not
// do and goes on as far as it safely can.
struct SessionCollaborators {
    std::shared_ptr<ISessionConnectSequenceFactory> sequences;
    std::shared_ptr<ISenderIdSource> senderIds;
    std::shared_ptr<ISenderTrustCheck> trust;
    std::shared_ptr<IDisplayModel> displayModel;
    std::shared_ptr<IDisplayView> displayView;
    std::shared_ptr<IMediaControl> mediaControl;
};

} // namespace Receiver
