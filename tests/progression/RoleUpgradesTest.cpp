// Permanent upgrades: levels, prices and values by row, buying up to the maximum, the summed
// stats handed to the hero, and records that no longer match the table.
#include <gtest/gtest.h>

#include <utility>

#include "battle/Hero.h"
#include "progression/RoleFixture.h"

namespace {

using nwtest::RoleFixture;
using Strings = std::vector<std::string>;
using Ups = std::vector<std::pair<int, float>>;

class RoleUpgrades : public RoleFixture {
  protected:
    void SetUp() override {
        customise();
        RoleFixture::SetUp();
    }
    virtual void customise() {}
    static Ups collected() {
        Ups out;
        mgrRole::foreachUp([&](PropIndex i, float v) { out.emplace_back(static_cast<int>(i), v); });
        return out;
    }
    std::vector<Strings> upgradeEvents() const {
        std::vector<Strings> out;
        for (const Strings& s : statistics())
            if (s.size() >= 4 && s[0] == "commonEvent" && s[1] == "301") out.push_back({s[2], s[3]});
        return out;
    }
};

// Shipped upgrade "1": five rows of +0.1 maximum hit points at 2, 8, 18, 32 and 50 coins.
TEST_F(RoleUpgrades, EachLevelBuysTheNextRowUntilTheMaximum) {
    struct Case {
        int level;
        int price;
        float cur;
    };
    const std::vector<Case> cases = {{0, 2, 0},     {1, 8, 0.1f},  {2, 18, 0.2f},
                                     {3, 32, 0.3f}, {4, 50, 0.4f}, {5, 0, 0.5f}};
    clearStatistics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(mgrRole::getUpLevel("1"), c.level);
        EXPECT_EQ(mgrRole::getUpMaxLevel("1"), 5);
        EXPECT_EQ(mgrRole::getUpPrice("1"), c.price);
        EXPECT_FLOAT_EQ(mgrRole::getCurValue("1"), c.cur);
        EXPECT_FLOAT_EQ(mgrRole::getTotalValue("1"), 0.5f);
        mgrRole::lvup("1");
    }
    // The last call was at the maximum: no sixth level, no sixth report.
    EXPECT_EQ(mgrRole::getUpLevel("1"), 5);
    EXPECT_EQ(upgradeEvents(),
              (std::vector<Strings>{{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "0"}, {"5", "0"}}));
    EXPECT_EQ(saved(mgrRole::UP_UNLOCK_KEY), R"({"1":5})");
    EXPECT_EQ(collected(), (Ups{{0, 0.5f}}));
    relaunchRoles();
    EXPECT_EQ(mgrRole::getUpLevel("1"), 5);
}

TEST_F(RoleUpgrades, AnIdWithoutRowsHasNothingToBuy) {
    EXPECT_EQ(mgrRole::getUpMaxLevel("8799"), 0);
    EXPECT_EQ(mgrRole::getUpPrice("8799"), 0);
    EXPECT_FLOAT_EQ(mgrRole::getCurValue("8799"), 0);
    EXPECT_FLOAT_EQ(mgrRole::getTotalValue("8799"), 0);
    mgrRole::lvup("8799");
    EXPECT_EQ(mgrRole::getUpLevel("8799"), 0);
    EXPECT_EQ(saved(mgrRole::UP_UNLOCK_KEY), "<none>");
}

TEST_F(RoleUpgrades, EveryBoughtUpgradeGivesItsStatAndSum) {
    mgrRole::lvup("2");
    mgrRole::lvup("4");
    mgrRole::lvup("4");
    EXPECT_EQ(saved(mgrRole::UP_UNLOCK_KEY), R"({"2":1,"4":2})");
    const Ups ups = collected();
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].first, static_cast<int>(PropIndex::力量));
    EXPECT_FLOAT_EQ(ups[0].second, 0.05f);
    EXPECT_EQ(ups[1].first, static_cast<int>(PropIndex::磁铁));
    EXPECT_FLOAT_EQ(ups[1].second, 0.4f);
}

// A table that shrank since the save, an upgrade that left it, and entries that are not levels.
class RoleUpgradesShrunk : public RoleUpgrades {
    void customise() override {
        planted = {{mgrRole::UP_UNLOCK_KEY, R"({"1":9,"8798":2,"5":"3","3":1.5,"2":1})"}};
    }
};

TEST_F(RoleUpgradesShrunk, LevelsBeyondTheRowsUseTheRowsThatExist) {
    EXPECT_EQ(mgrRole::getUpLevel("1"), 9);
    EXPECT_EQ(mgrRole::getUpPrice("1"), 0);
    EXPECT_FLOAT_EQ(mgrRole::getCurValue("1"), 0.5f);
    EXPECT_EQ(collected(), (Ups{{0, 0.5f}, {4, 0.05f}}));
    EXPECT_EQ(logged(plat::LogLevel::Warn, "upgrade [8798] has no up_db rows"), 1);
    // The two non-integer entries, dropped on reading.
    EXPECT_EQ(logged(plat::LogLevel::Warn, "is not an integer"), 2);
    EXPECT_EQ(mgrRole::getUpLevel("5"), 0);
    EXPECT_EQ(mgrRole::getUpLevel("3"), 0);
    // Buying at or past the maximum changes nothing.
    mgrRole::lvup("1");
    EXPECT_EQ(mgrRole::getUpLevel("1"), 9);
}

} // namespace
