/*
 * Plays clips through SDL2_mixer. Both play and playMusic go through decode, which turns a clip's
 * bytes into a chunk for effects or a stream for music on first use and keeps the result under the
 * clip's serial. Effects are then addressed by channel and token, while music has a single slot
 * that holds on to its clip. Decodings of vanished clips are cleared out at the next decode, not
 * at the moment the clip goes.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/Audio.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {
constexpr int kChannels = 32;
}

struct MixerAudioBackend::Decoded {
    // Weak, so that a cached decoding does not keep its clip alive and expiry shows when it can be
    // dropped.
    std::weak_ptr<AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    bool failed = false;
    ~Decoded() {
        if (chunk) Mix_FreeChunk(chunk);
        if (music) Mix_FreeMusic(music);
    }
};

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::create() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warn("audio: {}", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::warn("audio device: {}", Mix_GetError());
        // Undoes the steps already taken, because no object exists yet whose destructor would do
        // it.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
    // One token per mixer channel, since play and liveVoice index this by channel number. Zero is
    // never handed out, as nextToken_ starts at 1.
    b->tokens_.assign(kChannels, 0);
    b->subsystemStarted_ = true;
    return b;
}

MixerAudioBackend::~MixerAudioBackend() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Chunks and music are freed here, while the mixer is still open; left to the member's own
    // destruction, this would happen after Mix_CloseAudio and Mix_Quit.
    decoded_.clear();
    if (subsystemStarted_) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

MixerAudioBackend::Decoded* MixerAudioBackend::decode(const AudioClipPtr& clip, bool asMusic) {
    // Forget decodings of clips that are gone (their sounds are not playing any more).
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        // The loaded music is kept even if its clip has expired, because music_ still points to
        // it.
        bool inUse = it->second->music && it->second->music == music_;
        if (it->second->clip.expired() && !inUse) {
            // A chunk holds fully decoded sound and can outlast its clip, so channels that still
            // refer to it are halted before it is freed.
            if (it->second->chunk)
                for (int c = 0; c < kChannels; ++c)
                    if (Mix_GetChunk(c) == it->second->chunk) Mix_HaltChannel(c);
            it = decoded_.erase(it);
        } else {
            ++it;
        }
    }
    auto& d = decoded_[clip->serial()];
    if (!d) {
        d = std::make_unique<Decoded>();
        d->clip = clip;
    }
    const auto& bytes = clip->bytes();
    // The failed mark stops a bad clip from being decoded, and warned about, again at every play.
    if (asMusic && !d->music && !d->failed) {
        // The stream reads straight from the clip's bytes without copying them, so the clip must
        // live as long as the music; playMusic sees to that through musicClip_. The 1 below makes
        // the loader close the stream.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        d->music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!d->music) {
            d->failed = true;
            Log::warn("sound '{}' could not be decoded: {}", clip->name(), Mix_GetError());
        }
    }
    if (!asMusic && !d->chunk && !d->failed) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        d->chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!d->chunk) {
            d->failed = true;
            Log::warn("sound '{}' could not be decoded: {}", clip->name(), Mix_GetError());
        }
    }
    return d.get();
}

// The token must match and the channel must still be sounding, as Mix_Playing alone would also
// accept a newer sound on the same channel.
bool MixerAudioBackend::liveVoice(Voice v) const {
    return v.channel >= 0 && v.channel < kChannels && tokens_[static_cast<size_t>(v.channel)] == v.token &&
           Mix_Playing(v.channel) != 0;
}

Voice MixerAudioBackend::play(const AudioClipPtr& clip, int32_t volume, bool loop) {
    if (!clip) return {};
    Decoded* d = decode(clip, false);
    if (!d->chunk) return {};
    int ch = Mix_PlayChannel(-1, d->chunk, loop ? -1 : 0);
    if (ch < 0) return {};
    // A mixer channel keeps its volume from one sound to the next, so it is set at every play,
    // once the channel number is known.
    Mix_Volume(ch, volume);
    tokens_[static_cast<size_t>(ch)] = nextToken_++;
    return {ch, tokens_[static_cast<size_t>(ch)]};
}

void MixerAudioBackend::stop(Voice v) {
    if (liveVoice(v)) Mix_HaltChannel(v.channel);
}

void MixerAudioBackend::setVolume(Voice v, int32_t volume) {
    if (liveVoice(v)) Mix_Volume(v.channel, volume);
}

bool MixerAudioBackend::isPlaying(Voice v) const {
    return liveVoice(v);
}

bool MixerAudioBackend::playMusic(const AudioClipPtr& clip, int32_t volume, bool loop) {
    if (!clip) return false;
    Decoded* d = decode(clip, true);
    if (!d->music) return false;
    // The old music must stop before musicClip_ is replaced, since that may release the bytes it
    // is reading.
    Mix_HaltMusic();
    music_ = d->music;
    musicClip_ = clip;
    Mix_VolumeMusic(volume);
    // The count here is of plays, so 1 plays once, whereas Mix_PlayChannel counts repeats and
    // takes 0 for the same.
    if (Mix_PlayMusic(d->music, loop ? -1 : 1) != 0) {
        Log::warn("music '{}': {}", clip->name(), Mix_GetError());
        return false;
    }
    return true;
}

void MixerAudioBackend::stopMusic() {
    Mix_HaltMusic();
}

void MixerAudioBackend::setMusicVolume(int32_t volume) {
    Mix_VolumeMusic(volume);
}

bool MixerAudioBackend::isMusicPlaying() const {
    return Mix_PlayingMusic() != 0;
}

int32_t MixerAudioBackend::channelVolume(int32_t channel) const {
    // A volume of -1 asks for the current value without changing it.
    return Mix_Volume(channel, -1);
}

int32_t MixerAudioBackend::musicVolume() const {
    return Mix_VolumeMusic(-1);
}

} // namespace plat
