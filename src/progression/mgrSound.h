// Every sound of the game: one-shot effects, one looping effect and the music, each on its own
// audio source, and the two player settings "sound" and "music" in the save record.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

// A manager on the persistent Main object; its state is static.
class mgrSound : public plat::Component {
  public:
    static constexpr const char* SOUND_KEY = "sound";
    static constexpr const char* MUSIC_KEY = "music";
    static constexpr const char* SOUND_PATH = "Assets/Game/sound/";

    using ClipCallback = std::function<void(plat::AudioClipPtr)>;
    // Loads a sound asset by key; the resource loader unless a test puts its own in.
    using ClipLoader = std::function<void(const std::string& key, ClipCallback done)>;
    static inline ClipLoader clipLoader;

    static inline mgrSound* Inst = nullptr;
    static inline plat::CompRef<plat::AudioSource> soundAudioSource;
    static inline plat::CompRef<plat::AudioSource> loopSoundAudioSource;
    static inline plat::CompRef<plat::AudioSource> musicAudioSource;
    // One-shot clips loaded so far; a failed load is kept as null and never tried again.
    static inline std::map<std::string, plat::AudioClipPtr, std::less<>> clipCache;
    static inline std::optional<std::string> lastMusicName;
    // For playSoundIfTimeout: the scaled time before which a file is not played again.
    static inline std::map<std::string, float, std::less<>> soundPlayTime;

    // Settings: absent, empty or any text but "0" means on.
    static bool soundEnabled();
    static void setSoundEnabled(bool v);
    static bool musicEnabled();
    static void setMusicEnabled(bool v);
    static float soundVolume();
    static void setSoundVolume(float v);

    // Effects.
    static void playSound(const std::string& soundName);
    static void playSound(const plat::AudioClipPtr& clip);
    static void playSoundIfTimeout(const std::string& soundName, float deltaTime);
    static void playSoundById(const std::string& id);
    static void playSoundLoopById(const std::string& id);
    static void pauseSoundLoop();
    static void pauseSound();
    static void resumeSound();

    // Music.
    static void playMusic(const std::string& soundName, bool loop);
    static void playMusicById(const std::string& id, bool loop);
    static void pauseMusic();
    static void resumeMusic();

    // Back to the start-of-process state (engine reset hook).
    static void reset();

    void onCreated() override;
    void onDestroyed() override;

  private:
    static void load(const std::string& fileName, ClipCallback done);
    static bool settingOn(const char* key);
    // Bumped by every music request; a load that finishes after a later request is dropped.
    static inline uint64_t musicRequest = 0;
};
