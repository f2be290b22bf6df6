// Every shipped weapon and bullet row made the way a battle makes it: the weapon through the
// role's addWeapon, the bullet through the director's factory, each of the kind its class id
// names, its view template instantiated, and every child and sequence its kind binds present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "core/ContentCheck.h"
#include "core/PoolManager.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/FileSys.h"

using namespace nwtest;

namespace {

// Cuts the length of the "Assets/" prefix off the key and reads the rest below the assets folder;
// an unreadable file gives empty text. The key must not be shorter than the prefix, or substr
// throws, which is why callers skip rows with an empty prefab.
std::string templateText(const std::string& key) {
    const std::string rel = key.substr(std::string("Assets/").size());
    return plat::FileSys::readAllText(std::filesystem::path(NW_ASSETS_DIR) / rel).value_or("");
}

class KindContent : public EngineFixture {
  protected:
    std::unique_ptr<BattleFixture> bf;

    void SetUp() override {
        EngineFixture::SetUp();
        bf = std::make_unique<BattleFixture>(engine());
        BattleWorld::Options o;
        o.shippedConfig = true;
        ASSERT_TRUE(bf->setUp(o));
        ASSERT_TRUE(bf->startBattle("1", "1001")) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        GameManager& gm = *GameManager::Inst;
        // Stops the monster makers and turns the fires off, and the hero is made invincible below,
        // so the battle can run through all the rows undisturbed.
        if (gm.monCreater) gm.monCreater->stop();
        if (gm.monCreaterDayNight) gm.monCreaterDayNight->stop();
        gm.fireRate = 0;
        bf->hero()->setLeftInvincibleTime(1e6f);
        // Cleared last, so the tests' closing check for errors covers their own rows and not the
        // set-up.
        log.clear();
    }
    void TearDown() override {
        // The battle may be missing if the set-up stopped early. It is ended and freed before the
        // engine it was built on goes down.
        if (bf) bf->endBattle();
        bf.reset();
        EngineFixture::TearDown();
    }
};

TEST_F(KindContent, EveryShippedWeaponComesOutOfAddWeaponAsItsKind) {
    Hero* hero = bf->hero();
    int rows = 0;
    for (const auto& e : db::get_weapon_db_map()) {
        const db_d::weapon_db& row = e.value;
        SCOPED_TRACE("weapon_db " + row.id);
        ++rows;
        EXPECT_TRUE(row.classId == 0 || EntityWeapon::hasWeaponClass(row.classId)) << "class " << row.classId;
        // The kind of its class id: the one the class table makes for it.
        EntityWeapon* probe = EntityWeapon::create(row.classId, row.id);
        ASSERT_NE(probe, nullptr);
        // Through the dereferenced pointer typeid gives the actual class, not the base. The
        // reference stays good after the probe returns to the pool, as type information lives as
        // long as the program.
        const std::type_info& kind = typeid(*probe);
        PoolManager::Inst().put(probe);
        EntityWeapon* w = hero->addWeapon(row.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(typeid(*w), kind);
        // Being unable to fire is accepted only from a weapon whose row names no bullet.
        EXPECT_TRUE(w->canFire() || row.bulletId.empty());
        ASSERT_TRUE(bf->framesUntil([w] { return w->bLoaded; }, 120));
        if (!row.prefab.empty())
            EXPECT_EQ(missingKindParts(templateText(row.prefab), weaponKindParts(row.classId)),
                      std::vector<std::string>{});
        hero->removeWeapon(row.id);
        bf->frames(1);
    }
    // An empty or barely filled table would let the loop pass without checking anything.
    EXPECT_GT(rows, 20);
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

TEST_F(KindContent, EveryShippedBulletComesOutOfTheFactoryAsItsKind) {
    GameManager& gm = *GameManager::Inst;
    Hero* hero = bf->hero();
    // Whichever weapon comes first serves as the shooter, since the bullets take their data from
    // their own rows. Its own fire is turned off.
    EntityWeapon* shooter = hero->addWeapon(db::get_weapon_db_map().begin()->value.id);
    ASSERT_NE(shooter, nullptr);
    shooter->isShotEnable = false;
    int rows = 0;
    for (const auto& e : db::get_bullet_db_map()) {
        const db_d::bullet_db& row = e.value;
        SCOPED_TRACE("bullet_db " + row.id);
        ++rows;
        EXPECT_TRUE(GameManager::hasBulletClass(row.classId)) << "class " << row.classId;
        // No weapon template is passed, as FromDb has the data come from the bullet's row.
        EntityBase* made = gm.createBullet(row.id, shooter, nullptr, hero, BulletDataResetMode::FromDb);
        auto* b = dynamic_cast<EntityBullet*>(made);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->bulletId, row.id);
        b->setBornPosition(hero->position() + plat::Vec2{1, 0});
        // Death ends the wait as well, since a bullet may be over before its view has loaded.
        ASSERT_TRUE(bf->framesUntil([b] { return b->bLoaded || b->isDead; }, 120));
        if (!row.prefab.empty())
            EXPECT_EQ(missingKindParts(templateText(row.prefab), bulletKindParts(row.classId)),
                      std::vector<std::string>{});
        b->dead();
        bf->frames(1);
    }
    EXPECT_GT(rows, 20);
    // No kind found its template lacking a part, and no class id fell back to the plain bullet.
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

// The holy water falls from above onto its pool, and the pool lies flat, also while the evolved
// pools drift back to their owner.
TEST_F(KindContent, HolyWaterFallsStraightDownOntoItsPool) {
    Hero* hero = bf->hero();
    for (const char* id : {"1106", "1107"}) {
        SCOPED_TRACE(std::string("weapon ") + id);
        EntityWeapon* w = hero->addWeapon(id);
        ASSERT_NE(w, nullptr);
        int falling = 0, turned = 0, fromSide = 0;
        float drift = 0;
        std::map<int, plat::Vec2> firstSeen;
        for (int f = 0; f < 300; ++f) {
            bf->frames(1);
            for (EntityBase* e : GameManager::Inst->bulletList.getList()) {
                auto* b = dynamic_cast<EntityBullet*>(e);
                plat::SceneObject* v = b && !b->isDead && b->shooter == w ? b->view() : nullptr;
                // Skips bullets of other weapons, dead ones and those without a view yet.
                if (!v) continue;
                if (v->transform().eulerZ() != 0.0f) ++turned;
                const plat::Vec2 at = b->position();
                // emplace keeps the first position seen for an object id and ignores later ones,
                // so drift ends as the farthest any pool got from where it was first seen.
                auto [seen, isNew] = firstSeen.emplace(b->objectId, at);
                drift = std::max(drift, (at - seen->second).magnitude());
                plat::SceneObject* drop = v->findDescendant("drop");
                if (!drop || !drop->activeInHierarchy()) continue;
                const plat::Vec2 d = drop->transform().position().xy() - at;
                if (d.y <= 0.01f) continue; // landed
                ++falling;
                // The sideways offset may be at most half the height left: a drop 2 above its pool
                // may be 1 off, one at 0.2 only 0.1.
                if (std::abs(d.x) > 0.5f * d.y + 1e-3f) ++fromSide;
            }
        }
        // Without a drop seen in the air the check for sideways falls would pass on nothing.
        EXPECT_GT(falling, 0);
        EXPECT_EQ(turned, 0) << "frames with a pool turned";
        EXPECT_EQ(fromSide, 0) << "frames with a drop coming in from the side";
        // Only this weapon's pools must move; otherwise the check for turned pools would not have
        // covered drifting ones.
        if (std::string(id) == "1107") EXPECT_GT(drift, 0.1f) << "no pool drifted";
        hero->removeWeapon(id);
        bf->frames(1);
    }
}

} // namespace
