#pragma once

namespace Utilities {

// An intrusive reference count. Callable from any thread.
class IIntrusiveRefCount {
public:
    virtual ~IIntrusiveRefCount() = default;
    virtual int refCount() const = 0;
    virtual void addRef() = 0;
    // Returns the count this call's own decrement produced, so that exactly one releaser sees 0.
    virtual int removeRef() = 0;
};

// Hooks for boost::intrusive_ptr: the last release deletes through the virtual destructor.
inline void intrusive_ptr_add_ref(IIntrusiveRefCount* object)
{
    object->addRef();
}
inline void intrusive_ptr_release(IIntrusiveRefCount* object)
{
    if (object->removeRef() == 0) {
        delete object;
    }
}

} // namespace Utilities
