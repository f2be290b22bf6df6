// What an audio source does: one clip played from the start (looping or not), overlapping
// one-shots, a volume that reaches everything it plays, and the music stream when asked.
#pragma once

#include <vector>

#include "platform/audio/Audio.h"

namespace plat {

class SourcePlayer {
public:
    explicit SourcePlayer(IAudioBackend* backend = nullptr) : backend_(backend) {}
    ~SourcePlayer();
    SourcePlayer(const SourcePlayer&) = delete;
    SourcePlayer& operator=(const SourcePlayer&) = delete;

    void setBackend(IAudioBackend* b);
    // Forgets the backend and what it played without calling it (the backend is going away).
    void dropBackend();
    IAudioBackend* backend() const { return backend_; }

    // A music source plays through the single music stream.
    bool music = false;
    bool loop = false;
    bool bypassEffects = false;  // kept for the game; no effect
    AudioClipPtr clip;

    float volume() const { return volume_; }
    // Applies to what is already playing.
    void setVolume(float v);

    // Plays `clip` from its start, replacing what this source played before.
    void play();
    // Stops everything this source plays, one-shots included.
    void stop();
    // Pause is a stop: the position is lost.
    void pause() { stop(); }
    // Plays a clip once, mixed with other one-shots, at volume * scale.
    void playOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);
    bool isPlaying() const;

private:
    struct Shot {
        Voice voice;
        float scale = 1;
    };
    void prune();
    IAudioBackend* backend_ = nullptr;
    float volume_ = 1.0f;
    Voice main_;
    bool musicPlaying_ = false;
    std::vector<Shot> shots_;
};

} // namespace plat
