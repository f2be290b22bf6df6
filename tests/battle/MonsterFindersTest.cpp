// The director's target searches: the nearest monsters in 0.01 steps up to 10.24, the tie rule,
// the filters, the single-exclusion form, the random on-screen monster and the clear-outs.
#include <cmath>
#include <memory>
#include <vector>

#include "battle/BattleWorldTest.h"
#include "battle/FactoryProbes.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"

namespace {

using nwtest::ProbeMonster;

class MonsterFinders : public nwtest::BattleWorldTest {
  protected:
    void SetUp() override {
        BattleWorldTest::SetUp();
        gm = std::make_unique<GameManager>();
        savedRect = GameMap::screenRect;
        savedContains = EntityBase::screenContains;
        GameMap::screenRect = plat::Rect{-5, -5, 10, 10};
        EntityBase::screenContains = [](plat::Vec2 p) { return GameMap::screenRect.contains(p); };
    }
    void TearDown() override {
        GameMap::screenRect = savedRect;
        EntityBase::screenContains = savedContains;
        gm.reset();
        monsters.clear();
        BattleWorldTest::TearDown();
    }
    // A listed enemy at `at`.
    ProbeMonster* add(plat::Vec2 at) {
        monsters.push_back(std::make_unique<ProbeMonster>());
        ProbeMonster* m = monsters.back().get();
        m->body.setBornPosition(at);
        gm->monsterList.Add(m);
        return m;
    }
    // A search around `center` for `count` within `radius`.
    std::vector<IBattleMonster*> nearest(plat::Vec2 center, int count, float radius = 600,
                                         const MonsterSet* except = nullptr) {
        gm->findNearestMonster(center, radius, count, out, except);
        return out;
    }

    std::unique_ptr<GameManager> gm;
    std::vector<std::unique_ptr<ProbeMonster>> monsters;
    std::vector<IBattleMonster*> out;
    plat::Rect savedRect;
    bool (*savedContains)(plat::Vec2) = nullptr;
};

TEST_F(MonsterFinders, ReachEndsAtTenPointTwoFourWhateverTheRadius) {
    struct Case {
        float distance;
        bool found;
    };
    for (const Case c : {Case{10.23f, true}, Case{10.25f, false}, Case{0.0f, true}, Case{599.0f, false}}) {
        SCOPED_TRACE(c.distance);
        monsters.clear();
        gm = std::make_unique<GameManager>();
        // Off the axes, so the distance is not a plain coordinate.
        ProbeMonster* m = add({5 + c.distance * 0.6f, -3 + c.distance * 0.8f});
        const auto found = nearest({5, -3}, 1);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found && !found.empty()) {
            EXPECT_EQ(found[0], m);
        }
    }
}

TEST_F(MonsterFinders, OneBucketPerHundredthKeepsTheMonsterNearerTheFront) {
    ProbeMonster* front = add({3.001f, 0});
    ProbeMonster* back = add({3.009f, 0});
    ProbeMonster* beyond = add({0, 4.5f});
    ProbeMonster* farther = add({-6, 0});
    EXPECT_EQ(nearest({0, 0}, 2), (std::vector<IBattleMonster*>{front, beyond}));
    EXPECT_EQ(nearest({0, 0}, 10), (std::vector<IBattleMonster*>{front, beyond, farther}));
    (void)back;
}

TEST_F(MonsterFinders, ResultsAreNearestFirstAndStopAtCount) {
    ProbeMonster* d5 = add({0, 5});
    ProbeMonster* d1 = add({1, 0});
    ProbeMonster* d3 = add({-3, 0});
    ProbeMonster* d2 = add({0, -2});
    EXPECT_EQ(nearest({0, 0}, 1), (std::vector<IBattleMonster*>{d1}));
    EXPECT_EQ(nearest({0, 0}, 3), (std::vector<IBattleMonster*>{d1, d2, d3}));
    EXPECT_EQ(nearest({0, 0}, 4, 2.5f), (std::vector<IBattleMonster*>{d1, d2}));
    EXPECT_EQ(nearest({0, 5}, 1), (std::vector<IBattleMonster*>{d5}));
}

TEST_F(MonsterFinders, CountZeroOrBelowGivesAnEmptyList) {
    add({1, 0});
    for (int count : {0, -1}) {
        out = {nullptr, nullptr};
        gm->findNearestMonster(plat::Vec2{0, 0}, 600, count, out, nullptr);
        EXPECT_TRUE(out.empty()) << count;
    }
}

TEST_F(MonsterFinders, EarlierSearchesLeaveNothingBehind) {
    ProbeMonster* a = add({0.5f, 0});
    ASSERT_EQ(nearest({0, 0}, 1).size(), 1u);
    a->body.isDead = true;
    EXPECT_TRUE(nearest({0, 0}, 5).empty());
    ProbeMonster* b = add({2, 0});
    EXPECT_EQ(nearest({0, 0}, 5), (std::vector<IBattleMonster*>{b}));
}

TEST_F(MonsterFinders, SkipsTheDeadOtherRolesTheHiddenAndTheExcluded) {
    struct Case {
        const char* name;
        void (*set)(ProbeMonster&);
        bool found;
    };
    const Case cases[] = {
        {"enemy", [](ProbeMonster&) {}, true},
        {"dead", [](ProbeMonster& m) { m.body.isDead = true; }, false},
        {"object", [](ProbeMonster& m) { m.type = RoleType::Object; }, false},
        {"building", [](ProbeMonster& m) { m.type = RoleType::Building; }, false},
        {"invisible", [](ProbeMonster& m) { m.invisible = true; }, false},
        {"invisible but revealed",
         [](ProbeMonster& m) {
             m.invisible = true;
             m.showFlag = 1;
         },
         true},
        {"revealed but visible anyway", [](ProbeMonster& m) { m.showFlag = -1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        monsters.clear();
        gm = std::make_unique<GameManager>();
        ProbeMonster* m = add({1, 1});
        c.set(*m);
        ProbeMonster* other = add({4, 0});
        const auto found = nearest({0, 0}, 2);
        EXPECT_EQ(found,
                  c.found ? (std::vector<IBattleMonster*>{m, other}) : (std::vector<IBattleMonster*>{other}));
    }
}

TEST_F(MonsterFinders, ExclusionSetsAndTheSingleExclusionForm) {
    ProbeMonster* a = add({1, 0});
    ProbeMonster* b = add({2, 0});
    ProbeMonster* c = add({3, 0});
    MonsterSet except;
    except.insert(a);
    except.insert(c);
    EXPECT_EQ(nearest({0, 0}, 3, 600, &except), (std::vector<IBattleMonster*>{b}));
    MonsterSet none;
    EXPECT_EQ(nearest({0, 0}, 3, 600, &none), (std::vector<IBattleMonster*>{a, b, c}));

    gm->findNearestMonster(plat::Vec3{0, 0, 7}, 600, 3, out, a);
    EXPECT_EQ(out, (std::vector<IBattleMonster*>{b, c}));
    gm->findNearestMonster(plat::Vec3{0, 0, 0}, 600, 3, out, static_cast<const IBattleMonster*>(nullptr));
    EXPECT_EQ(out, (std::vector<IBattleMonster*>{a, b, c}));
    // The scratch set holds only the latest exclusion.
    gm->findNearestMonster(plat::Vec3{0, 0, 0}, 600, 3, out, b);
    EXPECT_EQ(out, (std::vector<IBattleMonster*>{a, c}));
}

TEST_F(MonsterFinders, RandomMonsterIsAQualifyingOneOnScreen) {
    EXPECT_EQ(gm->findRndOneMonsterInMap(nullptr), nullptr);
    add({20, 0});                           // off screen
    add({1, 1})->body.isDead = true;        // dead
    add({2, 2})->type = RoleType::Object;   // not an enemy
    add({-2, 2})->invisible = true;         // hidden
    ProbeMonster* excluded = add({-1, -1}); // excluded
    MonsterSet except;
    except.insert(excluded);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gm->findRndOneMonsterInMap(&except), nullptr);
    ProbeMonster* ok = add({3, -3});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gm->findRndOneMonsterInMap(&except), ok);
}

TEST_F(MonsterFinders, RandomMonsterStartsAtARandomPlace) {
    std::vector<ProbeMonster*> all;
    for (int i = 0; i < 4; ++i)
        all.push_back(add({static_cast<float>(i), 0}));
    std::vector<int> seen(all.size(), 0);
    for (int i = 0; i < 200; ++i) {
        IBattleMonster* m = gm->findRndOneMonsterInMap(nullptr);
        for (size_t k = 0; k < all.size(); ++k)
            if (m == all[k]) ++seen[k];
    }
    for (size_t k = 0; k < all.size(); ++k)
        EXPECT_GT(seen[k], 0) << k;
}

TEST_F(MonsterFinders, ClearOutsTouchOnlyLiveEnemies) {
    db_d::role_db killable;
    killable.bKill = true;
    db_d::role_db sturdy;
    ProbeMonster* onScreen = add({1, 1});
    onScreen->row = &killable;
    ProbeMonster* offScreen = add({30, 0});
    offScreen->row = &killable;
    ProbeMonster* noKill = add({2, 0});
    noKill->row = &sturdy;
    ProbeMonster* object = add({0, 2});
    object->row = &killable;
    object->type = RoleType::Object;
    ProbeMonster* dead = add({0, -2});
    dead->row = &killable;
    dead->body.isDead = true;

    gm->killAllVisibleMonster();
    EXPECT_EQ(onScreen->deadCalls, 1);
    EXPECT_EQ(offScreen->deadCalls, 0);
    EXPECT_EQ(noKill->deadCalls, 0);
    EXPECT_EQ(object->deadCalls, 0);
    EXPECT_EQ(dead->deadCalls, 0);

    gm->removeAllMonster();
    EXPECT_TRUE(onScreen->removes.empty()) << "dead by now";
    EXPECT_EQ(offScreen->removes, (std::vector<float>{0}));
    EXPECT_EQ(noKill->removes, (std::vector<float>{0}));
    EXPECT_TRUE(object->removes.empty());
    EXPECT_TRUE(dead->removes.empty());
}

} // namespace
