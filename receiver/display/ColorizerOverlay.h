#pragma once

#include "utilities/Rendering/Overlays/Overlay.h"

namespace Receiver {

// Shows which rectangles each image update changed: red boxes for modified areas, green for
// copied ones, over the remote picture. The boxes of one update build up on a drawing surface and
// are presented together by reportChangesComplete; the next change wipes them first. Changes are
// reported from the image path's threads or the compositor thread; drawing happens on the UI
// thread. Changes before the renderer initialised the overlay are dropped.
class ColorizerOverlay : public Utilities::Rendering::Overlay {
public:
    void setActive(bool active) override;
    virtual void addModify(unsigned int x, unsigned int y, unsigned int width, unsigned int height);
    virtual void addCopy(unsigned int x, unsigned int y, unsigned int width, unsigned int height);
    virtual void reportChangesComplete();

private:
    void handleChange(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                      const Utilities::Rendering::Color& fill, const Utilities::Rendering::Color& outline);

    Utilities::Rendering::IRenderResourcePtr m_surface;
    std::recursive_mutex m_colorizerMutex;
    std::atomic<bool> m_clearPending{false};
};

} // namespace Receiver
