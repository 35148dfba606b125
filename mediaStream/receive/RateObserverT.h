#pragma once

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/StopWatch.h"
#include "mediaStream/receive/RateController.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace MediaStream {

// What a measured task is told about its controller.
class IRateObserver {
public:
    virtual void setController(RateController* controller) = 0;

protected:
    ~IRateObserver() = default;
};

// The construction record of the source adapters, the reassembler and the renderer adapter.
struct RateObserverParams {
    std::string name;
    int slices = 1;
    std::shared_ptr<Crell::Mutex> geometryLock;
    RateController* controller = nullptr;
};

// Stage ids of the process: every measured stage draws the next one, none is drawn twice.
inline std::atomic<int> id{0};

// A receive task whose every process step but the first reports its duration (milliseconds) to
// the graph's rate controller under the stage's own id. Without a controller the step throws the
// character string that stops the graph.
template <typename T> class RateObserverT : public T, public IRateObserver {
public:
    template <typename... Args>
    explicit RateObserverT(Args&&... args) : T(std::forward<Args>(args)...), m_stageId(id.fetch_add(1))
    {
    }
    ~RateObserverT() override = default;

    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override
    {
        if (!m_controller) {
            throw "RateObserverT::process - No rate controller set, stopping graph";
        }
        const std::int64_t start = Crell::StopWatch::getMicroSecs();
        const bool result = T::process(group, medias, output);
        if (!m_firstCall) {
            m_controller->addSample(static_cast<double>(Crell::StopWatch::getMicroSecs() - start) / 1000.0, m_stageId);
        }
        m_firstCall = false;
        return result;
    }

    void setController(RateController* controller) override { m_controller = controller; }
    int stageId() const { return m_stageId; }
    RateController* controller() const { return m_controller; }

private:
    int m_stageId;
    RateController* m_controller = nullptr;
    bool m_firstCall = true;
};

} // namespace MediaStream
