// Audio clips and the playback backends (SDL2_mixer, silent, recording).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat {

// A sound as encoded bytes (ogg or wav); the backend decodes it on first play.
class AudioClip {
public:
    AudioClip(std::string name, std::vector<uint8_t> bytes);
    // Null (with a warning) when the bytes are not an ogg or wav file.
    static std::shared_ptr<AudioClip> fromBytes(std::string name, std::vector<uint8_t> bytes);
    static std::shared_ptr<AudioClip> loadFile(const std::string& path);

    const std::string& name() const { return name_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint64_t serial() const { return serial_; }

private:
    std::string name_;
    std::vector<uint8_t> bytes_;
    uint64_t serial_;
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// One playing sound on an effect channel; stale once the channel is reused.
struct Voice {
    int32_t channel = -1;
    uint64_t token = 0;
    bool valid() const { return channel >= 0; }
    bool operator==(const Voice&) const = default;
};

// Volumes are 0..128 (round(v * 128)).
int32_t mixerVolume(float v);

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    virtual const char* name() const = 0;

    // Effect channels.
    virtual Voice play(const AudioClipPtr& clip, int32_t volume, bool loop) = 0;
    virtual void stop(Voice v) = 0;
    virtual void setVolume(Voice v, int32_t volume) = 0;
    virtual bool isPlaying(Voice v) const = 0;

    // The single music stream.
    virtual bool playMusic(const AudioClipPtr& clip, int32_t volume, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void setMusicVolume(int32_t volume) = 0;
    virtual bool isMusicPlaying() const = 0;
};

// Headless or --no-audio: accepts everything, plays nothing.
class NullAudioBackend : public IAudioBackend {
public:
    const char* name() const override { return "null"; }
    Voice play(const AudioClipPtr&, int32_t, bool) override { return {}; }
    void stop(Voice) override {}
    void setVolume(Voice, int32_t) override {}
    bool isPlaying(Voice) const override { return false; }
    bool playMusic(const AudioClipPtr&, int32_t, bool) override { return false; }
    void stopMusic() override {}
    void setMusicVolume(int32_t) override {}
    bool isMusicPlaying() const override { return false; }
};

// Tests: records every call; sounds play until stopped or finished by the test.
class RecordingAudioBackend : public IAudioBackend {
public:
    struct Call {
        std::string op;    // "play", "stop", "volume", "playMusic", "stopMusic", "musicVolume"
        std::string clip;  // clip name, when the call has one
        int32_t volume = -1;
        bool loop = false;
        int32_t channel = -1;  // -1 for music
        bool operator==(const Call&) const = default;
    };

    explicit RecordingAudioBackend(int32_t channels = 32) : channels_(static_cast<size_t>(channels)) {}
    const char* name() const override { return "recording"; }
    Voice play(const AudioClipPtr& clip, int32_t volume, bool loop) override;
    void stop(Voice v) override;
    void setVolume(Voice v, int32_t volume) override;
    bool isPlaying(Voice v) const override;
    bool playMusic(const AudioClipPtr& clip, int32_t volume, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(int32_t volume) override;
    bool isMusicPlaying() const override { return music_.playing; }

    // Ends a sound as if it had played out (loops never end by themselves).
    void finish(Voice v);
    void finishAll();

    struct Channel {
        bool playing = false;
        uint64_t token = 0;
        std::string clip;
        int32_t volume = 0;
        bool loop = false;
    };
    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    const std::vector<Channel>& channels() const { return channels_; }
    const Channel& music() const { return music_; }
    // Clip names on channels now playing, by channel.
    std::vector<std::string> playingClips() const;

private:
    Channel* live(Voice v);
    const Channel* live(Voice v) const;
    std::vector<Call> calls_;
    std::vector<Channel> channels_;
    Channel music_;
    uint64_t nextToken_ = 1;
};

// SDL2_mixer: 44.1 kHz stereo, 32 channels, one Mix_Music.
class MixerAudioBackend : public IAudioBackend {
public:
    // Null (logged) when the audio device cannot be opened.
    static std::unique_ptr<MixerAudioBackend> create();
    ~MixerAudioBackend() override;

    const char* name() const override { return "sdl_mixer"; }
    Voice play(const AudioClipPtr& clip, int32_t volume, bool loop) override;
    void stop(Voice v) override;
    void setVolume(Voice v, int32_t volume) override;
    bool isPlaying(Voice v) const override;
    bool playMusic(const AudioClipPtr& clip, int32_t volume, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(int32_t volume) override;
    bool isMusicPlaying() const override;

    // Channel volume as the mixer reports it (tests).
    int32_t channelVolume(int32_t channel) const;
    int32_t musicVolume() const;

    struct Decoded;

private:
    MixerAudioBackend() = default;
    Decoded* decode(const AudioClipPtr& clip, bool asMusic);
    bool liveVoice(Voice v) const;
    std::map<uint64_t, std::unique_ptr<Decoded>> decoded_;
    std::vector<uint64_t> tokens_;
    uint64_t nextToken_ = 1;
    void* music_ = nullptr;  // Mix_Music* now loaded
    AudioClipPtr musicClip_;
    bool subsystemStarted_ = false;
};

// Makes the backend for a run: recording for tests, null for headless or --no-audio,
// else the mixer (null backend when no device can be opened).
std::unique_ptr<IAudioBackend> createAudioBackend(bool headless, bool noAudio);

} // namespace plat
