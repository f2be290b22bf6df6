// Plain roles and spawners for the factory and finder tests: each keeps what the director asked of
// it and answers what the test set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "core/db.h"

namespace nwtest {

class ProbeMonster : public IBattleMonster {
  public:
    EntityBase body;
    std::string id;
    RoleType type = RoleType::Enemy;
    bool invisible = false;
    int showFlag = 0;
    const db_d::role_db* row = nullptr;
    MonsterCreateFrom from = MonsterCreateFrom::Wave;
    MonsterMoveType move = MonsterMoveType::None;
    plat::Vec2 moveParam{0, 0};
    int deadCalls = 0;
    std::vector<float> removes;
    std::vector<int> waveDays;

    EntityBase& entity() override { return body; }
    bool autoRemove() const override { return body.autoRemove(); }
    RoleType roleType() const override { return type; }
    bool isInvisible() const override { return invisible; }
    int showInvisibleFlag() const override { return showFlag; }
    const db_d::role_db* roleDb() const override { return row; }
    MonsterCreateFrom createFrom() const override { return from; }
    void setCreateFrom(MonsterCreateFrom f) override { from = f; }
    MonsterMoveType moveType() const override { return move; }
    void setMoveType(MonsterMoveType t, plat::Vec2 param) override {
        move = t;
        moveParam = param;
    }
    bool destoryWhenRemove() const override { return false; }
    void dead() override {
        ++deadCalls;
        body.isDead = true;
    }
    void remove(float delay) override {
        removes.push_back(delay);
        body.setAutoRemove(true);
    }
    void burn(float) override {}
    void checkMonsterWave(int day) override { waveDays.push_back(day); }
    void Update(float) override {}
};

class ProbeHero : public IBattleHero {
  public:
    EntityBase body;
    EntityBase& entity() override { return body; }
    float pickRange() const override { return 1; }
    float luckValue() const override { return 1; }
    float rangeValue() const override { return 1; }
    plat::Vec2 lookFacing() const override { return {1, 0}; }
    int reviveValue() const override { return 0; }
    void setReviveValue(int) override {}
    float leftInvincibleTime() const override { return 0; }
    void setLeftInvincibleTime(float) override {}
    void healByRate(float) override {}
    float curHp() const override { return 1; }
    void setCurHp(float) override {}
    void addSkill(const std::string&) override {}
    void addExpSkill() override {}
    bool changedRole() const override { return false; }
    void addWeapon(const std::string&) override {}
};

class ProbeSpawner : public IBattleSpawner {
  public:
    plat::Vec2 randomPoint{0, 0};
    int wave = 0;
    int randomPointCalls = 0;
    MonsterCreateCallback onCreate;

    void update(float) override {}
    bool isStop() const override { return false; }
    void stop() override {}
    void dispose() override {}
    bool isFreeTime() const override { return false; }
    int curWaveIdx() const override { return wave; }
    float curWaveTime() const override { return 0; }
    int waveKillCount() const override { return 0; }
    void setWaveKillCount(int) override {}
    bool canSaveWave() const override { return false; }
    void resetList() override {}
    void resetToWave(int) override {}
    plat::Vec2 getRandomCreataPoint() override {
        ++randomPointCalls;
        return randomPoint;
    }
};

// Slot 0 of the monster table (or any slot) making probes, the tables restored afterwards.
class ProbeClasses {
  public:
    ProbeClasses() : bullets_(GameManager::bltCreateFuns), monsters_(GameManager::monCreateFuns) {
        GameManager::bltCreateFuns = {};
        GameManager::monCreateFuns = {};
    }
    ~ProbeClasses() {
        GameManager::bltCreateFuns = bullets_;
        GameManager::monCreateFuns = monsters_;
    }
    ProbeClasses(const ProbeClasses&) = delete;
    ProbeClasses& operator=(const ProbeClasses&) = delete;

    // Slot `slot` makes probes tagged with the slot.
    void monsterSlot(int slot) {
        GameManager::monCreateFuns[static_cast<size_t>(slot)] = [this, slot](const std::string& id) {
            made.push_back(std::make_unique<ProbeMonster>());
            ProbeMonster* m = made.back().get();
            m->id = id;
            m->row = db::get_role_db(id);
            madeSlots.push_back(slot);
            return m;
        };
    }
    // Slot `slot` makes plain entities and notes the slot.
    void bulletSlot(int slot) {
        GameManager::bltCreateFuns[static_cast<size_t>(slot)] = [this, slot](const std::string& id) {
            bullets.push_back(std::make_unique<EntityBase>());
            bulletSlots.push_back(slot);
            bulletIds.push_back(id);
            return bullets.back().get();
        };
    }

    std::vector<std::unique_ptr<ProbeMonster>> made;
    std::vector<int> madeSlots;
    std::vector<std::unique_ptr<EntityBase>> bullets;
    std::vector<int> bulletSlots;
    std::vector<std::string> bulletIds;

  private:
    std::array<GameManager::BulletCreaterFun, GameManager::kBulletSlots> bullets_;
    std::array<GameManager::MonsterCreaterFun, GameManager::kMonsterSlots> monsters_;
};

} // namespace nwtest
