// The stand-in for the ordinary monster until its class exists: a pooled role of the fixture rows
// (the row's template: sprite, circle collider on "Body", dynamic body) that follows the hero.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "combat/EntityRole.h"
#include "core/ValueIterators.h"

namespace db_d {
struct role_db;
}

namespace nwtest {

// What the stand-ins did in a frame, in order, while a test listens ("hero", "monster 8101", ...).
struct StandInLog {
    static inline std::vector<std::string>* steps = nullptr;
    static void note(const char* kind, const std::string& id = {}) {
        if (steps) steps->push_back(id.empty() ? std::string(kind) : std::string(kind) + " " + id);
    }
};

// The ordinary monster: a real role of type Enemy (hit points, weapons, effects, hits) that
// follows the hero and dies at 0 hit points.
class StandInMonster : public EntityRole, public IBattleMonster {
  public:
    StandInMonster();
    ~StandInMonster() override;

    const db_d::role_db* row = nullptr;
    // Days asked by checkMonsterWave, in order.
    std::vector<int> waveDays;

    void init() override;
    void reuse() override;
    void unuse() override;
    void dispose() override;
    void OnEntityLoaded() override;

    bool autoRemove() const override { return EntityBase::autoRemove(); }
    EntityBase& entity() override { return *this; }
    RoleType roleType() const override;
    bool isInvisible() const override { return false; }
    int showInvisibleFlag() const override { return 0; }
    void setShowInvisibleFlag(int) override {}
    const db_d::role_db* roleDb() const override { return row; }
    MonsterCreateFrom createFrom() const override { return _from; }
    void setCreateFrom(MonsterCreateFrom from) override { _from = from; }
    MonsterMoveType moveType() const override { return _moveType; }
    void setMoveType(MonsterMoveType type, plat::Vec2 param) override;
    bool destoryWhenRemove() const override { return false; }
    void dead() override;
    void remove(float delay) override;
    void burn(float delay) override;
    void checkMonsterWave(int day) override { waveDays.push_back(day); }
    void Update(float dt) override;

    float leftRemoveTime() const { return _leftRemove; }
    float leftBurnTime() const { return _leftBurn; }

  private:
    void setUp();
    MonsterCreateFrom _from = MonsterCreateFrom::Wave;
    MonsterMoveType _moveType = MonsterMoveType::Follow;
    float _leftRemove = -1;
    float _leftBurn = -1;
};

// Puts the stand-in monster in slot 0 while no real class holds it. Run after each engine start.
void registerStandIns();

} // namespace nwtest
