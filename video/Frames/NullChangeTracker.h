#pragma once

#include "IChangeTracker.h"

// The tracker a frame starts with: it ignores every change and always reports the whole frame.
class NullChangeTracker : public IChangeTracker {
public:
    NullChangeTracker(int width, int height);

    bool hasChanges() override { return true; }
    void addDirty(int, int, int, int) override {}
    void markAllDirty() override {}
    void addCopy(int, int, int, int, int, int) override {}
    const std::vector<Rectangle>& getDirtyAreas() override { return m_areas; }
    Rectangle getChangedExtents() override { return m_areas.front(); }
    void clear() override {}
    void copyChanges(std::shared_ptr<IChangeTracker>) override {}
    void mergeChanges(std::shared_ptr<IChangeTracker>) override {}
    void optimize() override {}
    ChangeResolution resolution() const override;

private:
    std::vector<Rectangle> m_areas;
};
