#include "StandIns.h"

#include "battle/EntityBase.h"
#include "battle/GameManager.h"

namespace nwtest {

void noteMonsterPass(GameManager& gm) {
    auto step = gm.monsterList.onForeach;
    gm.monsterList.onForeach = [step](IBattleMonster* m) {
        StandInLog::note("monster", m->entity().poolKey);
        if (step) step(m);
    };
}

} // namespace nwtest
