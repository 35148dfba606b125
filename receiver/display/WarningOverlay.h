#pragma once

#include "utilities/Rendering/Overlays/Overlay.h"

#include <QImage>
#include <QString>

namespace Utilities {
class IPropertyAdapter;
}

namespace Receiver {

// The connection-trouble overlay: a tint of the warning colour over the whole view and, above
// it, the warning picture at its own size centred in the view. The colour is read once from the
// setting "ConnectionWarningColor" (0xAARRGGBB) and later changed through setColor, on the UI
// thread.
class WarningOverlay : public Utilities::Rendering::Overlay {
public:
    // adapter: where the colour setting is read; the global property system when empty.
    explicit WarningOverlay(const QString& imagePath, std::shared_ptr<Utilities::IPropertyAdapter> adapter = nullptr);
    void initializeOverlay() override;
    virtual void setColor(unsigned int color);
    unsigned int color() const { return m_color; }

private:
    void createColorSurface();
    void createImageSurface();

    QImage m_image;
    unsigned int m_color;
};

} // namespace Receiver
