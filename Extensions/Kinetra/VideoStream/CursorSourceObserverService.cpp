/*
 * Takes the Ice calls for cursor notices and passes them to the domain observer, dropping the
 * Ice::Current on the way. Calls run on the thread that Ice delivers them on, and the observer is
 * used without a null check, so it has to be given at construction.
 */
#include "CursorSourceObserverService.h"

CursorSourceObserverService::CursorSourceObserverService(std::shared_ptr<ICursorSourceObserver> observer)
    : m_observer(std::move(observer))
{
}

void CursorSourceObserverService::onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs, const Ice::Current&)
{
    m_observer->onCurrentCursorCodecs(codecs);
}

void CursorSourceObserverService::onCursorPositionUpdate(Ice::Int x, Ice::Int y, const Ice::Current&)
{
    m_observer->onCursorPositionUpdate(x, y);
}

void CursorSourceObserverService::onCursorShapeUpdated(const VideoStream::CursorShape& shape,
                                                       Ice::Byte imageBitsPerPixel, const VideoStream::ByteSeq& image,
                                                       Ice::Byte maskBitsPerPixel, const VideoStream::ByteSeq& mask,
                                                       const Ice::Current&)
{
    // The planes are views into the request, so the observer must copy what it wants to keep
    // before it returns.
    m_observer->onCursorShapeUpdated(shape, imageBitsPerPixel, image, maskBitsPerPixel, mask);
}
