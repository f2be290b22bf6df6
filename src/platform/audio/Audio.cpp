/*
 * Holds sounds as encoded bytes and picks the backend that plays them. Clips pass a header check
 * in fromBytes, and loadFile reads a file and goes through the same check. The recording backend
 * makes no sound: it keeps a table of channels and a log of calls, and hands out voices whose
 * tokens tell a running sound from an earlier one on the same channel.
 */
#include "platform/audio/Audio.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {
// Two clips may share a name, for example when one path is loaded twice, so each gets its own
// serial, which the mixer backend uses as the key of its decodings.
uint64_t g_clipSerial = 1;

// Checks the leading tags only, so a damaged file can pass here and still fail to decode. The
// length test keeps short input in bounds: "WAVE" at offset 8 needs at least 12 bytes.
bool looksLikeSound(const std::vector<uint8_t>& b) {
    auto at = [&](size_t off, const char* tag) {
        size_t n = std::strlen(tag);
        return b.size() >= off + n && std::memcmp(b.data() + off, tag, n) == 0;
    };
    return at(0, "OggS") || (at(0, "RIFF") && at(8, "WAVE"));
}
} // namespace

// Clamps to 0..1 before scaling, so 1.5 gives 128 and -0.2 gives 0; 0.3 becomes 38.4 and rounds to
// 38.
int32_t mixerVolume(float v) {
    float c = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<int32_t>(std::nearbyint(c * 128.0f));
}

AudioClip::AudioClip(std::string name, std::vector<uint8_t> bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)), serial_(g_clipSerial++) {}

std::shared_ptr<AudioClip> AudioClip::fromBytes(std::string name, std::vector<uint8_t> bytes) {
    if (!looksLikeSound(bytes)) {
        Log::warn("sound '{}' is not an ogg or wav file", name);
        return nullptr;
    }
    return std::make_shared<AudioClip>(std::move(name), std::move(bytes));
}

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path) {
    auto bytes = FileSys::readAllBytes(FileSys::fromUtf8(path));
    if (!bytes) {
        Log::warn("sound file '{}' not found", path);
        return nullptr;
    }
    return fromBytes(path, std::move(*bytes));
}

// --- recording ----------------------------------------------------------------------------

RecordingAudioBackend::Channel* RecordingAudioBackend::live(Voice v) {
    if (v.channel < 0 || static_cast<size_t>(v.channel) >= channels_.size()) return nullptr;
    Channel& c = channels_[static_cast<size_t>(v.channel)];
    // The token guards against a reused channel: if voice {0, 1} has ended and channel 0 now plays
    // token 2, the old voice finds nothing and cannot stop the new sound.
    return c.playing && c.token == v.token ? &c : nullptr;
}

const RecordingAudioBackend::Channel* RecordingAudioBackend::live(Voice v) const {
    return const_cast<RecordingAudioBackend*>(this)->live(v);
}

// Takes the lowest free channel. With none free the call is still logged, with channel -2 to set
// it apart from music's -1, and the returned voice is invalid. A null clip leaves no log entry.
Voice RecordingAudioBackend::play(const AudioClipPtr& clip, int32_t volume, bool loop) {
    if (!clip) return {};
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        if (c.playing) continue;
        c = {true, nextToken_++, clip->name(), volume, loop};
        calls_.push_back({"play", clip->name(), volume, loop, static_cast<int32_t>(i)});
        return {static_cast<int32_t>(i), c.token};
    }
    calls_.push_back({"play", clip->name(), volume, loop, -2}); // no free channel
    return {};
}

void RecordingAudioBackend::stop(Voice v) {
    if (Channel* c = live(v)) {
        c->playing = false;
        calls_.push_back({"stop", c->clip, -1, false, v.channel});
    }
}

void RecordingAudioBackend::setVolume(Voice v, int32_t volume) {
    if (Channel* c = live(v)) {
        c->volume = volume;
        calls_.push_back({"volume", c->clip, volume, false, v.channel});
    }
}

bool RecordingAudioBackend::isPlaying(Voice v) const {
    return live(v) != nullptr;
}

// Replaces the current music directly, without logging a "stopMusic" for it.
bool RecordingAudioBackend::playMusic(const AudioClipPtr& clip, int32_t volume, bool loop) {
    if (!clip) return false;
    music_ = {true, nextToken_++, clip->name(), volume, loop};
    calls_.push_back({"playMusic", clip->name(), volume, loop, -1});
    return true;
}

void RecordingAudioBackend::stopMusic() {
    if (!music_.playing) return;
    music_.playing = false;
    calls_.push_back({"stopMusic", music_.clip, -1, false, -1});
}

// Logged even while no music plays, unlike setVolume, which ignores a voice that is no longer
// live.
void RecordingAudioBackend::setMusicVolume(int32_t volume) {
    music_.volume = volume;
    calls_.push_back({"musicVolume", music_.clip, volume, false, -1});
}

// Leaves no log entry, since the sound ends by itself and not through a backend call.
void RecordingAudioBackend::finish(Voice v) {
    if (Channel* c = live(v))
        if (!c->loop) c->playing = false;
}

void RecordingAudioBackend::finishAll() {
    for (Channel& c : channels_)
        if (!c.loop) c.playing = false;
    if (!music_.loop) music_.playing = false;
}

std::vector<std::string> RecordingAudioBackend::playingClips() const {
    std::vector<std::string> out;
    for (const Channel& c : channels_)
        if (c.playing) out.push_back(c.clip);
    return out;
}

// The flags are tested first, so a silent run does not open the audio device. The result is never
// null, which lets callers use it unchecked. The recording backend is not chosen here;
// AudioService::useRecording puts it in.
std::unique_ptr<IAudioBackend> createAudioBackend(bool headless, bool noAudio) {
    if (headless || noAudio) return std::make_unique<NullAudioBackend>();
    if (auto m = MixerAudioBackend::create()) return m;
    Log::warn("no audio device: sound is off");
    return std::make_unique<NullAudioBackend>();
}

} // namespace plat
