/*
 * Plays frame sequences on a sprite renderer, with small components beside it that switch a
 * sprite, stretch a line and wrap an animator or particle system. Starting a sequence binds its
 * frames from their atlases and shows the first; tick then counts the time down, steps the frame
 * and, at the end, loops or hands over to the queued sequence and the completion callback. Atlases
 * may arrive late, so binding is tried at creation, at the start of a sequence and again in tick.
 * A count shared by all players marks frames bound in an earlier engine run as stale.
 */
#include "battle/SpriteSheetPlayer.h"

#include <algorithm>
#include <cmath>

#include "core/KVMath.h"
#include "platform/core/Engine.h"
#include "platform/effects/Animator.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"

namespace {
// Moves on when an engine run ends: frames bound in it belong to its atlases.
uint64_t s_bindEpoch = 1;
// The bool exists so that its initialiser runs at static initialisation and registers the hook.
const bool s_epochHook = [] {
    plat::Engine::addResetHook([] { ++s_bindEpoch; });
    return true;
}();
} // namespace

int SpriteSheetPlayer::indexOf(const std::string& name) const {
    for (size_t i = 0; i < anims.size(); ++i)
        if (anims[i].name == name) return static_cast<int>(i);
    return -1;
}

void SpriteSheetPlayer::playNamed(const std::string& name, bool lp) {
    int i = indexOf(name);
    if (i >= 0) play(i, lp);
}

// A request for the sequence already current is ignored, so asking for it repeatedly does not
// restart it. An accepted one drops whatever was queued.
void SpriteSheetPlayer::play(int animIdx, bool lp) {
    if (animIdx < 0 || animIdx >= static_cast<int>(anims.size()) || animIdx == currentAnimIndex) return;
    playAnimList.clear();
    loop = lp;
    resetCurrentAnim(animIdx);
}

// Plays name1 once, then name2. The first must not loop, since a looping sequence never reaches
// onComplete, where the queue is read; lp is kept in loopLastAnim for the second.
void SpriteSheetPlayer::play(const std::string& name1, const std::string& name2, bool lp) {
    playAnimList.clear();
    playAnimList.push_back(name2);
    loopLastAnim = lp;
    loop = false;
    resetCurrentAnim(indexOf(name1));
}

// Leaves the last frame on the renderer and does not call the completion callback. With the index
// back at -1, the same sequence can be started again.
void SpriteSheetPlayer::stop() {
    currentSprites = nullptr;
    currentAnimIndex = -1;
    currentAnimName.clear();
    playAnimList.clear();
}

void SpriteSheetPlayer::stopOnRandomFrame(const std::string& name) {
    int i = indexOf(name);
    // Checked before stop(), so an unknown name or an empty sequence leaves the current playback
    // running.
    if (i < 0 || anims[i].sprites.empty()) return;
    stop();
    const auto& frames = anims[i].sprites;
    show(frames[static_cast<size_t>(KVMath::random(0, static_cast<int>(frames.size()) - 1))]);
}

// Seconds per frame; 0 when the rate holds the frame.
float SpriteSheetPlayer::frameTime() const {
    return fps > 0 ? 1.0f / static_cast<float>(fps) : 0.0f;
}

float SpriteSheetPlayer::framesToSeconds(size_t frames) const {
    return fps > 0 ? static_cast<float>(frames) / static_cast<float>(fps) : 0.0f;
}

// Ignores _animSpeed: 12 frames at 24 fps give 0.5 s, even if tick runs them at double speed in
// 0.25 s.
float SpriteSheetPlayer::duration() const {
    return currentSprites ? framesToSeconds(currentSprites->size()) : 0.0f;
}

float SpriteSheetPlayer::getAnimDuration(const std::string& name) const {
    int i = indexOf(name);
    return i < 0 ? 0.0f : framesToSeconds(anims[i].sprites.size());
}

// Atlas frames not yet bound, or bound by an engine that has ended.
static bool needsBind(const SpriteSheetData& d) {
    return !d.atlasSprites.empty() && !(d.framesBound && d.boundEpoch == s_bindEpoch);
}

// Returns false while the frames cannot be had yet, with no engine or a pending atlas, and the
// caller may simply try again. True means there is nothing left to bind, not that each frame was
// found.
bool SpriteSheetPlayer::bindFrames(SpriteSheetData& d) {
    if (!needsBind(d)) return true;
    if (d.framesBound) {
        // Frames of an engine that has ended: bound again from this one's atlases.
        d.framesBound = false;
        // Null frames keep the sequence's length, so its timing still holds while the new atlases
        // load.
        d.sprites.assign(d.atlasSprites.size(), nullptr);
    }
    plat::Engine* e = plat::Engine::current();
    if (!e) return false;
    plat::AtlasRegistry& reg = e->service<plat::SpriteAtlases>().registry;
    for (const plat::AtlasSpriteRef& ref : d.atlasSprites) {
        reg.find(ref.atlas); // asks for it the first time
        // No frame is taken until none of the atlases is pending, so a sequence is never bound in
        // part.
        if (reg.state(ref.atlas) == plat::AtlasRegistry::State::Pending) return false;
    }
    d.sprites.resize(d.atlasSprites.size());
    bool missing = false;
    for (size_t i = 0; i < d.atlasSprites.size(); ++i) {
        d.sprites[i] = reg.sprite(d.atlasSprites[i].atlas, d.atlasSprites[i].sprite);
        if (!d.sprites[i]) missing = true;
    }
    // Set even when frames are missing: they stay null, and the warning is not repeated on each
    // tick.
    d.framesBound = true;
    d.boundEpoch = s_bindEpoch;
    if (missing)
        plat::Log::warn("SpriteSheetPlayer: sequence [{}] of {} has frames missing from its atlas", d.name,
                        object().name());
    return true;
}

void SpriteSheetPlayer::resetCurrentAnim(int index) {
    if (index < 0 || index >= static_cast<int>(anims.size())) return;
    // Bound before the first frame is read below; if an atlas is still pending, tick finishes the
    // job.
    bindFrames(anims.bindable(static_cast<size_t>(index)));
    currentAnimIndex = index;
    currentAnimName = anims[index].name;
    currentSprites = &anims[index].sprites;
    currentSpriteIdx = 0;
    leftTime = frameTime();
    if (!currentSprites->empty()) show(currentSprites->front());
}

void SpriteSheetPlayer::show(const plat::SpritePtr& frame) {
    if (plat::SpriteRenderer* r = render.get()) r->setSprite(frame);
}

void SpriteSheetPlayer::tick(float dt) {
    // Frames whose atlas was still on its way when the sequence started show once it is in.
    if (currentSprites && currentAnimIndex >= 0) {
        SpriteSheetData& d = anims.bindable(static_cast<size_t>(currentAnimIndex));
        if (needsBind(d) && bindFrames(d) &&
            currentSpriteIdx < static_cast<int>(currentSprites->size()))
            show((*currentSprites)[static_cast<size_t>(currentSpriteIdx)]);
    }
    if (!currentSprites || currentSprites->empty() || fps <= 0) return;
    leftTime -= dt * _animSpeed;
    if (leftTime > 0) return;
    // The overshoot is dropped and a tick moves at most one frame: at 10 fps a dt of 0.25 takes
    // leftTime from 0.1 to -0.15, then one step and back to 0.1.
    leftTime = frameTime();
    ++currentSpriteIdx;
    if (currentSpriteIdx >= static_cast<int>(currentSprites->size())) {
        if (loop) {
            currentSpriteIdx = 0;
        } else {
            // Cleared before onComplete, which may start the next sequence and set this again;
            // hence also the return, as the index now belongs to that sequence.
            currentSprites = nullptr;
            onComplete();
            return;
        }
    }
    show((*currentSprites)[static_cast<size_t>(currentSpriteIdx)]);
}

void SpriteSheetPlayer::onComplete() {
    if (!playAnimList.empty()) {
        // Read before the pop: the last queued sequence takes the caller's loop flag, earlier ones
        // run once so that the queue moves on.
        bool only = playAnimList.size() == 1;
        std::string next = playAnimList.back();
        playAnimList.pop_back();
        loop = only ? loopLastAnim : false;
        resetCurrentAnim(indexOf(next));
    }
    // Called after the queued sequence has started, so a play() or stop() made in the callback has
    // the last word.
    if (onComplateCallback) onComplateCallback(currentAnimName);
}

void SpriteSheetPlayer::onCreated() {
    if (!render)
        if (auto* r = object().getComponent<plat::SpriteRenderer>())
            render = r->refAs<plat::SpriteRenderer>();
    if (!render) plat::Log::error("找不到SpriteRenderer:" + object().name());
    // Results are ignored here: this asks for the atlases early, and late ones are bound in play
    // or tick.
    for (size_t i = 0; i < anims.size(); ++i)
        bindFrames(anims.bindable(i));
    if (!playOnAwakeAnim.empty()) resetCurrentAnim(indexOf(playOnAwakeAnim));
}

void SpriteSheetPlayer::onUpdate() {
    if (auto* e = plat::Engine::current()) tick(e->time().deltaTime());
}

// The two lists are parallel and a direct sprite wins over the atlas one. With sprites {A, null,
// null} and two atlas entries, index 1 shows the second atlas entry and index 2 clears the
// renderer. An index beyond both lists changes nothing.
void SpriteSwitcher::setIndex(int idx) {
    plat::SpriteRenderer* r = render.get();
    const size_t n = std::max(sprites.size(), atlasSprites.size());
    if (!r || idx < 0 || static_cast<size_t>(idx) >= n) return;
    spriteIndex = idx;
    const size_t i = static_cast<size_t>(idx);
    if (i < sprites.size() && sprites[i])
        r->setSprite(sprites[i]);
    else if (i < atlasSprites.size())
        r->setAtlasSprite(atlasSprites[i].atlas, atlasSprites[i].sprite);
    else
        r->setSprite(nullptr);
}

void SpriteSwitcher::onCreated() {
    if (!render)
        if (auto* r = object().getComponentInChildren<plat::SpriteRenderer>())
            render = r->refAs<plat::SpriteRenderer>();
    setIndex(spriteIndex);
}

void SpriteLineTool::onCreated() {
    stretch();
}

// Lays the sprite from the local origin to the target. For a target at (3, 4), scale 0.5 and
// offset 0.25, the length 5 becomes a width of 5 / 0.5 + 0.5 = 10.5, centred at (1.5, 2).
void SpriteLineTool::stretch() {
    plat::SceneObject* t = target.get();
    plat::SceneObject* tr = tranRender.get();
    if (!t || !tr) return;
    plat::SpriteRenderer* r = render.get();
    if (!r && (r = tr->getComponent<plat::SpriteRenderer>())) render = r->refAs<plat::SpriteRenderer>();
    // Taken once, as the line's height; while no sprite is resolved it stays zero and the next
    // call tries again.
    if (r && originSize.x == 0 && originSize.y == 0)
        if (plat::SpritePtr sp = r->resolvedSprite()) originSize = sp->worldSize();
    plat::Vec3 v = t->transform().localPosition();
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    float s = tr->transform().localScale().x;
    if (r) r->size = {(s != 0 ? len / s : 0.0f) + 2 * offset, originSize.y};
    plat::Vec3 p = tr->transform().localPosition();
    tr->transform().setLocalPosition({v.x * 0.5f, v.y * 0.5f, p.z});
    tr->transform().setRight({v.x, v.y, 0});
}

plat::Animator* AnimPlayer::animator() {
    // Set even when no animator is found, so the lookup happens once.
    if (!_fetched) {
        _fetched = true;
        if (auto* a = object().getComponent<plat::Animator>()) _animator = a->refAs<plat::Animator>();
    }
    return _animator.get();
}

void AnimPlayer::onCreated() {
    // Kept because playAnim overwrites the animator's speed; a negative speed there asks for this
    // one.
    if (plat::Animator* a = animator()) animOriginSpeed = a->speed;
}

void AnimPlayer::playAnim(const std::string& animName, float normalizedTime, float speed) {
    plat::Animator* a = animator();
    if (!a || animName.empty()) return;
    a->speed = speed < 0 ? animOriginSpeed : speed;
    a->play(animName, normalizedTime);
}

void AnimPlayer::simulate(const std::string& animName, float normalizedTime) {
    // A speed this close to zero holds the pose at normalizedTime, and unlike a negative one it
    // does not select the original speed.
    playAnim(animName, normalizedTime, 0.000001f);
}

void AnimPlayer::setTrigger(const std::string& name) {
    if (plat::Animator* a = animator()) a->setTrigger(name);
}

void PsPlayer::onCreated() {
    if (auto* p = object().getComponentInChildren<plat::ParticleSystem>(true))
        ps = p->refAs<plat::ParticleSystem>();
}

void PsPlayer::play() {
    if (plat::ParticleSystem* p = ps.get()) p->play(true);
}

void PsPlayer::stop() {
    if (plat::ParticleSystem* p = ps.get()) p->stop(true);
}
