#pragma once

#include "mediaStream/Morvel/Task.h"
#include "mediaStream/receive/H264FrameQueue.h"
#include "mediaStream/receive/RateAdapters.h"
#include "mediaStream/receive/RateCalculator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaStream {

// The last task of a receive graph: learns from every stage how fast it processes frames, takes
// the slowest, backs off when the source's queues hold more than four frames, and hands a changed
// rate to its adapter at most every 50 ms.
class RateController : public Morvel::Task {
public:
    explicit RateController(const std::string& name);
    ~RateController() override;

    void commence() override;
    void conclude() override;
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;

    virtual void setQueues(std::vector<std::shared_ptr<H264FrameQueue>>& queues);
    virtual void setAdapter(std::shared_ptr<IRateAdapter> adapter);
    // A duration in milliseconds reported by the stage with that id.
    virtual void addSample(double milliseconds, int stageId);
    virtual void setRate(int rate);

    // The rate the evaluation would send now (tests and the evaluation itself).
    int calculateMinimumRate();
    int currentRate() const { return m_currentRate; }

private:
    std::int64_t m_lastUpdate = 0;
    int m_currentRate = 0;
    bool m_firstCall = true;
    std::map<int, std::shared_ptr<RateCalculator>> m_calculators;
    std::vector<std::shared_ptr<H264FrameQueue>> m_queues;
    std::mutex m_queuesMutex;
    std::mutex m_calculatorMutex;
    std::shared_ptr<IRateAdapter> m_adapter;
};

} // namespace MediaStream
