// Ice calls between two communicators on 127.0.0.1 over tcp and over the transport plug-in
// ("vessasocket"), in the same run: twoway latency of a 64-byte echo (p50 and p99 in µs as
// counters) and oneway throughput of 16 KiB requests (bytes per second). The servant echoes its
// raw parameters, so no generated code is involved.
#include "vessasocket/src/IceVessaSocket.h"

#include <benchmark/benchmark.h>

#include <Ice/Ice.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

class EchoBlob : public Ice::Blobject {
public:
    bool ice_invoke(const std::vector<Ice::Byte>& in, std::vector<Ice::Byte>& out, const Ice::Current&) override
    {
        out = in;
        return true;
    }
};

struct Link {
    Ice::CommunicatorPtr server;
    Ice::CommunicatorPtr client;
    Ice::ObjectPrx proxy;
};

Ice::PropertiesPtr properties()
{
    Ice::PropertiesPtr p = Ice::createProperties();
    p->setProperty("Ice.Plugin.IceVessaSocket", "1");
    p->setProperty("Ice.Default.EncodingVersion", "1.0");
    p->setProperty("Ice.MessageSizeMax", "32768");
    return p;
}

// The links of the run, destroyed at exit while Ice is still whole.
struct Links {
    std::map<std::string, Link> byProtocol;
    ~Links()
    {
        for (std::map<std::string, Link>::iterator i = byProtocol.begin(); i != byProtocol.end(); ++i) {
            i->second.client->destroy();
            i->second.server->destroy();
        }
    }
};

// One link per protocol for the whole run: the transport runs once per process.
const Link& link(const std::string& protocol)
{
    static Links all;
    std::map<std::string, Link>& links = all.byProtocol;
    std::map<std::string, Link>::iterator i = links.find(protocol);
    if (i != links.end()) {
        return i->second;
    }
    Ice::registerIceVessaSocket(false);
    Link l;
    Ice::InitializationData init;
    init.properties = properties();
    l.server = Ice::initialize(init);
    init.properties = properties();
    l.client = Ice::initialize(init);
    Ice::ObjectAdapterPtr adapter =
        l.server->createObjectAdapterWithEndpoints("Bench", protocol + " -h 127.0.0.1 -p 0");
    adapter->add(new EchoBlob, Ice::stringToIdentity("echo"));
    adapter->activate();
    l.proxy = l.client->stringToProxy(l.server->proxyToString(adapter->createProxy(Ice::stringToIdentity("echo"))));
    l.proxy->ice_ping();
    return links[protocol] = l;
}

// Request parameters: an encapsulation holding a byte sequence of the given size.
std::vector<Ice::Byte> parameters(const Ice::CommunicatorPtr& ic, size_t size)
{
    Ice::OutputStream out(ic, Ice::Encoding_1_0);
    out.startEncapsulation();
    out.write(std::vector<Ice::Byte>(size, 0x5A));
    out.endEncapsulation();
    std::vector<Ice::Byte> bytes;
    out.finished(bytes);
    return bytes;
}

void twowayLatency(benchmark::State& state, const std::string& protocol)
{
    const Link& l = link(protocol);
    const std::vector<Ice::Byte> in = parameters(l.client, 64);
    std::vector<Ice::Byte> out;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        l.proxy->ice_invoke("echo", Ice::Normal, in, out);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

void onewayThroughput(benchmark::State& state, const std::string& protocol)
{
    const Link& l = link(protocol);
    const Ice::ObjectPrx oneway = l.proxy->ice_oneway();
    const std::vector<Ice::Byte> in = parameters(l.client, 16 * 1024);
    std::vector<Ice::Byte> out;
    const int burst = 256;
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) {
            oneway->ice_invoke("echo", Ice::Normal, in, out);
        }
        // A twoway call behind the burst on the same connection: the burst has left when it returns.
        l.proxy->ice_ping();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * burst * static_cast<int64_t>(in.size()));
}

BENCHMARK_CAPTURE(twowayLatency, tcp, std::string("tcp"))->Iterations(5000)->UseRealTime();
BENCHMARK_CAPTURE(twowayLatency, vessasocket, std::string("vessasocket"))->Iterations(5000)->UseRealTime();
BENCHMARK_CAPTURE(onewayThroughput, tcp, std::string("tcp"))->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(onewayThroughput, vessasocket, std::string("vessasocket"))->MinTime(2.0)->UseRealTime();

} // namespace
