#pragma once

#include <functional>
#include <memory>

namespace Cxx {

// The function's answer for the object behind the weak pointer while it exists, false once it is
// gone. An empty function throws std::bad_function_call.
template <typename T> bool withPtr(const std::weak_ptr<T>& pointer, const std::function<bool(std::shared_ptr<T>)>& call)
{
    if (std::shared_ptr<T> object = pointer.lock())
        return call(std::move(object));
    return false;
}

} // namespace Cxx
