#pragma once

#include "platform/CoreVideo/PixelBuffer.h"

#include <cstdint>
#include <memory>

struct SwsContext;

// The pixel transfer the CoreVideo frames take other buffers' pictures with: the source's whole
// picture into the whole destination, scaled and converted between the pixel buffer formats
// (BT.601, video range for the 4:2:0 format).
//
// One session is used by one thread at a time (its owner's lock); sessions are independent.
namespace Platform {
namespace VideoToolbox {

// 0 is success.
enum TransferStatus : std::int32_t {
    kTransferSuccess = 0,
    kTransferInvalidBuffer = 1,
    kTransferUnsupportedFormat = 2,
    kTransferInvalidated = 3,
    kTransferFailed = 4,
};

class PixelTransferSession;
using PixelTransferSessionRef = std::unique_ptr<PixelTransferSession>;

// A new session, or an empty reference when none can be made.
PixelTransferSessionRef createPixelTransferSession();

class PixelTransferSession {
public:
    PixelTransferSession();
    ~PixelTransferSession();
    PixelTransferSession(const PixelTransferSession&) = delete;
    PixelTransferSession& operator=(const PixelTransferSession&) = delete;

    // Locks the source read-only and the destination writable for the length of the transfer.
    // A null or identical buffer gives kTransferInvalidBuffer, a format the scaler does not know
    // kTransferUnsupportedFormat; the destination is untouched then.
    TransferStatus transferImage(const CoreVideo::PixelBufferRef& source, const CoreVideo::PixelBufferRef& destination);
    // Ends the session: every later transfer gives kTransferInvalidated.
    void invalidate();

private:
    SwsContext* m_scaler = nullptr;
    bool m_invalidated = false;
};

} // namespace VideoToolbox
} // namespace Platform
