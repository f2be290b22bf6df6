/*
 * Drives AudioSource components inside a headless engine and checks what reaches the audio
 * backend. Tests that need to see plays first switch the engine's AudioService to a recording
 * backend, then act on the sources and read its channels and calls. One test keeps the default
 * backend to show that a headless engine plays nothing.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

AudioClipPtr clip(const std::string& name) { return AudioClip::fromBytes(name, {'O', 'g', 'g', 'S'}); }

class AudioSourceTest : public nwtest::EngineFixture {
protected:
    // Call this before the first play: without it a headless engine has the silent backend, which
    // starts nothing that could be checked.
    RecordingAudioBackend& rec() { return engine().service<AudioService>().useRecording(); }
};

TEST_F(AudioSourceTest, ThreeSourcesOfTheSoundManager) {
    RecordingAudioBackend& be = rec();
    SceneObject* root = world().createObject("Main");
    auto make = [&](const char* n) {
        SceneObject* o = world().createObject("audio", root);
        o->setName(n);
        auto* s = o->addComponent<AudioSource>();
        s->setBypassEffects(true);
        return s;
    };
    AudioSource* fx = make("audio");
    AudioSource* loopFx = make("audio");
    AudioSource* music = make("__none");
    music->setMusic(true);

    fx->playOneShot(clip("hit.ogg"));
    fx->playOneShot(clip("hit.ogg"));
    loopFx->setLoop(true);
    loopFx->setClip(clip("rain.ogg"));
    loopFx->play();
    music->setLoop(true);
    music->setClip(clip("bgm.ogg"));
    music->play();
    // Only effect channels are listed here. The music runs on a stream of its own and is checked
    // apart.
    EXPECT_EQ(be.playingClips(), (std::vector<std::string>{"hit.ogg", "hit.ogg", "rain.ogg"}));
    EXPECT_TRUE(be.music().playing);

    // Sound off: both effect sources at 0 and the one-shots stopped; the loop keeps running silently.
    fx->setVolume(0);
    loopFx->setVolume(0);
    fx->stop();
    EXPECT_EQ(be.playingClips(), (std::vector<std::string>{"rain.ogg"}));
    // The two one-shots took channels 0 and 1, so the loop is on channel 2.
    EXPECT_EQ(be.channels()[2].volume, 0);

    // Music off and on again restarts it from the beginning.
    music->stop();
    music->play();
    // The last call is a fresh "playMusic" at full volume 128, looping, with -1 in place of a
    // channel.
    EXPECT_EQ(be.calls().back(), (RecordingAudioBackend::Call{"playMusic", "bgm.ogg", 128, true, -1}));
    step();
}

TEST_F(AudioSourceTest, DestroyedSourceFallsSilent) {
    RecordingAudioBackend& be = rec();
    SceneObject* o = world().createObject("a");
    auto* s = o->addComponent<AudioSource>();
    s->setLoop(true);
    s->setClip(clip("engine.ogg"));
    s->play();
    EXPECT_TRUE(s->isPlaying());
    world().destroy(o);
    // The check comes after a full frame, which gives the engine time to carry out the
    // destruction.
    step();
    EXPECT_TRUE(be.playingClips().empty());
}

TEST_F(AudioSourceTest, HeadlessEnginesUseTheSilentBackend) {
    EXPECT_STREQ(engine().service<AudioService>().backend().name(), "null");
    auto* s = world().createObject("a")->addComponent<AudioSource>();
    s->setClip(clip("x.ogg"));
    s->play();
    // The silent backend starts no channel, so a source reports not playing right after play.
    EXPECT_FALSE(s->isPlaying());
}

} // namespace
} // namespace plat
