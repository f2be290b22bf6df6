// The run's recruitable heroes: drawn from the usable heroes of the map, as many as the shop's
// slots, listed by order; the recruit shop opens on a drawn list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/Seams.h"
#include "core/db.h"
#include "progression/RoleFixture.h"

namespace {

using nwtest::RoleFixture;
using Strings = std::vector<std::string>;

class RecruitDraw : public RoleFixture {
  protected:
    void SetUp() override {
        customise();
        RoleFixture::SetUp();
    }
    virtual void customise() {}
    static bool byOrder(const Strings& ids) {
        return std::is_sorted(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
            return db::get_role_db_map().get(a)->order < db::get_role_db_map().get(b)->order;
        });
    }
};

TEST_F(RecruitDraw, FewerHeroesThanSlotsGivesAllOfThemByOrder) {
    EXPECT_FALSE(mgrRole::zhaomuRoleList.has_value());
    EXPECT_EQ(mgrRole::getZhaoMuRole(), (Strings{"1001", "1002"}));
    mgrRole::unlockRole("1003");
    mgrRole::randomZhaoMuRole();
    EXPECT_EQ(mgrRole::getZhaoMuRole(), (Strings{"1001", "1002", "1003"}));
}

TEST_F(RecruitDraw, TheShopOpensOnADrawnList) {
    Seams::clearCalls();
    mgrRole::alertRoleShopPanel();
    EXPECT_EQ(Seams::callsOf("Panel_shop_juese").size(), 1u);
    EXPECT_EQ(mgrRole::zhaomuRoleList, (Strings{"1001", "1002"}));
    // An existing list is kept.
    mgrRole::zhaomuRoleList = Strings{"1002"};
    mgrRole::alertRoleShopPanel();
    EXPECT_EQ(mgrRole::getZhaoMuRole(), (Strings{"1002"}));
}

class RecruitDrawMany : public RecruitDraw {
    void customise() override {
        // Ten more free heroes, their orders not in table order.
        for (int i = 0; i < 10; ++i)
            rows["role_db"][std::to_string(8720 + i)] = hero(40 - 3 * i, 0, false);
    }
};

TEST_F(RecruitDrawMany, SevenSlotsTakeDistinctUsableHeroesListedByOrder) {
    const Strings usable = mgrRole::getAllRole("");
    ASSERT_EQ(usable.size(), 12u);
    std::set<Strings> seen;
    for (int run = 0; run < 20; ++run) {
        mgrRole::randomZhaoMuRole();
        const Strings list = mgrRole::getZhaoMuRole();
        ASSERT_EQ(list.size(), static_cast<size_t>(db::game_cnf::shop_item_count));
        EXPECT_TRUE(byOrder(list));
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
        for (const std::string& id : list)
            EXPECT_NE(std::find(usable.begin(), usable.end(), id), usable.end()) << id;
        seen.insert(list);
    }
    // The draw is random, not the first seven.
    EXPECT_GT(seen.size(), 1u);
}

} // namespace
