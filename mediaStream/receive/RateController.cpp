#include "mediaStream/receive/RateController.h"

#include "mediaStream/Crell/StopWatch.h"
#include "mediaStream/Morvel/Media.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"

namespace MediaStream {

RateController::RateController(const std::string& name) : Morvel::Task(name, "RateController", false)
{
    addInputPin("in", "data", "");
}

RateController::~RateController() = default;

void RateController::commence()
{
    {
        std::lock_guard<std::mutex> lock(m_calculatorMutex);
        m_calculators.clear();
    }
    m_lastUpdate = Crell::StopWatch::getMicroSecs();
}

void RateController::conclude()
{
    std::lock_guard<std::mutex> lock(m_queuesMutex);
    m_queues.clear();
}

bool RateController::process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output&)
{
    if (!medias.empty() && medias[0]) {
        Morvel::endMediaUsage(medias[0]);
    }
    if (m_firstCall) {
        m_firstCall = false;
        return true;
    }
    const std::int64_t now = Crell::StopWatch::getMicroSecs();
    if ((now - m_lastUpdate) / 1000 < 50) {
        return true;
    }
    m_lastUpdate = now;
    const int rate = calculateMinimumRate();
    if (rate != m_currentRate) {
        m_currentRate = rate;
        setRate(rate);
    }
    return true;
}

void RateController::setQueues(std::vector<std::shared_ptr<H264FrameQueue>>& queues)
{
    std::lock_guard<std::mutex> lock(m_queuesMutex);
    m_queues = queues;
}

void RateController::setAdapter(std::shared_ptr<IRateAdapter> adapter)
{
    m_adapter = std::move(adapter);
}

void RateController::addSample(double milliseconds, int stageId)
{
    std::lock_guard<std::mutex> lock(m_calculatorMutex);
    auto it = m_calculators.find(stageId);
    if (it == m_calculators.end()) {
        RateCalculator::RateCalcParams params;
        params.initialRate = 30.0f;
        params.tolerance = 0.2f;
        params.reportedValue = 2;
        params.movingAverage = std::make_shared<Utilities::Math::SampleWindowMovingAverage>(50);
        params.stageId = stageId;
        it = m_calculators.emplace(stageId, std::make_shared<RateCalculator>(params)).first;
    }
    it->second->addSample(milliseconds);
}

void RateController::setRate(int rate)
{
    if (!m_adapter) {
        LOG_DEBUG("RateController::setRate - no rate adapter: " << rate << " not sent");
        return;
    }
    m_adapter->updateRateTo(rate);
}

int RateController::calculateMinimumRate()
{
    int result = 1000;
    {
        std::lock_guard<std::mutex> lock(m_calculatorMutex);
        for (auto& entry : m_calculators) {
            const int r = static_cast<int>(entry.second->getCalculatedRate());
            if (r < result) {
                result = r < 1 ? 1 : r;
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_queuesMutex);
    if (!m_queues.empty()) {
        const double threshold = (1000.0f / static_cast<float>(result)) * 4.0;
        for (const auto& queue : m_queues) {
            if (queue && queue->calculateQueueTime(result) > threshold) {
                const int backedOff = static_cast<int>(static_cast<float>(result) * 0.9f);
                result = backedOff < 1 ? 1 : backedOff;
                break;
            }
        }
    }
    return result;
}

} // namespace MediaStream
