// Timed effects on one countdown of N ticks: the status effects of roles and the hero's potions.
#pragma once

#include <functional>
#include <string>

#include "battle/GameManager.h"
#include "platform/scene/Handle.h"

class EntityRole;
class SpriteSheetPlayer;
class ValueIterators;
namespace plat {
class SceneObject;
}

class EntityCycle {
  public:
    virtual ~EntityCycle() = default;

    int lifeCount = 0;
    int leftLifeCount = 0;
    float deltaTime = 0;
    float leftDeltaTime = 0;
    bool isStart = false;
    // Told at each tick whether it was the last.
    std::function<void(bool)> onTick;

    void set(int count, float delta) {
        lifeCount = count;
        deltaTime = delta;
    }
    // Refills the ticks; a running cycle keeps its interval in progress.
    void start();
    void stop();
    float totalTime() const { return deltaTime * static_cast<float>(lifeCount); }
    bool isFinish() const { return !isStart && leftLifeCount <= 0; }
    // The part of the current interval still to run, 0..1.
    float percent() const;

    virtual void onStart() {}
    virtual void onStop() {}
    // At most one tick per call, whatever dt.
    virtual void updateTick(float dt);
    virtual void onUpdate(float) {}
};

// A status effect on a role, with an optional view (a child of the role's view).
class EntityBuff : public EntityCycle {
  public:
    EntityBuff(plat::SceneObject* viewObject, EntityRole* role);

    plat::CompRef<SpriteSheetPlayer> view;
    plat::ObjRef viewObject;
    EntityRole* role = nullptr;
    int order = 0;
    // Its bit in the role's running set (-1: none) and its place above the role's render order.
    int runningBit = -1;
    int orderOffset = 0;
    // The role's lazy view child it shows, built at its first start (see EntityBase).
    const char* lazyViewName = nullptr;

    void updateTick(float dt, int sortOrder) {
        // The idle check here too: roles tick five idle effects every frame.
        if (leftLifeCount > 0) EntityCycle::updateTick(dt);
        order = sortOrder;
    }
    using EntityCycle::updateTick;
    void onStart() override;
    void onStop() override;
    void onUpdate(float dt) override;
    virtual void _onTick(bool finished) = 0;

  protected:
    // Keeps the role's running set, which its tick reads instead of each effect.
    void markRunning(bool running);

  private:
    void bindView(plat::SceneObject* viewObject);
};

class EntityBuffFire : public EntityBuff {
  public:
    using EntityBuff::EntityBuff;
    void _onTick(bool finished) override;
};

class EntityBuffEle : public EntityBuff {
  public:
    using EntityBuff::EntityBuff;
    void onStart() override;
    void onStop() override;
    void _onTick(bool) override {}
};

class EntityBuffCold : public EntityBuff {
  public:
    using EntityBuff::EntityBuff;
    float coldTotalTime = 0;
    void onStart() override;
    void onStop() override;
    void _onTick(bool finished) override;
};

class EntityBuffFrozen : public EntityBuff {
  public:
    using EntityBuff::EntityBuff;
    void onStart() override;
    void onStop() override;
    void _onTick(bool) override {}
};

class EntityBuffSmall : public EntityBuff {
  public:
    EntityBuffSmall(plat::SceneObject* viewObject, EntityRole* role);
    float smallScale = 0.6f;
    float baseScale = 1;
    void onStart() override;
    void onStop() override;
    void _onTick(bool) override {}
};

// A potion the hero drank: one tick after the row's time.
class EntityWater : public EntityCycle, public IBattleWater {
  public:
    explicit EntityWater(const std::string& id);

    std::string waterId_;
    float param = 0;

    const std::string& waterId() const override { return waterId_; }
    void start() override { EntityCycle::start(); }
    void resetDeltaTime() override { leftDeltaTime = deltaTime; }
    bool update(float dt) override {
        updateTick(dt);
        return isFinish();
    }

    // Registers the potion kinds "1" to "5" with the director; again restores them.
    static void registerKinds();
    // Gives a hero that came by a role switch what the running potions give the hero.
    static void reapplyAll(class Hero& hero);
    // What the potion gives while it runs, on `hero`.
    virtual void applyTo(class Hero&) {}
};

// A hero stat slot set to the row's param while the potion runs. The hero is looked up when the
// potion starts and stops, so a role switch in between is followed.
class EntityWaterHeroProp : public EntityWater {
  public:
    // The stat chain of a hero and its slot id.
    using Chain = ValueIterators& (*)(class Hero& hero);
    using Slot = int (*)(const class Hero& hero);
    EntityWaterHeroProp(const std::string& id, Chain chain, Slot slot);

    Chain heroValue;
    Slot valueId;

    void onStart() override;
    void onStop() override;
    // Sets the slot on a hero that came by a role switch while this runs.
    void applyTo(class Hero& hero) override;

  private:
    void setSlot(class Hero& hero, float value);
    // Call point for the power towers' refresh after the power chain changed.
    void onPowerChanged(class Hero& hero);
};

class EntityWaterShowInvisible : public EntityWater {
  public:
    using EntityWater::EntityWater;
    void onStart() override;
    void onStop() override;
    void applyTo(class Hero& hero) override;
};
