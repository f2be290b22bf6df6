/*
 * Plays one-shot effects, one looping effect and one music track through three audio sources, each
 * on its own child object. Requests by id are turned into a file name through the sound table,
 * then a clip is loaded and its callback starts playback, so the on/off settings are checked both
 * on request and on arrival. The sources, clip cache and last track name are static and shared by
 * all calls. The sources exist only between onCreated and onDestroyed, which is why each use
 * checks for null.
 */
#include "progression/mgrSound.h"

#include "core/FileRecord.h"
#include "core/ResLoader.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "ui/ViewBase.h"

namespace {
// The comma expression registers the hook during static initialisation; the constant exists only
// to make that happen.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrSound::reset(); }), true);

plat::CompRef<plat::AudioSource> makeSource(plat::SceneObject& parent) {
    plat::SceneObject* child = plat::Engine::get().world().createObject("audio", &parent);
    auto* src = child->addComponent<plat::AudioSource>();
    src->setBypassEffects(true);
    return plat::CompRef<plat::AudioSource>(src->ref().key());
}

float engineTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().time() : 0.0f;
}
} // namespace

void mgrSound::onCreated() {
    Inst = this;
    soundAudioSource = makeSource(object());
    loopSoundAudioSource = makeSource(object());
    loopSoundAudioSource->setLoop(true);
    musicAudioSource = makeSource(object());
    musicAudioSource->setMusic(true);
    // The object's name records which track the source holds, and resumeMusic compares against it.
    // This placeholder marks that none has been loaded yet.
    musicAudioSource->object().setName("__none");
    ExportViewTool::playSound = [](const std::string& name) { playSound(name); };
}

void mgrSound::onDestroyed() {
    // If a newer instance has taken over, the shared sources and the view hook belong to it and
    // must survive this one's destruction.
    if (Inst != this) return;
    Inst = nullptr;
    soundAudioSource.reset();
    loopSoundAudioSource.reset();
    musicAudioSource.reset();
    ExportViewTool::playSound = nullptr;
}

void mgrSound::reset() {
    clipLoader = nullptr;
    Inst = nullptr;
    soundAudioSource.reset();
    loopSoundAudioSource.reset();
    musicAudioSource.reset();
    clipCache.clear();
    lastMusicName.reset();
    soundPlayTime.clear();
    musicRequest = 0;
    ExportViewTool::playSound = nullptr;
}

// ---- settings ------------------------------------------------------------------------------

bool mgrSound::settingOn(const char* key) {
    const std::optional<std::string> v = FileRecord::getData(key);
    // A setting that was never saved counts as on; only a stored "0" turns it off.
    return !v || *v != "0";
}

bool mgrSound::soundEnabled() {
    return settingOn(SOUND_KEY);
}

void mgrSound::setSoundEnabled(bool v) {
    FileRecord::setData(SOUND_KEY, v ? "1" : "0");
    if (v)
        resumeSound();
    else
        pauseSound();
}

bool mgrSound::musicEnabled() {
    return settingOn(MUSIC_KEY);
}

void mgrSound::setMusicEnabled(bool v) {
    // Saved first, because resumeMusic reads the setting back and would return early on the old
    // value.
    FileRecord::setData(MUSIC_KEY, v ? "1" : "0");
    if (v)
        resumeMusic();
    else
        pauseMusic();
}

float mgrSound::soundVolume() {
    plat::AudioSource* s = soundAudioSource.get();
    return s ? s->volume() : 1.0f;
}

void mgrSound::setSoundVolume(float v) {
    if (plat::AudioSource* s = soundAudioSource.get()) s->setVolume(v);
    if (plat::AudioSource* s = loopSoundAudioSource.get()) s->setVolume(v);
}

void mgrSound::pauseSound() {
    // Volume 0 silences the loop source too, but only the one-shot source is stopped, so a running
    // loop becomes audible again when resumeSound restores the volume.
    setSoundVolume(0);
    if (plat::AudioSource* s = soundAudioSource.get()) s->stop();
}

void mgrSound::resumeSound() {
    setSoundVolume(1);
}

// ---- effects -------------------------------------------------------------------------------

void mgrSound::load(const std::string& fileName, ClipCallback done) {
    const std::string key = SOUND_PATH + fileName;
    if (clipLoader) {
        clipLoader(key, std::move(done));
        return;
    }
    ResLoader::loadRes<plat::AudioClip>(key, std::move(done));
}

void mgrSound::playSound(const std::string& soundName) {
    if (!soundEnabled()) return;
    auto it = clipCache.find(soundName);
    if (it != clipCache.end()) {
        if (it->second) playSound(it->second);
        return;
    }
    load(soundName, [soundName](plat::AudioClipPtr clip) {
        // A failed load is cached as null as well, so later calls for that name return quietly
        // instead of loading again.
        clipCache.insert_or_assign(soundName, clip);
        if (clip) playSound(clip);
    });
}

void mgrSound::playSound(const plat::AudioClipPtr& clip) {
    plat::AudioSource* s = soundAudioSource.get();
    if (!s || !clip || !soundEnabled()) return;
    if (soundVolume() <= 0) return;
    s->playOneShot(clip); // at the source's volume, which is soundVolume
}

// Drops repeats of a name inside its window. With deltaTime 0.5, a play at 10.0 stores 10.5: a
// call at 10.3 is ignored without extending the window, and one at 10.5 plays.
void mgrSound::playSoundIfTimeout(const std::string& soundName, float deltaTime) {
    if (!soundEnabled()) return;
    const float now = engineTime();
    auto it = soundPlayTime.find(soundName);
    if (it != soundPlayTime.end()) {
        if (it->second > now) return;
        it->second = now + deltaTime;
    } else {
        soundPlayTime.emplace(soundName, now + deltaTime);
    }
    playSound(soundName);
}

void mgrSound::playSoundById(const std::string& id) {
    if (const db_d::sound_db* row = db::get_sound_db(id)) playSound(row->fileName);
}

void mgrSound::playSoundLoopById(const std::string& id) {
    const db_d::sound_db* row = db::get_sound_db(id);
    if (!row || !soundEnabled()) return;
    const std::string fileName = row->fileName;
    load(fileName, [fileName](plat::AudioClipPtr clip) {
        plat::AudioSource* s = loopSoundAudioSource.get();
        if (!clip || !s || !soundEnabled() || soundVolume() <= 0) return;
        s->stop();
        s->setLoop(true);
        s->setClip(clip);
        s->play();
        s->object().setName(fileName);
    });
}

void mgrSound::pauseSoundLoop() {
    if (plat::AudioSource* s = loopSoundAudioSource.get()) s->stop();
}

// ---- music ---------------------------------------------------------------------------------

void mgrSound::playMusic(const std::string& soundName, bool loop) {
    if (soundName.empty()) return;
    // Counted even while music is off, so a load still under way for an earlier track is discarded
    // when it arrives.
    const uint64_t request = ++musicRequest;
    if (!musicEnabled()) {
        // Remembered so that switching music back on starts the track requested meanwhile.
        lastMusicName = soundName;
        return;
    }
    load(soundName, [soundName, loop, request](plat::AudioClipPtr clip) {
        if (request != musicRequest) return; // a later request has taken over
        plat::AudioSource* s = musicAudioSource.get();
        if (!clip || !s || !musicEnabled()) return;
        s->stop();
        s->setLoop(loop);
        s->setClip(clip);
        s->play();
        lastMusicName = soundName;
        s->object().setName(soundName);
    });
}

void mgrSound::playMusicById(const std::string& id, bool) {
    if (const db_d::sound_db* row = db::get_sound_db(id)) playMusic(row->fileName, true);
}

void mgrSound::pauseMusic() {
    if (plat::AudioSource* s = musicAudioSource.get()) s->stop();
}

void mgrSound::resumeMusic() {
    if (!lastMusicName || lastMusicName->empty() || !musicEnabled()) return;
    plat::AudioSource* s = musicAudioSource.get();
    // Restarts the loaded clip only if it is still the wanted track. If A was playing and B was
    // requested while music was off, the names differ and B is loaded below.
    if (s && s->clip() && s->object().name() == *lastMusicName) {
        s->stop();
        s->play();
        return;
    }
    playMusic(*lastMusicName, true);
}
