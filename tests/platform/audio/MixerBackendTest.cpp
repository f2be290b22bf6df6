// The real SDL2_mixer backend on SDL's dummy audio driver (registered with NW_MIXER_TEST=1).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/SourcePlayer.h"

namespace plat {
namespace {

// Opens a real mixer and loads a real clip for each test. Without NW_MIXER_TEST the skip in SetUp
// also keeps the test body from running, so no test meets the null `mixer`.
class MixerBackend : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("NW_MIXER_TEST")) GTEST_SKIP() << "run with NW_MIXER_TEST=1 and SDL_AUDIODRIVER=dummy";
        mixer = MixerAudioBackend::create();
        ASSERT_TRUE(mixer);
        beep = AudioClip::loadFile(std::string(NW_TEST_DATA) + "/render/beep.ogg");
        ASSERT_TRUE(beep);
    }
    std::unique_ptr<MixerAudioBackend> mixer;
    AudioClipPtr beep;
};

TEST_F(MixerBackend, PlaysAnOggAndChangesTheVolume) {
    SourcePlayer fx(mixer.get());
    fx.playOneShot(beep, 1.0f);
    fx.playOneShot(beep, 0.5f);
    EXPECT_TRUE(fx.isPlaying());
    fx.setVolume(0.5f);
    int64_t at64 = 0, at32 = 0;
    // Adds up how many channels have each volume, because the test doesn't rely on which channels
    // the mixer picks. Source volume 0.5 makes the shots 1.0 * 0.5 * 128 = 64 and 0.5 * 0.5 * 128
    // = 32.
    for (int ch = 0; ch < 32; ++ch) {
        at64 += mixer->channelVolume(ch) == 64;
        at32 += mixer->channelVolume(ch) == 32;
    }
    EXPECT_EQ(at64, 1);
    EXPECT_EQ(at32, 1);
    fx.stop();
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(MixerBackend, MusicLoopsOnTheMusicStream) {
    SourcePlayer music(mixer.get());
    music.music = true;
    music.loop = true;
    music.clip = beep;
    music.setVolume(0.25f);
    music.play();
    EXPECT_TRUE(music.isPlaying());
    // The volume was set before play and must still apply to the stream: 0.25 * 128 = 32.
    EXPECT_EQ(mixer->musicVolume(), 32);
    music.setVolume(1);
    EXPECT_EQ(mixer->musicVolume(), 128);
    music.stop();
    EXPECT_FALSE(mixer->isMusicPlaying());
}

TEST_F(MixerBackend, UndecodableClipPlaysNothing) {
    // The first four bytes are enough for fromBytes, so a clip is made. The broken rest shows only
    // when the mixer tries to decode it.
    auto junk = AudioClip::fromBytes("junk.ogg", {'O', 'g', 'g', 'S', 1, 2, 3, 4});
    ASSERT_TRUE(junk);
    SourcePlayer fx(mixer.get());
    fx.playOneShot(junk);
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_FALSE(mixer->playMusic(junk, 128, false));
}

} // namespace
} // namespace plat
