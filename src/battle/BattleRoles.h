// What the battle director and the drops need of the hero, the monsters and the spawners. The
// role and spawner classes implement these; until they exist, stand-ins do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ForeachContainer.h"
#include "platform/core/Math.h"

class EntityBase;
class EntitySkill;
class EntityWeapon;
namespace db_d {
struct role_db;
}

// The role_db `type` column.
enum class RoleType : int32_t { Hero = -1, Enemy = 0, Object = 1, Building = 2 };

// Which spawner made a monster: only Wave kills count toward a wave, MonsterWave ones drop nothing.
enum class MonsterCreateFrom : int32_t { Wave = 0, Night = 1, MonsterWave = 2 };

// The movement pattern of a monster.
enum class MonsterMoveType : int32_t {
    None = 0,
    Line = 1,
    Fixed = 2,
    Follow = 3,
    Origin = 4,
    Path = 5,
    RandLine = 6
};

class IBattleHero {
  public:
    virtual ~IBattleHero() = default;
    virtual EntityBase& entity() = 0;

    virtual float pickRange() const = 0;
    virtual float luckValue() const = 0;
    // The bullets' born scale factor.
    virtual float rangeValue() const = 0;
    virtual plat::Vec2 heroFacing() const = 0;
    virtual int reviveValue() const = 0;
    virtual void setReviveValue(int value) = 0;
    virtual float leftInvincibleTime() const = 0;
    virtual void setLeftInvincibleTime(float value) = 0;
    virtual void healByRate(float rate) = 0;
    virtual float curHp() const = 0;
    // The health setter (clamped by the hero).
    virtual void setCurHp(float value) = 0;
    virtual EntitySkill* addSkill(const std::string& skillId) = 0;
    // The skills of a new level.
    virtual void addExpSkill(int level) = 0;
    virtual bool changedRole() const = 0;
    virtual EntityWeapon* addWeapon(const std::string& weaponId) = 0;
};

class IBattleMonster : public IAutoRemove {
  public:
    virtual EntityBase& entity() = 0;
    const EntityBase& entity() const { return const_cast<IBattleMonster*>(this)->entity(); }

    virtual RoleType roleType() const = 0;
    virtual bool isInvisible() const = 0;
    virtual int showInvisibleFlag() const = 0;
    // The reveal bits (ShowInvisibleFlag) of an invisible monster.
    virtual void setShowInvisibleFlag(int flag) = 0;
    // Hidden from targeting: invisible and not revealed.
    bool hidden() const { return isInvisible() && showInvisibleFlag() <= 0; }
    // The role row (bKill, bGameOver, id); null for a role without one.
    virtual const db_d::role_db* roleDb() const = 0;
    virtual MonsterCreateFrom createFrom() const = 0;
    virtual void setCreateFrom(MonsterCreateFrom from) = 0;
    virtual MonsterMoveType moveType() const = 0;
    // `param` is the move's target point where the move needs one.
    virtual void setMoveType(MonsterMoveType type, plat::Vec2 param) = 0;
    // Bosses are disposed when they leave the list; the others go back to their pool.
    virtual bool destoryWhenRemove() const = 0;
    virtual void dead() = 0;
    virtual void remove(float delay) = 0;
    virtual void burn(float delay) = 0;
    // A monster whose row names a wave for `day` starts it.
    virtual void checkMonsterWave(int day) = 0;
    virtual void Update(float dt) = 0;
    // Asks early for what Update reads, a few monsters before the walk reaches this one: stage 0
    // this object, 1 what it points at, 2 what those point at. Only reads, and only hints.
    virtual void prefetchUpdate(int /*stage*/) const {}
};

// A small set of monsters in a sorted vector; reused by its owner, so it allocates only to grow.
class MonsterSet {
  public:
    void reserve(std::size_t n) { items_.reserve(n); }
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void insert(const IBattleMonster* m) {
        auto it = std::lower_bound(items_.begin(), items_.end(), m);
        if (it == items_.end() || *it != m) items_.insert(it, m);
    }
    bool contains(const IBattleMonster* m) const {
        return std::binary_search(items_.begin(), items_.end(), m);
    }

  private:
    std::vector<const IBattleMonster*> items_;
};

// The reveal bits of an invisible monster: the reveal tower's aura and the hero's potion.
struct ShowInvisibleFlag {
    static constexpr int Tower = 1;
    static constexpr int Potion = 2;
};

// A spawn request of the spawners.
struct CreateItem {
    float createTime = 0;
    // Between two monsters of this item.
    float deltaTime = 0;
    std::string monsterId;
    int count = 1;
    MonsterMoveType monsterType = MonsterMoveType::Follow;
    std::vector<float> startPos;
    std::vector<float> destPos;
    float data1 = 0; // an angle in radians
    float data2 = 0; // a distance
    bool bArrow = false;
    // The wave row the item came from (-1: none), for error lines.
    int waveRow = -1;
};

using MonsterCreateCallback = std::function<void(const CreateItem& item, MonsterCreateFrom from)>;

// The wave spawner, the day/night spawner and the extra waves, as the director drives them.
class IBattleSpawner {
  public:
    virtual ~IBattleSpawner() = default;
    virtual void update(float dt) = 0;
    // Advances the clocks without creating monsters while set.
    bool bSkipCreate = false;
    virtual bool isStop() const = 0;
    virtual void stop() = 0;
    virtual void dispose() = 0;
    virtual bool isFreeTime() const = 0;
    virtual int curWaveIdx() const = 0;
    // Time within the current wave.
    virtual float curWaveTime() const = 0;
    virtual int waveKillCount() const = 0;
    virtual void setWaveKillCount(int value) = 0;
    virtual bool canSaveWave() const = 0;
    virtual void resetList() = 0;
    // Tower climb: restart at a saved wave.
    virtual void resetToWave(int wave) = 0;
    virtual plat::Vec2 getRandomCreataPoint() = 0;
};
