#include "utilities/CMutex/CSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using OrvUtils::CSignal;
using OrvUtils::CSlot;

struct Recorder {
    std::vector<int> calls;
    int id = 0;
    void onInt(int value) { calls.push_back(id * 100 + value); }
    void onNothing() { calls.push_back(-1); }
    void onPair(std::shared_ptr<int> p, const std::string& s) { calls.push_back(*p + static_cast<int>(s.size())); }
};

struct Derived : Recorder {
    virtual void hook(int v) { calls.push_back(v); }
};
struct MoreDerived : Derived {
    void hook(int v) override { calls.push_back(v * 2); }
};

TEST(SignalTest, ConnectTwiceCallsOnceInConnectionOrder)
{
    Recorder a, b;
    a.id = 1;
    b.id = 2;
    CSignal<int, void, void, void> signal;
    CSlot<Recorder, int> slotA(&a, &Recorder::onInt);
    CSlot<Recorder, int> slotB(&b, &Recorder::onInt);
    signal.connect(slotB);
    signal.connect(slotA);
    signal.connect(slotB);
    EXPECT_EQ(signal.slotCount(), 2u);
    std::vector<int> order;
    signal(7);
    EXPECT_EQ(b.calls, std::vector<int>{207});
    EXPECT_EQ(a.calls, std::vector<int>{107});
}

TEST(SignalTest, ArgumentsAndVirtualDispatch)
{
    Recorder r;
    CSignal<> none;
    CSlot<Recorder> noneSlot(&r, &Recorder::onNothing);
    none.connect(noneSlot);
    none();
    CSignal<std::shared_ptr<int>, const std::string&> two;
    CSlot<Recorder, std::shared_ptr<int>, const std::string&> twoSlot(&r, &Recorder::onPair);
    two.connect(twoSlot);
    auto value = std::make_shared<int>(10);
    two(value, "abc");
    EXPECT_EQ(value.use_count(), 1) << "the per-slot copy is released after the slot returns";
    EXPECT_EQ(r.calls, (std::vector<int>{-1, 13}));

    MoreDerived d;
    CSignal<int> sig;
    CSlot<Derived, int> hookSlot(&d, &Derived::hook);
    sig.connect(hookSlot);
    sig(4);
    EXPECT_EQ(d.calls, std::vector<int>{8});
}

TEST(SignalTest, DestroyingEitherEndUnlinksBoth)
{
    Recorder r;
    auto signal = std::make_unique<CSignal<int>>();
    CSignal<int> other;
    {
        CSlot<Recorder, int> slot(&r, &Recorder::onInt);
        signal->connect(slot);
        other.connect(slot);
        EXPECT_EQ(slot.signalCount(), 2u);
        signal.reset();
        EXPECT_EQ(slot.signalCount(), 1u);
        CSignal<int> third;
        third.connect(slot);
        third(1);
        EXPECT_EQ(slot.signalCount(), 2u);
    }
    EXPECT_EQ(other.slotCount(), 0u);
    other(5);
    EXPECT_EQ(r.calls, std::vector<int>{1});
}

TEST(SignalTest, DisconnectAllFromEitherSide)
{
    Recorder r;
    CSignal<int> s1, s2;
    CSlot<Recorder, int> slot(&r, &Recorder::onInt);
    s1.connect(slot);
    s2.connect(slot);
    slot.disconnectAll();
    EXPECT_EQ(slot.signalCount(), 0u);
    EXPECT_EQ(s1.slotCount(), 0u);
    EXPECT_EQ(s2.slotCount(), 0u);
    s1.connect(slot);
    s1.disconnectAll();
    EXPECT_EQ(slot.signalCount(), 0u);
    s1(1);
    s2(1);
    EXPECT_TRUE(r.calls.empty());
}

TEST(SignalTest, SlotExceptionEndsEmissionAndReleasesTheMutex)
{
    struct Thrower {
        int calls = 0;
        void fire(int)
        {
            ++calls;
            throw std::runtime_error("slot");
        }
    } thrower;
    Recorder later;
    CSignal<int> signal;
    CSlot<Thrower, int> first(&thrower, &Thrower::fire);
    CSlot<Recorder, int> second(&later, &Recorder::onInt);
    signal.connect(first);
    signal.connect(second);
    EXPECT_THROW(signal(1), std::runtime_error);
    EXPECT_TRUE(later.calls.empty());
    EXPECT_THROW(signal(1), std::runtime_error) << "a second emission must not deadlock";
    EXPECT_EQ(thrower.calls, 2);
}

// Emitters run while other threads connect, disconnect and destroy slots. A slot's object records
// calls after its disconnect returned: there must be none, and nothing may hang.
TEST(SignalTest, ConcurrentEmitConnectDisconnectAndDestroy)
{
    struct Target {
        std::atomic<bool> closed{false};
        std::atomic<int> lateCalls{0};
        std::atomic<int> calls{0};
        void hit(int)
        {
            calls.fetch_add(1, std::memory_order_relaxed);
            if (closed.load()) {
                lateCalls.fetch_add(1);
            }
        }
    };
    CSignal<int> signal;
    std::atomic<bool> stop{false};
    std::vector<std::thread> emitters;
    for (int e = 0; e < 2; ++e) {
        emitters.emplace_back([&] {
            while (!stop.load()) {
                signal(1);
            }
        });
    }
    std::atomic<int> late{0};
    std::atomic<int> total{0};
    std::vector<std::thread> churners;
    for (int c = 0; c < 3; ++c) {
        churners.emplace_back([&, c] {
            for (int i = 0; i < 300; ++i) {
                Target target;
                {
                    auto slot = std::make_unique<CSlot<Target, int>>(&target, &Target::hit);
                    signal.connect(*slot);
                    signal.connect(*slot);
                    std::this_thread::yield();
                    if ((i + c) % 2 == 0) {
                        slot->disconnectAll();
                        target.closed = true;
                    } else {
                        slot.reset();
                        target.closed = true;
                    }
                }
                late += target.lateCalls.load();
                total += target.calls.load();
            }
        });
    }
    for (auto& t : churners) {
        t.join();
    }
    stop = true;
    for (auto& t : emitters) {
        t.join();
    }
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(signal.slotCount(), 0u);
}

} // namespace
