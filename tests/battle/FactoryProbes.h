// Plain roles and spawners for the factory and finder tests: each keeps what the director asked of
// it and answers what the test set.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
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
    // The class slot that made it (-1: made by the test itself).
    int slot = -1;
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
    void setShowInvisibleFlag(int flag) override { showFlag = flag; }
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
    plat::Vec2 heroFacing() const override { return {1, 0}; }
    int reviveValue() const override { return 0; }
    void setReviveValue(int) override {}
    float leftInvincibleTime() const override { return 0; }
    void setLeftInvincibleTime(float) override {}
    void healByRate(float) override {}
    float curHp() const override { return 1; }
    void setCurHp(float) override {}
    EntitySkill* addSkill(const std::string&) override { return nullptr; }
    void addExpSkill(int) override {}
    bool changedRole() const override { return false; }
    EntityWeapon* addWeapon(const std::string&) override { return nullptr; }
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

// Probe classes in slots no class has taken yet. The registration list lasts for the process, so
// the probes they make do too; each knows the slot that made it. A probe is never listed.
struct ProbeSlots {
    static std::vector<std::unique_ptr<ProbeMonster>>& monsters() {
        static std::vector<std::unique_ptr<ProbeMonster>> list;
        return list;
    }
    static std::vector<std::pair<std::unique_ptr<EntityBase>, int>>& bullets() {
        static std::vector<std::pair<std::unique_ptr<EntityBase>, int>> list;
        return list;
    }
    static std::vector<int>& monsterSlots() {
        static std::vector<int> slots;
        return slots;
    }
    static std::vector<int>& bulletSlotList() {
        static std::vector<int> slots;
        return slots;
    }
    // A monster slot in [from, to] holding a probe class (one registered earlier, or a free one
    // taken now); -1 when every slot there has a real class.
    static int monsterSlot(int from, int to) {
        for (int k : monsterSlots())
            if (k >= from && k <= to) return k;
        for (int k = from; k <= to; ++k) {
            if (GameManager::hasMonsterClass(k)) continue;
            GameManager::registerMonsterClass(k, [k](const std::string& id) -> IBattleMonster* {
                monsters().push_back(std::make_unique<ProbeMonster>());
                ProbeMonster* m = monsters().back().get();
                m->id = id;
                m->row = db::get_role_db(id);
                m->slot = k;
                return m;
            });
            monsterSlots().push_back(k);
            return k;
        }
        return -1;
    }
    // The slot of a probe monster; -1 for any other monster.
    static int slotOf(IBattleMonster* m) {
        for (auto& p : monsters())
            if (p.get() == m) return p->slot;
        return -1;
    }
    // Probe bullet classes in `slots`, once per process; a slot a real class holds keeps it.
    static void bulletSlots(std::initializer_list<int> slots) {
        for (int k : slots) {
            bool done = false;
            for (int b : bulletSlotList())
                done = done || b == k;
            if (done) continue;
            bulletSlotList().push_back(k);
            GameManager::registerBulletClass(k, [k](const std::string&) -> EntityBase* {
                bullets().emplace_back(std::make_unique<EntityBase>(), k);
                return bullets().back().first.get();
            });
        }
    }
    static int slotOf(EntityBase* b) {
        for (auto& p : bullets())
            if (p.first.get() == b) return p.second;
        return -1;
    }
};

} // namespace nwtest
