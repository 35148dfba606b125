#pragma once

#include "DisplayModelComponent.h"
#include "core/LegacyProtocol/ImageCodec.h"

#include <memory>

namespace Utilities {
class Bitmap;
namespace Rendering {
class IRenderResource;
}
} // namespace Utilities

namespace Receiver {

// The legacy image protocol's side of the display: decoding rectangles into the primary surface
// and handing finished batches to the renderer. Called on Ice threads and the UI thread.
class IDecoderState : public DisplayModelComponent<IDecoderState> {
    Q_OBJECT

public:
    using DisplayModelComponent<IDecoderState>::DisplayModelComponent;

    virtual void decodeUpdate(LegacyProtocol::ImageCodec codec, int x, int y, int width, int height,
                              const unsigned char* data, int length) = 0;
    // Copies the width x height rectangle at (srcX, srcY) to (dstX, dstY) inside the primary
    // surface. The destination comes first, unlike the wire's putCopy.
    virtual void performCopy(short dstX, short dstY, short width, short height, short srcX, short srcY) = 0;
    virtual void endImageUpdate(int count) = 0;
    virtual void intermediateEnd() = 0;
    virtual bool isDecoding() = 0;
    virtual int getCopyUpdates() = 0;
    virtual int getModifyUpdates() = 0;
    virtual void resizePrimarySurface(int width, int height) = 0;
    virtual std::shared_ptr<Utilities::Bitmap> getPrimarySurfaceAsBitmap(int x, int y, int width, int height) = 0;
    virtual void updatePrimarySurface(const unsigned char* data, int length) = 0;
    virtual std::shared_ptr<Utilities::Rendering::IRenderResource> getPrimarySurface() = 0;
    virtual void setColorizerOverlayEnabled(bool enabled) = 0;
    virtual void setConnectingOverlayEnabled(bool enabled) = 0;

signals:
    void signalImageUpdated();
};

} // namespace Receiver
