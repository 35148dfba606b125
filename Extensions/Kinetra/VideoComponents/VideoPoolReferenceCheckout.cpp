#include "VideoPoolReferenceCheckout.h"

VideoPoolReferenceCheckout::VideoPoolReferenceCheckout(VideoPoolCheckout frame,
                                                       std::weak_ptr<IVideoFramePtr> referenceSlot)
    : m_frame(std::move(frame)), m_referenceSlot(std::move(referenceSlot))
{
}

VideoPoolReferenceCheckout::~VideoPoolReferenceCheckout()
{
    if (std::shared_ptr<IVideoFramePtr> reference = m_referenceSlot.lock())
        m_frame.swap(*reference);
}

IVideoFramePtr VideoPoolReferenceCheckout::getFrame() const
{
    return m_frame.getFrame();
}

IVideoFramePtr VideoPoolReferenceCheckout::getReference() const
{
    std::shared_ptr<IVideoFramePtr> reference = m_referenceSlot.lock();
    return reference ? *reference : IVideoFramePtr();
}
