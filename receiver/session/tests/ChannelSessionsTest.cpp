// The audio, microphone, clipboard and USB wrappers made through the session's device factory,
// paired with the sender simulator over TLS on 127.0.0.1: what each sends on creation and for
// each setting, their removal from the factory, the quality table, a setting change racing the
// session's tear-down, and the 0..99 master volume.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "core/LegacyProtocol/Session/testing/AudioPeers.h"
#include "core/LegacyProtocol/Session/testing/ClipboardPeer.h"
#include "receiver/audio/IMixer.h"
#include "receiver/audio/NullMixer.h"
#include "receiver/audio/testing/HoldingMixer.h"
#include "receiver/channels/testing/TestReceiverDeviceFactory.h"
#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/session/AudioSession.h"
#include "receiver/session/ChannelWrapperSupport.h"
#include "receiver/session/ClipboardSession.h"
#include "receiver/session/MicSession.h"
#include "receiver/session/UsbSession.h"
#include "receiver/session/VolumeControl.h"
#include "utilities/Log/testing/LogCapture.h"

#include <PhysicalUsbDeviceSessionIceIntf.h>

#include <algorithm>
#include <future>
#include <limits>
#include <thread>
#include <tuple>

namespace SessionTesting {
namespace {

using Receiver::AudioSession;
using Receiver::ReceiverSession;
using SenderSimulator::StreamFormat;
using Utilities::Testing::LogCapture;

// Base of the tests below: connectedSession() gives a session with a paired device factory, and
// peer() finds the simulator's end of a device made through it.
class ChannelSessionsTest : public SenderSessionFixture {
protected:
    // Set in the constructor because that runs before SetUp, where the base fixture prepares the
    // test.
    ChannelSessionsTest() { m_withIceFacade = true; }

    // The clipboard manager is a process-wide singleton; dropping it after each test keeps one
    // test's endpoints out of the counts another test expects.
    void TearDown() override
    {
        SenderSessionFixture::TearDown();
        OrvClipboard::ClipboardManager::destroy();
    }

    // The factory is paired before the session is told it is connected, so tests can create
    // wrappers as soon as this returns.
    ReceiverSession& connectedSession()
    {
        ReceiverSession& session = senderSession();
        session.setErrorTimeout(4000);
        pairDeviceFactory(session);
        session.connected({800, 600});
        return session;
    }

    // Returns the first device peer of the given type, or null if there is none, so callers check
    // the result before using it. The simulator keeps ownership.
    template <typename PeerType> PeerType* peer()
    {
        for (SenderSimulator::Peer* each : m_simulator->devicePeers()) {
            if (auto* found = dynamic_cast<PeerType*>(each)) {
                return found;
            }
        }
        return nullptr;
    }
};

TEST(AudioQualityTest, MapsTheThreeQualitiesAndNothingElse)
{
    EXPECT_EQ(Receiver::audioQualityRate(0), 11025);
    EXPECT_EQ(Receiver::audioQualityRate(1), 22050);
    EXPECT_EQ(Receiver::audioQualityRate(2), 44100);
    // The neighbours of the valid range and both ends of int all give 0, which serves as the mark
    // for an invalid quality.
    for (int invalid : {-1, 3, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_EQ(Receiver::audioQualityRate(invalid), 0) << invalid;
    }
}

// Takes its argument by value, so the caller's list keeps its order. Formats are ordered by
// channels, then bits, then rate, which makes two lists with the same entries equal, duplicates
// included.
std::vector<StreamFormat> sorted(std::vector<StreamFormat> formats)
{
    std::sort(formats.begin(), formats.end(), [](const StreamFormat& a, const StreamFormat& b) {
        return std::tie(a.channels, a.bits, a.rate) < std::tie(b.channels, b.bits, b.rate);
    });
    return formats;
}

// One case: the settings applied in order, the formats the sender should then have received, and
// how often each of the two error messages should be logged.
struct AudioRow {
    const char* name;
    std::vector<std::function<void(AudioSession&)>> settings;
    std::vector<StreamFormat> sent;
    std::size_t errorLines;
};

class AudioSettingsTest : public ChannelSessionsTest, public ::testing::WithParamInterface<AudioRow> {};

// The formats of each row are awaited by their count.
TEST_P(AudioSettingsTest, SendsAFormatOnlyOnceChannelsAndRateAreKnownAndChanged)
{
    ReceiverSession& session = connectedSession();
    AudioSession* audio = session.createAudioSession();
    ASSERT_NE(audio, nullptr);
    SenderSimulator::AudioPeer* sender = peer<SenderSimulator::AudioPeer>();
    ASSERT_NE(sender, nullptr);
    ASSERT_TRUE(audio->device()->isConnected());

    // Opened after the wrapper is made, so only lines caused by the settings are counted.
    LogCapture log(Utilities::Log::ERROR);
    for (const auto& apply : GetParam().settings) {
        EXPECT_TRUE(session.withAudioSession(apply));
    }
    // Sends are one-way and return before the sender has handled them, so the test waits for the
    // expected number before it reads the list.
    ASSERT_TRUE(sender->waitForCall("setRecorderFormat", GetParam().sent.size()));
    // One-way calls may be dispatched out of order by the sender's threads: compare as sets.
    EXPECT_EQ(sorted(sender->recorderFormats()), sorted(GetParam().sent));
    // Each invalid quality logs a pair of lines, the complaint and the default used; both are
    // counted against the same number.
    EXPECT_EQ(log.linesWith("AudioSession::setQuality: invalid audio quality setting specified: ").size(),
              GetParam().errorLines);
    EXPECT_EQ(log.linesWith("    using default setting of 22KHz").size(), GetParam().errorLines);
}

// This and the two helpers below return a lambda holding its value by copy, so a table row can
// keep it and run it later on the wrapper.
auto stereo(bool on)
{
    return [on](AudioSession& a) { a.setStereo(on); };
}
auto quality(int q)
{
    return [q](AudioSession& a) { a.setQuality(q); };
}
auto enable(bool on)
{
    return [on](AudioSession& a) { a.setEnable(on); };
}

// In directorOrder, enabling sends nothing and stereo alone lacks a rate, so only quality 1 sends
// {2, 16, 22050}. In the second row the repeated stereo changes nothing and sends nothing. In the
// last row quality 1 sends 22050 and its repeat does not; 7 and -1 each fall back to 22050, log an
// error pair and send again; quality 2 sends 44100. That makes four formats and two error pairs.
// Row names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, AudioSettingsTest,
    ::testing::Values(AudioRow{"directorOrder", {enable(true), stereo(true), quality(1)}, {{2, 16, 22050}}, 0},
                      AudioRow{"stereoTwiceThenMono",
                               {quality(2), stereo(true), stereo(true), stereo(false)},
                               {{2, 16, 44100}, {1, 16, 44100}},
                               0},
                      AudioRow{"monoWithoutRateSendsNothing", {stereo(false), quality(0)}, {{1, 16, 11025}}, 0},
                      AudioRow{"invalidQualityIsRepairedAndResent",
                               {stereo(false), quality(1), quality(1), quality(7), quality(-1), quality(2)},
                               {{1, 16, 22050}, {1, 16, 22050}, {1, 16, 22050}, {1, 16, 44100}},
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows all four wrappers from creation to tear-down. The order of creation matters, since the
// USB peer is later picked as the last one.
TEST_F(ChannelSessionsTest, WrappersAreMadeThroughTheFactoryAndHandedBackWhenDestroyed)
{
    ReceiverSession& session = connectedSession();
    ASSERT_NE(session.createAudioSession(), nullptr);
    Receiver::MicSession* mic = session.createMicSession();
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(session.createClipboardSession(), nullptr);
    Receiver::UsbSession* usb = session.createUsbSession();
    ASSERT_NE(usb, nullptr);

    // The microphone's format is set at once; an invalid quality leaves it as it is.
    EXPECT_EQ(mic->rate(), 22050);
    session.withMicSession([](Receiver::MicSession& m) { m.setQuality(2); });
    EXPECT_EQ(mic->rate(), 44100);
    session.withMicSession([](Receiver::MicSession& m) {
        m.setQuality(3);
        m.setQuality(-1);
    });
    EXPECT_EQ(mic->rate(), 44100);

    // USB is not carried: the wrapper pairs a session, keeps its own switch and never enables it.
    EXPECT_FALSE(Receiver::UsbSession::isSupported());
    EXPECT_TRUE(usb->device()->isochReadPacking());
    EXPECT_FALSE(usb->isEnabled());
    // The session's switch changes only the wrapper's own flag; the device beneath stays disabled.
    session.usbEnable(true);
    EXPECT_TRUE(usb->isEnabled());
    EXPECT_FALSE(usb->device()->isEnabled());
    EXPECT_EQ(usb->getSessionId(), usb->device()->getSessionId());
    // USB was created last, so its peer is at the back of the list; creating another device before
    // this line would pick the wrong one.
    SenderSimulator::Peer* usbPeer = m_simulator->devicePeers().back();
    // The proxy back to the receiver comes with the pairing call, so pairings() is read only after
    // that call has arrived.
    ASSERT_TRUE(usbPeer->waitForCall("connectRemoteSession"));
    const auto usbBack = OrvUsb::PhysicalUsbDeviceSessionIceIntfPrx::uncheckedCast(usbPeer->pairings().front().back);
    // An empty message, a single byte and one longer than 65535 bytes must all be accepted without
    // an exception, and the device must still be paired afterwards.
    for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(70000)}) {
        EXPECT_NO_THROW(usbBack->SendMsg(OrvUsb::UsbByteSeq(length, 0x5a))) << length;
    }
    EXPECT_TRUE(usb->device()->isConnected());

    // A filter given to the clipboard wrapper reaches the (enabled) sender through the hub.
    EXPECT_EQ(OrvClipboard::ClipboardManager::Instance()->clipboardCount(), 1u);
    // The filter is set after enabling, and both in one call on the wrapper.
    session.withClipboardSession([](Receiver::ClipboardSession& c) {
        c.setEnable(true);
        c.setFormatFilterString("13");
    });
    SenderSimulator::ClipboardPeer* clipboard = peer<SenderSimulator::ClipboardPeer>();
    ASSERT_NE(clipboard, nullptr);
    // Waiting first makes sure filters() has an entry, because back() on an empty list is
    // undefined.
    ASSERT_TRUE(clipboard->waitForCall("setClipboardFormatFilterString"));
    EXPECT_EQ(clipboard->filters().back(), "13");

    // The peers are listed before the tear-down so that each can be asked afterwards whether it
    // saw its disconnect; four wrappers gave four peers.
    const std::vector<SenderSimulator::Peer*> peers = m_simulator->devicePeers();
    ASSERT_EQ(peers.size(), 4u);
    // These handles share ownership of the devices, so their state can still be read once the
    // tear-down has freed the wrappers.
    std::vector<OrvCore::SessionIntfPtr> devices;
    session.withAudioSession([&](AudioSession& a) { devices.push_back(a.device()); });
    devices.push_back(mic->device());
    session.withClipboardSession([&](Receiver::ClipboardSession& c) { devices.push_back(c.device()); });
    devices.push_back(usb->device());

    session.destroyAllSessions();
    for (SenderSimulator::Peer* each : peers) {
        EXPECT_TRUE(each->waitForCall("disconnectRemoteSession"));
    }
    for (const OrvCore::SessionIntfPtr& device : devices) {
        EXPECT_FALSE(device->isConnected()) << device->getSessionName();
    }
    // With no wrapper left the call returns false and never runs the function; the function fails
    // the test if it does run.
    EXPECT_FALSE(session.withAudioSession([](AudioSession&) { ADD_FAILURE() << "a wrapper after tear-down"; }));
    EXPECT_EQ(session.getClipboardSession(), nullptr);
    // The hub dropped the endpoint of the clipboard device that went.
    EXPECT_EQ(OrvClipboard::ClipboardManager::Instance()->clipboardCount(), 0u);
    // A second tear-down has nothing left to delete.
    session.destroyAllSessions();
}

// Covers both ends of a wrapper's life without a factory: creation fails with an exception, while
// destruction only logs.
TEST_F(ChannelSessionsTest, WithoutAFactoryNoWrapperIsMadeAndAGoneFactoryIsLogged)
{
    ReceiverSession& unpaired = senderSession();
    unpaired.connected({800, 600});
    LogCapture log(Utilities::Log::ERROR);
    // The factory handle is null and Ice throws when it is dereferenced. Each constructor logs its
    // own message and lets the exception through to the caller.
    EXPECT_THROW(unpaired.createAudioSession(), IceUtil::NullHandleException);
    EXPECT_THROW(unpaired.createMicSession(), IceUtil::NullHandleException);
    EXPECT_THROW(unpaired.createClipboardSession(), IceUtil::NullHandleException);
    EXPECT_THROW(unpaired.createUsbSession(), IceUtil::NullHandleException);
    EXPECT_TRUE(log.anyLineHolds("AudioSession::AudioSession() Exception creating audio session. "));
    EXPECT_TRUE(log.anyLineHolds("MicSession::MicSession() Exception creating audio session. "));
    EXPECT_TRUE(log.anyLineHolds("ClipboardSession::ClipboardSession() Exception creating clipboard session. "));
    EXPECT_TRUE(log.anyLineHolds("UsbSession::UsbSession() Exception creating usb session. "));
    // A constructor that threw leaves nothing stored in the session, so there is no wrapper to run
    // the function on.
    EXPECT_FALSE(unpaired.withAudioSession([](AudioSession&) {}));

    // A wrapper whose factory went first logs its removal and is still freed.
    Receiver::Testing::FactoryHolder holder;
    ReceiverSession& session = connectedSession();
    holder.m_factory = session.getDeviceFactory();
    // Made on the holder and not through the session, so the test can take the factory away while
    // the wrapper lives. The holder is declared earlier and so outlives the wrapper.
    auto audio = std::make_unique<AudioSession>(holder);
    // Clearing the handle first makes the removal in the destructor fail. The failure must end
    // there as a log line, since an exception leaving a destructor would end the program.
    holder.m_factory = nullptr;
    audio.reset();
    EXPECT_TRUE(log.anyLineHolds("AudioSession::~AudioSession() Exception removing audio session. "));
}

TEST_F(ChannelSessionsTest, ASenderRefusingUsbIsReportedAtDebugAndNothingIsStored)
{
    ReceiverSession& session = connectedSession();
    // Makes the simulator's factory answer this one kind of request with the refusal; the
    // exception then reaches the caller over the wire with its own type.
    m_simulator->factory().failWith("createVirtualUsbDevice", [] { throw OrvCore::SessionAuthorizeException(); });
    LogCapture log(Utilities::Log::DEBUG);
    EXPECT_THROW(session.createUsbSession(), OrvCore::SessionAuthorizeException);
    const auto refused = log.linesWith("UsbSession::UsbSession() USB session not authorized!");
    ASSERT_EQ(refused.size(), 1u);
    // A refusal is an expected answer, so it is logged at DEBUG with its own text, and the general
    // creation error must not appear as well.
    EXPECT_NE(refused.front().find("DEBUG"), std::string::npos) << refused.front();
    EXPECT_TRUE(log.linesWith("UsbSession::UsbSession() Exception creating usb session. ").empty());
    EXPECT_FALSE(session.withUsbSession([](Receiver::UsbSession&) {}));
    // With no USB wrapper stored, switching and destroying must both do nothing; an exception from
    // either would fail the test.
    session.usbEnable(true);
    session.destroyUsbSession();
}

// Runs setting changes on a second thread while this one tears the wrappers down. A change must
// either find no wrapper or keep its wrapper's device paired until it ends.
TEST_F(ChannelSessionsTest, ASettingChangeRacingTheTearDownNeverMeetsAFreedWrapper)
{
    ReceiverSession& session = connectedSession();
    // A few rounds: the tear-down meets the changes at a different point each time.
    for (int round = 0; round < 3; ++round) {
        // The tear-down at the end of each round removes the wrappers, so every round makes new
        // ones.
        ASSERT_NE(session.createAudioSession(), nullptr);
        ASSERT_NE(session.createMicSession(), nullptr);
        ASSERT_NE(session.createClipboardSession(), nullptr);

        // The settings thread changes all three wrappers until the session has none left; each
        // change checks that its wrapper's device is still paired all through it.
        std::atomic<int> applied{0};
        // Atomic because the settings thread writes it and this thread reads it; once true it
        // stays true for the round.
        std::atomic<bool> brokenDevice{false};
        std::promise<void> firstChange;
        std::thread settings([&] {
            bool reached = true;
            for (int i = 0; reached; ++i) {
                // A plain assignment, so each pass starts afresh: the loop ends only after a pass
                // in which none of the three wrappers was found.
                reached = session.withAudioSession([&](AudioSession& a) {
                    a.setStereo(i % 2 == 0);
                    a.setQuality(i % 3);
                    brokenDevice = brokenDevice || !a.device()->isConnected();
                });
                // The call stands to the left of ||, so it runs even when reached is already true;
                // the other way round, short-circuiting would skip the microphone and clipboard
                // changes.
                reached = session.withMicSession([&](Receiver::MicSession& m) {
                    m.setQuality(i % 3);
                    brokenDevice = brokenDevice || !m.device()->isConnected();
                }) || reached;
                reached = session.withClipboardSession([&](Receiver::ClipboardSession& c) {
                    c.setEnable(i % 2 == 0);
                    brokenDevice = brokenDevice || !c.device()->isConnected();
                }) || reached;
                // Round 0 signals after one pass and round 2 after three, which shifts the moment
                // of the tear-down. The test is for equality because a promise may be fulfilled
                // only once and the loop runs on.
                if (++applied == round + 1) {
                    firstChange.set_value();
                }
            }
        });
        // Makes sure changes are under way before the tear-down starts; otherwise the thread might
        // find the session already empty.
        firstChange.get_future().wait();
        session.destroyAllSessions();
        // The thread stops by itself once the tear-down has removed the wrappers. It must be
        // joined inside the round, as it uses the round's local variables by reference.
        settings.join();
        EXPECT_GE(applied.load(), round + 1);
        EXPECT_FALSE(brokenDevice.load()) << "a wrapper's device was removed while a change ran on it";
    }
}

TEST(VolumeControlTest, MapsZeroToNinetyNineOntoTheMasterVolumeAndBack)
{
    Receiver::VolumeControl control;
    // This platform's mixer keeps no volume: the master volume reads 1.0, the top of the scale.
    EXPECT_EQ(control.getVolume(), 99);
    control.setVolume(40);
    // Setting 40 leaves the reading at 99, because this mixer does not store what it is given.
    EXPECT_EQ(control.getVolume(), 99);
    control.playBeep();

    const auto mixer = std::make_shared<OrvAudio::Testing::HoldingMixer>();
    // The mixer is installed for the whole process, and the control made earlier uses it from here
    // on. The test keeps its own pointer to see the stored volume directly.
    OrvAudio::PhysicalAudioDeviceSessionIce::useMixer(mixer);
    control.setVolume(99);
    EXPECT_DOUBLE_EQ(mixer->m_volume, 1.0);
    control.setVolume(0);
    EXPECT_DOUBLE_EQ(mixer->m_volume, 0.0);
    control.setVolume(50);
    // The scale is divided by 99, not 100, so that 99 gives exactly 1.0; 50 becomes about 0.505.
    EXPECT_DOUBLE_EQ(mixer->m_volume, 50 / 99.0);
    // The read-back is the master volume on the 0 to 99 scale, truncated toward zero.
    const struct {
        double master;
        int shown;
    } readBacks[] = {{1.0, 99}, {0.999, 98}, {0.5, 49}, {0.2, 19}, {0.0, 0}};
    for (const auto& readBack : readBacks) {
        mixer->m_volume = readBack.master;
        EXPECT_EQ(control.getVolume(), readBack.shown) << "master volume " << readBack.master;
    }
    // Puts a mixer without a volume back, so that tests running later in this process do not meet
    // the holding one.
    OrvAudio::PhysicalAudioDeviceSessionIce::useMixer(std::make_shared<OrvAudio::NullMixer>());
}

} // namespace
} // namespace SessionTesting
