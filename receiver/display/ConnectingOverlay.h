#pragma once

#include "utilities/Rendering/Overlays/Overlay.h"

#include <QImage>
#include <QString>

namespace Receiver {

// The picture shown while the connection is being established, at its own size centred in the
// view. A file that cannot be read shows nothing.
class ConnectingOverlay : public Utilities::Rendering::Overlay {
public:
    explicit ConnectingOverlay(const QString& imagePath);
    void initializeOverlay() override;

private:
    QImage m_image;
};

} // namespace Receiver
