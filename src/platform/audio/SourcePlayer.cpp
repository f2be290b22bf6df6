/*
 * Plays one source's sound through an audio backend: a main voice or the shared music stream, plus
 * overlapping one-shots. Without a backend nothing sounds, though the volume is still stored for
 * later. Finished one-shots are not reported back, so the list is trimmed when a new shot starts
 * or the volume changes.
 */
#include "platform/audio/SourcePlayer.h"

#include <algorithm>

namespace plat {

SourcePlayer::~SourcePlayer() { stop(); }

void SourcePlayer::setBackend(IAudioBackend* b) {
    // Must come before the swap: the voices held here belong to the old backend.
    stop();
    backend_ = b;
}

void SourcePlayer::dropBackend() {
    backend_ = nullptr;
    main_ = {};
    musicPlaying_ = false;
    shots_.clear();
}

void SourcePlayer::prune() {
    if (!backend_) return;
    std::erase_if(shots_, [&](const Shot& s) { return !backend_->isPlaying(s.voice); });
}

void SourcePlayer::setVolume(float v) {
    volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (!backend_) return;
    if (music) {
        backend_->setMusicVolume(mixerVolume(volume_));
    } else if (backend_->isPlaying(main_)) {
        backend_->setVolume(main_, mixerVolume(volume_));
    }
    prune();
    // Each shot keeps its own scale, so volume 0.5 and scale 0.5 send mixerVolume(0.25).
    for (const Shot& s : shots_) backend_->setVolume(s.voice, mixerVolume(volume_ * s.scale));
}

void SourcePlayer::play() {
    if (!backend_) return;
    // Always from the start: whatever this source played before stops first.
    if (music) {
        if (musicPlaying_) backend_->stopMusic();
        // With no clip the old music stays stopped and the flag becomes false.
        musicPlaying_ = clip && backend_->playMusic(clip, mixerVolume(volume_), loop);
        return;
    }
    if (backend_->isPlaying(main_)) backend_->stop(main_);
    main_ = clip ? backend_->play(clip, mixerVolume(volume_), loop) : Voice{};
}

void SourcePlayer::stop() {
    if (!backend_) return;
    if (music) {
        if (musicPlaying_) backend_->stopMusic();
        musicPlaying_ = false;
    }
    if (backend_->isPlaying(main_)) backend_->stop(main_);
    main_ = {};
    for (const Shot& s : shots_) backend_->stop(s.voice);
    shots_.clear();
}

void SourcePlayer::playOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!backend_ || !c) return;
    prune();
    Voice v = backend_->play(c, mixerVolume(volume_ * volumeScale), false);
    // An invalid voice is dropped, as there is nothing to stop or rescale later.
    if (v.valid()) shots_.push_back({v, volumeScale});
}

bool SourcePlayer::isPlaying() const {
    if (!backend_) return false;
    if (music) return musicPlaying_ && backend_->isMusicPlaying();
    if (backend_->isPlaying(main_)) return true;
    return std::any_of(shots_.begin(), shots_.end(), [&](const Shot& s) { return backend_->isPlaying(s.voice); });
}

} // namespace plat
