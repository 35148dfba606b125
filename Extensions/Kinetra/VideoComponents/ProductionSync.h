#pragma once

#include "CxxGate.h"

#include <atomic>
#include <cstdint>

// Lets the capturers of several displays of one desktop produce their images in step: a
// count-down gate of one cycle per image, 250 ms at most. The source manager makes a new one per
// layout, with the number of active displays as participants; the capturers receive it in their
// configuration. The flags are atomic and read without the gate's lock. Any thread.
class ProductionSync {
public:
    static constexpr std::chrono::milliseconds kSyncTimeout{250};

    explicit ProductionSync(std::uint32_t participants);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Some capturer produced an image in this cycle.
    void produced() { m_produced = true; }
    // True once an image was produced in this cycle, and always while the sync is disabled.
    bool shouldProduce() const;
    // Nothing while disabled; otherwise counts down and waits for the cycle's other participants;
    // the last one clears the produced flag.
    void sync();

private:
    Cxx::gate m_gate;
    std::atomic<bool> m_produced{false};
    std::atomic<bool> m_enabled{false};
};
