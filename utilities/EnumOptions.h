#pragma once

#include <algorithm>
#include <type_traits>
#include <vector>

namespace Cxx {

// An ordered set of values of the enum T without duplicates; a copy is an independent set.
template <typename T> class EnumOptions {
    static_assert(std::is_enum<T>::value, "EnumOptions holds enum values");

public:
    EnumOptions() = default;
    EnumOptions(std::initializer_list<T> values)
    {
        for (T value : values)
            add(value);
    }

    // A copy of the set with the value added; a value already present leaves it as it was.
    EnumOptions operator|(T value) const
    {
        EnumOptions copy(*this);
        copy.add(value);
        return copy;
    }

    bool contains(T value) const { return std::find(m_values.begin(), m_values.end(), value) != m_values.end(); }
    std::size_t size() const { return m_values.size(); }
    const std::vector<T>& values() const { return m_values; }

private:
    void add(T value)
    {
        if (!contains(value))
            m_values.insert(std::upper_bound(m_values.begin(), m_values.end(), value), value);
    }

    std::vector<T> m_values;
};

} // namespace Cxx
