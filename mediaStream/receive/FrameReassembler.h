#pragma once

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/receive/IFrameGeometryObserver.h"

#include <atomic>
#include <memory>

class Media_Image_Raw;

namespace MediaStream {

struct RateObserverParams;

// The task of a sliced graph that joins the decoded slices of a frame ("in"/"image<i>") into one
// BGRA frame on "out"/"image", at the places the slice geometry gives: BGRA slices are copied,
// planar 8-bit 4:2:0 slices converted straight into the frame. Until the geometry is known (after
// every start) slice sets are dropped. A geometry whose frame would exceed kMaxDimension either way,
// or with a slice at a negative place, is refused. Parts of the frame no slice covers exactly are
// black, never the allocator's old bytes.
class FrameReassembler : public Morvel::Task, public IFrameGeometryObserver {
public:
    static constexpr std::int32_t kMaxDimension = 8192;

    explicit FrameReassembler(RateObserverParams* params);
    // Without slices or pins until setExtraParameters gives them (once).
    explicit FrameReassembler(const std::string& name);
    void setExtraParameters(RateObserverParams* params);
    ~FrameReassembler() override;

    void commence() override;
    void conclude() override {}
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;
    void onGeometryChanged(std::shared_ptr<SlicedFrameGeometry> geometry) override;
    void onFrameSliceChanged(unsigned int, int, int, unsigned int, unsigned int) override {}
    static void setVerbose(bool) {}

    bool geometryInitialized() const { return m_sliceGeometryInitialized; }
    std::int32_t frameWidth() const { return m_frameWidth; }
    std::int32_t frameHeight() const { return m_frameHeight; }

private:
    struct Placement {
        int x = 0, y = 0, w = 0, h = 0;
        bool used = false;
    };
    Media_Image_Raw* reassembleFrame(const std::vector<Morvel::Media*>& medias);
    // The part of slice i that lands in the frame, clipped to the slice image and the frame.
    Placement place(Media_Image_Raw* slice, unsigned int i) const;
    void placeSubframe(Media_Image_Raw* frame, Media_Image_Raw* slice, const Placement& at);
    void convertSubframe(Media_Image_Raw* frame, Media_Image_Raw* slice, const Placement& at);

    std::uint32_t m_slices = 0;
    std::atomic<bool> m_sliceGeometryInitialized{false};
    std::shared_ptr<SlicedFrameGeometry> m_geometry;
    std::int32_t m_frameWidth = 0;
    std::int32_t m_frameHeight = 0;
    std::shared_ptr<Crell::Mutex> m_geometryLock;
    std::vector<Placement> m_placements;
};

} // namespace MediaStream
