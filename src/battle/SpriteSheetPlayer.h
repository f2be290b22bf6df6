// Frame-by-frame sprite animation for battle views, and its small companions. Both drive the
// engine's sprite renderer on their object (or the one they are given).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Component.h"

struct SpriteSheetData {
    std::string name;
    std::vector<plat::SpritePtr> sprites;
};

class SpriteSheetPlayer : public plat::Component {
  public:
    bool loop = false;
    // Frames per second of every sequence; 0 or less holds the shown frame.
    int fps = 10;
    std::string currentAnimName;
    int currentAnimIndex = -1;
    float leftTime = 0;
    // Frames of the current sequence; null when not animating.
    const std::vector<plat::SpritePtr>* currentSprites = nullptr;
    int currentSpriteIdx = 0;
    // Where the frames are shown; the object's own renderer when not set.
    plat::CompRef<plat::SpriteRenderer> render;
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
    void setComplateCallback(std::function<void(const std::string&)> cb) {
        onComplateCallback = std::move(cb);
    }

    // The frame clock; the engine's update calls it with the scaled frame time.
    void tick(float dt);
    void onCreated() override;
    void onUpdate() override;

  private:
    int indexOf(const std::string& name) const;
    void resetCurrentAnim(int index);
    void show(const plat::SpritePtr& frame);
    void onComplete();
    float frameTime() const;
    float framesToSeconds(size_t frames) const;
    float _animSpeed = 1;
};

class SpriteSwitcher : public plat::Component {
  public:
    plat::CompRef<plat::SpriteRenderer> render;
    std::vector<plat::SpritePtr> sprites;
    int spriteIndex = 0;
    void setIndex(int idx);
    void onCreated() override;
};
