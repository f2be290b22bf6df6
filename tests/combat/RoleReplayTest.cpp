// A scripted fight replays exactly: the hero with a fire weapon and a role with plain weapons of
// every aim and damage type shoot monsters that walk in at drawn places; the same seed gives the
// same positions, hit points, damage totals and counters in every frame, another seed another fight.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/DataRole.h"
#include "battle/Hero.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/KVMath.h"

namespace {

class RoleReplay : public nwtest::SeededBattleTest {
  protected:
    static constexpr int kFrames = 300;

    std::vector<std::string> run(uint64_t seed) {
        std::vector<std::string> digests;
        std::unique_ptr<nwtest::BattleFixture> started = startSeeded(seed);
        if (!started) return digests;
        nwtest::BattleFixture& bf = *started;
        auto* turret = new EntityRole();
        turret->poolId = "probe";
        turret->poolKey = "8201";
        turret->setBornPosition({-4, 2});
        turret->init();
        turret->roleData->critRate = 0.3f;
        GameManager::Inst->buildingList.push_back(turret);
        for (const char* w : {"8201", "8202", "8207", "8211"})
            turret->addWeapon(w);
        // The hero fights too, with a fire weapon: its hits start the burning effect.
        Hero* hero = bf.hero();
        if (!hero) {
            ADD_FAILURE() << "no hero";
            bf.endBattle();
            delete turret;
            return digests;
        }
        hero->addWeapon("8212");
        std::vector<EntityRole*> seen;
        for (int f = 0; f < kFrames; ++f) {
            if (f % 30 == 0) {
                const plat::Vec2 at{KVMath::random(-2.0f, 3.0f), KVMath::random(0.0f, 4.0f)};
                IBattleMonster* m = bf.spawnMonster(f % 60 == 0 ? "8210" : nwtest::kBattleMonster, at);
                if (auto* r = m ? dynamic_cast<EntityRole*>(&m->entity()) : nullptr) seen.push_back(r);
            }
            bf.frames(1);
            std::string d = bf.digest();
            char buf[64];
            for (EntityRole* r : seen) {
                std::snprintf(buf, sizeof buf, " hp%.4f/%d", static_cast<double>(r->curHp()), r->objectId);
                d += buf;
            }
            std::snprintf(buf, sizeof buf, " hero%.4f", static_cast<double>(hero->curHp()));
            d += buf;
            for (EntityWeapon* w : hero->weaponList) {
                std::snprintf(buf, sizeof buf, " hdmg%.4f", w->totalDamage);
                d += buf;
            }
            for (EntityWeapon* w : turret->weaponList) {
                std::snprintf(buf, sizeof buf, " dmg%.4f", w->totalDamage);
                d += buf;
            }
            std::snprintf(buf, sizeof buf, " bullets%d", GameManager::Inst->bulletList.Count());
            d += buf;
            digests.push_back(d);
        }
        bf.endBattle();
        delete turret;
        return digests;
    }
};

TEST_F(RoleReplay, TheSameSeedGivesTheSameFightInEveryFrame) {
    const std::vector<std::string> a = run(31);
    const std::vector<std::string> b = run(31);
    ASSERT_EQ(a.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
    // Something was shot: the damage totals moved.
    EXPECT_NE(a[10].substr(a[10].find(" dmg")), a.back().substr(a.back().find(" dmg")));
    // The hero's fire weapon hit as well.
    EXPECT_NE(a[10].substr(a[10].find(" hdmg")), a.back().substr(a.back().find(" hdmg")));
    // And some monster was shot dead and went back to its pool.
    EXPECT_NE(a.back().find("/-1"), std::string::npos);
    const std::vector<std::string> c = run(32);
    ASSERT_EQ(c.size(), a.size());
    EXPECT_NE(c, a);
}

} // namespace
