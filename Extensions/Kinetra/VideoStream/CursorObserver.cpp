/*
 * Applies the sender's cursor notices to the local cursor of the compositor, which is looked up
 * anew for each notice. A position goes straight through, and a failure on the way becomes an
 * issue on the connection. A shape is first checked for missing pixel data, then copied into a
 * record and converted for the local cursor. The two differ when there is no local cursor: a
 * position is reported as a failure, a shape is dropped silently.
 */
#include "CursorObserver.h"

#include "receiver/connection/contract/IConnection.h"
#include "receiver/display/ILocalCursor.h"
#include "utilities/Exception.h"
#include "utilities/Rendering/ICompositor.h"
#include "utilities/SafePtr.h"

#include <cstdint>

CursorObserver::CursorObserver(ConnectionHolder holder, std::shared_ptr<ICompositor> compositor)
    : m_connection(std::move(holder)), m_compositor(std::move(compositor))
{
    // Tests the members, not the parameters, which have been moved from by now. The other methods
    // use both pointers without checking again.
    if (!m_connection.connection) {
        throw Utilities::Exception("Cursor observer needs a valid connection");
    }
    if (!m_compositor) {
        throw Utilities::Exception("Cursor observer needs a valid compositor");
    }
}

std::string CursorObserver::getId() const
{
    return "CursorObserver/" + m_connection.connection->getId();
}

void CursorObserver::onCurrentCursorCodecs(const VideoStream::CodecIdSeq&) {}

void CursorObserver::onCursorPositionUpdate(int x, int y)
{
    try {
        // A missing local cursor is a failure here ("Resource is not valid"), reported as the rest.
        const SafePtr<std::shared_ptr<Receiver::ILocalCursor>> cursor(m_compositor->cursor());
        cursor->updateCursorPosition({x, y});
    } catch (const std::exception& failure) {
        m_connection.connection->reportIssue(IssuerRecommendation(0), m_connection.uniqueId,
                                             std::string("CursorObserver::onCursorPositionUpdate") + failure.what());
    }
}

void CursorObserver::onCursorShapeUpdated(const VideoStream::CursorShape& shape, Ice::Byte imageBitsPerPixel,
                                          const VideoStream::ByteSeq& image, Ice::Byte maskBitsPerPixel,
                                          const VideoStream::ByteSeq& mask)
{
    // A mask counts as declared if its depth or either of its pointers is set. Depth 0 with two
    // null pointers is a shape without a mask and passes; depth 1 with the same pointers is
    // refused.
    const bool maskDeclared = maskBitsPerPixel != 0 || mask.begin() != nullptr || mask.end() != nullptr;
    const char* refusal = nullptr;
    if (!image.begin()) {
        refusal = "First parameter of first pixel data was null";
    } else if (!image.end()) {
        refusal = "Second parameter of first pixel data was null";
    } else if (maskDeclared && !mask.begin()) {
        refusal = "First parameter of second pixel data was null";
    } else if (maskDeclared && !mask.end()) {
        refusal = "Second parameter of second pixel data was null";
    }
    if (refusal) {
        m_connection.connection->reportIssue(IssuerRecommendation(2), m_connection.uniqueId, refusal);
        return;
    }
    // Decoded before the cursor is looked up, so an override of decode sees each accepted shape.
    // No try surrounds this part: an exception goes to the caller.
    CursorShapeData decoded = decode(shape, imageBitsPerPixel, image, maskBitsPerPixel, mask);
    const std::shared_ptr<Receiver::ILocalCursor> cursor = m_compositor->cursor();
    if (cursor) {
        cursor->updateCursorShape(toLocalCursorShape(std::move(decoded)));
    }
}

CursorShapeData CursorObserver::decode(const VideoStream::CursorShape& shape, Ice::Byte imageBitsPerPixel,
                                       const VideoStream::ByteSeq& image, Ice::Byte maskBitsPerPixel,
                                       const VideoStream::ByteSeq& mask)
{
    CursorShapeData record;
    // The message carries the size first and the hot spot second; the record keeps the hot spot
    // first.
    record.hotSpot = {shape.hotSpot.x, shape.hotSpot.y};
    record.size = {static_cast<std::uint32_t>(shape.size.width), static_cast<std::uint32_t>(shape.size.height)};
    record.tag = shape.tag;
    record.imageBitsPerPixel = imageBitsPerPixel;
    // The bytes are copied because the sequences are views into the request and do not outlast the
    // call.
    record.image.assign(image.begin(), image.end());
    record.maskBitsPerPixel = maskBitsPerPixel;
    if (mask.begin() && mask.end()) {
        record.mask.assign(mask.begin(), mask.end());
    }
    return record;
}
