#pragma once

#include "utilities/Rendering/Overlays/Overlay.h"

namespace Receiver {

// The setup-mode highlight: one colour washed over the whole view. Colours are set on the UI
// thread.
class SetupModeOverlay : public Utilities::Rendering::Overlay {
public:
    void initializeOverlay() override;
    // alpha 0.0 to 1.0; red, green, blue 0 to 255.
    virtual void setColor(float alpha, unsigned int red, unsigned int green, unsigned int blue);
    virtual void generateTexture();

private:
    float m_alpha = 128.0f / 255.0f;
    unsigned int m_red = 128;
    unsigned int m_green = 128;
    unsigned int m_blue = 128;
};

} // namespace Receiver
