#pragma once

#include <memory>
#include <vector>

namespace Cxx {

// The entries of `list` that can still be locked, in order, as shared pointers; `kept` (usually
// the same list) is replaced by those entries, so expired observers drop out. The caller holds
// whatever lock guards the lists.
template <typename T>
std::vector<std::shared_ptr<T>> lock_weak_ptr_vector(const std::vector<std::weak_ptr<T>>& list,
                                                     std::vector<std::weak_ptr<T>>& kept)
{
    std::vector<std::shared_ptr<T>> locked;
    std::vector<std::weak_ptr<T>> alive;
    locked.reserve(list.size());
    alive.reserve(list.size());
    for (const std::weak_ptr<T>& entry : list) {
        if (std::shared_ptr<T> strong = entry.lock()) {
            alive.push_back(strong);
            locked.push_back(std::move(strong));
        }
    }
    kept = std::move(alive);
    return locked;
}

} // namespace Cxx
