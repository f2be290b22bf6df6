/*
 * Lets a test watch and steer a battle's spawning: monster and spawner steps go to the shared step
 * log, and the seam table's factories hand out spawners the test holds.
 */
#include "StandIns.h"

#include <cstdio>

#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "core/Seams.h"

namespace nwtest {

void noteMonsterPass(GameManager& gm) {
    auto step = gm.monsterList.onForeach;
    // Wraps the callback already installed, so it still runs after the note; a second call would
    // note each monster twice.
    gm.monsterList.onForeach = [step](IBattleMonster* m) {
        StandInLog::note("monster", m->entity().poolKey);
        if (step) step(m);
    };
}

void ScriptedSpawner::update(float dt) {
    StandInLog::note("spawner", name);
    char buf[48];
    // Four decimals keep the text comparable: a step of 1/60 is logged as "update 0.0167".
    std::snprintf(buf, sizeof buf, "%s %.4f", bSkipCreate ? "skip" : "update", static_cast<double>(dt));
    calls.emplace_back(buf);
    time += dt;
    waveTime += dt;
    if (stopOnUpdate) stopped = true;
}

int ScriptedSpawner::count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

void scriptSpawners(std::shared_ptr<ScriptedSpawner> wave, std::shared_ptr<ScriptedSpawner> dayNight) {
    Seams::battle.MonsterCreater =
        [wave](plat::Camera*, const std::string&,
               Seams::BattleEntries::CreateFn fn) -> Seams::BattleEntries::SpawnerPtr {
        // The creation callback is kept on the spawner, so the test can make monsters itself.
        if (wave) wave->onCreate = fn;
        return wave;
    };
    Seams::battle.MonsterCreaterDayNight =
        [dayNight](const std::string&,
                   Seams::BattleEntries::CreateFn fn) -> Seams::BattleEntries::SpawnerPtr {
        if (dayNight) dayNight->onCreate = fn;
        return dayNight;
    };
}

} // namespace nwtest
