// The enemy role of a battle: states, movement pattern, contact attack, life time and off-screen
// check, death with kill report and drops, burning, exploding and silent removal, the reveal bits
// and the monster-owned extra wave. The small subclasses follow the base.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityRole.h"
#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

class Monster : public EntityRole, public IBattleMonster {
  public:
    struct MonsterState {
        static constexpr const char* Alive = "Alive";
        static constexpr const char* Dead = "Dead";
        static constexpr const char* Remove = "remove";
        static constexpr const char* Boom = "boom";
        static constexpr const char* Burn = "Burn";
        static constexpr const char* None = "None";
    };
    static constexpr const char* kHitSound = "QJ_EnemyHit_v06-02.ogg";
    static constexpr float kHitSoundDelta = 0.1f;
    static constexpr float kDeadEffectTime = 5;
    static constexpr float kMapBoundFirst = 10;
    static constexpr float kMapBoundDelta = 3;
    static constexpr float kContactGap = 0.12f;

    // Fills the director's monster slots 0 to 6 and the fire entry (once per process).
    static void registerClasses();

    Monster();
    ~Monster() override;

    // The live step's fields first.
    float leftLifeTime = 0;
    float leftUpdateMapBoundTime = kMapBoundFirst;
    float distanceToHero = 0;
    float leftDeadTime = 0;
    float burnTime = 0;
    plat::CompRef<SpriteSheetPlayer> burnEffect;

    void init() override;
    void reuse() override;
    void unuse() override;
    void dispose() override;
    void OnEntityLoadFailed(const std::string& path, const std::string& why) override;
    void OnEntityLoaded() override;
    void Update(float dt) override;
    // The renderer orders itself by the view's height as it is drawn: bound once per view.
    void updateSortOrder() override;
    std::span<const std::string_view> lazyViewChildren() const override;
    std::vector<plat::DeferredChild>* lazyViewParts() override { return &_lazyParts; }

    // IBattleMonster
    bool autoRemove() const override { return EntityBase::autoRemove(); }
    EntityBase& entity() override { return *this; }
    RoleType roleType() const override { return type; }
    bool isInvisible() const override { return _isInvisible; }
    int showInvisibleFlag() const override { return _showInvisibleFlag; }
    void setShowInvisibleFlag(int flag) override { _showInvisibleFlag = flag; }
    const db_d::role_db* roleDb() const override { return EntityRole::roleDb; }
    MonsterCreateFrom createFrom() const override { return _createFrom; }
    void setCreateFrom(MonsterCreateFrom from) override { _createFrom = from; }
    MonsterMoveType moveType() const override { return _moveType; }
    void setMoveType(MonsterMoveType type, plat::Vec2 destination) override;
    void setMoveType(MonsterMoveType type) { setMoveType(type, {}); }
    bool destoryWhenRemove() const override { return _destoryWhenRemove || _loadFailed; }
    void setDestoryWhenRemove(bool v) { _destoryWhenRemove = v; }
    void dead() override;
    void remove(float time) override;
    void burn(float burnDelay) override;
    void checkMonsterWave(int day) override;
    void prefetchUpdate(int stage) const override;

    void boom();
    bool isFindable() const { return !_isInvisible || _showInvisibleFlag != 0; }
    // True once the view template could not be had: the monster leaves at the next pass.
    bool loadFailed() const { return _loadFailed; }

    float hurt(float totalDamage, int32_t damageTag) override;
    void shot() override;
    void findNearestEnemy(float radius, int count, std::vector<EntityRole*>& list) override;

  protected:
    virtual void enterAlive(const std::any& data);
    virtual void updateAlive(float dt);
    virtual void enterDead(const std::any& data);
    virtual void enterBurn(const std::any& data);
    virtual void updateMapBound(float dt);
    void updateDead(float dt);
    void enterRemove(const std::any& data);
    void updateRemove(float dt);
    void enterBoom(const std::any& data);
    void updateBoom(float dt);
    void updateBurn(float dt);
    // Experience, skill pick-up, the map object's draw and the chest, in that order.
    void dropItem();
    // The kill to the director, then the drops.
    void reportKill();
    // "dead" once, velocity zero, physics off.
    void stopBody();
    void physicsOn(bool on);
    void playAnim(const std::string& name, bool loop);
    // The live step's "run" or "idle", looped: the one already on costs a few compares of numbers.
    void playStepClip(SpriteSheetPlayer& p, bool run) {
        const int want = run ? _runClip : _idleClip;
        if (want >= 0 && p.currentAnimIndex == want && p.anims.sharedWith(_stepClips)) return;
        playStepClipSlow(p, run);
    }
    void playStepClipSlow(SpriteSheetPlayer& p, bool run);
    // Flips the sprite's x scale to face `facing` (1 right, -1 left) and keeps it as the last way.
    void turnSprite(SpriteSheetPlayer& p, int8_t facing);
    // The dead-time countdown shared by the finishing states.
    void countDownToNone(float dt);
    void showBurnEffect(bool show);
    // The hero as a role, or null.
    static EntityRole* heroRole();

    // Where "run" and "idle" sit in the view's sequence list, looked up once per list; the list is
    // held so that no other can take its place unseen.
    SpriteSheetSet _stepClips;
    int _runClip = -1;
    int _idleClip = -1;
    MonsterMoveType _moveType = MonsterMoveType::None;
    bool _loadFailed = false;
    // The way the sprite was last turned (1 right, -1 left, 0 not known since the view was bound
    // or the monster reused): the sprite's transform is read only on a change.
    int8_t _facing = 0;
    // Whether the renderer of this view orders itself by the view's height yet.
    bool _heightOrdered = false;
    bool _moverNeedsBody = false;
    bool _isInvisible = false;
    bool _destoryWhenRemove = false;
    plat::Vec2 _moveDest{};
    MonsterCreateFrom _createFrom = MonsterCreateFrom::Wave;
    int _showInvisibleFlag = 0;
    // The burn and buff views, built the first time each is shown.
    std::vector<plat::DeferredChild> _lazyParts;
};

// Turns its whole body along its movement; flashes every sprite part when hit.
class MonsterBigBoss : public Monster {
  public:
    std::vector<plat::CompRef<SpriteSheetPlayer>> parts;
    // Every sprite part flashes: all are built with the view.
    std::vector<plat::DeferredChild>* lazyViewParts() override { return nullptr; }
    void OnEntityLoaded() override;
    void addHurtEffect() override;
    void updateHurt(float dt) override;

  protected:
    void updateAlive(float dt) override;
};

// A standing pick-up: bullets pass through it, the hero's touch takes it and its skill.
class MonsterSkill : public Monster {
  public:
    void OnEntityLoaded() override;
    void setMoveType(MonsterMoveType type, plat::Vec2 destination) override;
    BulletAttackBefore onHurtBefore(EntityBullet* bullet) override;
    // The hero's collider entered the trigger.
    void onHeroTouch();
};

// Always walks by path finding and never loses health.
class MonsterAStar : public Monster {
  public:
    void setMoveType(MonsterMoveType type, plat::Vec2 destination) override;
    float hurt(float totalDamage, int32_t damageTag) override;
};

// The base of the bosses: they move themselves.
class Boss : public Monster {
  public:
    void setMoveType(MonsterMoveType type, plat::Vec2 destination) override;
};
