// The exploding monster: its row's skill arms it with the self-destructing weapon, which blows it
// up beside the hero a full interval after it came.
#include <gtest/gtest.h>

#include <algorithm>

#include "MonsterTest.h"
#include "combat/WeaponKinds.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

using namespace nwtest;

namespace {

constexpr const char* kBoomMonster = "9201";

class MonsterBoom : public MonsterTest {
  protected:
    void begin() {
        MonsterTest::begin();
        if (HasFatalFailure()) return;
        // The row's skill adds the weapon 9215 to the monster that has it.
        BattleFixture::useSkills(R"([{"id": "s9215", "group": 9215, "operateList": [
            {"targetType": 3, "towerProp": 1, "param": {"type": 2, "strValue": "9215"}}]}])");
    }
};

} // namespace

TEST_F(MonsterBoom, BlowsUpBesideTheHeroAndHurtsItOnce) {
    begin();
    Hero* hero = bf().hero();
    ASSERT_TRUE(hero);
    const plat::Vec2 at = hero->position() + plat::Vec2{1.2f, 0};
    Monster* m = spawn(kBoomMonster, at);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->weaponList.size(), 1u);
    EntityWeapon* w = m->weaponList[0];
    ASSERT_TRUE(dynamic_cast<WeaponMonBoom*>(w));
    // The fixture's hero wears the walker template on the monsters' layer: here it stands on the
    // hero's own layer, which the monsters' bullets meet.
    if (plat::SceneObject* v = hero->view()) {
        v->setLayerRecursively(plat::Layers::Hero);
        for (plat::Collider2D* c : v->getComponentsInChildren<plat::Collider2D>(true)) {
            c->setEnabled(false);
            c->setEnabled(true);
        }
    }
    const float hp = hero->curHp();

    // Nothing before its interval; then the blast and the monster's own end.
    run(0.8f);
    EXPECT_FLOAT_EQ(hero->curHp(), hp);
    EXPECT_FALSE(m->isDead);
    ASSERT_TRUE(bf().framesUntil([m] { return m->isDead; }, 60));
    EXPECT_EQ(m->fsm.getState(), Monster::MonsterState::Boom);
    run(1.0f);
    EXPECT_FLOAT_EQ(hero->curHp(), hp - 7.0f);
    EXPECT_FALSE(hero->isDead);
    // Gone from the battle, with no second blast.
    const auto& list = gm().monsterList.getList();
    EXPECT_EQ(std::find(list.begin(), list.end(), static_cast<IBattleMonster*>(m)), list.end());
    run(1.0f);
    EXPECT_FLOAT_EQ(hero->curHp(), hp - 7.0f);
}
