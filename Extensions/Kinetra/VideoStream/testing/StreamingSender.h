#pragma once

#include "SenderTree.h"

#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Statistics/Statistics.h"

#include <Ice/Ice.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VideoStreamTesting {

// One issue a connection was told about.
struct Issue {
    int recommendation;
    std::string reporter;
    std::string message;
};

// The receiver's connection as the VideoStream client sees it: a network, a property system with
// the settings the client reads, a statistics tree, and the issues and refused displays reported.
// Any thread.
class ClientConnection : public NullConnection {
public:
    ClientConnection();
    std::string getId() override { return "7"; }
    std::shared_ptr<Utilities::IProperties> properties() override { return props; }
    std::shared_ptr<Utilities::Statistics> stats() override { return statistics; }
    void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                     const std::string& message) override;
    std::vector<Issue> issues() const;
    void reportRefusedDisplay(const DisplayRefusal& refusal) override;
    std::vector<DisplayRefusal> refusals() const;
    // Whether an issue whose message contains the text was reported.
    bool reported(const std::string& text) const;

    std::shared_ptr<Utilities::PropertiesSystem> props;
    std::shared_ptr<Utilities::Statistics> statistics = Utilities::Statistics::create("Connection");

private:
    mutable std::mutex m_mutex;
    std::vector<Issue> m_issues;
    std::vector<DisplayRefusal> m_refusals;
};

// A sender's VideoStream object tree that streams, on 127.0.0.1, and the receiver's network over
// one connection to it (its callback adapter has no endpoints, so every callback travels back
// over that connection; its communicator's thread pools are set as the receiver program sets
// them).
//
// Each source has an identity "source-<key>", a pipeline "Main" that exists from the start and,
// when it offers "PipelineControl", a control that creates the pipeline "Default" on request.
// Every pipeline offers "ExperienceControl" ("experience", shared). A pipeline starts its stream
// on each observer as the observer registers, and answers each frame request, after the
// injected round trip, with one RAW picture of 16 x 16 pixels under the codec id 5 ("H264").
class StreamingSender {
public:
    struct Source {
        std::string key;
        bool pipelineControl = true;
    };

    explicit StreamingSender(std::vector<Source> sources, bool cursor = true);
    ~StreamingSender();
    StreamingSender(const StreamingSender&) = delete;
    StreamingSender& operator=(const StreamingSender&) = delete;

    // The receiver's network with the controller as remote service "VideoStreamService" (when
    // serveController was true at construction).
    std::shared_ptr<IceNetwork> network() const { return m_network; }
    // The sender's source list, as getVideoSources answers it.
    VideoStream::SourceUpdateMap sources() const;
    // Adds (or replaces) a source and tells the controller's observers the new list.
    void announce(const Source& source);
    // Removes a source and tells the controller's observers.
    void withdraw(const std::string& key);
    // Tells the source's observers that the pipeline went, or that it was made.
    void destroyPipeline(const std::string& key, const std::string& pipeline);
    void createPipeline(const std::string& key, const std::string& pipeline);
    // Sends a cursor shape or position to the cursor observers.
    void sendCursorShape(const VideoStream::CursorShape& shape, std::vector<Ice::Byte> image, Ice::Byte maskBits,
                         std::vector<Ice::Byte> mask);
    void sendCursorPosition(int x, int y);
    // While held, getConfigurations waits to answer until released: the receiver is caught in the
    // middle of setting a source up. The destructor releases it.
    void holdConfigurations();
    bool waitForHeldConfigurations(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void releaseConfigurations();
    // Stops the named pipeline's stream for its observers.
    void stopStream(const std::string& key, const std::string& pipeline);

    // The source's pipeline of that name (made on first use) as the receiver's communicator
    // reaches it over a connection of its own.
    Ice::ObjectPrx pipelineForReceiver(const std::string& key, const std::string& pipeline);

    // The stream a pipeline announces.
    static VideoStream::StreamInfo streamOf(const std::string& key);

    CallLog log;
    // Applied to every frame request: the request's answer and its frame come this much later.
    std::atomic<int> roundTripMs{0};
    // The codec id the frames carry.
    std::atomic<int> frameCodec{5};
    std::atomic<int> framesSent{0};
    // Whether sources list their pipeline "Main" (else they list none).
    std::atomic<bool> listPipelines{true};
    // Whether the controller answers getCursorSource with a cursor source.
    bool hasCursor;
    Ice::CommunicatorPtr receiverCommunicator() const { return m_receiver; }

    struct State;

private:
    std::shared_ptr<State> m_state;
    Ice::CommunicatorPtr m_sender;
    Ice::CommunicatorPtr m_receiver;
    Ice::ObjectAdapterPtr m_senderAdapter;
    Ice::ObjectAdapterPtr m_receiverAdapter;
    std::shared_ptr<IceNetwork> m_network;
};

} // namespace VideoStreamTesting
