#pragma once

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace DisplayStreamSenderTesting {

// An encode pipeline the test drives as an encode thread would: it keeps its observers weakly,
// tells them its stream when they are added, and hands them pieces and frame ends on the calling
// thread, asking readiness first. Thread-safe.
class ScriptedPipeline : public Pipeline::IEncodePipeline {
public:
    explicit ScriptedPipeline(SourceInfo source = SourceInfo()) { m_stream.source = source; }

    // One piece of the source's own coordinates: a 20-byte record (kind 0, x, y, width, height) and
    // `bytes` payload bytes, with the codec's piece id.
    static Pipeline::EncodedData piece(std::uint8_t codecId, int x, int y, int width, int height,
                                       const std::vector<std::uint8_t>& bytes)
    {
        Pipeline::EncodedData data;
        data.codecId = codecId;
        data.header.assign(20, 0);
        const std::int32_t fields[4] = {x, y, width, height};
        std::memcpy(data.header.data() + 4, fields, sizeof fields);
        data.dataBegin = bytes.data();
        data.dataEnd = bytes.data() + bytes.size();
        data.dataSize = static_cast<std::uint32_t>(bytes.size());
        return data;
    }

    // Asks each observer whether it is ready, as a pull controller does before a frame.
    bool ready()
    {
        bool all = true;
        for (const auto& observer : observers())
            all = observer->readyForNextFrame([] {}) && all;
        return all;
    }
    // One frame: every piece to onStreamProduced, then all of them to onDataSent.
    void frame(const std::vector<Pipeline::EncodedData>& pieces)
    {
        for (const auto& observer : observers()) {
            for (const auto& each : pieces)
                observer->onStreamProduced(each);
            observer->onDataSent(pieces);
        }
    }
    std::vector<std::shared_ptr<Pipeline::VideoSourceObserver>> observers()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::shared_ptr<Pipeline::VideoSourceObserver>> strong;
        for (const auto& weak : m_observers)
            if (auto each = weak.lock())
                strong.push_back(each);
        return strong;
    }
    int disconnects() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_disconnects;
    }
    std::vector<Pipeline::ExperienceConfiguration> experiences() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_experiences;
    }

    void start() override {}
    void stop() override {}
    void addDispatcher(std::weak_ptr<Pipeline::VideoSourceObserver> observer) override
    {
        if (auto strong = observer.lock())
            strong->onStreamStarted(m_stream);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observers.push_back(std::move(observer));
    }
    StreamInfo getStreamInfo() override { return m_stream; }
    void updateExperience(Pipeline::ExperienceConfiguration experience) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_experiences.push_back(experience);
    }
    void onDisconnect() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_disconnects;
    }
    void initialize(const Sources&) override {}
    bool update(const Pipeline::ImageUpdate&) override { return true; }
    void repeat() override {}
    Pipeline::ExperienceConfiguration currentExperience() const override { return {}; }

private:
    mutable std::mutex m_mutex;
    StreamInfo m_stream;
    std::vector<std::weak_ptr<Pipeline::VideoSourceObserver>> m_observers;
    std::vector<Pipeline::ExperienceConfiguration> m_experiences;
    int m_disconnects = 0;
};

} // namespace DisplayStreamSenderTesting
