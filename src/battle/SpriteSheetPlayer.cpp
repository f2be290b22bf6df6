#include "battle/SpriteSheetPlayer.h"

#include "core/KVMath.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"

int SpriteSheetPlayer::indexOf(const std::string& name) const {
    for (size_t i = 0; i < anims.size(); ++i)
        if (anims[i].name == name) return static_cast<int>(i);
    return -1;
}

void SpriteSheetPlayer::play(const std::string& name, bool lp) {
    if (name == currentAnimName && currentAnimIndex >= 0) return;
    int i = indexOf(name);
    if (i >= 0) play(i, lp);
}

void SpriteSheetPlayer::play(int animIdx, bool lp) {
    if (animIdx < 0 || animIdx >= static_cast<int>(anims.size()) || animIdx == currentAnimIndex) return;
    playAnimList.clear();
    loop = lp;
    resetCurrentAnim(animIdx);
}

void SpriteSheetPlayer::play(const std::string& name1, const std::string& name2, bool lp) {
    playAnimList.clear();
    playAnimList.push_back(name2);
    loopLastAnim = lp;
    loop = false;
    resetCurrentAnim(indexOf(name1));
}

void SpriteSheetPlayer::stop() {
    currentSprites = nullptr;
    currentAnimIndex = -1;
    currentAnimName.clear();
    playAnimList.clear();
}

void SpriteSheetPlayer::stopOnRandomFrame(const std::string& name) {
    int i = indexOf(name);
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

float SpriteSheetPlayer::duration() const {
    return currentSprites ? framesToSeconds(currentSprites->size()) : 0.0f;
}

float SpriteSheetPlayer::getAnimDuration(const std::string& name) const {
    int i = indexOf(name);
    return i < 0 ? 0.0f : framesToSeconds(anims[i].sprites.size());
}

void SpriteSheetPlayer::resetCurrentAnim(int index) {
    if (index < 0 || index >= static_cast<int>(anims.size())) return;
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
    if (!currentSprites || currentSprites->empty() || fps <= 0) return;
    leftTime -= dt * _animSpeed;
    if (leftTime > 0) return;
    leftTime = frameTime();
    ++currentSpriteIdx;
    if (currentSpriteIdx >= static_cast<int>(currentSprites->size())) {
        if (loop) {
            currentSpriteIdx = 0;
        } else {
            currentSprites = nullptr;
            onComplete();
            return;
        }
    }
    show((*currentSprites)[static_cast<size_t>(currentSpriteIdx)]);
}

void SpriteSheetPlayer::onComplete() {
    if (!playAnimList.empty()) {
        bool only = playAnimList.size() == 1;
        std::string next = playAnimList.back();
        playAnimList.pop_back();
        loop = only ? loopLastAnim : false;
        resetCurrentAnim(indexOf(next));
    }
    if (onComplateCallback) onComplateCallback(currentAnimName);
}

void SpriteSheetPlayer::onCreated() {
    if (!render)
        if (auto* r = object().getComponent<plat::SpriteRenderer>())
            render = r->refAs<plat::SpriteRenderer>();
    if (!render) plat::Log::error("找不到SpriteRenderer:" + object().name());
    if (!playOnAwakeAnim.empty()) resetCurrentAnim(indexOf(playOnAwakeAnim));
}

void SpriteSheetPlayer::onUpdate() {
    if (auto* e = plat::Engine::current()) tick(e->time().deltaTime());
}

void SpriteSwitcher::setIndex(int idx) {
    plat::SpriteRenderer* r = render.get();
    if (!r || idx < 0 || idx >= static_cast<int>(sprites.size())) return;
    spriteIndex = idx;
    r->setSprite(sprites[static_cast<size_t>(idx)]);
}

void SpriteSwitcher::onCreated() {
    if (!render)
        if (auto* r = object().getComponentInChildren<plat::SpriteRenderer>())
            render = r->refAs<plat::SpriteRenderer>();
    setIndex(spriteIndex);
}
