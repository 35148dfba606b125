#pragma once

#include "mediaStream/receive/IReceiveGraph.h"

#include <memory>

namespace MediaStream {

// The session's receive graph, or null while none is built (on a platform without a decoder no
// graph is ever built, and the streams run without one).
std::shared_ptr<IReceiveGraph> findReceiveGraph(int sessionId);

} // namespace MediaStream
