/*
 * Runs two endpoints against each other as a discrete-event simulation in virtual time. Units an
 * endpoint sends come back through the host callbacks to transmit(), which turns them into bytes
 * and schedules their arrival under the link's profile. step() picks the earliest arrival or armed
 * timer, moves the clock there, hands the event to the endpoint concerned and then offers waiting
 * application data. start() must succeed before anything is written or run, because that is where
 * the endpoints get their callbacks.
 */
#include "transport/tests/testing/EndpointLink.h"

#include "transport/src/npu/bufferNpu.h"
#include "transport/src/stats/statsApi.h"

#include <algorithm>
#include <cstring>

namespace VessaTesting {

// The callbacks an endpoint makes into the link. The opaque pointer is the End given by hostFor(),
// and being a friend of EndpointLink lets them reach its clock and transmit().
struct EndpointHostCalls {
    static End& end(void* opaque) { return *static_cast<End*>(opaque); }

    static uint64_t nowUs(void* opaque) { return end(opaque).link->m_nowUs; }

    // Uses up the unit on both paths: transmit() frees an outgoing one, and a delivered one is
    // freed here once its payload is copied.
    static void passOn(void* opaque, int direction, apu_t* unit)
    {
        End& e = end(opaque);
        if (direction == VESSAEP_EGRESS) {
            e.link->transmit(e, unit);
            return;
        }
        uint64_t length = 0;
        uint8_t* data = apuGetPayload(unit, 6, nullptr, &length);
        if (data != nullptr) {
            e.delivered.insert(e.delivered.end(), data, data + length);
        }
        apuFree(unit);
    }

    // Only ingress can be refused, through the test's ingressBlocked. Egress may go on at any
    // time, since a full link drops datagrams instead of pushing back.
    static int canAdvance(void* opaque, int direction)
    {
        return direction == VESSAEP_INGRESS ? !end(opaque).ingressBlocked : 1;
    }

    // offer() reads this flag before each unit, so the endpoint can stop the application from
    // inside the call that hands it a unit.
    static void setNoAdvance(void* opaque, int direction, int value)
    {
        if (direction == VESSAEP_EGRESS) {
            end(opaque).egressHeld = value != 0;
        }
    }

    // The header opened here is the one serialize() closes later. A unit whose header can't be
    // opened is freed, so the caller gets a usable unit or null.
    static apu_t* createUnit(void* opaque)
    {
        End& e = end(opaque);
        apu_t* unit = createFlowApu(&e.wire);
        if (unit != nullptr && !e.wire.cc.header->openHeader(&e.wire, unit)) {
            apuFree(unit);
            return nullptr;
        }
        return unit;
    }

    // The flag tells the destructor that there is something to tear down even if the context never
    // became active.
    static int createTimerGroup(void* opaque)
    {
        end(opaque).groupCreated = true;
        return 1;
    }

    static void destroyTimerGroup(void* opaque) { end(opaque).groupCreated = false; }

    static void* createTimer(void* opaque, const char* name, int)
    {
        End& e = end(opaque);
        // With failTimers set, the third timer is refused while two exist, which makes start-up
        // fail with part of its work done.
        if (e.failTimers && e.timers.size() == 2) {
            return nullptr;
        }
        e.timers.push_back(std::make_unique<EndTimer>());
        e.timers.back()->name = name;
        // The handle is the EndTimer's own address. It stays valid when the vector grows, because
        // the vector holds pointers.
        return e.timers.back().get();
    }

    static void destroyTimer(void* opaque, void* timer)
    {
        auto& timers = end(opaque).timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const auto& t) { return t.get() == timer; }),
                     timers.end());
    }

    // Arming again replaces the earlier deadline. At 1000000 us, 25 ms gives 1025000; the product
    // is taken in 64 bits because more than 4294967 ms would overflow 32.
    static void armTimer(void* opaque, void* timer, int, uint32_t ms)
    {
        auto* t = static_cast<EndTimer*>(timer);
        t->armed = true;
        t->dueUs = end(opaque).link->m_nowUs + uint64_t(ms) * 1000u;
    }

    static void disarmTimer(void*, void* timer) { static_cast<EndTimer*>(timer)->armed = false; }

    static void continueDisconnect(void* opaque) { end(opaque).continues++; }

    static void count(void* opaque, int, uint32_t kind, uint32_t)
    {
        if (kind == STATS_EVENT_RETRANSMIT) {
            end(opaque).retransmitted++;
        }
    }

    // A round trip of 0 means there is no estimate yet, and the result says so, whatever the two
    // outputs hold.
    static int roundTrip(void* opaque, uint32_t* rtt, uint32_t* var)
    {
        *rtt = end(opaque).rttUs;
        *var = end(opaque).rttVarUs;
        return *rtt != 0;
    }

    static void closed(void* opaque, int reason) { end(opaque).closedReason = reason; }
};

EndpointLink::EndpointLink(const LinkProfile& profile) : m_profile(profile), m_rng(profile.seed)
{
    apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
    init_module_apu(&m_apuModule);
    for (int i = 0; i < 2; ++i) {
        m_ends[i] = std::make_unique<End>();
        m_ends[i]->link = this;
        m_ends[i]->index = i;
        ipqFlowSelectProviders(&m_ends[i]->wire);
    }
    // Each end's peer value is the other end's own one, so both own values must be set before they
    // are copied across.
    m_ends[0]->wire.cc.ownSecret = m_ends[0]->wire.cc.altOwnSecret = 0x1A2B3C4D;
    m_ends[1]->wire.cc.ownSecret = m_ends[1]->wire.cc.altOwnSecret = 0x99887766;
    m_ends[0]->wire.cc.peerSecret = m_ends[1]->wire.cc.ownSecret;
    m_ends[1]->wire.cc.peerSecret = m_ends[0]->wire.cc.ownSecret;
}

// Also covers a start() that failed partway. Teardown calls back into the ends, so it runs while
// they still exist and before the unit module is shut down.
EndpointLink::~EndpointLink()
{
    for (auto& e : m_ends) {
        if (e->ctx.active || e->groupCreated) {
            vessaepUnInitializeContext(&e->ctx);
        }
    }
    uninit_module_apu(&m_apuModule);
    apuSetAttributeCatalogue(nullptr, 0);
}

// Both ends share one static table, and each call rewrites its opaque and wireFlow. The reference
// describes this end only until the next call.
const vessaepHost_t& EndpointLink::hostFor(End& e)
{
    static vessaepHost_t host = {nullptr,
                                 nullptr,
                                 EndpointHostCalls::nowUs,
                                 EndpointHostCalls::passOn,
                                 EndpointHostCalls::canAdvance,
                                 EndpointHostCalls::setNoAdvance,
                                 EndpointHostCalls::createUnit,
                                 EndpointHostCalls::createTimerGroup,
                                 EndpointHostCalls::destroyTimerGroup,
                                 EndpointHostCalls::createTimer,
                                 EndpointHostCalls::destroyTimer,
                                 EndpointHostCalls::armTimer,
                                 EndpointHostCalls::disarmTimer,
                                 EndpointHostCalls::continueDisconnect,
                                 EndpointHostCalls::count,
                                 EndpointHostCalls::roundTrip,
                                 EndpointHostCalls::closed};
    host.opaque = &e;
    host.wireFlow = &e.wire;
    return host;
}

bool EndpointLink::start()
{
    for (auto& e : m_ends) {
        if (vessaepInitializeContext(&e->ctx, &hostFor(*e)) != 0) {
            return false;
        }
    }
    return true;
}

// The steps run in this order and stop at the first failure, which gives an empty result. The unit
// still belongs to the caller.
Bytes EndpointLink::serialize(End& from, apu_t* unit)
{
    Bytes out;
    ipq_header_api_t* h = from.wire.cc.header;
    if (apuSerializeAttributes(&from.wire, unit) == 1 && h->closeHeader(&from.wire, unit) == 1 &&
        apuSerializeAttribute(&from.wire, unit, IPQ_ATTR_BASE_HEADER, 0, 1) == 1) {
        uint64_t length = 0;
        uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
        out.assign(p, p + length);
    }
    return out;
}

// What IPv4 and UDP add to every datagram on a real link.
constexpr uint64_t kIpUdpHeaderBytes = 28;

void EndpointLink::transmit(End& from, apu_t* unit)
{
    const vessaep_info_t* info = vessaepUnitInfo(unit, 0);
    if (info != nullptr && (info->flags & VESSAEP_ACK_UNIT_FLAG)) {
        from.ackUnits++;
    }
    // The count rises before the drop filter is asked, so an end's first datagram is number 1.
    // Counters and log also include datagrams the link then loses.
    Bytes bytes = serialize(from, unit);
    apuFree(unit);
    from.sentDatagrams++;
    from.sentBytes += bytes.size();
    if (from.logWire) {
        from.wireLog.push_back(bytes);
    }
    if (bytes.empty() || m_cut || (m_drop && m_drop(from.index, from.sentDatagrams))) {
        return;
    }
    // The duplicate draw is made only for a datagram that was not lost. A setting of 250 means 2.5
    // percent.
    int copies = 1;
    if (m_rng() % 10000 < m_profile.lossBasisPoints) {
        copies = 0;
    } else if (m_rng() % 10000 < m_profile.duplicateBasisPoints) {
        copies = 2;
    }
    uint64_t sentUs = m_nowUs;
    if (copies != 0 && m_profile.megabitsPerSecond != 0) {
        const uint64_t nowNs = m_nowUs * 1000u;
        // The backlog is worked out from the time the wire stays busy. At 100 Mbit/s, 120000 ns of
        // waiting is 1500 bytes, so a datagram of 1400 bytes with headers is dropped by a
        // 2000-byte queue and accepted by a 3000-byte one.
        const uint64_t waitingNs = from.wireFreeNs > nowNs ? from.wireFreeNs - nowNs : 0;
        const uint64_t waitingBytes = waitingNs * m_profile.megabitsPerSecond / 8000u;
        const uint64_t onWire = bytes.size() + kIpUdpHeaderBytes;
        if (waitingBytes + onWire > m_profile.queueBytes) {
            from.queueDrops++;
            return;
        }
        // Sending starts now on an idle wire, or when the previous datagram is done. Those 1400
        // bytes at 100 Mbit/s take 112000 ns; a duplicate is charged only once.
        from.wireFreeNs = std::max(from.wireFreeNs, nowNs) + onWire * 8000u / m_profile.megabitsPerSecond;
        sentUs = from.wireFreeNs / 1000u;
    }
    for (int i = 0; i < copies; ++i) {
        // Each copy draws its own jitter, from 0 to jitterUs - 1, so a duplicate can overtake the
        // first copy. Equal arrival times keep their sending order in the multimap.
        uint64_t jitter = m_profile.jitterUs != 0 ? m_rng() % m_profile.jitterUs : 0;
        uint64_t at = sentUs + m_profile.delayUs + jitter;
        m_arrivals.emplace(at, Arrival{at, m_order++, 1 - from.index, bytes});
    }
}

// Returns 1 for bytes that do not parse or whose header does not suit this end, and otherwise the
// endpoint's own result. A refused unit is freed here; an accepted one passes to the endpoint.
int EndpointLink::receive(End& at, const Bytes& datagram)
{
    npuDataDescriptor_t d{datagram.size(), 0, datagram.data()};
    apu_t* unit = apuFromNative(&d);
    if (unit == nullptr) {
        return 1;
    }
    int mismatch = 0;
    if (!at.wire.cc.protocol->isIpqHeader(&at.wire, unit, &mismatch) || mismatch) {
        apuFree(unit);
        return 1;
    }
    return vessaepIngressRxTrigger(&at.ctx, unit);
}

apu_t* EndpointLink::applicationUnit(End& at, const Bytes& data)
{
    apu_t* unit = EndpointHostCalls::createUnit(&at);
    if (unit == nullptr || apuInsertPayload(unit, 6, 0, data.size()) != 1) {
        if (unit != nullptr) {
            apuFree(unit);
        }
        return nullptr;
    }
    uint64_t length = 0;
    uint8_t* payload = apuGetPayload(unit, 6, nullptr, &length);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty()) {
        memcpy(payload, data.data(), data.size());
    }
    return unit;
}

// unitBytes must be above 0, as the loop advances by it. 2500 bytes in units of 1000 become 1000,
// 1000 and 500.
void EndpointLink::write(int from, const Bytes& data, size_t unitBytes)
{
    for (size_t offset = 0; offset < data.size(); offset += unitBytes) {
        size_t n = std::min(unitBytes, data.size() - offset);
        m_pending[from].emplace_back(data.begin() + offset, data.begin() + offset + n);
    }
    m_written[from].insert(m_written[from].end(), data.begin(), data.end());
    offer(from);
}

void EndpointLink::offer(int from)
{
    End& e = *m_ends[from];
    while (!m_pending[from].empty() && !e.egressHeld) {
        apu_t* unit = applicationUnit(e, m_pending[from].front());
        m_pending[from].pop_front();
        if (unit != nullptr) {
            vessaepEgressRxTrigger(&e.ctx, unit);
        }
    }
}

// Runs the earliest event (a datagram or a timer); false when none is due before the limit.
bool EndpointLink::step(uint64_t limitUs)
{
    EndTimer* timer = nullptr;
    End* owner = nullptr;
    for (auto& e : m_ends) {
        for (auto& t : e->timers) {
            // The strict comparison keeps the first timer found when two are due together, so end
            // 0 goes before end 1.
            if (t->armed && (timer == nullptr || t->dueUs < timer->dueUs)) {
                timer = t.get();
                owner = e.get();
            }
        }
    }
    // A datagram due at the same moment as a timer is handled first.
    bool arrival = !m_arrivals.empty() && (timer == nullptr || m_arrivals.begin()->first <= timer->dueUs);
    uint64_t next = arrival ? m_arrivals.begin()->first : timer != nullptr ? timer->dueUs : UINT64_MAX;
    if (next > limitUs) {
        return false;
    }
    m_nowUs = std::max(m_nowUs, next);
    if (arrival) {
        // The arrival is taken out before it is handled, because receive() can cause new sends
        // that add to m_arrivals.
        Arrival a = std::move(m_arrivals.begin()->second);
        m_arrivals.erase(m_arrivals.begin());
        receive(*m_ends[a.to], a.bytes);
    } else {
        // Cleared before the callback, which may arm the same timer again; clearing it afterwards
        // would lose the new deadline.
        timer->armed = false;
        vessaepHandleTimerCallbacks(&owner->ctx, timer);
    }
    // The event may have released either end's application, so both are offered their waiting
    // data.
    offer(0);
    offer(1);
    return true;
}

// limitUs counts from the current time. When it runs out, the clock stays at the last event
// handled.
bool EndpointLink::runUntil(const std::function<bool()>& done, uint64_t limitUs)
{
    uint64_t until = m_nowUs + limitUs;
    while (!done()) {
        if (!step(until)) {
            return done();
        }
    }
    return true;
}

bool EndpointLink::runFor(const std::function<bool()>& done, uint64_t us)
{
    // Taken before the run, which moves the clock. From 1000000 with 50000 us and a last event at
    // 1030000, the clock ends at 1050000.
    const uint64_t until = m_nowUs + us;
    if (runUntil(done, us)) {
        return true;
    }
    m_nowUs = std::max(m_nowUs, until);
    return false;
}

// Compares byte counts, not contents, so a test has to check the delivered bytes itself.
bool EndpointLink::deliverAll(uint64_t limitUs)
{
    return runUntil(
        [this] {
            return m_ends[1]->delivered.size() >= m_written[0].size() &&
                   m_ends[0]->delivered.size() >= m_written[1].size() && m_pending[0].empty() && m_pending[1].empty();
        },
        limitUs);
}

} // namespace VessaTesting
