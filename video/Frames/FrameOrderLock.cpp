/*
 * Locks two frames in address order and unlocks them in reverse; std::less orders even unrelated
 * pointers consistently.
 */
#include "FrameOrderLock.h"

#include <functional>

FrameOrderLock::FrameOrderLock(const IVideoFrame* a, const IVideoFrame* b)
    : m_first(std::less<const IVideoFrame*>()(a, b) ? a : b), m_second(m_first == a ? b : a)
{
    if (m_first != nullptr)
        m_first->lock();
    if (m_second != nullptr) {
        // A constructor that throws gets no destructor call, so the first lock must be released
        // here.
        try {
            m_second->lock();
        } catch (...) {
            if (m_first != nullptr)
                m_first->unlock();
            throw;
        }
    }
}

FrameOrderLock::~FrameOrderLock()
{
    if (m_second != nullptr)
        m_second->unlock();
    if (m_first != nullptr)
        m_first->unlock();
}
