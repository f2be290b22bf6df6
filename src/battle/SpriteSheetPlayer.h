// Frame-by-frame sprite animation for battle views, and its small companions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"

// The sprite shown on an object. The engine draws no sprite components yet: this holds the shown
// sprite and its drawn size for the players below.
class SpriteRenderer : public plat::Component {
public:
    plat::SpritePtr sprite;
    plat::Vec2 size;
};

struct SpriteSheetData {
    std::string name;
    std::vector<plat::SpritePtr> sprites;
};

class SpriteSheetPlayer : public plat::Component {
public:
    bool loop = false;
    int fps = 10;
    std::string currentAnimName;
    int currentAnimIndex = -1;
    float leftTime = 0;
    const std::vector<plat::SpritePtr>* currentSprites = nullptr;
    int currentSpriteIdx = 0;
    SpriteRenderer* render = nullptr;
    std::vector<SpriteSheetData> anims;
    std::string playOnAwakeAnim;
    std::function<void(const std::string&)> onComplateCallback;
    std::vector<std::string> playAnimList;
    bool loopLastAnim = true;

    float animSpeed() const { return _animSpeed; }
    void setAnimSpeed(float s) { _animSpeed = s; }

    void play(const std::string& name, bool loop);
    void play(int animIdx, bool loop);
    void play(const std::string& name1, const std::string& name2, bool loop);
    void stop();
    void stopOnRandomFrame(const std::string& name);
    float duration() const;
    float getAnimDuration(const std::string& name) const;
    void setComplateCallback(std::function<void(const std::string&)> cb) { onComplateCallback = std::move(cb); }

    // The frame clock; the engine's update calls it with the scaled frame time.
    void tick(float dt);
    void onCreated() override;
    void onUpdate() override;

private:
    int indexOf(const std::string& name) const;
    void resetCurrentAnim(int index);
    void showFrame();
    void onComplete();
    float _animSpeed = 1;
};

class SpriteSwitcher : public plat::Component {
public:
    SpriteRenderer* render = nullptr;
    std::vector<plat::SpritePtr> sprites;
    int spriteIndex = 0;
    void setIndex(int idx);
    void onCreated() override;
};
