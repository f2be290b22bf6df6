// A monster pooled in the middle of its weapon's volley comes back without the rest of it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MonsterTest.h"
#include "combat/EntityWeapon.h"

namespace {

class MonsterVolley : public nwtest::MonsterTest {};

TEST_F(MonsterVolley, AReusedMonsterNeverFiresTheVolleyOfItsPreviousLife) {
    begin();
    Monster* m = spawn(nwtest::kWalker, {3, 3});
    ASSERT_TRUE(m);
    EntityWeapon* w = m->addWeapon("8202");
    ASSERT_TRUE(w);
    w->leftShotTime = 100;
    bf().frames(2);
    // The rest of a volley, still to come 0.1 s apart.
    for (int i = 1; i <= 2; ++i) {
        auto info = std::make_unique<BulletInfo>();
        info->leftTime = 0.1f * static_cast<float>(i);
        info->vec2 = {1, 0};
        info->idx = i;
        w->bulletList.push_back(std::move(info));
    }
    m->remove(0);
    ASSERT_TRUE(bf().framesUntil([m] { return m->objectId == -1; }, 40));
    EXPECT_TRUE(w->bulletList.empty());

    Monster* again = spawn(nwtest::kWalker, {3, 3});
    ASSERT_EQ(again, m);
    ASSERT_EQ(again->weaponList, (std::vector<EntityWeapon*>{w}));
    w->leftShotTime = 100;
    for (EntityBullet* b : bullets())
        b->dead();
    bf().frames(2);
    bf().frames(60);
    EXPECT_TRUE(bullets().empty());
    EXPECT_TRUE(w->bulletList.empty());
}

} // namespace
