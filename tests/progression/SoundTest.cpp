// The sound manager on a recording audio backend, with sound loads completed by the test.
#include "app/StartupPlan.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/ResLoader.h"
#include "platform/assets/AssetService.h"
#include "platform/scene/SceneObject.h"
#include "progression/mgrSound.h"
#include "support/EngineFixture.h"
#include "ui/ViewBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Test bed for the mgrSound statics. The constructor swaps clipLoader for one that parks each
// request in loads, so no clip arrives until a test calls arrive(). Sounds that do play end up in
// the recording backend, which the tests read through count() (what was called) and channelOf()
// (what is sounding now).
class SoundFixture : public nwtest::EngineFixture {
  protected:
    // One clip request as the manager made it: key is SOUND_PATH plus the file name, and done is
    // the callback still waiting for a clip or null.
    struct PendingLoad {
        std::string key;
        mgrSound::ClipCallback done;
    };

    SoundFixture() {
        CfgLoader::initFromFile(std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json");
        FileRecord::record.emplace();
        audio = &engine().service<plat::AudioService>().useRecording();
        // The lambda captures the fixture, so requests land in this test's own list. It never
        // calls done itself, which lets a test look at the state between request and arrival.
        mgrSound::clipLoader = [this](const std::string& key, mgrSound::ClipCallback done) {
            loads.push_back({key, std::move(done)});
        };
        main = world().createObject("Main");
        main->addComponent<mgrSound>();
    }
    ~SoundFixture() override { CfgLoader::reset(); }

    // Completes the load of a file (the oldest one pending for it); missing: the asset is absent.
    void arrive(const std::string& file, bool missing = false) {
        // Requests are stored under the full key, while tests name the bare file, so the path is
        // put in front before searching.
        const std::string key = std::string(mgrSound::SOUND_PATH) + file;
        auto it =
            std::find_if(loads.begin(), loads.end(), [&](const PendingLoad& p) { return p.key == key; });
        // A fatal assertion leaves just this function, not the calling test. Here it also keeps
        // the end iterator from being dereferenced below.
        ASSERT_NE(it, loads.end()) << "no load pending for " << file;
        // The callback is moved out and its entry erased before it runs. A callback that asks for
        // another clip would push into loads and could invalidate the iterator.
        mgrSound::ClipCallback done = std::move(it->done);
        loads.erase(it);
        // A null clip stands for a missing file. Otherwise the clip has its name and no sample
        // data, which is enough for a backend that records calls.
        done(missing ? nullptr : std::make_shared<plat::AudioClip>(file, std::vector<uint8_t>{}));
    }
    int loadsOf(const std::string& file) const {
        return static_cast<int>(std::count_if(loads.begin(), loads.end(), [&](const PendingLoad& p) {
            return p.key == std::string(mgrSound::SOUND_PATH) + file;
        }));
    }
    // Counts calls since the last clearCalls(), whether or not the sound is still running.
    int count(const std::string& op, const std::string& clip) const {
        int n = 0;
        for (const auto& c : audio->calls())
            if (c.op == op && c.clip == clip) ++n;
        return n;
    }
    // Looks at the channels sounding now, unlike count(), and gives null when none is playing the
    // clip.
    const plat::RecordingAudioBackend::Channel* channelOf(const std::string& clip) const {
        for (const auto& ch : audio->channels())
            if (ch.playing && ch.clip == clip) return &ch;
        return nullptr;
    }
    // Plays a file once so that its clip is cached, then forgets the calls.
    void cache(const std::string& file) {
        mgrSound::playSound(file);
        // With the clip already cached, playSound() queues no load and arrive() would fail, so the
        // helper can be called again for the same file.
        if (loadsOf(file) > 0) arrive(file);
        // Ends the sound just started before the calls are wiped, so a test begins with the clip
        // cached, nothing sounding and counts at zero.
        audio->finishAll();
        audio->clearCalls();
    }

    plat::RecordingAudioBackend* audio = nullptr;
    plat::SceneObject* main = nullptr;
    std::vector<PendingLoad> loads;
};

class SoundSettings : public SoundFixture {};
class SoundPlayback : public SoundFixture {};

} // namespace

// The saved text is compared with exactly "0": an absent entry, an empty text, "off" and even "00"
// all leave sound and music on.
TEST_F(SoundSettings, SavedTextsOtherThanZeroMeanOn) {
    struct Case {
        std::optional<std::string> saved;
        bool on;
    };
    const Case cases[] = {{std::nullopt, true}, {"", true},    {"1", true},
                          {"0", false},         {"off", true}, {"00", true}};
    for (const Case& c : cases) {
        // A fresh record per case; otherwise the keys written by one case would still be there for
        // the next.
        FileRecord::record.emplace();
        if (c.saved) {
            FileRecord::setData("sound", *c.saved);
            FileRecord::setData("music", *c.saved);
        }
        EXPECT_EQ(mgrSound::soundEnabled(), c.on) << c.saved.value_or("<absent>");
        EXPECT_EQ(mgrSound::musicEnabled(), c.on) << c.saved.value_or("<absent>");
    }
}

TEST_F(SoundSettings, EffectsOffSilencesAtOnceAndPlaysNothing) {
    cache("btn.ogg");
    // cache() has already ended its own sound, so this play supplies the running one-shot that
    // switching off must stop.
    mgrSound::playSound("btn.ogg");
    mgrSound::setSoundEnabled(false);
    EXPECT_EQ(FileRecord::getData("sound"), "0");
    EXPECT_EQ(mgrSound::soundVolume(), 0);
    EXPECT_EQ(channelOf("btn.ogg"), nullptr) << "the one-shot source stops";

    // Forgets the calls made so far, including those of the switch itself, so that the empty list
    // below speaks for the three requests alone.
    audio->clearCalls();
    mgrSound::playSound("btn.ogg");
    mgrSound::playSoundIfTimeout("btn.ogg", 0.1f);
    mgrSound::playSoundLoopById("guide");
    EXPECT_TRUE(audio->calls().empty());
    // A throttled request made while effects are off must not leave a time stamp either.
    EXPECT_TRUE(mgrSound::soundPlayTime.empty());
    // The clip of "guide" was never loaded, so a request that got through would show up here as a
    // pending load.
    EXPECT_TRUE(loads.empty());

    mgrSound::setSoundEnabled(true);
    EXPECT_EQ(FileRecord::getData("sound"), "1");
    EXPECT_EQ(mgrSound::soundVolume(), 1);
    mgrSound::playSound("btn.ogg");
    // One play since the calls were cleared: the request made while off is not caught up later,
    // and the cached clip needs no new arrival.
    EXPECT_EQ(count("play", "btn.ogg"), 1);
}

// Unlike a one-shot, a loop keeps its channel when effects go off. Its volume drops to 0 and
// returns to 128, the channel value for soundVolume() 1, so it need not be requested again.
TEST_F(SoundSettings, LoopKeepsRunningSilentlyWhileEffectsAreOff) {
    mgrSound::playSoundLoopById("loop_wind");
    arrive("loop_wind.ogg");
    ASSERT_NE(channelOf("loop_wind.ogg"), nullptr);
    mgrSound::setSoundEnabled(false);
    ASSERT_NE(channelOf("loop_wind.ogg"), nullptr);
    EXPECT_EQ(channelOf("loop_wind.ogg")->volume, 0);
    mgrSound::setSoundEnabled(true);
    EXPECT_EQ(channelOf("loop_wind.ogg")->volume, 128);
}

TEST_F(SoundSettings, MusicOffAndOnRestartsTheLastMusicFromItsBeginning) {
    mgrSound::playMusic("bgm_outskirts.ogg", true);
    arrive("bgm_outskirts.ogg");
    EXPECT_EQ(count("playMusic", "bgm_outskirts.ogg"), 1);

    mgrSound::setMusicEnabled(false);
    EXPECT_EQ(FileRecord::getData("music"), "0");
    EXPECT_FALSE(audio->isMusicPlaying());
    mgrSound::setMusicEnabled(true);
    EXPECT_EQ(FileRecord::getData("music"), "1");
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_EQ(count("playMusic", "bgm_outskirts.ogg"), 2) << "played again from its start";
    EXPECT_TRUE(loads.empty()) << "the source still holds the clip";
}

// A request made while music is off stores the name and loop flag but starts no load. Switching on
// then issues the load, and the clip plays once it arrives.
TEST_F(SoundSettings, MusicRequestedWhileOffPlaysWhenSwitchedOn) {
    mgrSound::setMusicEnabled(true); // on before any request: nothing to play
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(mgrSound::lastMusicName);

    mgrSound::setMusicEnabled(false);
    mgrSound::playMusic("bgm_belltower.ogg", true);
    EXPECT_EQ(mgrSound::lastMusicName, "bgm_belltower.ogg");
    EXPECT_TRUE(loads.empty());
    mgrSound::setMusicEnabled(true);
    arrive("bgm_belltower.ogg");
    EXPECT_EQ(audio->music().clip, "bgm_belltower.ogg");
    EXPECT_TRUE(audio->music().loop);
}

TEST_F(SoundPlayback, SourcesSitOnTheirOwnAudioObjects) {
    ASSERT_EQ(main->childCount(), 3u);
    EXPECT_EQ(mgrSound::soundAudioSource->object().name(), "audio");
    EXPECT_EQ(mgrSound::loopSoundAudioSource->object().name(), "audio");
    // The music object has this name until a clip is played; afterwards it carries the clip's file
    // name, as the later music test checks.
    EXPECT_EQ(mgrSound::musicAudioSource->object().name(), "__none");
    for (auto* src : {mgrSound::soundAudioSource.get(), mgrSound::loopSoundAudioSource.get(),
                      mgrSound::musicAudioSource.get()}) {
        EXPECT_TRUE(src->bypassEffects());
        EXPECT_EQ(src->object().parent(), main);
    }
}

TEST_F(SoundPlayback, FirstRequestPlaysOnArrivalLaterOnesAtOnce) {
    mgrSound::playSound("btn.ogg");
    EXPECT_EQ(count("play", "btn.ogg"), 0);
    arrive("btn.ogg");
    EXPECT_EQ(count("play", "btn.ogg"), 1);
    mgrSound::playSound("btn.ogg");
    mgrSound::playSoundById("btn");
    // One play on arrival plus two from the cache, by file and by id, makes three. None of them
    // waits for or cuts off another.
    EXPECT_EQ(count("play", "btn.ogg"), 3) << "overlapping one-shots mix";
    EXPECT_TRUE(loads.empty());
}

TEST_F(SoundPlayback, MissingFileIsLoadedOnceAndPlaysNothing) {
    mgrSound::playSound("absent.ogg");
    arrive("absent.ogg", true);
    mgrSound::playSound("absent.ogg");
    // An interval of 0 rules out the throttle as the reason for silence, leaving the remembered
    // miss.
    mgrSound::playSoundIfTimeout("absent.ogg", 0);
    EXPECT_TRUE(loads.empty()) << "the miss is remembered";
    EXPECT_TRUE(audio->calls().empty());
    // A miss is a present key with a null clip, so presence in the cache has to be tested apart
    // from the value.
    ASSERT_TRUE(mgrSound::clipCache.count("absent.ogg"));
    EXPECT_EQ(mgrSound::clipCache.at("absent.ogg"), nullptr);
}

TEST_F(SoundPlayback, UnknownIdsPlayNothing) {
    log.clear();
    mgrSound::playSoundById("nope");
    mgrSound::playSoundLoopById("nope");
    mgrSound::playMusicById("nope", true);
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(log.contains("can't find data in sound_db by id [nope]"));
}

// Traced at 1/60 s a frame: at speed 1, 4 frames give 0.067 s of game time, under 0.1, so one
// play; 8 frames give 0.133 s, so two. At speed 2 half as many frames give the same times.
TEST_F(SoundPlayback, ThrottleRunsOnScaledTime) {
    struct Case {
        float timeScale;
        int framesBetween; // real frames of 1/60 s between the two calls
        int plays;
    };
    // deltaTime 0.1 of game time: 0.1 s of real time at speed 1, 0.05 s at speed 2.
    const Case cases[] = {{1, 4, 1}, {1, 8, 2}, {2, 2, 1}, {2, 4, 2}};
    for (const Case& c : cases) {
        // Drops the stamp of the previous case, which could otherwise throttle the first call of
        // this one. cache() plays through playSound(), which must leave no stamp for the expected
        // counts to hold.
        mgrSound::soundPlayTime.clear();
        cache("btn.ogg");
        engine().time().setTimeScale(c.timeScale);
        mgrSound::playSoundIfTimeout("btn.ogg", 0.1f);
        step(c.framesBetween);
        mgrSound::playSoundIfTimeout("btn.ogg", 0.1f);
        EXPECT_EQ(count("play", "btn.ogg"), c.plays)
            << "scale " << c.timeScale << ", " << c.framesBetween << " frames";
    }
}

TEST_F(SoundPlayback, OneLoopSourceANewLoopReplacesTheOld) {
    mgrSound::playSoundLoopById("loop_wind");
    arrive("loop_wind.ogg");
    mgrSound::playSoundLoopById("guide");
    // The id and the file differ here: "guide" resolves to guide_chime.ogg, and the load is keyed
    // by the file.
    arrive("guide_chime.ogg");
    EXPECT_EQ(channelOf("loop_wind.ogg"), nullptr);
    ASSERT_NE(channelOf("guide_chime.ogg"), nullptr);
    EXPECT_TRUE(channelOf("guide_chime.ogg")->loop);
    EXPECT_EQ(mgrSound::loopSoundAudioSource->object().name(), "guide_chime.ogg");
    mgrSound::pauseSoundLoop();
    EXPECT_TRUE(audio->playingClips().empty());
}

// Both arrival orders must end with the later request. In the second round arrive() needs pending
// loads for both files again, so a music request loads anew even for a clip played before.
TEST_F(SoundPlayback, MusicLoadThatArrivesAfterALaterRequestIsDropped) {
    struct Case {
        const char* first; // the load that completes first
        const char* second;
    };
    const Case cases[] = {{"bgm_outskirts.ogg", "bgm_belltower.ogg"},
                          {"bgm_belltower.ogg", "bgm_outskirts.ogg"}};
    for (const Case& c : cases) {
        mgrSound::playMusic("bgm_outskirts.ogg", true);
        mgrSound::playMusic("bgm_belltower.ogg", false);
        arrive(c.first);
        arrive(c.second);
        EXPECT_EQ(audio->music().clip, "bgm_belltower.ogg") << c.first << " first";
        // The dropped request asked for looping and the later one did not, so a flag leaking from
        // the wrong request would show.
        EXPECT_FALSE(audio->music().loop);
        EXPECT_EQ(mgrSound::lastMusicName, "bgm_belltower.ogg");
        EXPECT_EQ(mgrSound::musicAudioSource->object().name(), "bgm_belltower.ogg");
    }
}

TEST_F(SoundPlayback, MusicThatDoesNotArriveLeavesTheOldOnePlaying) {
    mgrSound::playMusic("bgm_outskirts.ogg", true);
    arrive("bgm_outskirts.ogg");
    mgrSound::playMusic("absent.ogg", true);
    arrive("absent.ogg", true);
    EXPECT_EQ(audio->music().clip, "bgm_outskirts.ogg");
    EXPECT_TRUE(audio->isMusicPlaying());
    // The failed request must not leave its name behind, since this name decides what plays when
    // music is switched on again.
    EXPECT_EQ(mgrSound::lastMusicName, "bgm_outskirts.ogg");
    // An empty name asks for no load at all.
    mgrSound::playMusic("", true);
    EXPECT_TRUE(loads.empty());
}

TEST_F(SoundPlayback, PauseAndResumeRestartTheMusic) {
    mgrSound::playMusicById("bgm_outskirts", false);
    arrive("bgm_outskirts.ogg");
    EXPECT_TRUE(audio->music().loop) << "by id the music always loops";
    mgrSound::pauseMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    mgrSound::resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    // Resuming issues a second playMusic rather than continuing from the paused position.
    EXPECT_EQ(count("playMusic", "bgm_outskirts.ogg"), 2);
}

TEST_F(SoundPlayback, StartUpMakesTheManagerAndItsClickSound) {
    world().destroy(main);
    // The destruction takes effect during a frame, so one step is needed before the click hook can
    // be seen cleared.
    step();
    EXPECT_FALSE(ExportViewTool::playSound);
    plat::SceneObject* root = world().createObject("Main");
    const auto made = StartupPlan::run(StartupPlan::managers(), *root);
    EXPECT_NE(std::find(made.begin(), made.end(), "mgrSound"), made.end());
    ASSERT_NE(root->getComponent<mgrSound>(), nullptr);
    ASSERT_TRUE(ExportViewTool::playSound);
    ExportViewTool::playSound("btn.ogg");
    // The hook leads to mgrSound::playSound(), and the request still reaches the fixture's loader,
    // so the test completes it by hand.
    arrive("btn.ogg");
    EXPECT_EQ(count("play", "btn.ogg"), 1);
}

// The real loader over the shipped sound folder.
class SoundAssets : public nwtest::EngineFixture {
  protected:
    SoundAssets() {
        useShippedAssets();
        FileRecord::record.emplace();
        audio = &engine().service<plat::AudioService>().useRecording();
        world().createObject("Main")->addComponent<mgrSound>();
    }
    ~SoundAssets() override { ResLoader::reset(); }
    plat::RecordingAudioBackend* audio = nullptr;
};

TEST_F(SoundAssets, ShippedClickSoundPlaysAndAMissingFileIsRemembered) {
    mgrSound::playSound("btn.ogg");
    mgrSound::playSound("absent.ogg");
    // Loads finish over several frames here. The miss also makes a cache entry, so a size of two
    // means both requests are settled.
    ASSERT_TRUE(stepUntilDone([] { return mgrSound::clipCache.size() == 2; }));
    ASSERT_NE(mgrSound::clipCache.at("btn.ogg"), nullptr);
    EXPECT_EQ(mgrSound::clipCache.at("absent.ogg"), nullptr);
    // The absent file adds no call. The size is asserted first because the next line indexes the
    // list.
    ASSERT_EQ(audio->calls().size(), 1u);
    EXPECT_EQ(audio->calls()[0].op, "play");
}
