// The skill draft on a running fixture battle: which skills a draw may offer, the pools it draws
// from, chests, the experience curve and prices, and one seed giving one run of offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/time/Random.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"

using namespace nwtest;

namespace {

using Ids = std::vector<std::string>;
using Input = mgrSkill::DrawInput;

// One skill record; `extra` holds further members ("\"bRepeat\": true").
std::string skill(const std::string& id, int group, int type = 0, const std::string& extra = "") {
    // The record is JSON text, so `id` goes in without escaping and must hold no quotes or
    // backslashes. `extra` is pasted as it stands after a comma and must be complete members with
    // no comma at either end. skill("8603", 863) gives {"id": "8603", "group": 863, "type": 0}.
    std::string s = R"({"id": ")" + id + R"(", "group": )" + std::to_string(group) + R"(, "type": )" +
                    std::to_string(type);
    if (!extra.empty()) s += ", " + extra;
    return s + "}";
}

// Joins finished records into one JSON array in the order given. An empty list gives "[]".
std::string catalogue(const std::vector<std::string>& records) {
    std::string s = "[";
    // The comma goes before each record except the first, so none trails at the end, which JSON
    // does not allow.
    for (size_t i = 0; i < records.size(); ++i)
        s += (i ? ", " : "") + records[i];
    return s + "]";
}

// Keeps the order and any duplicates of the list, so tests can check both. The pointers must not
// be null.
Ids idsOf(const std::vector<const SkillStruct::sSkill*>& list) {
    Ids out;
    for (const SkillStruct::sSkill* s : list)
        out.push_back(s->id);
    return out;
}

bool has(const Ids& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class SkillDraftBase : public BattleTest {
  protected:
    // The catalogue is handed over before start(), so the battle begins with these skills. An
    // ASSERT that fails inside start() only leaves start(), which is why the result is checked
    // again here. When this runs in SetUp, a fatal failure makes gtest skip the test body.
    void startWith(const std::vector<std::string>& records) {
        BattleFixture::useSkills(catalogue(records));
        start();
        ASSERT_FALSE(HasFatalFailure());
    }
    // Hero skills by id, from the catalogue.
    static std::vector<const SkillStruct::sSkill*> held(const Ids& ids) {
        // An id that the catalogue does not know is dropped without a word, so a mistyped id shows
        // up as a shorter list and not as an error.
        std::vector<const SkillStruct::sSkill*> out;
        for (const std::string& id : ids)
            if (const SkillStruct::sSkill* s = mgrSkill::getSkill(id)) out.push_back(s);
        return out;
    }
    // Count and super quota are both 999, far above the size of these catalogues. The result is
    // therefore everything the filters let through, and a missing id means it was filtered, not
    // that it was unlucky.
    static Ids drawAll(const Input& in) { return idsOf(mgrSkill::randomSkills(in, 999, 999, false)); }
    // The engine takes over the new source and drops the previous one, so the next draw starts at
    // the first scripted value.
    void script(std::vector<float> values, std::vector<int> ints) {
        engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::move(values), std::move(ints)));
    }
    // Searches every line the log still holds, so a line from an earlier step of the same test
    // also counts as a match.
    bool logged(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

// ---- Which skills a draw may offer ----------------------------------------------------------

class SkillDraftFilter : public SkillDraftBase {
  protected:
    void SetUp() override {
        SkillDraftBase::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // 8601 carries no restriction and serves as the control. Most of the others carry one
        // condition each in a group of their own, so one change of the input can free exactly one
        // of them. 8690 and 8691 share group 890 and form its two levels.
        startWith({
            skill("8601", 861),
            skill("8602", 862, 2),
            skill("8603", 863),
            skill("8604", 864, 0, R"("includeSkill": ["8699"])"),
            skill("8605", 865, 0, R"("includeSkill": ["8690", "8691"], "isIncludeAllSkill": true)"),
            skill("8606", 866, 0, R"("excludeSkill": ["8690"])"),
            skill("8607", 867, 0, R"("includeWeapon": ["w_none"])"),
            skill("8608", 868, 0, R"("excludeWeapon": ["w1"])"),
            skill("8609", 869, 0, R"("includeGroup": 880)"),
            skill("8610", 870, 0, R"("bRepeat": true)"),
            skill("8611", 871, 0, R"("includeTower": ["t1"])"),
            skill("8690", 890),
            skill("8691", 890),
            skill("8699", 899),
            skill("8680", 880),
        });
        // The lock is static state and not part of the draw's input. A test that lifts it has to
        // set it again itself.
        mgrSkill::skillLockState["8603"] = true;
    }
    // The hero holds 8690 (group 890 of two levels) and carries weapon w1.
    Input base() const {
        // This input keeps the restricted skills blocked at the same time: 8690 is held, which
        // 8606 excludes, and w1 is carried, which 8608 excludes. What 8604, 8605, 8607 and 8609
        // ask for is absent or incomplete.
        Input in;
        in.heroSkills = held({"8690"});
        in.weapons = {"w1"};
        return in;
    }
};

// Draws once from the untouched base input, where every case must be missing, then once per case
// with only its own obstacle removed. A skill blocked by a second, unintended rule would still be
// missing in that second draw.
TEST_F(SkillDraftFilter, EachSkillIsLeftOutForItsOwnReasonOnly) {
    struct Case {
        const char* id;
        std::function<void(Input&)> lift; // takes its reason away
    };
    const std::vector<Case> cases = {
        {"8603", [](Input&) { mgrSkill::skillLockState["8603"] = false; }},
        {"8604",
         [](Input& in) {
             // 8690 stays in the list so that only the skill 8604 asks for is new.
             in.heroSkills = held({"8690", "8699"});
         }},
        {"8605",
         [](Input& in) {
             // The base already holds 8690, half of what 8605 lists. With isIncludeAllSkill set
             // that is not enough, and adding 8691 completes the list.
             in.heroSkills = held({"8690", "8691"});
         }},
        {"8606", [](Input& in) { in.heroSkills.clear(); }},
        {"8607", [](Input& in) { in.weapons.push_back("w_none"); }},
        {"8608", [](Input& in) { in.weapons.clear(); }},
        {"8609",
         [](Input& in) {
             // includeGroup names a group, not an id. Holding 8680 satisfies it because that
             // record belongs to group 880.
             in.heroSkills = held({"8690", "8680"});
         }},
        {"8690", [](Input& in) { in.heroSkills.clear(); }},
        {"8610", [](Input& in) { in.isPaTaMode = true; }},
        {"8611",
         [](Input& in) {
             // A tower skill needs the mode and a matching tower together, so this case has to
             // change two members.
             in.isTaFangMode = true;
             in.towerIds = {"t1"};
         }},
    };
    const Ids all = drawAll(base());
    EXPECT_TRUE(has(all, "8601"));
    EXPECT_TRUE(has(all, "8691")) << "the next level of a held group";
    EXPECT_FALSE(has(all, "8602")) << "never drawn";
    for (const Case& c : cases) {
        EXPECT_FALSE(has(all, c.id)) << c.id;
        // Each case starts from a fresh input, so what one case lifts does not help the next.
        Input in = base();
        c.lift(in);
        EXPECT_TRUE(has(drawAll(in), c.id)) << c.id;
        // The fresh input does not restore the lock, because the first case changed static state.
        // It is put back after each case.
        mgrSkill::skillLockState["8603"] = true;
    }
}

// 8611 lists tower t1. The rows switch off one requirement at a time: the wall, the mode, and the
// tower. The row with t2 and t1 shows that one match among the chosen towers is enough, and the
// last row that an empty choice offers nothing.
TEST_F(SkillDraftFilter, ATowerSkillNeedsTowerDefenceWithoutAWallAndAChosenTower) {
    struct Case {
        bool taFang, wall;
        Ids towers;
        bool offered;
    };
    const std::vector<Case> cases = {
        {true, false, {"t1"}, true},  {true, true, {"t1"}, false},       {false, false, {"t1"}, false},
        {true, false, {"t2"}, false}, {true, false, {"t2", "t1"}, true}, {true, false, {}, false},
    };
    for (const Case& c : cases) {
        Input in = base();
        in.isTaFangMode = c.taFang;
        in.hasWall = c.wall;
        in.towerIds = c.towers;
        EXPECT_EQ(has(drawAll(in), "8611"), c.offered) << c.taFang << c.wall << c.towers.size();
    }
}

// battleInput() is called again after the list is cleared, which shows that it reads the chosen
// towers at each call and keeps no earlier answer. Clearing also leaves the static list empty
// afterwards.
TEST_F(SkillDraftFilter, TheBattlesDrawReadsTheTowersChosenForTheRun) {
    mgrMap::selectTowerIds = {"t1"};
    EXPECT_EQ(mgrSkill::battleInput().towerIds, (Ids{"t1"}));
    mgrMap::selectTowerIds.clear();
    EXPECT_TRUE(mgrSkill::battleInput().towerIds.empty());
}

// On map 801 an include list must name the map and an exclude list must not. 8620 passes by its
// include list and 8623 because 801 is not among its excluded maps. 8621 belongs to 802 only, and
// 8622 excludes 801.
TEST_F(SkillDraftFilter, TheRunsPoolFollowsTheMapsIncludeAndExcludeLists) {
    // SetUp has already started a battle on the other catalogue, so that one is ended before the
    // skills are replaced.
    bf().endBattle();
    BattleFixture::useSkills(catalogue({
        skill("8620", 920, 0, R"("includeMap": [801])"),
        skill("8621", 921, 0, R"("includeMap": [802])"),
        skill("8622", 922, 0, R"("excludeMap": [801])"),
        skill("8623", 923, 0, R"("excludeMap": [802, 803])"),
    }));
    // The map id has to be set before resetGameState(), which builds the run's pool for that map.
    GameManager::setMapId(kBattleMap);
    mgrSkill::resetGameState();
    Ids pool;
    for (const SkillStruct::sSkill& s : mgrSkill::skillListInGame)
        pool.push_back(s.id);
    // The comparison is exact, so the pool must also keep the order of the catalogue.
    EXPECT_EQ(pool, (Ids{"8620", "8623"}));
}

TEST_F(SkillDraftFilter, AKindOutsideTheThreeAndAGoneDefinitionCountForNothing) {
    bf().endBattle();
    startWith({skill("8650", 850), skill("8651", 851, 5), skill("8652", 850)});
    // An empty input holds nothing that could block 8651 for another reason, so its type 5 alone
    // keeps it out.
    EXPECT_FALSE(has(drawAll(Input{}), "8651"));
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    ASSERT_TRUE(h->addSkill("8650"));
    // A skill whose definition is gone: skipped, not read.
    h->skillList.push_back(std::make_unique<EntitySkill>("8659", nullptr));
    // The hero's list now also holds an entry without a definition. battleInput() must leave it
    // out, so just 8650 remains.
    const Input in = mgrSkill::battleInput();
    ASSERT_EQ(in.heroSkills.size(), 1u);
    EXPECT_EQ(in.heroSkills[0]->id, "8650");
    // This overload takes no input and draws for the running battle. Nine cards are asked for, but
    // 8650 is held and 8651 is of a kind that is not drawn, so 8652, the next level of group 850,
    // is all there is.
    const Ids got = idsOf(mgrSkill::randomSkills(9, 0, false));
    EXPECT_EQ(got, (Ids{"8652"}));
    // The entry without a definition is taken out again before the fixture tears the battle down.
    h->skillList.pop_back();
}

// ---- The pools --------------------------------------------------------------------------------

class SkillDraftPools : public SkillDraftBase {
  protected:
    // There are seven weapon groups and eight item groups, more than the six of each that the
    // limit tests fill. A new group is therefore still there to be refused. Ids read group_level,
    // so 930_2 is the upgrade of 930_1.
    void SetUp() override {
        SkillDraftBase::SetUp();
        if (HasFatalFailure()) return;
        std::vector<std::string> records;
        // Weapon groups 930..936 of two levels, item groups 940..947 of two levels.
        for (int g = 930; g <= 936; ++g)
            for (int l = 1; l <= 2; ++l)
                records.push_back(skill(std::to_string(g) + "_" + std::to_string(l), g));
        // Type 1 makes these item skills. The weapon groups above use the default type 0.
        for (int g = 940; g <= 947; ++g)
            for (int l = 1; l <= 2; ++l)
                records.push_back(skill(std::to_string(g) + "_" + std::to_string(l), g, 1));
        records.push_back(skill("s1", 950, 0, R"("bSuper": true)"));
        records.push_back(skill("s2", 951, 0, R"("bSuper": true)"));
        records.push_back(skill("r1", 960, 0, R"("bRepeat": true)"));
        startWith(records);
    }
};

// Each group here has two levels, so 930_1 with 930_2 is complete and r1 appears. Adding 931_1
// opens a second, incomplete group and r1 goes away again. With isPaTaMode set it is offered even
// though 930 is incomplete.
TEST_F(SkillDraftPools, RepeatablesOnlyOnceEveryHeldGroupIsCompleteOrInTheClimb) {
    struct Case {
        Ids hero;
        bool paTa;
        bool offered;
    };
    const std::vector<Case> cases = {
        {{"930_1"}, false, false},
        {{"930_1", "930_2"}, false, true},
        {{"930_1", "930_2", "931_1"}, false, false},
        {{"930_1"}, true, true},
        {{}, false, true}, // nothing held: nothing incomplete
    };
    for (const Case& c : cases) {
        Input in;
        in.heroSkills = held(c.hero);
        in.isPaTaMode = c.paTa;
        EXPECT_EQ(has(drawAll(in), "r1"), c.offered) << c.hero.size() << c.paTa;
    }
}

TEST_F(SkillDraftPools, SixWeaponsOfferNoNewWeaponGroupButSupersAndUpgrades) {
    Input in;
    in.heroSkills = held({"930_1"});
    // The limit looks at the weapons carried, not at the weapon skills held: only one weapon skill
    // is held here, yet six weapon ids close the pool of new weapon groups.
    in.weapons = {"w1", "w2", "w3", "w4", "w5", "w6"};
    const Ids all = drawAll(in);
    EXPECT_TRUE(has(all, "930_2"));
    EXPECT_FALSE(has(all, "931_1"));
    EXPECT_TRUE(has(all, "s1"));
    EXPECT_TRUE(has(all, "940_1")) << "items are not weapons";
    // Five weapons leave a place free, and the same skill that was refused above is offered.
    in.weapons.pop_back();
    EXPECT_TRUE(has(drawAll(in), "931_1"));
}

// Unlike the weapon limit, this one counts the item groups among the held skills. Dropping 945_1
// leaves five groups, and 946_1 becomes available.
TEST_F(SkillDraftPools, SixItemGroupsOfferNoNewItemGroup) {
    Input in;
    in.heroSkills = held({"940_1", "941_1", "942_1", "943_1", "944_1", "945_1"});
    const Ids all = drawAll(in);
    EXPECT_TRUE(has(all, "940_2"));
    EXPECT_FALSE(has(all, "946_1"));
    EXPECT_TRUE(has(all, "931_1"));
    in.heroSkills.pop_back();
    EXPECT_TRUE(has(drawAll(in), "946_1"));
}

// Three cards with a super quota of 1 leave two places, and the two held weapon groups have just
// two upgrades to fill them. The last argument is true here and both upgrades come in every round,
// while the chance test passes false and sometimes gets a new skill.
TEST_F(SkillDraftPools, TheSuperQuotaComesFirstThenUpgradesWithoutDuplicates) {
    Input in;
    in.heroSkills = held({"930_1", "931_1"});
    // The choice of super and the order of the upgrades are random. Twenty rounds give a duplicate
    // or a stray new skill a fair chance to show.
    for (int round = 0; round < 20; ++round) {
        const Ids got = idsOf(mgrSkill::randomSkills(in, 3, 1, true));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_TRUE(got[0] == "s1" || got[0] == "s2") << got[0];
        EXPECT_EQ(Ids(got.begin() + 1, got.end()) == (Ids{"930_2", "931_2"}) ||
                      Ids(got.begin() + 1, got.end()) == (Ids{"931_2", "930_2"}),
                  true)
            << got[1] << " " << got[2];
    }
    // A quota larger than the supers: each once.
    const Ids got = idsOf(mgrSkill::randomSkills(in, 2, 5, false));
    // The count still bounds the result: a quota of 5 does not turn two cards into more.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0], got[1]);
}

// A modifier that takes the weight to 0 removes an ordinary skill from the draw. s1 gets -5 and
// stays, because supers are not dropped by their weight.
TEST_F(SkillDraftPools, AModifierBelowOneDropsASkillButNotASuper) {
    mgrSkill::addModify("931_1", -1);
    mgrSkill::addModify("s1", -5);
    mgrSkill::addModify("932_1", -3);
    // -3 and +3 sum to 0, which leaves the skill in the pool. The -3 alone would drop it, as -1
    // does with 931_1.
    mgrSkill::addModify("932_1", 3);
    const Ids all = drawAll(Input{});
    EXPECT_FALSE(has(all, "931_1"));
    EXPECT_TRUE(has(all, "s1"));
    EXPECT_TRUE(has(all, "932_1")) << "the modifiers add up";
    EXPECT_EQ(mgrSkill::getSkillWeight(*mgrSkill::getSkill("931_1")), 0);
    // The modifiers are static and would otherwise carry over. resetGameState() clears them for
    // the next run.
    mgrSkill::resetGameState();
    EXPECT_TRUE(has(drawAll(Input{}), "931_1")) << "a new run has no modifiers";
}

// The pairs of rows close in on the chance from both sides: with luck 1 it lies between 0.19 and
// 0.21 after level 1, and between 0.49 and 0.51 after level 2. With luck 5 even 1.0 upgrades, and
// with luck of 0 or less even a roll of 0 does not.
TEST_F(SkillDraftPools, TheUpgradeChanceFollowsTheLastLevelAndTheLuck) {
    struct Case {
        int lastLevel;
        float luck;
        float uniform;
        bool upgrade;
    };
    const std::vector<Case> cases = {
        {1, 1, 0.19f, true}, {1, 1, 0.21f, false}, {2, 1, 0.49f, true}, {2, 1, 0.51f, false},
        {3, 5, 0.99f, true}, {4, 5, 1.0f, true},   {1, 0, 0.0f, false}, {2, -1, 0.0f, false},
    };
    Input in;
    in.heroSkills = held({"930_1"});
    for (const Case& c : cases) {
        in.lastExpLevel = c.lastLevel;
        in.luck = c.luck;
        // A new scripted source for each case makes its uniform value the first one the draw
        // reads.
        script({c.uniform}, {1});
        // With one place and no super quota the single id shows which way the roll went. 930_2 is
        // the only upgrade possible, since 930_1 is the only skill held.
        const Ids got = idsOf(mgrSkill::randomSkills(in, 1, 0, false));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0] == "930_2", c.upgrade) << c.lastLevel << " " << c.luck << " " << c.uniform;
    }
}

// Six weapons and six held item groups close both pools of new groups, and r1 stays out because
// held groups are incomplete. That leaves one weapon upgrade, six item upgrades and two supers, 9
// in all, so asking for 50 returns 9.
TEST_F(SkillDraftPools, TheResultHoldsTheCountOrWhatThePoolsSupply) {
    struct Case {
        int count;
        size_t size;
    };
    Input in;
    in.weapons = {"w1", "w2", "w3", "w4", "w5", "w6"};
    in.heroSkills = held({"930_1", "940_1", "941_1", "942_1", "943_1", "944_1", "945_1"});
    // Supply: 930_2, 940_2..945_2, s1, s2.
    for (const Case& c : std::vector<Case>{{0, 0}, {3, 3}, {9, 9}, {50, 9}}) {
        // The quota is held to the count, so the row with 0 cards also asks for 0 supers.
        const Ids got = idsOf(mgrSkill::randomSkills(in, c.count, std::min(2, c.count), false));
        EXPECT_EQ(got.size(), c.size) << c.count;
        Ids sorted = got;
        // std::unique only compares neighbours, so the ids are sorted first. If it returns the end
        // iterator, nothing was a duplicate.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::unique(sorted.begin(), sorted.end()) == sorted.end()) << c.count;
    }
}

// Luck 1 or less gives three cards even with a roll of 0. Luck 5 gives the fourth at 0.5 but not
// at 0.9, so its chance lies between the two.
TEST_F(SkillDraftPools, TheLevelUpOfferHasAFourthCardOnlyWithLuck) {
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    struct Case {
        float luck;
        float uniform;
        size_t cards;
    };
    for (const Case& c : std::vector<Case>{{1, 0, 3}, {5, 0.5f, 4}, {5, 0.9f, 3}, {0, 0, 3}, {-2, 0, 3}}) {
        h->luckValue_ = c.luck;
        script({c.uniform}, {1});
        // Recorded calls pile up over the loop. Clearing them makes the count below that of this
        // case alone.
        Seams::clearCalls();
        mgrSkill::alertSkillPanel(false);
        const auto shown = Seams::callsOf("Panel_shengji");
        ASSERT_EQ(shown.size(), 1u) << c.luck;
        EXPECT_EQ(std::any_cast<Ids>(shown[0].args.at(0)).size(), c.cards) << c.luck << " " << c.uniform;
    }
}

TEST_F(SkillDraftPools, AnEmptyOfferOpensNoScreen) {
    // Emptying the run's pool, and not the catalogue, is enough to leave the draw without
    // candidates.
    mgrSkill::skillListInGame.clear();
    Seams::clearCalls();
    mgrSkill::alertSkillPanel(false);
    EXPECT_TRUE(Seams::callsOf("Panel_shengji").empty());
    EXPECT_TRUE(logged("----- 没有技能可随"));
}

TEST_F(SkillDraftPools, TheDeveloperListLeavesNoPauseBitWhileItIsNotShown) {
    Seams::clearCalls();
    mgrSkill::alertSkillPanel(true);
    // The mask picks out the editor's own bit, so other reasons to pause do not disturb the check.
    EXPECT_EQ(GameManager::pauseFlag & mgrSkill::PAUSE_EDITOR, 0);
    const auto opened = Seams::callsOf("EditorList.openList");
    ASSERT_EQ(opened.size(), 1u);
    const Ids labels = std::any_cast<Ids>(opened[0].args.at(0));
    ASSERT_FALSE(labels.empty());
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
}

TEST_F(SkillDraftPools, TheShopKeepsItsOfferUntilTheNextDrawAndListsThePotionsById) {
    // Both lists are emptied first, because an offer already there would be kept instead of drawn.
    mgrSkill::shopSkillList.reset();
    mgrSkill::shopWaterList.reset();
    Seams::clearCalls();
    mgrSkill::alertSkillShopPanel();
    ASSERT_TRUE(mgrSkill::shopSkillList);
    EXPECT_EQ(mgrSkill::shopSkillList->size(), static_cast<size_t>(db::game_cnf::shop_item_count));
    const std::string first = mgrSkill::shopSkillList->front().id;
    EXPECT_TRUE(first == "s1" || first == "s2") << "one super first";
    ASSERT_TRUE(mgrSkill::shopWaterList);
    // Every potion row is listed, so the size matches the table.
    EXPECT_EQ(mgrSkill::shopWaterList->size(), db::get_water_db_map().size());
    EXPECT_TRUE(
        std::is_sorted(mgrSkill::shopWaterList->begin(), mgrSkill::shopWaterList->end(),
                       [](const db_d::water_db* a, const db_d::water_db* b) { return a->id < b->id; }));
    EXPECT_EQ(Seams::callsOf("Panel_shop").size(), 1u);
    Ids offer;
    for (const SkillStruct::sSkill& sk : *mgrSkill::shopSkillList)
        offer.push_back(sk.id);
    // Nothing was reset in between, so the second opening must show the same ids in the same
    // order.
    mgrSkill::alertSkillShopPanel();
    Ids again;
    for (const SkillStruct::sSkill& sk : *mgrSkill::shopSkillList)
        again.push_back(sk.id);
    EXPECT_EQ(again, offer) << "a second opening keeps the offer";
}

// ---- Chests --------------------------------------------------------------------------------------

class ChestDraw : public SkillDraftBase {
  protected:
    void SetUp() override {
        SkillDraftBase::SetUp();
        if (HasFatalFailure()) return;
        // Five ordinary skills and one super, each alone in its group, so a skill that was given
        // cannot come back as an upgrade.
        startWith({skill("8630", 830), skill("8631", 831), skill("8632", 832), skill("8633", 833),
                   skill("8634", 834), skill("8635", 835, 0, R"("bSuper": true)")});
    }
    // Reads the latest chest panel. An empty result may mean an empty chest or no panel at all, so
    // a test that needs to tell them apart counts the calls as well.
    Ids opened() const {
        const auto shown = Seams::callsOf("Panel_baoxiang");
        return shown.empty() ? Ids{} : std::any_cast<Ids>(shown.back().args.at(0));
    }
};

TEST_F(ChestDraw, TheChestWeightsFollowTheLuck) {
    struct Case {
        float luck;
        std::vector<int> weights;
    };
    // The weights need not add up to a fixed total: luck 1 gives 881 + 100 + 19 = 1000, luck 2
    // gives 600 + 520 = 1120. From luck 0.5 down all the weight sits on the first chest.
    for (const Case& c : std::vector<Case>{{1, {881, 100, 19}},
                                           {2, {0, 600, 520}},
                                           {0.5f, {1000, 0, 0}},
                                           {0, {1000, 0, 0}},
                                           {-1, {1000, 0, 0}}})
        EXPECT_EQ(mgrSkill::boxWeights(c.luck), c.weights) << c.luck;
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    // With this luck the other two weights are 0, so no scripted roll is needed to be sure of
    // Box1.
    for (float luck : {0.5f, 0.0f}) {
        h->luckValue_ = luck;
        EXPECT_EQ(mgrSkill::dropBox(), EntityDropType::Box1) << luck;
    }
    EXPECT_TRUE(logged("幸运值:0.50 0"));
    h->luckValue_ = 1;
    // Luck 1 has the weights 881, 100 and 19. A roll of 882 lies just past the first chest, and
    // 982 just past the second, whose range ends at 881 + 100 = 981.
    script({0}, {882});
    EXPECT_EQ(mgrSkill::dropBox(), EntityDropType::Box2);
    script({0}, {982});
    EXPECT_EQ(mgrSkill::dropBox(), EntityDropType::Box3);
}

// The number shown is rounded down to 5, 3 or 1, depending on the chest and on what the pool can
// supply. A Box2 with two skills shows one, and a Box3 with four shows three. With no supply the
// panel still opens, with an empty list.
TEST_F(ChestDraw, AChestShowsOneThreeOrFiveAndGivesThemInOrder) {
    struct Case {
        EntityDropType box;
        int supply;
        size_t shown;
    };
    const std::vector<Case> cases = {
        {EntityDropType::Box1, 2, 1}, {EntityDropType::Box2, 2, 1}, // 2 drawn
        {EntityDropType::Box2, 4, 3}, {EntityDropType::Box3, 4, 3}, // 4 drawn
        {EntityDropType::Box3, 6, 5}, {EntityDropType::Box3, 0, 0},
    };
    // Each case draws from skills of its own, so the hero's earlier gains do not count.
    std::vector<std::string> records;
    // Groups are spaced ten apart per case, and no case needs more than six. Skill c2_3 gets 840 +
    // 20 + 3 = 863, so no two records share a group.
    for (size_t i = 0; i < cases.size(); ++i)
        for (int k = 0; k < cases[i].supply; ++k)
            records.push_back(
                skill("c" + std::to_string(i) + "_" + std::to_string(k), 840 + static_cast<int>(i) * 10 + k));
    bf().endBattle();
    startWith(records);
    Hero* h = bf().hero();
    ASSERT_TRUE(h);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        mgrSkill::skillListInGame.clear();
        // rfind with position 0 tests for a prefix. Only this case's skills go into the run's
        // pool, which limits the supply to the number in its row.
        for (const SkillStruct::sSkill& s : mgrSkill::skillList)
            if (s.id.rfind("c" + std::to_string(i) + "_", 0) == 0) mgrSkill::skillListInGame.push_back(s);
        const size_t before = h->skillList.size();
        Seams::clearCalls();
        mgrSkill::alertBox(c.box);
        const Ids shown = opened();
        ASSERT_EQ(Seams::callsOf("Panel_baoxiang").size(), 1u);
        EXPECT_EQ(shown.size(), c.shown) << i;
        // The chest has already given the skills when alertBox() returns. They are appended to the
        // hero's list in the order in which the panel shows them.
        ASSERT_EQ(h->skillList.size(), before + shown.size());
        for (size_t k = 0; k < shown.size(); ++k)
            EXPECT_EQ(h->skillList[before + k]->skillId, shown[k]);
    }
}

TEST_F(ChestDraw, OneSuperOnceTheMapsMinutesHavePassed) {
    // Map 801: supMin 8.
    GameManager::gameTime = 0;
    Seams::clearCalls();
    // At time 0 the super must stay out, and the ordinary skills shown here are also given to the
    // hero.
    mgrSkill::alertBox(EntityDropType::Box2);
    EXPECT_FALSE(has(opened(), "8635"));
    GameManager::gameTime = 8 * 60;
    // Checks the time condition by itself, so a missing super below points to the draw and not to
    // the clock. The limit is in minutes and gameTime in seconds, hence 8 * 60 = 480.
    ASSERT_TRUE(GameManager::canRandomSuperWeapon());
    Seams::clearCalls();
    mgrSkill::alertBox(EntityDropType::Box2);
    const Ids shown = opened();
    // A first chest that gave three of the five ordinary skills leaves two. The super is the third
    // card and must come first.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "8635");
}

// ---- Curve and prices ------------------------------------------------------------------------

class ExpCurve : public SkillDraftBase {
  protected:
    void TearDown() override {
        // The table is shared by all tests, so the original rows go back before the base class
        // tears down.
        db::allDbs().exp_db = saved;
        SkillDraftBase::TearDown();
    }
    // The copy is made when the fixture object is constructed, before SetUp and the test body can
    // change any row.
    db_d::exp_db_map saved = db::allDbs().exp_db;
};

// Level 3 is the last one here. A level without a further step answers -1 for the need and a null
// row, and so do arguments below the range, which callers must tell from a real value.
TEST_F(ExpCurve, TheLastLevelHasNoNeedAndNoRow) {
    start();
    ASSERT_EQ(mgrSkill::maxLevel, 3);
    EXPECT_FLOAT_EQ(mgrSkill::getExpValue(2), 20);
    EXPECT_EQ(mgrSkill::getExpValue(3), -1);
    EXPECT_EQ(mgrSkill::getExpValue(-1), -1);
    ASSERT_TRUE(mgrSkill::getExpDb(2));
    EXPECT_EQ(mgrSkill::getExpDb(2)->level, "2");
    EXPECT_EQ(mgrSkill::getExpDb(3), nullptr);
    EXPECT_EQ(mgrSkill::getExpDb(0), nullptr);
}

TEST_F(ExpCurve, AnUnknownColumnStopsLevelling) {
    // Map 803 names a column that the table does not have. Only create() is used, as the effect on
    // the battle's maxExp is already there without a full start.
    ASSERT_TRUE(bf().create("803", kBattleHero));
    EXPECT_EQ(mgrSkill::curExpKey, "value9");
    EXPECT_EQ(mgrSkill::getExpValue(1), -1);
    EXPECT_TRUE(logged("找不到经验表的key:value9"));
    EXPECT_LE(GameManager::maxExp, 0);
}

TEST_F(ExpCurve, AGapEndsTheCurveBeforeIt) {
    auto& rows = db::allDbs().exp_db;
    rows.clear();
    // The rows get 10, 20 and 40 in value0, and level 3 is left out on purpose.
    for (int level : {1, 2, 4}) {
        db_d::exp_db r;
        r.level = std::to_string(level);
        r.value0 = static_cast<float>(level * 10);
        rows.set(r.level, r);
    }
    // The curve is derived from the table, so it has to be prepared again after the rows change.
    mgrSkill::prepareCurve();
    EXPECT_EQ(mgrSkill::maxLevel, 2);
    EXPECT_TRUE(logged("exp_db: no row \"3\""));
    mgrSkill::curExpKey = "value0";
    // The need at level 1 is the value of row 2, which is 2 * 10 = 20. At level 2 the search would
    // want row 3, which is the gap, so the answer is -1.
    EXPECT_FLOAT_EQ(mgrSkill::getExpValue(1), 20);
    EXPECT_EQ(mgrSkill::getExpValue(2), -1);
    EXPECT_EQ(mgrSkill::getExpDb(2), nullptr);
}

TEST_F(ExpCurve, PricesComeFromTheMapsColumnElse9999) {
    start();
    const db_d::skill_db_map prices = db::allDbs().skill_db;
    db_d::skill_db row;
    row.id = "8640";
    row.price0 = 30;
    row.price1 = 45;
    db::allDbs().skill_db.set("8640", row);
    // Prices are read from prepared data, so the new row counts only after this call. The same
    // call follows the restore at the end.
    mgrSkill::preparePrices();
    // mapDb is a plain pointer that is turned to a local copy below. The original is kept because
    // it must be back in place before `map` goes out of scope.
    const db_d::map_db* keep = GameManager::mapDb;
    db_d::map_db map = *keep;
    struct Case {
        const char* priceKey;
        const char* skill;
        int price;
        bool hasMap;
    };
    // The fallback of 9999 covers three separate gaps: a column that does not exist, a skill
    // without a row, and no map at all.
    for (const Case& c : std::vector<Case>{{"price0", "8640", 30, true},
                                           {"price1", "8640", 45, true},
                                           {"price7", "8640", 9999, true},
                                           {"price0", "no_row", 9999, true},
                                           {"price0", "8640", 9999, false}}) {
        map.priceKey = c.priceKey;
        GameManager::mapDb = c.hasMap ? &map : nullptr;
        // EXPECT and not ASSERT matters here: a failed price must not leave the function before
        // the map pointer and the table are restored.
        EXPECT_EQ(mgrSkill::getSkillPrice(c.skill), c.price) << c.priceKey << " " << c.skill;
    }
    GameManager::mapDb = keep;
    db::allDbs().skill_db = prices;
    mgrSkill::preparePrices();
}

// ---- One seed, one run -----------------------------------------------------------------------

class SkillDraftReplay : public SkillDraftBase {
  protected:
    // Collects what chance decides in one run. chests and chestSkills are filled in step, so equal
    // indices belong to the same chest.
    struct Run {
        std::vector<Ids> offers;
        std::vector<EntityDropType> chests;
        std::vector<Ids> chestSkills;
    };
    // Plays a whole run with a fixed way of choosing, so that the seed is the only thing that can
    // differ between two calls.
    Run play(uint64_t seed) {
        std::vector<std::string> records;
        // Twelve groups of three levels with weights 1 to 12. Every third group holds items, which
        // gives four item groups and eight weapon groups.
        for (int g = 1; g <= 12; ++g)
            for (int l = 1; l <= 3; ++l)
                records.push_back(skill("g" + std::to_string(g) + "_" + std::to_string(l), 8600 + g,
                                        g % 3 == 0 ? 1 : 0, "\"weight\": " + std::to_string(g)));
        records.push_back(skill("sup1", 8690, 0, R"("bSuper": true)"));
        records.push_back(skill("rep1", 8691, 0, R"("bRepeat": true)"));
        BattleFixture::useSkills(catalogue(records));
        start();
        Run run;
        // gtest's ASSERT macros need a function that returns void, so the failure is checked by
        // hand and an empty run returned.
        if (HasFatalFailure()) return run;
        // Seeding after start() makes the sequence begin at the first level-up, whatever random
        // values the start itself used.
        engine().setRandom(std::make_unique<plat::Random>(seed));
        mgrSkill::curExpKey = "value0";
        // A flat curve of forty entries keeps twenty level-ups well away from the last level,
        // where levelling would end.
        mgrSkill::expValues["value0"] = std::vector<float>(40, 5.0f);
        mgrSkill::maxLevel = 40;
        Hero* h = bf().hero();
        for (int i = 0; i < 20; ++i) {
            Seams::clearCalls();
            // Adds exactly what the current level needs, so each pass raises the hero by one level
            // and should open one panel.
            gm().addExp(GameManager::maxExp);
            const auto shown = Seams::callsOf("Panel_shengji");
            // Anything other than one panel ends the loop early. The test notices because it
            // asserts twenty offers.
            if (shown.size() != 1) break;
            const Ids ids = std::any_cast<Ids>(shown[0].args.at(0));
            run.offers.push_back(ids);
            // The scripted hero takes the first card.
            if (h && !ids.empty()) h->addSkill(ids[0]);
        }
        for (int i = 0; i < 5; ++i) {
            const EntityDropType box = mgrSkill::dropBox();
            run.chests.push_back(box);
            Seams::clearCalls();
            // The chest gives its skills to the hero, so later chests draw from a changed state
            // and one difference carries on.
            mgrSkill::alertBox(box);
            const auto shown = Seams::callsOf("Panel_baoxiang");
            run.chestSkills.push_back(shown.empty() ? Ids{} : std::any_cast<Ids>(shown[0].args.at(0)));
        }
        // Ends the battle so that play() can be called again within the same test.
        bf().endBattle();
        return run;
    }
};

TEST_F(SkillDraftReplay, OneSeedGivesOneRunAnotherSeedAnother) {
    const Run a = play(8601);
    // Makes sure the run went its full length. Otherwise two runs that both stopped early would
    // count as equal.
    ASSERT_EQ(a.offers.size(), 20u);
    const Run b = play(8601);
    const Run c = play(8602);
    EXPECT_EQ(a.offers, b.offers);
    EXPECT_EQ(a.chests, b.chests);
    EXPECT_EQ(a.chestSkills, b.chestSkills);
    // A difference in either list is enough, since two seeds may happen to agree in one of them.
    EXPECT_TRUE(a.offers != c.offers || a.chestSkills != c.chestSkills);
}

} // namespace
