/*
 * Connects audio sources to the engine's one backend. A source binds to the AudioService on its
 * first play, which registers its player there and gives it the backend. The service owns the
 * backend and keeps plain pointers to the players, so a source must detach before its player goes
 * away, and players must drop a backend before it is replaced or destroyed.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"

namespace plat {

AudioService::AudioService(Engine& e)
    : backend_(createAudioBackend(e.config().headless, e.config().noAudio)) {}

// The body runs before backend_ is destroyed, so the players let go of a backend that still
// exists.
AudioService::~AudioService() {
    for (SourcePlayer* p : players_) p->dropBackend();
}

// The order matters: players drop the old backend while it is alive, then it is replaced, then
// they get the new one. A null argument becomes a silent backend, so backend() has an object to
// return.
void AudioService::setBackend(std::unique_ptr<IAudioBackend> b) {
    for (SourcePlayer* p : players_) p->dropBackend();
    backend_ = b ? std::move(b) : std::make_unique<NullAudioBackend>();
    for (SourcePlayer* p : players_) p->setBackend(backend_.get());
}

RecordingAudioBackend& AudioService::useRecording() {
    auto r = std::make_unique<RecordingAudioBackend>();
    // Moving the unique_ptr does not move the object, so the reference holds until the backend is
    // swapped again or the service ends.
    RecordingAudioBackend& ref = *r;
    setBackend(std::move(r));
    return ref;
}

// Attaching a player twice keeps a single entry but hands it the current backend again.
void AudioService::attach(SourcePlayer* p) {
    if (std::find(players_.begin(), players_.end(), p) == players_.end()) players_.push_back(p);
    p->setBackend(backend_.get());
}

void AudioService::detach(SourcePlayer* p) {
    std::erase(players_, p);
    // Stopping comes first, while the player has not yet dropped its backend.
    p->stop();
    p->dropBackend();
}

// The service may already be gone when the source dies, so the saved pointer is only compared with
// the current engine's service and used once they match.
AudioSource::~AudioSource() {
    if (service_ && Engine::current() && Engine::current()->findService<AudioService>() == service_)
        service_->detach(&player_);
}

// Without a current engine the source stays unbound, and the next play tries again.
void AudioSource::bind() {
    if (service_) return;
    Engine* e = Engine::current();
    if (!e) return;
    service_ = &e->service<AudioService>();
    service_->attach(&player_);
}

void AudioSource::play() {
    bind();
    player_.play();
}

void AudioSource::playOneShot(const AudioClipPtr& c, float volumeScale) {
    bind();
    player_.playOneShot(c, volumeScale);
}

void AudioSource::onEnabled() {
    if (playOnAwake) play();
}

// A disabled source falls silent.
void AudioSource::onDisabled() { player_.stop(); }

void AudioSource::onDestroyed() {
    if (service_) service_->detach(&player_);
    // Clearing the pointer keeps the destructor from detaching a second time.
    service_ = nullptr;
}

void registerAudioComponents() {
    ComponentRegistry::add<AudioSource>(
        "AudioSource", PropertyTable<AudioSource>()
                           .accessor<bool>("loop", &AudioSource::loop, &AudioSource::setLoop)
                           .accessor<float>("volume", &AudioSource::volume, &AudioSource::setVolume)
                           .accessor<bool>("music", &AudioSource::music, &AudioSource::setMusic)
                           .accessor<bool>("bypassEffects", &AudioSource::bypassEffects, &AudioSource::setBypassEffects)
                           .field("playOnAwake", &AudioSource::playOnAwake)
                           .custom(
                               "clip",
                               [](AudioSource& s, const TplJson& j, PropertyContext& ctx) {
                                   if (j.is_null()) {
                                       s.setClip(nullptr);
                                       return true;
                                   }
                                   // A value of the wrong shape is refused and leaves the current
                                   // clip in place; only an explicit null clears it.
                                   if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) return false;
                                   s.setClip(std::static_pointer_cast<AudioClip>(
                                       ctx.asset(j["asset"].get<std::string>(), "Audio")));
                                   return true;
                               },
                               [](const AudioSource& s, PropertyContext&) -> TplJson {
                                   if (!s.clip()) return nullptr;
                                   // The clip's name is written as the asset key, in the shape the
                                   // reader above accepts; that reader does not look at "kind".
                                   return TplJson{{"asset", s.clip()->name()}, {"kind", "Audio"}};
                               }));
}

} // namespace plat
