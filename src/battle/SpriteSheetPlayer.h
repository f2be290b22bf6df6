// Frame-by-frame sprite animation for battle views, and its small companions: a sprite switcher,
// a line stretcher, and thin players over the engine's animator and particle systems.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Prefetch.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Component.h"

namespace plat {
class Animator;
class ParticleSystem;
} // namespace plat

struct SpriteSheetData {
    std::string name;
    std::vector<plat::SpritePtr> sprites;
    // Frames named through atlases (templates); bound into `sprites` once their atlases are in.
    std::vector<plat::AtlasSpriteRef> atlasSprites;
    bool framesBound = false;
    // The engine run the frames were bound in (frames of an earlier engine are bound again).
    uint64_t boundEpoch = 0;
};

// A player's sequences: one read-only list shared by every player made from the same template
// (or given the same list), its frames bound once for all of them.
class SpriteSheetSet {
  public:
    using List = std::vector<SpriteSheetData>;
    SpriteSheetSet() = default;
    SpriteSheetSet(List list) : data_(std::make_shared<List>(std::move(list))) {}
    SpriteSheetSet(std::initializer_list<SpriteSheetData> list) : data_(std::make_shared<List>(list)) {}
    explicit SpriteSheetSet(std::shared_ptr<List> shared) : data_(std::move(shared)) {}

    size_t size() const { return data_ ? data_->size() : 0; }
    bool empty() const { return size() == 0; }
    const SpriteSheetData& operator[](size_t i) const { return (*data_)[i]; }
    const SpriteSheetData& front() const { return data_->front(); }
    const SpriteSheetData* begin() const { return data_ ? data_->data() : nullptr; }
    const SpriteSheetData* end() const { return data_ ? data_->data() + data_->size() : nullptr; }
    // The same list as another player's.
    bool sharedWith(const SpriteSheetSet& o) const { return data_ && data_ == o.data_; }

  private:
    friend class SpriteSheetPlayer;
    SpriteSheetData& bindable(size_t i) { return (*data_)[i]; }
    std::shared_ptr<List> data_;
};

class SpriteSheetPlayer : public plat::Component {
    // The frame clock's fields first, up to the name `play` compares.
    float _animSpeed = 1;

  public:
    bool loop = false;
    // Frames per second of every sequence; 0 or less holds the shown frame.
    int fps = 10;
    int currentAnimIndex = -1;
    float leftTime = 0;
    int currentSpriteIdx = 0;
    // Frames of the current sequence; null when not animating.
    const std::vector<plat::SpritePtr>* currentSprites = nullptr;
    // Where the frames are shown; the object's own renderer when not set.
    plat::CompRef<plat::SpriteRenderer> render;
    SpriteSheetSet anims;
    std::string currentAnimName;
    std::string playOnAwakeAnim;
    std::function<void(const std::string&)> onComplateCallback;
    std::vector<std::string> playAnimList;
    bool loopLastAnim = true;

    float animSpeed() const { return _animSpeed; }
    void setAnimSpeed(float s) { _animSpeed = s; }

    // Asking again for the sequence already on changes nothing and costs one compare.
    void play(const std::string& name, bool loop) {
        if (currentAnimIndex >= 0 && name == currentAnimName) return;
        playNamed(name, loop);
    }
    void play(int animIdx, bool loop);
    void play(const std::string& name1, const std::string& name2, bool loop);
    void stop();
    void stopOnRandomFrame(const std::string& name);
    float duration() const;
    float getAnimDuration(const std::string& name) const;
    void setComplateCallback(std::function<void(const std::string&)> cb) {
        onComplateCallback = std::move(cb);
    }

    // Asks for the lines of the fields above, which a frame reads.
    void prefetchStep() const { plat::prefetchRange(this, &currentAnimName + 1); }
    // The frame clock; the engine's update calls it with the scaled frame time.
    void tick(float dt);
    // Where the named sequence sits in anims, or -1.
    int indexOf(const std::string& name) const;
    void onCreated() override;
    void onUpdate() override;

  private:
    // Binds a sequence's atlas frames when every atlas it names has arrived; true when bound.
    bool bindFrames(SpriteSheetData& d);
    void playNamed(const std::string& name, bool loop);
    void resetCurrentAnim(int index);
    void show(const plat::SpritePtr& frame);
    void onComplete();
    float frameTime() const;
    float framesToSeconds(size_t frames) const;
};

class SpriteSwitcher : public plat::Component {
  public:
    plat::CompRef<plat::SpriteRenderer> render;
    std::vector<plat::SpritePtr> sprites;
    // Template sprites named through atlases, bound late by the renderer.
    std::vector<plat::AtlasSpriteRef> atlasSprites;
    int spriteIndex = 0;
    void setIndex(int idx);
    void onCreated() override;
};

// Stretches a sprite from its object's origin to a target, for beams and chains.
class SpriteLineTool : public plat::Component {
  public:
    plat::ObjRef tranRender;
    plat::CompRef<plat::SpriteRenderer> render;
    float offset = 0.01f;
    plat::ObjRef target;
    // The sprite's size in world units (its pixel size / 100); taken from the sprite when unset.
    plat::Vec2 originSize{0, 0};

    void stretch();
    void onCreated() override;
    void onUpdate() override { stretch(); }
};

// Plays states of the animator on its object.
class AnimPlayer : public plat::Component {
  public:
    float animOriginSpeed = 1;
    plat::Animator* animator();
    // A negative speed plays at the speed the animator had when this was created.
    void playAnim(const std::string& animName, float normalizedTime, float speed);
    // Holds the pose of that moment.
    void simulate(const std::string& animName, float normalizedTime);
    void setTrigger(const std::string& name);
    void onCreated() override;

  private:
    plat::CompRef<plat::Animator> _animator;
    bool _fetched = false;
};

// Starts and stops the first particle system on its object or below, with its children.
class PsPlayer : public plat::Component {
  public:
    plat::CompRef<plat::ParticleSystem> ps;
    void play();
    void stop();
    void onCreated() override;
};
