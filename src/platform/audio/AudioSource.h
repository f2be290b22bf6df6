// The audio service (the backend of the running engine) and the AudioSource component.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/SourcePlayer.h"
#include "platform/core/Engine.h"
#include "platform/scene/Component.h"

namespace plat {

class AudioService : public Service {
public:
    // Null backend for headless runs and --no-audio, else SDL2_mixer (null when no device).
    explicit AudioService(Engine& e);
    ~AudioService() override;

    IAudioBackend& backend() { return *backend_; }
    // Swaps the backend; sources forget what the old one played.
    void setBackend(std::unique_ptr<IAudioBackend> b);
    // Puts a recording backend in and returns it (tests).
    RecordingAudioBackend& useRecording();

    void attach(SourcePlayer* p);
    void detach(SourcePlayer* p);

private:
    std::unique_ptr<IAudioBackend> backend_;
    std::vector<SourcePlayer*> players_;
};

class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    AudioClipPtr clip() const { return player_.clip; }
    void setClip(AudioClipPtr c) { player_.clip = std::move(c); }
    bool loop() const { return player_.loop; }
    void setLoop(bool l) { player_.loop = l; }
    float volume() const { return player_.volume(); }
    void setVolume(float v) { player_.setVolume(v); }
    // The music source plays on the single music stream.
    bool music() const { return player_.music; }
    void setMusic(bool m) { player_.music = m; }
    bool bypassEffects() const { return player_.bypassEffects; }
    void setBypassEffects(bool b) { player_.bypassEffects = b; }
    bool playOnAwake = false;

    void play();
    void stop() { player_.stop(); }
    void pause() { player_.pause(); }
    void playOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
    bool isPlaying() const { return player_.isPlaying(); }

    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    void bind();
    SourcePlayer player_;
    AudioService* service_ = nullptr;
};

void registerAudioComponents();

} // namespace plat
