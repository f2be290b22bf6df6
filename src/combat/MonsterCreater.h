// The spawners: the wave spawner of a level, the day/night spawner of a map and the extra waves
// that monsters bring along. All three turn wave rows into pending items through one builder and
// run them through one routine, so they cannot drift apart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "core/ReuseInst.h"
#include "core/db_d.h"
#include "platform/core/Math.h"

namespace plat {
class Camera;
}

// What the three spawners share: the current wave's rows, the pending items and their run.
class MonsterCreaterBase : public IBattleSpawner {
  public:
    // The pool key of the pending items.
    static constexpr const char* kItemPoolKey = "CreateItem";

    MonsterCreaterBase(MonsterCreateFrom from, MonsterCreateCallback onCreate);
    ~MonsterCreaterBase() override;

    bool isStop() const override { return _isStop; }
    void stop() override;
    void dispose() override;
    bool isFreeTime() const override { return false; }
    int curWaveIdx() const override { return _curWaveIdx; }
    float curWaveTime() const override { return _curWaveTime; }
    int waveKillCount() const override { return 0; }
    void setWaveKillCount(int) override {}
    bool canSaveWave() const override { return false; }
    // Rebuilds the pending items from the current wave's rows not started before the wave time.
    void resetList() override;
    void resetToWave(int) override {}
    plat::Vec2 getRandomCreataPoint() override { return {0, 0}; }

    const std::vector<std::unique_ptr<CreateItem>>& createList() const { return _createList; }
    const std::vector<db_d::monster_wave_db>& waveList() const { return _waveList; }
    const std::string& waveId() const { return _waveId; }

    MonsterCreateCallback onCreate;

  protected:
    // Copies the rows of a wave id (at a wave's start only).
    void loadWave(const std::string& waveId);
    // Runs the due items once: last to first, one monster per item, up to the live limit.
    void runList();
    void releaseList();
    void create(const CreateItem& item);
    // The owned wave's spawn position for its items; null elsewhere.
    virtual const std::vector<float>* ownerStart() const { return nullptr; }

    MonsterCreateFrom _from;
    bool _isStop = false;
    int _curWaveIdx = -1;
    float _curWaveTime = 0;
    std::string _waveId;
    std::vector<db_d::monster_wave_db> _waveList;
    std::vector<std::unique_ptr<CreateItem>> _createList;

  private:
    std::unique_ptr<CreateItem> takeItem();
    // Bumped whenever the list is emptied, so a run notices a stop made from a creation.
    uint32_t _listEpoch = 0;
};

// The wave spawner: the level's waves with free time between them; owns the spawn-point rule.
class MonsterCreater : public MonsterCreaterBase {
  public:
    static constexpr float radDelta = 5;

    MonsterCreater(plat::Camera* camera, const std::string& levelId, MonsterCreateCallback onCreate);

    // Fills the spawner entries of the battle's seam table.
    static void registerClasses();

    void nextWave(bool freeTime);
    void update(float dt) override;
    void resetToWave(int idx) override;
    plat::Vec2 getRandomCreataPoint() override;
    void debug_AddOne(const std::string& monsterId);

    bool isFreeTime() const override { return _isFreeTime; }
    int waveKillCount() const override { return _waveKillCount; }
    void setWaveKillCount(int value) override { _waveKillCount = value; }
    bool canSaveWave() const override { return _curWaveIdx > 0 && _curWaveIdx % 5 == 0; }
    // The row before the current one; null for the first wave.
    const db_d::level_db* lastWaveDb() const;

    // The spawn-point rules, as pure steps on what they read.
    static plat::Vec2 edgePoint(plat::Vec2 center, plat::Vec2 dir, const plat::Rect& rect);
    // `angleDeg` turns the hero's average direction.
    static plat::Vec2 shenlinPoint(plat::Vec2 center, const plat::Rect& rect, plat::Vec2 avgDir,
                                   float angleDeg);
    // Moves the point out from the centre in unit steps while it is within 5 of the wall.
    static plat::Vec2 pushFromWall(plat::Vec2 point, plat::Vec2 center, plat::Vec2 wall);

    std::string levelId;
    plat::Vec2 min{0, 0}, max{0, 0};
    float leftNextWaveTime = 0;
    int waveFinishCount = 1;
    std::vector<db_d::level_db> waveInfoList;
    std::function<plat::Vec2()> posGetter;

    plat::Vec2 getRandomCreataPoint_shenlin();
    plat::Vec2 getRandomCreataPoint_tushuguan();
    plat::Vec2 getRandomCreataPoint_tafang();

  private:
    bool _isFreeTime = true;
    int _waveKillCount = 0;
    // The creation callback as the debug loads see it: gone with the spawner.
    std::shared_ptr<MonsterCreateCallback> _debugCreate = std::make_shared<MonsterCreateCallback>();
};

// The day/night spawner: a day without spawning, then a night of its row's wave, per row.
class MonsterCreaterDayNight : public MonsterCreaterBase {
  public:
    MonsterCreaterDayNight(const std::string& levelId, MonsterCreateCallback onCreate);

    void nextWave();
    void update(float dt) override;

    std::string levelId;
    std::vector<db_d::day_night_db> waveInfoList;
    bool isDay = true;
    float totalTime = 0;
    float leftTime = 0;
    float nightTime = 0;
};

// An extra wave a monster brings: spawns at its owner's spawn position while the owner lives.
class MonsterCreaterWave : public MonsterCreaterBase {
  public:
    MonsterCreaterWave(const std::string& waveId, EntityBase* owner, MonsterCreateCallback onCreate);

    void nextWave();
    void update(float dt) override;

    ReuseInst<EntityBase> owner;
    std::vector<float> startPos;

  protected:
    const std::vector<float>* ownerStart() const override { return &startPos; }
};
