#pragma once

#include "Exception.h"

#include <utility>

// Holds a raw or shared pointer that must not be null; the value can be handed away once, after
// which every access throws. Used by one owner; no lock.
template <typename T> class SafePtr {
public:
    explicit SafePtr(T value) : m_value(std::move(value))
    {
        if (!m_value) {
            throw Utilities::Exception("Resource is not valid");
        }
    }

    const T& operator->() const
    {
        if (!m_value) {
            throw Utilities::Exception("Resource has already been relinquished");
        }
        return m_value;
    }

    operator T()
    {
        if (!m_value) {
            throw Utilities::Exception("Resource has already been relinquished");
        }
        T value = std::move(m_value);
        m_value = T();
        return value;
    }

private:
    T m_value;
};
