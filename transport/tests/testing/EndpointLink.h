// Two reliable endpoints joined in memory: each end's units are put on the wire as real datagrams
// (sub-headers, trailer and check value), carried by a seeded link that loses, duplicates, delays
// and reorders them, and parsed again at the other end. Time is virtual: the link's clock only
// moves to the next datagram arrival or timer expiry, so a run is exact and repeatable.
#pragma once

#include "transport/src/ipq/ipq.h"
#include "transport/src/vessaep/vessaepContext.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace VessaTesting {

using Bytes = std::vector<uint8_t>;

struct LinkProfile {
    uint32_t lossBasisPoints = 0;      // per datagram, 1/10000
    uint32_t duplicateBasisPoints = 0; // per datagram
    uint32_t delayUs = 5000;           // one way
    uint32_t jitterUs = 0;             // added uniformly: reorders datagrams
    unsigned seed = 1;
    // A bottleneck in each direction: datagrams leave one after another at this rate (0: no cap)
    // and one that finds queueBytes already waiting is dropped, as at a drop-tail router.
    uint32_t megabitsPerSecond = 0;
    uint32_t queueBytes = 0;
};

class EndpointLink;

struct EndTimer {
    std::string name;
    bool armed = false;
    uint64_t dueUs = 0;
};

// One end: the endpoint context, its wire state and what reached its application.
struct End {
    EndpointLink* link = nullptr;
    int index = 0;
    vessaFlow_t wire{};
    vessaepContext_t ctx{};
    std::vector<std::unique_ptr<EndTimer>> timers;
    bool groupCreated = false;
    bool egressHeld = false;     // the endpoint holds back the application
    bool ingressBlocked = false; // the application takes nothing
    bool failTimers = false;
    Bytes delivered;
    uint64_t sentDatagrams = 0, sentBytes = 0, ackUnits = 0, retransmitted = 0;
    uint64_t queueDrops = 0; // datagrams of this end the bottleneck's full queue dropped
    uint64_t wireFreeNs = 0; // when this end's bottleneck has sent everything given to it
    uint64_t continues = 0;
    int closedReason = 0;
    uint32_t rttUs = 0, rttVarUs = 0; // what the flow's statistics offer (0: none)
    std::vector<Bytes> wireLog;       // every datagram the end sent, when logging
    bool logWire = false;
};

class EndpointLink {
public:
    explicit EndpointLink(const LinkProfile& profile);
    ~EndpointLink();

    // Sets up both ends; false when an endpoint refused to start.
    bool start();
    End& end(int i) { return *m_ends[i]; }
    uint64_t nowUs() const { return m_nowUs; }

    // Queues application data at an end; it is offered to the endpoint in units of unitBytes
    // whenever the endpoint does not hold the application back.
    void write(int from, const Bytes& data, size_t unitBytes);
    // Runs events until done() holds or the virtual time passes limitUs; true when done() held.
    bool runUntil(const std::function<bool()>& done, uint64_t limitUs);
    // Runs until every written byte reached the other end's application.
    bool deliverAll(uint64_t limitUs);
    // Runs the events of the next us microseconds (until done() holds), then the clock stands at
    // their end even when nothing happened; true when done() held.
    bool runFor(const std::function<bool()>& done, uint64_t us);
    // The link now drops everything (true) or works again.
    void cut(bool cut) { m_cut = cut; }
    // Drops the datagrams for which the filter answers true (sender index, datagram number of that end).
    void dropWhen(std::function<bool(int, uint64_t)> filter) { m_drop = std::move(filter); }

    // Puts a unit of an end on the wire and gives the datagram's bytes.
    Bytes serialize(End& from, apu_t* unit);
    // Hands a datagram to an end's endpoint as its ingress processing would.
    int receive(End& at, const Bytes& datagram);
    apu_t* applicationUnit(End& at, const Bytes& data);

    static const vessaepHost_t& hostFor(End& end);

private:
    struct Arrival {
        uint64_t atUs;
        uint64_t order;
        int to;
        Bytes bytes;
    };
    void transmit(End& from, apu_t* unit);
    void offer(int from);
    bool step(uint64_t limitUs);

    LinkProfile m_profile;
    std::mt19937 m_rng;
    uint64_t m_nowUs = 1000000;
    uint64_t m_order = 0;
    bool m_cut = false;
    std::function<bool(int, uint64_t)> m_drop;
    std::unique_ptr<End> m_ends[2];
    std::multimap<uint64_t, Arrival> m_arrivals;
    std::deque<Bytes> m_pending[2];
    Bytes m_written[2];
    module_api_t m_apuModule{};

    friend struct EndpointHostCalls;
};

} // namespace VessaTesting
