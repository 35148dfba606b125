#pragma once

#include "crestal/CrestalObjectT.h"
#include "mediaStream/receive/IReceiveGraph.h"

#include <memory>
#include <string>
#include <vector>

namespace Morvel {
class Task;
}

namespace MediaStream {

class MorvelVideoSource;

// Owns one session's receive graph (per-session registry object "MorvelMediaConsumer"): starts,
// stops and pauses it through the framework and gives media control its renderer adapter's
// observer. Its destruction first takes the graph's source tasks off the session's video source
// (waiting for a unit in flight), then destroys the graph and gives back the framework reference
// the builder took.
class MorvelMediaConsumer : public IReceiveGraph, public Crestal::CrestalObjectT<MorvelMediaConsumer> {
public:
    static inline std::string m_crestalName = "MorvelMediaConsumer";

    // Registers the consumer under the session; the registry's error when the key is taken.
    static std::shared_ptr<MorvelMediaConsumer> create(std::vector<Morvel::Task*> tasks, int sessionId);
    MorvelMediaConsumer(std::vector<Morvel::Task*> tasks, std::weak_ptr<MorvelVideoSource> source);
    ~MorvelMediaConsumer() override;

    void start() override;
    void stop() override;
    void pause() override;
    void unregisterVideoRendererAdapter() override;
    std::shared_ptr<IVideoStreamObserver> getVideoRendererAdapterObserver() override;
    static void concludeCallback(bool error, const std::string& message, int code);
    const std::vector<Morvel::Task*>& tasks() const { return m_tasks; }

private:
    std::vector<Morvel::Task*> m_tasks;
    std::weak_ptr<MorvelVideoSource> m_source;
};

} // namespace MediaStream
