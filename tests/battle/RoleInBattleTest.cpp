// The role manager inside a run: the director's creation draws the recruit list for the battle's
// map, the tower-defence level-up opens the recruit shop on it, and tower prerequisites read the
// battle's hero.
#include <gtest/gtest.h>

#include "battle/BattleTest.h"
#include "battle/Hero.h"
#include "core/db.h"
#include "progression/mgrRole.h"

using namespace nwtest;

namespace {

class RecruitDrawInBattle : public BattleTest {
  protected:
    // Every hero but the fixture's own and the two map heroes locked.
    static void lockOtherHeroes() {
        for (const auto& e : db::get_role_db_map())
            if (e.value.type == -1 && e.key != kBattleHero && e.key != "8700" && e.key != "8701")
                mgrRole::roleLockState.insert_or_assign(e.key, true);
    }
};

TEST_F(RecruitDrawInBattle, CreationDrawsTheHeroesOfTheBattlesMap) {
    lockOtherHeroes();
    mgrRole::zhaomuRoleList = std::vector<std::string>{"stale"};
    start();
    // 8701 belongs to another map; the list is by order.
    EXPECT_EQ(mgrRole::zhaomuRoleList, (std::vector<std::string>{kBattleHero, "8700"}));
}

TEST_F(RecruitDrawInBattle, TowerPrerequisitesAreTheHerosSkills) {
    // The fixture hero's own skill.
    BattleFixture::useSkills(R"([{"id": "10001", "group": 870}])");
    start();
    ASSERT_NE(bf().hero(), nullptr);
    struct Case {
        const char* preSkillId;
        bool unlocked;
    };
    for (const Case& c : {Case{"", true}, Case{"10001", true}, Case{"no_such_skill", false}}) {
        SCOPED_TRACE(c.preSkillId);
        EXPECT_EQ(mgrRole::isTowerUnlock(c.preSkillId), c.unlocked);
    }
}

} // namespace
