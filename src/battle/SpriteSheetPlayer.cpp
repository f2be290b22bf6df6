#include "battle/SpriteSheetPlayer.h"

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
    auto& frames = anims[i].sprites;
    int n = static_cast<int>(frames.size());
    int pick = 0;
    if (auto* e = plat::Engine::current()) pick = e->random().range(0, n);
    if (render) render->sprite = frames[std::min(std::max(pick, 0), n - 1)];
}

float SpriteSheetPlayer::duration() const {
    return currentSprites ? static_cast<float>(currentSprites->size()) / static_cast<float>(fps) : 0.0f;
}

float SpriteSheetPlayer::getAnimDuration(const std::string& name) const {
    int i = indexOf(name);
    return i < 0 ? 0.0f : static_cast<float>(anims[i].sprites.size()) / static_cast<float>(fps);
}

void SpriteSheetPlayer::resetCurrentAnim(int index) {
    if (index < 0 || index >= static_cast<int>(anims.size())) return;
    currentAnimIndex = index;
    currentAnimName = anims[index].name;
    currentSprites = &anims[index].sprites;
    currentSpriteIdx = 0;
    leftTime = 1.0f / static_cast<float>(fps);
    if (render && !currentSprites->empty()) showFrame();
}

void SpriteSheetPlayer::showFrame() {
    if (render && currentSprites && currentSpriteIdx < static_cast<int>(currentSprites->size()))
        render->sprite = (*currentSprites)[currentSpriteIdx];
}

void SpriteSheetPlayer::tick(float dt) {
    if (!currentSprites || currentSprites->empty()) return;
    leftTime -= dt * _animSpeed;
    if (leftTime > 0) return;
    leftTime = 1.0f / static_cast<float>(fps);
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
    showFrame();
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
    if (!render) render = object().getComponent<SpriteRenderer>();
    if (!render) plat::Log::error("找不到SpriteRenderer:" + object().name());
    if (!playOnAwakeAnim.empty()) resetCurrentAnim(indexOf(playOnAwakeAnim));
}

void SpriteSheetPlayer::onUpdate() {
    if (auto* e = plat::Engine::current()) tick(e->time().deltaTime());
}

void SpriteSwitcher::setIndex(int idx) {
    if (!render || idx < 0 || idx >= static_cast<int>(sprites.size())) return;
    spriteIndex = idx;
    render->sprite = sprites[idx];
}

void SpriteSwitcher::onCreated() {
    if (!render) render = object().getComponentInChildren<SpriteRenderer>();
    setIndex(spriteIndex);
}
