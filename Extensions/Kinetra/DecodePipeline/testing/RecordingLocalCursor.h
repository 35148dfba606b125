#pragma once

#include "receiver/display/ILocalCursor.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace DecodeTesting {

// A local cursor that keeps the shapes and positions it is given. Any thread; read the members
// directly only once a wait has seen them come.
class RecordingLocalCursor : public Receiver::ILocalCursor {
public:
    void updateCursorShape(Receiver::CursorShapeData shape) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shapes.push_back(std::move(shape));
        m_changed.notify_all();
    }
    void updateCursorPosition(const Utilities::Geometry::PointT<int>& position) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        positions.push_back(position);
        m_changed.notify_all();
    }
    // Waits up to ten seconds for at least so many shapes and positions; true when they came.
    bool waitFor(std::size_t shapeCount, std::size_t positionCount)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return shapes.size() >= shapeCount && positions.size() >= positionCount; });
    }
    std::vector<Receiver::CursorShapeData> takeShapes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return shapes;
    }
    std::vector<Utilities::Geometry::PointT<int>> takePositions()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return positions;
    }
    std::size_t positionCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return positions.size();
    }

    std::vector<Receiver::CursorShapeData> shapes;
    std::vector<Utilities::Geometry::PointT<int>> positions;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace DecodeTesting
