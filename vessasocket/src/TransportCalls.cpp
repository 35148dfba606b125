/*
 * Keeps the process-wide table of transport functions and the flag that says the transport was
 * stopped. Callers reach the table through an atomic pointer that starts at the library's own
 * functions and can be swapped, and the presence checks look at whichever table is current.
 */
#include "vessasocket/src/TransportCalls.h"

#include <atomic>

namespace IceVessaSocket {

namespace {

// A weak function that the library lacks has a null address, so its entry is null. The order must
// match the fields of TransportCalls.
const TransportCalls libraryCalls = {
    vessaInitialize, vessaShutdown, vessasetsockopt, vessaSocket,   vessaConnect, vessaAccept,
    vessaSend,       vessaRecv,     vessaSockName,   vessaPeerName, vessaClose,
};

std::atomic<const TransportCalls*> current(&libraryCalls);
std::atomic<bool> stopped(false);

} // namespace

const TransportCalls& transport()
{
    return *current.load(std::memory_order_acquire);
}

void replaceTransportCalls(const TransportCalls* calls)
{
    current.store(calls != 0 ? calls : &libraryCalls, std::memory_order_release);
    stopped.store(false);
}

bool transportStopped()
{
    return stopped.load();
}

void markTransportStopped()
{
    stopped.store(true);
}

const char* missingTransportCall()
{
    const TransportCalls& t = transport();
    const struct {
        const char* name;
        bool present;
    } calls[] = {
        {"vessaInitialize", t.initialize != 0},
        {"vessaShutdown", t.shutdown != 0},
        {"vessasetsockopt", t.setsockopt != 0},
        {"vessaSocket", t.socket != 0},
        {"vessaConnect", t.connect != 0},
        {"vessaAccept", t.accept != 0},
        {"vessaSend", t.send != 0},
        {"vessaRecv", t.recv != 0},
        {"vessaSockName", t.sockName != 0},
        {"vessaPeerName", t.peerName != 0},
        {"vessaClose", t.close != 0},
    };
    // Goes in table order: with both send and close absent, the answer is "vessaSend".
    for (size_t i = 0; i < sizeof(calls) / sizeof(calls[0]); ++i) {
        if (!calls[i].present) {
            return calls[i].name;
        }
    }
    return "";
}

bool transportLinked()
{
    return missingTransportCall()[0] == '\0';
}

} // namespace IceVessaSocket
