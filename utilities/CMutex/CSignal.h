#pragma once

#include "CAutoLock.h"
#include "CMutex.h"

#include <algorithm>
#include <vector>

// Signals and slots for objects that are not Qt objects. A signal calls its slots synchronously,
// in connection order, on the emitting thread, with its mutex held; so emissions of one signal are
// serialised and, once a disconnect (or a slot's destruction) has returned, that slot is never
// called by that signal again. Each side remembers the other, and destroying either end
// disconnects it.
//
// Locks: a signal's mutex is always taken before a slot's, so connect and disconnect on any
// threads cannot block each other. CMutex is not recursive: a slot being called must not connect
// to, disconnect from, emit or destroy the signal that calls it. A signal must not be destroyed
// while one of its slots is being destroyed or disconnected on another thread.
//
// Up to four argument types; unused positions are void: CSignal<int, void, void, void>.
namespace OrvUtils {

namespace Detail {

template <typename... Ts> struct TypeList {
};

template <typename Kept, typename... Rest> struct DropVoid;
template <typename... Kept> struct DropVoid<TypeList<Kept...>> {
    using type = TypeList<Kept...>;
};
template <typename... Kept, typename... Rest>
struct DropVoid<TypeList<Kept...>, void, Rest...> : DropVoid<TypeList<Kept...>, Rest...> {
};
template <typename... Kept, typename T, typename... Rest>
struct DropVoid<TypeList<Kept...>, T, Rest...> : DropVoid<TypeList<Kept..., T>, Rest...> {
};

template <typename A1, typename A2, typename A3, typename A4>
using Arguments = typename DropVoid<TypeList<>, A1, A2, A3, A4>::type;

// What a slot and a signal know of each other, independent of the argument types.
class SignalLink;

class SlotLink {
public:
    virtual ~SlotLink() = default;

protected:
    friend class SignalLink;
    void disconnectAllSignals();

    CMutex m_mutex;
    std::vector<SignalLink*> m_signals;
};

class SignalLink {
public:
    virtual ~SignalLink() = default;

protected:
    friend class SlotLink;
    void connectSlot(SlotLink& slot)
    {
        CAutoLock signalLock(m_mutex);
        if (std::find(m_slots.begin(), m_slots.end(), &slot) != m_slots.end()) {
            return;
        }
        CAutoLock slotLock(slot.m_mutex);
        m_slots.push_back(&slot);
        if (std::find(slot.m_signals.begin(), slot.m_signals.end(), this) == slot.m_signals.end()) {
            slot.m_signals.push_back(this);
        }
    }

    void disconnectAllSlots()
    {
        CAutoLock signalLock(m_mutex);
        for (SlotLink* slot : m_slots) {
            CAutoLock slotLock(slot->m_mutex);
            auto& list = slot->m_signals;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        m_slots.clear();
    }

    CMutex m_mutex;
    std::vector<SlotLink*> m_slots;
};

inline void SlotLink::disconnectAllSignals()
{
    // The slot's list is read under its own mutex, but each pair is unlinked with the signal's
    // mutex taken first; so the list is read again after every pair, and connections made in
    // between are undone too.
    for (;;) {
        SignalLink* signal = nullptr;
        {
            CAutoLock slotLock(m_mutex);
            if (m_signals.empty()) {
                return;
            }
            signal = m_signals.front();
        }
        CAutoLock signalLock(signal->m_mutex);
        CAutoLock slotLock(m_mutex);
        auto& connected = signal->m_slots;
        connected.erase(std::remove(connected.begin(), connected.end(), this), connected.end());
        m_signals.erase(std::remove(m_signals.begin(), m_signals.end(), signal), m_signals.end());
    }
}

template <typename List> class SlotCall;
template <typename... Args> class SlotCall<TypeList<Args...>> : public SlotLink {
public:
    virtual void operator()(Args... args) = 0;
};

template <typename List> class SignalCall;
template <typename... Args> class SignalCall<TypeList<Args...>> : public SignalLink {
public:
    // Emits: every connected slot in connection order, each with its own copy of the arguments.
    // An exception from a slot ends the emission; the later slots are not called.
    void operator()(Args... args)
    {
        CAutoLock signalLock(m_mutex);
        for (SlotLink* slot : m_slots) {
            (*static_cast<SlotCall<TypeList<Args...>>*>(slot))(args...);
        }
    }
};

template <typename T, typename List> struct MethodOf;
template <typename T, typename... Args> struct MethodOf<T, TypeList<Args...>> {
    using type = void (T::*)(Args...);
};

template <typename T, typename Base, typename List> class BoundSlot;
template <typename T, typename Base, typename... Args> class BoundSlot<T, Base, TypeList<Args...>> : public Base {
public:
    using Method = void (T::*)(Args...);
    BoundSlot(T* object, Method method) : m_object(object), m_method(method) {}
    void operator()(Args... args) override { (m_object->*m_method)(args...); }

private:
    T* m_object;
    Method m_method;
};

} // namespace Detail

// The abstract slot. Destroying it disconnects it from every signal. A class derived from it
// calls disconnectAll in its own destructor, as CSlot does, so that no emission reaches it while
// its call operator is being torn down.
template <typename A1 = void, typename A2 = void, typename A3 = void, typename A4 = void>
class CSlotBase : public Detail::SlotCall<Detail::Arguments<A1, A2, A3, A4>> {
public:
    CSlotBase() = default;
    CSlotBase(const CSlotBase&) = delete;
    CSlotBase& operator=(const CSlotBase&) = delete;
    ~CSlotBase() override { disconnectAll(); }

    // Disconnects this slot from every signal; must not be called from inside its own call.
    void disconnectAll() { this->disconnectAllSignals(); }

    // Inspection for tests and diagnostics.
    std::size_t signalCount()
    {
        CAutoLock lock(this->m_mutex);
        return this->m_signals.size();
    }
};

// A slot that calls one member function of one object (not owned; it must outlive the
// connection).
template <typename T, typename A1 = void, typename A2 = void, typename A3 = void, typename A4 = void>
class CSlot : public Detail::BoundSlot<T, CSlotBase<A1, A2, A3, A4>, Detail::Arguments<A1, A2, A3, A4>> {
    using Bound = Detail::BoundSlot<T, CSlotBase<A1, A2, A3, A4>, Detail::Arguments<A1, A2, A3, A4>>;

public:
    CSlot(T* object, typename Bound::Method method) : Bound(object, method) {}
    // Disconnects before the call operator goes away, so an emission on another thread waits
    // for this instead of reaching a half-destroyed slot.
    ~CSlot() override { this->disconnectAll(); }
};

template <typename A1 = void, typename A2 = void, typename A3 = void, typename A4 = void>
class CSignal : public Detail::SignalCall<Detail::Arguments<A1, A2, A3, A4>> {
public:
    CSignal() = default;
    CSignal(const CSignal&) = delete;
    CSignal& operator=(const CSignal&) = delete;
    ~CSignal() override { disconnectAll(); }

    // Connecting a connected slot again changes nothing.
    void connect(CSlotBase<A1, A2, A3, A4>& slot) { this->connectSlot(slot); }
    void disconnectAll() { this->disconnectAllSlots(); }

    // Inspection for tests and diagnostics.
    std::size_t slotCount()
    {
        CAutoLock lock(this->m_mutex);
        return this->m_slots.size();
    }
};

} // namespace OrvUtils
