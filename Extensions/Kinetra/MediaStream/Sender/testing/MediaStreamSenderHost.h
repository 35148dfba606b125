#pragma once

#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamService.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamSourceManager.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/SenderConnection.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"

#include <memory>
#include <string>
#include <vector>

class IProtocolObject;

namespace Utilities {
class Statistics;
}

namespace MediaStreamSenderTesting {

using SenderTesting::SenderConnection;
using SenderTesting::SenderIssue;

// The sending side of a test as the extension's service mode builds it: the component registry
// with the synthetic capturer plug-in and the libx264 test encoder under the given names, the
// generations' sending-side settings, one video source manager over synthetic displays (one per
// screen, side by side, each repainted whole at every capture) and the protocol objects of
// MediaStream::createProtocolObjects. attach makes a connection's MediaStream service with
// MediaStream::createService, initialises it with a loopback's sender system and starts it.
// One per test; the test's thread.
class MediaStreamSenderHost {
public:
    struct Options {
        std::string capturerPlugin;
        std::vector<KinetraCaptureTesting::SyntheticScreen::Settings> screens{
            KinetraCaptureTesting::SyntheticScreen::Settings()};
        std::vector<std::string> encoders{"MFXEncoder"};
        std::string maxImageUpdateRate = "60";
        // Every capture repaints each screen whole; otherwise only the first capture paints.
        bool animated = true;
    };

    explicit MediaStreamSenderHost(Options options);
    ~MediaStreamSenderHost();
    MediaStreamSenderHost(const MediaStreamSenderHost&) = delete;
    MediaStreamSenderHost& operator=(const MediaStreamSenderHost&) = delete;

    struct Attached {
        std::unique_ptr<SenderConnection> connection;
        std::shared_ptr<MediaStreamService> service;
    };
    // Started unless start is false; the connection's settings may be changed before start.
    Attached attach(LegacyProtocol::Testing::LegacyLoopback& loop, int role, bool start = true);

    KinetraCaptureTesting::CapturerPlugins plugins;
    std::shared_ptr<Utilities::Statistics> statistics;
    std::shared_ptr<Pipeline::VideoSourceManager> sources;
    std::vector<std::shared_ptr<IProtocolObject>> objects;
    std::shared_ptr<MediaStreamSourceManager> sourceManager;
};

} // namespace MediaStreamSenderTesting
