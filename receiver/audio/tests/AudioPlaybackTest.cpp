#include "platform/AudioQueue/AudioQueue.h"
#include "receiver/audio/MacPlayer.h"
#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"
#include "receiver/audio/Resampler.h"
#include "receiver/audio/testing/AudioRig.h"
#include "receiver/audio/tests/AudioTestSignals.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using OrvAudio::MacPlayer;
using OrvAudio::Resampler;
using OrvAudio::Testing::AudioRig;
using OrvAudio::Testing::Bytes;
using Platform::Testing::AlsaFileDevice;
using Utilities::Testing::LogCapture;

// The played file cut in the player's units of 40 ms at 44100 Hz stereo: each unit is either the
// silence the player puts ahead of a stream that ran dry, or the next expected block.
std::vector<std::vector<std::int16_t>> audibleUnits(const std::vector<std::int16_t>& played, std::size_t unitSamples)
{
    std::vector<std::vector<std::int16_t>> units;
    for (std::size_t at = 0; at < played.size(); at += unitSamples) {
        const std::vector<std::int16_t> unit(played.begin() + at,
                                             played.begin() + std::min(played.size(), at + unitSamples));
        if (std::any_of(unit.begin(), unit.end(), [](std::int16_t s) { return s != 0; })) {
            units.push_back(unit);
        }
    }
    return units;
}

std::vector<std::int16_t> joined(const std::vector<Bytes>& blocks)
{
    std::vector<std::int16_t> all;
    for (const Bytes& b : blocks) {
        const std::vector<std::int16_t> s = OrvAudio::Testing::samplesOf(b);
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

class AudioPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { m_rig = std::make_unique<AudioRig>(AudioRig::pki()); }
    void TearDown() override { m_rig.reset(); }

    MacPlayer& player(AudioRig::Playback& playback) { return dynamic_cast<MacPlayer&>(*playback.session->player()); }

    std::unique_ptr<AudioRig> m_rig;
};

TEST_F(AudioPlaybackTest, ASendersTonePlaysIntoTheDeviceAsTheResampledTone)
{
    AudioRig::Playback& playback = m_rig->addPlayback();
    const auto sender = playback.peer->receiver();
    sender->openStream(1, 16, 22050);
    sender->pauseStream();
    sender->startStream();

    // Ten blocks of 40 ms of a 1 kHz tone, sent in real time as a sender's capture produces them.
    Resampler reference;
    reference.setInputFormat(1, OrvAudio::TypeInt16, 22050);
    reference.setOutputFormat(2, OrvAudio::TypeInt16, 44100);
    reference.startStream();
    std::vector<Bytes> expected;
    auto next = std::chrono::steady_clock::now();
    for (std::size_t block = 0; block < 10; ++block) {
        const Bytes samples =
            OrvAudio::Testing::bytesOf(OrvAudio::Testing::toneSamples(1000, 8000, 22050, 1, 882, block * 882));
        Bytes converted;
        reference.resample(samples, converted);
        expected.push_back(converted);
        sender->appendToStream(samples);
        next += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(next);
    }
    MacPlayer& macPlayer = player(playback);
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return macPlayer.isDrained(); }));
    sender->closeStream();

    const Platform::Testing::WavAudio played = AlsaFileDevice::instance().played();
    EXPECT_EQ(played.rate, 44100u);
    EXPECT_EQ(played.channels, 2u);
    // A block that reaches the device while the one before it still plays follows it without a
    // gap, so the blocks are compared as one stream of audible samples: every sample, in order,
    // none lost and none added.
    const std::vector<std::vector<std::int16_t>> units = audibleUnits(played.samples, 1764 * 2);
    std::vector<std::int16_t> heard;
    for (const std::vector<std::int16_t>& unit : units) {
        heard.insert(heard.end(), unit.begin(), unit.end());
    }
    // The tone itself: 1 kHz dominates both sides at the level it was sent with.
    const std::vector<std::int16_t> audible = joined(expected);
    ASSERT_EQ(heard, audible);
    for (unsigned c = 0; c < 2; ++c) {
        const std::vector<double> side = OrvAudio::Testing::channel(audible, 2, c);
        const std::vector<double> tail(side.begin() + 16, side.end());
        EXPECT_GT(OrvAudio::Testing::powerAt(tail, 1000, 44100), 100 * OrvAudio::Testing::powerAt(tail, 1500, 44100));
        EXPECT_NEAR(OrvAudio::Testing::rms(tail), 8000 / std::sqrt(2.0), 60);
    }
}

TEST_F(AudioPlaybackTest, PlaybackFollowsTheSessionsEnabledStateAndTheUsersSetting)
{
    AudioRig::Playback& playback = m_rig->addPlayback(false);
    const auto sender = playback.peer->receiver();
    sender->openStream(2, 16, 44100);
    sender->appendToStream(Bytes(7056, 1));
    MacPlayer& macPlayer = player(playback);
    EXPECT_TRUE(macPlayer.isDrained());

    // The sender cannot switch on what the user keeps off.
    LogCapture log;
    sender->enable();
    EXPECT_FALSE(playback.session->isEnabled());
    EXPECT_EQ(log.linesWith("the user's setting keeps it off").size(), 1u);
    sender->appendToStream(Bytes(7056, 1));
    EXPECT_TRUE(macPlayer.isDrained());

    playback.session->enable();
    // Four buffers' worth: it plays for 400 ms, long enough to be seen queued.
    sender->appendToStream(Bytes(4 * 15876, 1));
    EXPECT_FALSE(macPlayer.isDrained());
    // A disable discards what is queued.
    playback.session->disable();
    EXPECT_TRUE(macPlayer.isDrained());
    sender->enable();
    EXPECT_FALSE(playback.session->isEnabled());
}

struct HostileStream {
    const char* name;
    Ice::Short channels;
    Ice::Short bits;
    Ice::Int rate;
    const char* problem;
};

const HostileStream kHostileStreams[] = {
    {"NoChannels", 0, 16, 22050, "channels 0 is outside 1..2"},
    {"NegativeChannels", -2, 16, 22050, "channels -2 is outside 1..2"},
    {"SixChannelsAtRatio2", 6, 16, 22050, "channels 6 is outside 1..2"},
    {"NoBits", 2, 0, 22050, "bitsPerSample 0 is not one of 8, 16, 24, 32"},
    {"RateZero", 2, 16, 0, "sampleRate 0 is outside 8000..192000"},
    {"NegativeRate", 2, 16, -44100, "sampleRate -44100 is outside 8000..192000"},
    {"HugeRate", 1, 16, 2000000000, "sampleRate 2000000000 is outside 8000..192000"},
    // Valid on the wire, but their samples would play as 16-bit noise.
    {"EightBits", 2, 8, 22050, "bitsPerSample 8 is refused: playback takes signed 16-bit samples only"},
    {"TwentyFourBits", 2, 24, 44100, "bitsPerSample 24 is refused: playback takes signed 16-bit samples only"},
    {"ThirtyTwoBits", 1, 32, 48000, "bitsPerSample 32 is refused: playback takes signed 16-bit samples only"},
};

class HostileStreamTest : public AudioPlaybackTest, public ::testing::WithParamInterface<HostileStream> {};

TEST_P(HostileStreamTest, IsRefusedWithALogLineAndPlaysNothing)
{
    const HostileStream& h = GetParam();
    AudioRig::Playback& playback = m_rig->addPlayback();
    const auto sender = playback.peer->receiver();
    MacPlayer& macPlayer = player(playback);
    {
        LogCapture log;
        sender->openStream(h.channels, h.bits, h.rate);
        EXPECT_EQ(log.linesWith(std::string("openStream ") + h.problem).size(), 1u);
        EXPECT_FALSE(macPlayer.isOpen());
        sender->appendToStream(Bytes(1764, 7));
        EXPECT_TRUE(macPlayer.isDrained());
    }
    // A format change mid-stream is checked the same way and ends the stream.
    sender->openStream(1, 16, 22050);
    ASSERT_TRUE(macPlayer.isOpen());
    LogCapture log;
    sender->setStreamFormat(h.channels, h.bits, h.rate);
    EXPECT_EQ(log.linesWith(std::string("setStreamFormat ") + h.problem).size(), 1u);
    EXPECT_FALSE(macPlayer.isOpen());
}

TEST_F(AudioPlaybackTest, VolumesAndBlocksOutsideTheStreamAreIgnored)
{
    AudioRig::Playback& playback = m_rig->addPlayback();
    const auto sender = playback.peer->receiver();
    MacPlayer& macPlayer = player(playback);
    sender->openStream(2, 16, 44100);
    sender->setStreamVolume(0.5);
    LogCapture log;
    sender->setStreamVolume(1e9);
    sender->setStreamVolume(-1.0);
    EXPECT_EQ(log.linesWith("protocol error: setStreamVolume volume").size(), 2u);
    EXPECT_EQ(macPlayer.getStreamVolume(), 0.5);
    // A block of part of a frame is refused whole.
    sender->appendToStream(Bytes(7055, 1));
    EXPECT_EQ(
        log.linesWith("protocol error: appendToStream samples of 7055 bytes are not whole frames of 4 bytes").size(),
        1u);
    EXPECT_TRUE(macPlayer.isDrained());
}

TEST_F(AudioPlaybackTest, ThePlayerRefusesAFormatItsConversionCannotServe)
{
    // Only the player's own limits: the session's checks refuse such a format earlier.
    MacPlayer p;
    LogCapture log;
    p.openStream(3, 16, 22050);
    EXPECT_EQ(log.linesWith("MacPlayer::openStream: stream format refused: input channels 3 exceed 2 at rate 22050 to "
                            "44100")
                  .size(),
              1u);
    EXPECT_FALSE(p.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileStreamTest, ::testing::ValuesIn(kHostileStreams),
                         [](const ::testing::TestParamInfo<HostileStream>& info) {
                             return std::string(info.param.name);
                         });

std::vector<std::int16_t> constant(std::size_t samples, std::int16_t value)
{
    return std::vector<std::int16_t>(samples, value);
}

TEST_F(AudioPlaybackTest, ThePoolHoldsFiveBlocksBehindTheSilenceAndDropsTheSixth)
{
    // The device's clock stands still while the blocks arrive, so however slowly this thread runs
    // the silence is still playing and five buffers are free.
    Platform::AudioQueue::holdClocks(true);
    MacPlayer p;
    p.openStream(2, 16, 44100);
    ASSERT_TRUE(p.isOpen());
    for (std::int16_t block = 1; block <= 6; ++block) {
        p.appendToStream(OrvAudio::Testing::bytesOf(constant(3969 * 2, block)));
    }
    Platform::AudioQueue::holdClocks(false);
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return p.isDrained(); }));
    p.closeStream();
    const std::vector<std::int16_t> played = AlsaFileDevice::instance().played().samples;
    ASSERT_EQ(played.size(), 1764u * 2 + 5 * 3969 * 2);
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + 1764 * 2, [](std::int16_t s) { return s == 0; }));
    for (std::size_t i = 1764 * 2; i < played.size(); ++i) {
        ASSERT_EQ(played[i], static_cast<std::int16_t>(1 + (i - 1764 * 2) / (3969 * 2))) << i;
    }
}

TEST_F(AudioPlaybackTest, LargeBlocksAreSpreadOverBuffersAndOversizedOnesRefused)
{
    MacPlayer p;
    p.openStream(2, 16, 44100);
    // 150 ms: more than one buffer, played whole across two.
    const std::vector<std::int16_t> large = OrvAudio::Testing::toneSamples(440, 5000, 44100, 2, 6615);
    p.appendToStream(OrvAudio::Testing::bytesOf(large));
    // More than the whole pool: refused before it is converted.
    LogCapture log;
    p.appendToStream(OrvAudio::Testing::bytesOf(constant(3969 * 2 * 5 + 2, 9)));
    EXPECT_EQ(log.linesWith("MacPlayer::copyToAudioBuffer: input signal too large to fit in buffer").size(), 1u);
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return p.isDrained(); }));
    p.closeStream();
    Resampler reference;
    reference.setInputFormat(2, OrvAudio::TypeInt16, 44100);
    reference.setOutputFormat(2, OrvAudio::TypeInt16, 44100);
    reference.startStream();
    Bytes converted;
    reference.resample(OrvAudio::Testing::bytesOf(large), converted);
    const std::vector<std::int16_t> expected = OrvAudio::Testing::samplesOf(converted);
    const std::vector<std::int16_t> played = AlsaFileDevice::instance().played().samples;
    ASSERT_EQ(played.size(), 1764u * 2 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin() + 1764 * 2));
}

TEST_F(AudioPlaybackTest, TheRecordingFormatReachesTheSenderOnlyWhilePaired)
{
    AudioRig::Playback& playback = m_rig->addPlayback();
    playback.session->setRecorderFormat(1, 16, 22050);
    ASSERT_TRUE(playback.peer->waitForCall("setRecorderFormat"));
    EXPECT_EQ(playback.peer->recorderFormats(), (std::vector<SenderSimulator::StreamFormat>{{1, 16, 22050}}));

    const OrvAudio::PhysicalAudioDeviceSessionIcePtr unpaired =
        OrvAudio::PhysicalAudioDeviceSessionIce::create(m_rig->communicator(), nullptr, OrvAudio::PlayModePlatform);
    unpaired->setRecorderFormat(1, 16, 22050);
    EXPECT_EQ(OrvAudio::PhysicalAudioDeviceSessionIce::getMasterVolume(), 1.0);
    OrvAudio::PhysicalAudioDeviceSessionIce::setMasterVolume(0.3);
    EXPECT_EQ(OrvAudio::PhysicalAudioDeviceSessionIce::getMasterVolume(), 1.0);
    unpaired->destroy();
}

TEST_F(AudioPlaybackTest, ASessionWithoutAPlayerAcceptsTheStreamAndPlaysNothing)
{
    AudioRig::Playback& playback = m_rig->addPlayback(true, OrvAudio::PlayModeNone);
    EXPECT_FALSE(playback.session->player());
    const auto sender = playback.peer->receiver();
    sender->openStream(2, 16, 44100);
    sender->appendToStream(Bytes(7056, 1));
    sender->closeStream();
}

} // namespace
