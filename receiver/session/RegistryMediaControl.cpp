#include "receiver/session/RegistryMediaControl.h"

#include "mediaStream/receive/MediaControl.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

template <typename Call> void withMediaControl(const char* operation, Call call)
{
    std::shared_ptr<MediaStream::MediaControl> media;
    try {
        media = Crestal::CrestalRegistry::instance()->get<MediaStream::MediaControl>("MediaControl");
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_DEBUG(operation << " - " << e.what());
        return;
    }
    call(*media);
}

} // namespace

bool RegistryMediaControl::isRegistered()
{
    return Crestal::CrestalRegistry::instance()->contains(MediaStream::MediaControl::m_crestalName);
}

void RegistryMediaControl::pauseAllStreams(int sessionId)
{
    withMediaControl("pauseAllStreams", [&](MediaStream::MediaControl& m) { m.pauseAllStreams(sessionId); });
}

void RegistryMediaControl::resumeAllStreams(int sessionId)
{
    withMediaControl("resumeAllStreams", [&](MediaStream::MediaControl& m) { m.resumeAllStreams(sessionId); });
}

void RegistryMediaControl::destroyAllStreams(int sessionId)
{
    withMediaControl("destroyAllStreams", [&](MediaStream::MediaControl& m) { m.destroyAllStreams(sessionId); });
}

void RegistryMediaControl::destroyAllStreamsWithoutCommunication(int sessionId)
{
    withMediaControl("destroyAllStreamsWithoutCommunication",
                     [&](MediaStream::MediaControl& m) { m.destroyAllStreamsWithoutCommunication(sessionId); });
}

void RegistryMediaControl::destroyAllStreamsForReconnect(int sessionId)
{
    Crestal::CrestalRegistry::instance()
        ->get<MediaStream::MediaControl>("MediaControl")
        ->destroyAllStreamsWithoutCommunication(sessionId);
}

void RegistryMediaControl::startAllStreams(int sessionId, bool withGraph)
{
    Crestal::CrestalRegistry::instance()
        ->get<MediaStream::MediaControl>("MediaControl")
        ->startAllStreams(sessionId, withGraph);
}

void RegistryMediaControl::setQuality(int sessionId, int quality)
{
    withMediaControl("setQuality", [&](MediaStream::MediaControl& m) { m.setQuality(sessionId, quality); });
}

} // namespace Receiver
