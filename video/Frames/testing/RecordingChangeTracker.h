#pragma once

#include "video/Frames/IChangeTracker.h"

#include <vector>

namespace FramesTesting {

// A tracker that keeps every addDirty call as given, unclipped, so tests can see exactly what a
// painter marked; its dirty areas are the recorded rectangles in call order.
class RecordingChangeTracker : public IChangeTracker {
public:
    bool hasChanges() override { return !marks.empty(); }
    void addDirty(int x, int y, int w, int h) override { marks.push_back(Rectangle::fromXYWH(x, y, w, h)); }
    void markAllDirty() override {}
    void addCopy(int, int, int, int, int, int) override {}
    const std::vector<Rectangle>& getDirtyAreas() override { return marks; }
    Rectangle getChangedExtents() override { return marks.empty() ? Rectangle{} : marks.front(); }
    void clear() override { marks.clear(); }
    void copyChanges(std::shared_ptr<IChangeTracker>) override {}
    void mergeChanges(std::shared_ptr<IChangeTracker>) override {}
    void optimize() override {}
    ChangeResolution resolution() const override { return Resolution16; }

    std::vector<Rectangle> marks;
};

} // namespace FramesTesting
