// Test helpers of the battle: the step log and the scripted spawners.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/BattleRoles.h"
#include "battle/EntityBase.h"
#include "combat/EntityRole.h"

class GameManager;

namespace nwtest {

// What the stand-ins did in a frame, in order, while a test listens ("hero", "monster 8101", ...).
struct StandInLog {
    static inline std::vector<std::string>* steps = nullptr;
    static void note(const char* kind, const std::string& id = {}) {
        if (steps) steps->push_back(id.empty() ? std::string(kind) : std::string(kind) + " " + id);
    }
};

// Notes each monster of the director's pass as "monster <row id>" before its step.
void noteMonsterPass(GameManager& gm);

// A spawner run by the test: it counts its clock, keeps the calls it got and answers from fields.
class ScriptedSpawner : public IBattleSpawner {
  public:
    explicit ScriptedSpawner(std::string name) : name(std::move(name)) {}
    std::string name;
    MonsterCreateCallback onCreate;
    // Calls in order: "update <dt>", "skip <dt>", "stop", "dispose", "resetList", "resetToWave <n>".
    std::vector<std::string> calls;
    float time = 0;
    bool stopped = false;
    // Stops itself during the next update.
    bool stopOnUpdate = false;
    bool freeTime = false;
    bool saveWave = false;
    int waveIdx = 0;
    float waveTime = 0;
    int kills = 0;

    void update(float dt) override;
    bool isStop() const override { return stopped; }
    void stop() override {
        stopped = true;
        calls.push_back("stop");
    }
    void dispose() override { calls.push_back("dispose"); }
    bool isFreeTime() const override { return freeTime; }
    int curWaveIdx() const override { return waveIdx; }
    float curWaveTime() const override { return waveTime; }
    int waveKillCount() const override { return kills; }
    void setWaveKillCount(int value) override { kills = value; }
    bool canSaveWave() const override { return saveWave; }
    void resetList() override { calls.push_back("resetList"); }
    void resetToWave(int wave) override { calls.push_back("resetToWave " + std::to_string(wave)); }
    plat::Vec2 getRandomCreataPoint() override { return {3, 0}; }
    int count(const std::string& prefix) const;
};

// The spawner factories of the seam table answer with these (null: none for that kind).
void scriptSpawners(std::shared_ptr<ScriptedSpawner> wave,
                    std::shared_ptr<ScriptedSpawner> dayNight = nullptr);

} // namespace nwtest
