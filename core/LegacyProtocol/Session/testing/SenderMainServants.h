#pragma once

#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"

#include <IIceSenderLens.h>
#include <IReceiverIntf.h>
#include <ISenderDisplayIntf.h>
#include <ISenderIntf.h>

#include <Ice/Ice.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The simulator's main sender interface (Sender::ISenderIntf, identity "SenderImpl") and the
// services it hands out: display ("SenderDisplay"), codec ("CodecIntf"), lens ("LensIntf") and
// stream control ("StreamControl"), each a Peer that records its operations and takes failWith
// scripts. Every object proxy the main object returns is made as a sender makes it: the object's
// identity on the simulator's endpoint of the request's protocol, or on the advertised address.
//
// Scripts, all effective at once and thread-safe:
// - dropOperations: the named operations of the main object and its services answer
//   OperationNotExistException, as an older sender's do;
// - advertiseProtocol: returned proxies name that protocol ("tcp" to offer plain text) instead of
//   the request's; with Simulator::advertise they also name another host and port;
// - answerProxy: one operation returns exactly the given proxy text (an empty text: a null proxy);
// - setServices: the dictionary getServices answers, name to proxy text;
// - setTexts / setArch: what the version operations answer (and, for "getCapabilities", the
//   stream control's codec offer);
// - getVessaSenderIntf answers the main object itself: on the accelerated endpoint when the
//   simulator serves one, else on the request's protocol (the advertised address either way), so
//   a switch of transport can also be followed without the accelerated transport.
namespace SenderSimulator {

class MediaStreamPeers;

class SenderMain {
public:
    explicit SenderMain(Simulator& simulator);
    ~SenderMain();
    SenderMain(const SenderMain&) = delete;
    SenderMain& operator=(const SenderMain&) = delete;

    // Serves the main object and its services on the adapter (again after a restart).
    void addTo(const Ice::ObjectAdapterPtr& adapter);

    // The main object's proxy text over a protocol of the simulator.
    std::string proxy(const std::string& protocol) const;
    // What the display service was asked, argument by argument, in arrival order (also the
    // requests its scripts then refused).
    struct DisplayRequests {
        std::vector<std::pair<int, int>> sizes;
        std::vector<std::vector<OrvDisplay::DisplayProperties>> layouts;
        std::vector<int> modes;
        std::vector<int> qualities;
        std::vector<int> rates;
        std::vector<int> bandwidths;
    };
    DisplayRequests displayRequests() const;
    // The main object's identity: "SenderImpl" until moveMain.
    std::string mainName() const;
    // Serves the main object under another identity on the adapter (and after a restart).
    void moveMain(const Ice::ObjectAdapterPtr& adapter, const std::string& name);

    Peer& main() { return *m_main; }
    Peer& display() { return *m_display; }
    Peer& codec() { return *m_codec; }
    Peer& lens() { return *m_lens; }
    Peer& streamControl() { return *m_streamControl; }
    // The sender's side of the media streams the stream control creates (MediaStreamPeers.h).
    MediaStreamPeers& mediaStreams() { return *m_mediaStreams; }

    void dropOperations(std::set<std::string> operations);
    void advertiseProtocol(const std::string& protocol);
    void answerProxy(const std::string& operation, const std::string& proxyText);
    void setServices(std::map<std::string, std::string> services);
    void setTexts(const std::string& operation, std::vector<std::string> texts);
    void setArch(const std::string& arch);
    // What getTransportCapabilities answers ("ssl:vessassl" unless set).
    void setTransportCapabilities(const std::string& text);
    // The desktop size getDisplayProperties answers (1920 x 1080 unless set).
    void setDisplaySize(int width, int height);
    // What the lens service answers (off and no rectangles unless set).
    void setLens(bool enabled, std::vector<Sender::IIceLensRect> viewport);
    bool lensEnabled() const;
    std::vector<Sender::IIceLensRect> lensViewport() const;
    // What isImagePrefetchEnabled answers (true unless set).
    void setImagePrefetch(bool enabled);
    // The codec numbers getSupportedCodecs answers (Tavix3, Tavix2, RAW unless set).
    void setSupportedCodecs(std::vector<int> codecs);
    // Runs on the dispatch thread of every requestImageUpdate, after it was recorded, with its
    // full-image flag (a sender's answer with an image update goes here).
    void onImageRequest(std::function<void(bool)> hook);
    // The full-image flags of the requestImageUpdate calls, in arrival order.
    std::vector<bool> imageRequests() const;
    // The codec numbers setCodec was called with, in arrival order.
    std::vector<int> codecsSet() const;
    // The values setQualityFactor and setQualityBoost were called with, in arrival order.
    std::vector<int> qualityFactorsSet() const;
    std::vector<bool> qualityBoostsSet() const;

    struct Registration {
        std::string operation; // registerReceiver or registerReceiverForVessaUdp
        Ice::Identity identity;
        Ice::ConnectionPtr connection;
        // Two-way proxy back to the receiver's object over that connection.
        Receiver::IReceiverIntfPrx back;
    };
    std::vector<Registration> registrations() const;
    // What a sender gives the receivers it admitted for the way back after it restarted: every
    // registration from now on is handed this reconnect cookie (the receiver's
    // setReconnectCookie, oneway) before the registration hook runs. Empty (the default): none.
    void handOutReconnectCookie(const std::string& cookie);
    // A sender's sign of life: from now on every registered receiver gets a oneway sync each
    // period (a receiver whose connection is gone is skipped), until stopPulses or the end of the
    // main object. Calling it again sets another period.
    void pulseReceivers(std::chrono::milliseconds period);
    void stopPulses();
    // A sender that has stopped answering, its connection left open: while held, the main
    // interface's ice_ping gets no answer (its dispatch waits) until released. The main object's
    // end releases it.
    void holdPings(bool held);
    void waitWhilePingsHeld();
    // Waits until at least one ping has arrived while held (false after limitMs).
    bool waitForHeldPing(int limitMs);
    // A sender's video side in place of the scripted services. source answers, for a request's
    // connection, the proxies of the services that serve it (name to proxy); the main object
    // returns those instead of its own servants and adds them to getServices, and a name missing
    // from the answer keeps the simulator's servant. onRegistration runs on the dispatch thread of
    // every registerReceiver and registerReceiverForVessaUdp, after it was recorded and before it
    // answers, so the services exist when the receiver asks for them.
    void serviceSource(std::function<std::map<std::string, Ice::ObjectPrx>(const Ice::Current&)> source);
    void onRegistration(std::function<void(const Registration&)> hook);
    // Every distinct connection a main-object request arrived on, in order of first use.
    std::vector<Ice::ConnectionPtr> connections() const;
    int syncTimeout() const;
    std::string transportCapabilities() const;
    std::pair<int, int> displaySize() const;

    // For the servants: the answers the scripts make.
    bool dropped(const std::string& operation) const;
    Ice::ObjectPrx objectProxy(const std::string& operation, const std::string& name, const Ice::Current& c) const;
    Ice::ObjectPrx acceleratedMain(const Ice::Current& c) const;
    Sender::ServiceDict services(const Ice::Current& c) const;
    std::vector<std::string> texts(const std::string& operation) const;
    std::string arch() const;
    void registered(const std::string& operation, const Ice::Identity& identity, const Ice::Current& c);
    void seen(const Ice::Current& c);
    void storeSyncTimeout(int milliseconds);
    bool imagePrefetch() const;
    std::vector<int> supportedCodecs() const;
    void imageRequested(bool full);
    void codecSet(int codec);
    void qualityFactorSet(int quality);
    void qualityBoostSet(bool enabled);

private:
    std::string endpointFor(const Ice::Current& c) const;
    std::map<std::string, Ice::ObjectPrx> sourcedServices(const Ice::Current& c) const;

    Simulator& m_simulator;
    Peer* m_main = nullptr;
    Peer* m_display = nullptr;
    Peer* m_codec = nullptr;
    Peer* m_lens = nullptr;
    Peer* m_streamControl = nullptr;
    std::unique_ptr<MediaStreamPeers> m_mediaStreams;
    std::vector<std::pair<std::string, Ice::ObjectPtr>> m_servants;

    mutable std::mutex m_mutex;
    std::set<std::string> m_dropped;
    std::string m_protocol;
    std::map<std::string, std::string> m_answers;
    bool m_customServices = false;
    std::map<std::string, std::string> m_services;
    std::map<std::string, std::vector<std::string>> m_texts;
    std::string m_arch = "x86_64";
    std::vector<Registration> m_registrations;
    std::vector<Ice::ConnectionPtr> m_connections;
    int m_syncTimeout = 5000;
    std::string m_transportCapabilities = "ssl:vessassl";
    std::pair<int, int> m_displaySize{1920, 1080};
    bool m_lensEnabled = false;
    std::vector<Sender::IIceLensRect> m_lensViewport;
    std::string m_mainName = "SenderImpl";
    bool m_imagePrefetch = true;
    std::vector<int> m_supportedCodecs{2, 1, 0};
    std::function<void(bool)> m_imageRequestHook;
    std::function<std::map<std::string, Ice::ObjectPrx>(const Ice::Current&)> m_serviceSource;
    std::function<void(const Registration&)> m_registrationHook;
    std::vector<bool> m_imageRequests;
    std::vector<int> m_codecsSet;
    std::vector<int> m_qualityFactorsSet;
    std::vector<bool> m_qualityBoostsSet;
    std::string m_reconnectCookie;

    // The pulse thread's own lock: it reads the registrations under m_mutex between its waits.
    std::mutex m_pulseMutex;
    std::condition_variable m_pulseWake;
    bool m_pulsesStopped = false;
    std::thread m_pulses;

    std::mutex m_pingMutex;
    std::condition_variable m_pingsReleased;
    bool m_pingsHeld = false;
    int m_heldPings = 0;
};

} // namespace SenderSimulator
