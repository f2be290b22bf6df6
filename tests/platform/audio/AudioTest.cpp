/*
 * Checks sound clips, the volume scale and SourcePlayer against a recording backend that makes no
 * sound. A SourcePlayer turns its clip, loop, music and volume settings into backend calls; the
 * tests compare the recorded calls, in order, or the list of clips now playing. An expected call
 * gives the operation, clip, volume, loop flag and channel, with -1 where a volume or channel
 * doesn't apply.
 */
#include <gtest/gtest.h>

#include "platform/audio/SourcePlayer.h"

namespace plat {
namespace {

using Call = RecordingAudioBackend::Call;

AudioClipPtr clip(const std::string& name) {
    std::vector<uint8_t> b = {'O', 'g', 'g', 'S', 0, 0};
    return AudioClip::fromBytes(name, b);
}

TEST(AudioClip, KeepsBytesAndRejectsWhatIsNotSound) {
    auto c = clip("hit.ogg");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bytes().size(), 6u);
    // Two clips with the same name and bytes still have different serials, so a serial stands for
    // one clip object and not for its content.
    EXPECT_NE(c->serial(), clip("hit.ogg")->serial());
    // The bytes must begin like an Ogg file; a web page saved under a sound's name gives null.
    EXPECT_EQ(AudioClip::fromBytes("bad.ogg", {'<', 'h', 't', 'm', 'l', '>'}), nullptr);
    EXPECT_EQ(AudioClip::fromBytes("empty.ogg", {}), nullptr);
    EXPECT_EQ(AudioClip::loadFile("/nonexistent/x.ogg"), nullptr);
}

TEST(AudioVolume, IsRoundedToMixerSteps) {
    EXPECT_EQ(mixerVolume(1.0f), 128);
    EXPECT_EQ(mixerVolume(0.5f), 64);
    // 0.3 * 128 is 38.4, which becomes 38. Values outside 0 to 1 are clamped first, as the next
    // two lines show.
    EXPECT_EQ(mixerVolume(0.3f), 38);
    EXPECT_EQ(mixerVolume(-1.0f), 0);
    EXPECT_EQ(mixerVolume(2.0f), 128);
}

TEST(SourcePlayer, OneShotsOverlapAndStopTogether) {
    RecordingAudioBackend be;
    SourcePlayer src(&be);
    src.playOneShot(clip("a"), 1.0f);
    src.playOneShot(clip("a"), 0.5f);
    src.playOneShot(clip("b"));
    EXPECT_EQ(be.playingClips(), (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_TRUE(src.isPlaying());
    src.stop();
    EXPECT_TRUE(be.playingClips().empty());
    EXPECT_FALSE(src.isPlaying());
}

TEST(SourcePlayer, VolumeReachesPlayingChannels) {
    RecordingAudioBackend be;
    SourcePlayer src(&be);
    src.clip = clip("loop");
    src.loop = true;
    src.play();
    src.playOneShot(clip("shot"), 0.5f);
    be.clearCalls();
    src.setVolume(0.5f);
    // The volume of a one-shot is multiplied by that of its source: 0.5 * 0.5 * 128 = 32. The loop
    // has only the source's volume, 0.5 * 128 = 64.
    EXPECT_EQ(be.calls(), (std::vector<Call>{{"volume", "loop", 64, false, 0}, {"volume", "shot", 32, false, 1}}));
    // A finished one-shot is no longer touched.
    be.finishAll();
    be.clearCalls();
    src.setVolume(1.0f);
    // finishAll ends the one-shot but not the loop, so only channel 0 is told the new volume.
    EXPECT_EQ(be.calls(), (std::vector<Call>{{"volume", "loop", 128, false, 0}}));
    src.playOneShot(clip("shot"), 0.25f);
    // Channel 1 is free again and is reused. The volume is 0.25 * 1.0 * 128 = 32.
    EXPECT_EQ(be.calls().back(), (Call{"play", "shot", 32, false, 1}));
}

TEST(SourcePlayer, NewLoopReplacesTheOld) {
    RecordingAudioBackend be;
    SourcePlayer src(&be);
    src.loop = true;
    src.clip = clip("rain");
    src.play();
    src.clip = clip("fire");
    src.play();
    EXPECT_EQ(be.playingClips(), (std::vector<std::string>{"fire"}));
    // The old loop is stopped before the new one starts, which is why both can use channel 0. The
    // other order would let two loops sound at once.
    EXPECT_EQ(be.calls(), (std::vector<Call>{{"play", "rain", 128, true, 0},
                                             {"stop", "rain", -1, false, 0},
                                             {"play", "fire", 128, true, 0}}));
}

TEST(SourcePlayer, StopThenPlayRestartsFromTheBeginning) {
    RecordingAudioBackend be;
    SourcePlayer music(&be);
    music.music = true;
    music.loop = true;
    music.clip = clip("theme");
    music.play();
    EXPECT_TRUE(music.isPlaying());
    music.pause();  // a pause is a stop
    EXPECT_FALSE(music.isPlaying());
    music.play();
    // No call resumes anything: play after a pause begins the clip again with the same call as the
    // first time.
    EXPECT_EQ(be.calls(), (std::vector<Call>{{"playMusic", "theme", 128, true, -1},
                                             {"stopMusic", "theme", -1, false, -1},
                                             {"playMusic", "theme", 128, true, -1}}));
    music.setVolume(0);
    EXPECT_EQ(be.music().volume, 0);
    EXPECT_TRUE(be.music().playing);  // silent, still running
}

TEST(SourcePlayer, ReplayingTheSameClipWhilePlayingRestartsIt) {
    RecordingAudioBackend be;
    SourcePlayer src(&be);
    src.clip = clip("door");
    src.play();
    src.play();
    // The calls are play, stop and play, so a second play cuts off the first instead of
    // overlapping it as one-shots do.
    EXPECT_EQ(be.calls().size(), 3u);
    EXPECT_EQ(be.calls()[1].op, "stop");
    be.finishAll();
    EXPECT_FALSE(src.isPlaying());
}

TEST(SourcePlayer, WithoutAClipOrBackendNothingHappens) {
    RecordingAudioBackend be;
    SourcePlayer src(&be);
    src.play();
    src.playOneShot(nullptr);
    EXPECT_TRUE(be.calls().empty());
    // A player made without a backend must accept play and simply stay silent.
    SourcePlayer none;
    none.clip = clip("x");
    none.play();
    EXPECT_FALSE(none.isPlaying());
}

TEST(RecordingAudioBackend, RunsOutOfChannels) {
    RecordingAudioBackend be(2);
    SourcePlayer src(&be);
    for (int i = 0; i < 3; ++i) src.playOneShot(clip("c"));
    EXPECT_EQ(be.playingClips().size(), 2u);
    // With both channels busy the third play is still recorded, with -2 to show that it got no
    // channel.
    EXPECT_EQ(be.calls().back().channel, -2);
}

} // namespace
} // namespace plat
