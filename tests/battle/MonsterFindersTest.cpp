// The director's target searches: the nearest monsters in 0.01 steps up to 10.24, the tie rule,
// the filters, the single-exclusion form, the random on-screen monster and the clear-outs, on real
// monsters of the fixture battle.
#include <cmath>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "combat/Monster.h"

namespace {

using nwtest::kBattleMonster;

// How the searches treat these ids: the killable one is an ordinary enemy that gets found, the
// object and the building have another role and are passed over, and the hidden one is skipped
// until it is revealed. The sturdy one survives the kill-all but not the remove-all.
constexpr const char* kKillable = "8920";
constexpr const char* kObject = "8921";
constexpr const char* kBuilding = "8922";
constexpr const char* kHidden = "8923";
constexpr const char* kSturdy = "8924";

class MonsterFinders : public nwtest::BattleTest {
  protected:
    // A failed ASSERT inside a called function only leaves that function, so SetUp asks for fatal
    // failures after each stage. The statics are saved last, just before they are replaced; an
    // early return therefore leaves savedContains null, which TearDown reads as nothing to
    // restore.
    void SetUp() override {
        BattleTest::SetUp();
        if (HasFatalFailure()) return;
        start();
        if (HasFatalFailure()) return;
        // Only the monsters a test adds: the spawners stay quiet and whatever came first leaves.
        if (gm().monCreater) gm().monCreater->stop();
        if (gm().monCreaterDayNight) gm().monCreaterDayNight->stop();
        gm().monWaveList.clear();
        clear();
        savedRect = GameMap::screenRect;
        savedContains = EntityBase::screenContains;
        // A small fixed rectangle makes being on screen depend only on where a test puts a
        // monster: (3, -3) is inside, (20, 0) is outside.
        GameMap::screenRect = plat::Rect{-5, -5, 10, 10};
        // The lambda captures nothing, so it converts to the plain function pointer. It reads the
        // static rectangle at each call, so a test that assigns the rectangle again needs no new
        // function.
        EntityBase::screenContains = [](plat::Vec2 p) { return GameMap::screenRect.contains(p); };
    }
    // Both values are statics that outlive the test, so leaving them replaced would change what
    // later tests in the same process see as the screen.
    void TearDown() override {
        if (savedContains) {
            GameMap::screenRect = savedRect;
            EntityBase::screenContains = savedContains;
        }
        BattleTest::TearDown();
    }
    // Empties the monster list through the director's own walk.
    void clear() {
        // The loop only marks the monsters; the list empties during the frames that follow, up to
        // ten of them. The ASSERT ends just this helper, so callers check HasFatalFailure before
        // going on.
        for (IBattleMonster* m : gm().monsterList.getList())
            m->entity().setAutoRemove(true);
        ASSERT_TRUE(bf().framesUntil([this] { return gm().monsterList.Count() == 0; }, 10));
    }
    // A listed monster of `id` at `at`, as the factory makes it.
    Monster* add(plat::Vec2 at, const std::string& id = kKillable) {
        // A failed spawn, or an entity that is not a Monster, is reported with its id and returned
        // as null.
        IBattleMonster* m = bf().spawnMonster(id, at);
        auto* r = m ? dynamic_cast<Monster*>(&m->entity()) : nullptr;
        EXPECT_NE(r, nullptr) << id;
        // Standing still, so the searches see where they were put.
        if (r) r->setMoveType(MonsterMoveType::None, {});
        return r;
    }
    // A search around `center` for `count` within `radius`.
    std::vector<IBattleMonster*> nearest(plat::Vec2 center, int count, float radius = 600,
                                         const MonsterSet* except = nullptr) {
        // The result stays in the shared `out` as well as being returned as a copy, so a test can
        // still compare it with the director's found positions. The default radius of 600 is far
        // beyond the reach of the search, so it limits nothing.
        gm().findNearestMonster(center, radius, count, out, except);
        return out;
    }
    // Converts to interface pointers, the element type of the search results, so the two vectors
    // can be compared directly.
    static std::vector<IBattleMonster*> list(std::initializer_list<Monster*> ms) {
        std::vector<IBattleMonster*> v;
        for (Monster* m : ms)
            v.push_back(m);
        return v;
    }

    // Shared by the searches of a test on purpose: each search has to replace what the one before
    // left in it.
    std::vector<IBattleMonster*> out;
    plat::Rect savedRect;
    bool (*savedContains)(plat::Vec2) = nullptr;
};

TEST_F(MonsterFinders, ReachEndsAtTenPointTwoFourWhateverTheRadius) {
    struct Case {
        float distance;
        bool found;
    };
    // Distances fall into steps of a hundredth: 10.23 lands in step 1023, the last one below 1024,
    // while 10.25 would need step 1025. 599 is inside the radius of 600 and is still not found.
    for (const Case c : {Case{10.23f, true}, Case{10.25f, false}, Case{0.0f, true}, Case{599.0f, false}}) {
        SCOPED_TRACE(c.distance);
        clear();
        if (HasFatalFailure()) return;
        // Off the axes, so the distance is not a plain coordinate.
        Monster* m = add({5 + c.distance * 0.6f, -3 + c.distance * 0.8f});
        const auto found = nearest({5, -3}, 1);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found && !found.empty()) {
            EXPECT_EQ(found[0], m);
        }
    }
}

TEST_F(MonsterFinders, OneBucketPerHundredthKeepsTheMonsterNearerTheFront) {
    // 3.001 and 3.009 both fall into step 300 and only one monster is kept per step, so the one
    // added first, nearer the front of the list, wins. The other is missing even when ten are
    // asked for; it neither uses up the count nor comes later.
    Monster* front = add({3.001f, 0});
    Monster* back = add({3.009f, 0});
    Monster* beyond = add({0, 4.5f});
    Monster* farther = add({-6, 0});
    EXPECT_EQ(nearest({0, 0}, 2), (std::vector<IBattleMonster*>{front, beyond}));
    EXPECT_EQ(nearest({0, 0}, 10), (std::vector<IBattleMonster*>{front, beyond, farther}));
    (void)back;
}

TEST_F(MonsterFinders, ResultsAreNearestFirstAndStopAtCount) {
    // Added out of distance order, so a search that merely returned list order would fail.
    Monster* d5 = add({0, 5});
    Monster* d1 = add({1, 0});
    Monster* d3 = add({-3, 0});
    Monster* d2 = add({0, -2});
    EXPECT_EQ(nearest({0, 0}, 1), (std::vector<IBattleMonster*>{d1}));
    EXPECT_EQ(nearest({0, 0}, 3), (std::vector<IBattleMonster*>{d1, d2, d3}));
    // The radius ends this one, not the count: 1 and 2 are within 2.5, 3 and 5 are not, so two
    // come back although four were asked for.
    EXPECT_EQ(nearest({0, 0}, 4, 2.5f), (std::vector<IBattleMonster*>{d1, d2}));
    EXPECT_EQ(nearest({0, 5}, 1), (std::vector<IBattleMonster*>{d5}));
}

TEST_F(MonsterFinders, CountZeroOrBelowGivesAnEmptyList) {
    add({1, 0});
    for (int count : {0, -1}) {
        // Filled beforehand, so an empty result proves that the search cleared the list and did
        // not just return early.
        out = {nullptr, nullptr};
        gm().findNearestMonster(plat::Vec2{0, 0}, 600, count, out, nullptr);
        EXPECT_TRUE(out.empty()) << count;
    }
}

TEST_F(MonsterFinders, EarlierSearchesLeaveNothingBehind) {
    Monster* a = add({0.5f, 0});
    ASSERT_EQ(nearest({0, 0}, 1).size(), 1u);
    // No frame runs after this, so the dead monster is still listed and the search itself has to
    // reject it. Had its place at 0.5 survived from the first search, it would come back ahead of
    // the monster at 2.
    a->entity().isDead = true;
    EXPECT_TRUE(nearest({0, 0}, 5).empty());
    Monster* b = add({2, 0});
    EXPECT_EQ(nearest({0, 0}, 5), (std::vector<IBattleMonster*>{b}));
}

TEST_F(MonsterFinders, SkipsTheDeadOtherRolesTheHiddenAndTheExcluded) {
    struct Case {
        const char* name;
        const char* id;
        void (*set)(Monster&);
        bool found;
    };
    const Case cases[] = {
        {"enemy", kKillable, [](Monster&) {}, true},
        {"dead", kKillable, [](Monster& m) { m.isDead = true; }, false},
        {"object", kObject, [](Monster&) {}, false},
        {"building", kBuilding, [](Monster&) {}, false},
        {"invisible", kHidden, [](Monster&) {}, false},
        {"invisible but revealed", kHidden, [](Monster& m) { m.setShowInvisibleFlag(1); }, true},
        {"revealed but visible anyway", kKillable, [](Monster& m) { m.setShowInvisibleFlag(-1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        if (HasFatalFailure()) return;
        Monster* m = add({1, 1}, c.id);
        ASSERT_NE(m, nullptr);
        c.set(*m);
        // A plain enemy farther out, at 4 against about 1.41, has to be found in every case. It
        // shows that a skipped monster is passed over without ending the search or using up the
        // count.
        Monster* other = add({4, 0});
        const auto found = nearest({0, 0}, 2);
        EXPECT_EQ(found, c.found ? list({m, other}) : list({other}));
    }
}

TEST_F(MonsterFinders, ExclusionSetsAndTheSingleExclusionForm) {
    Monster* a = add({1, 0});
    Monster* b = add({2, 0});
    Monster* c = add({3, 0});
    MonsterSet except;
    except.insert(a);
    except.insert(c);
    EXPECT_EQ(nearest({0, 0}, 3, 600, &except), (std::vector<IBattleMonster*>{b}));
    MonsterSet none;
    EXPECT_EQ(nearest({0, 0}, 3, 600, &none), (std::vector<IBattleMonster*>{a, b, c}));

    // The height of 7 has to be ignored: distances are measured in the plane, so the order stays
    // the same.
    gm().findNearestMonster(plat::Vec3{0, 0, 7}, 600, 3, out, a);
    EXPECT_EQ(out, (std::vector<IBattleMonster*>{b, c}));
    // The cast gives the null pointer the type of the single-exclusion overload. A null there
    // excludes nobody.
    gm().findNearestMonster(plat::Vec3{0, 0, 0}, 600, 3, out, static_cast<const IBattleMonster*>(nullptr));
    EXPECT_EQ(out, (std::vector<IBattleMonster*>{a, b, c}));
    // The scratch set holds only the latest exclusion.
    gm().findNearestMonster(plat::Vec3{0, 0, 0}, 600, 3, out, b);
    EXPECT_EQ(out, (std::vector<IBattleMonster*>{a, c}));
}

TEST_F(MonsterFinders, RandomMonsterIsAQualifyingOneOnScreen) {
    EXPECT_EQ(gm().findRndOneMonsterInMap(nullptr), nullptr);
    // Each of these five fails exactly one condition, so a filter that stopped working would let
    // its monster through.
    add({20, 0});                     // off screen
    add({1, 1})->isDead = true;       // dead
    add({2, 2}, kObject);             // not an enemy
    add({-2, 2}, kHidden);            // hidden
    Monster* excluded = add({-1, -1}); // excluded
    MonsterSet except;
    except.insert(excluded);
    // The walk starts at a random place, so one call proves little; eight calls try several
    // starts.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gm().findRndOneMonsterInMap(&except), nullptr);
    Monster* ok = add({3, -3});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gm().findRndOneMonsterInMap(&except), static_cast<IBattleMonster*>(ok));
}

TEST_F(MonsterFinders, RandomMonsterStartsAtARandomPlace) {
    std::vector<Monster*> all;
    for (int i = 0; i < 4; ++i)
        all.push_back(add({static_cast<float>(i), 0}));
    std::vector<int> seen(all.size(), 0);
    // With even odds, the chance that 200 draws miss a given one of four monsters is 0.75 to the
    // power of 200, about 1e-25, so a zero count points to a fixed or skewed start.
    for (int i = 0; i < 200; ++i) {
        IBattleMonster* m = gm().findRndOneMonsterInMap(nullptr);
        for (size_t k = 0; k < all.size(); ++k)
            if (m == all[k]) ++seen[k];
    }
    for (size_t k = 0; k < all.size(); ++k)
        EXPECT_GT(seen[k], 0) << k;
}

TEST_F(MonsterFinders, ClearOutsTouchOnlyLiveEnemies) {
    Monster* onScreen = add({1, 1});
    Monster* offScreen = add({30, 0});
    Monster* noKill = add({2, 0}, kSturdy);
    Monster* object = add({0, 2}, kObject);
    Monster* dead = add({0, -2});
    ASSERT_TRUE(onScreen && offScreen && noKill && object && dead);
    ASSERT_TRUE(bf().framesUntil(
        [&] { return onScreen->bLoaded && offScreen->bLoaded && noKill->bLoaded && object->bLoaded && dead->bLoaded; },
        120));
    // This one goes through the real death instead of just getting the flag, and the frame after
    // it lets the state machine arrive in Dead.
    dead->dead();
    bf().frames(1);
    ASSERT_EQ(dead->fsm.getState(), Monster::MonsterState::Dead);
    // The frames ran on the real screen; the searches run on the small one again.
    GameMap::screenRect = plat::Rect{-5, -5, 10, 10};
    // Read after the death above, so the kill-all should add exactly one: the plain enemy on
    // screen. The sturdy one is on screen too and is spared.
    const int killsBefore = GameManager::killCount;

    gm().killAllVisibleMonster();
    EXPECT_TRUE(onScreen->isDead);
    EXPECT_FALSE(offScreen->isDead);
    EXPECT_FALSE(noKill->isDead);
    EXPECT_FALSE(object->isDead);
    EXPECT_EQ(GameManager::killCount, killsBefore + 1) << "the corpse dies once";

    // No frame runs between the two clear-outs, so the states below are the ones the calls set
    // themselves. Removal ignores the screen and takes the sturdy enemy as well, but leaves the
    // object alive and does not turn corpses into removed monsters.
    gm().removeAllMonster();
    EXPECT_EQ(onScreen->fsm.getState(), Monster::MonsterState::Dead) << "dead by now";
    EXPECT_EQ(offScreen->fsm.getState(), Monster::MonsterState::Remove);
    EXPECT_EQ(noKill->fsm.getState(), Monster::MonsterState::Remove);
    EXPECT_EQ(object->fsm.getState(), Monster::MonsterState::Alive);
    EXPECT_NE(dead->fsm.getState(), Monster::MonsterState::Remove);
}

} // namespace

// A crowd searched again and again while it moves, thins and grows answers as one pass over the
// whole list would: the nearest bucket first, a bucket kept by the monster nearer the front.
TEST_F(MonsterFinders, ACrowdAnswersAsAPassOverTheWholeList) {
    // A fixed seed gives the same crowd and the same searches on every run, so a failing round can
    // be repeated.
    uint32_t seed = 12345;
    auto rnd = [&seed](float lo, float hi) {
        // Unsigned overflow wraps by definition, which this generator relies on. Dropping the low
        // 8 bits leaves 24, as many as a float holds exactly, and dividing by 2 to the power of 24
        // scales them to the range from 0 up to 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<Monster*> crowd;
    // Every seventeenth is hidden, 15 of the 240. Coordinates up to 14 put part of the crowd
    // beyond the reach of a search.
    for (int i = 0; i < 240; ++i)
        crowd.push_back(add({rnd(-14, 14), rnd(-14, 14)}, i % 17 == 0 ? kHidden : kKillable));
    // Two in one hundredth, so the front-of-list rule is asked for inside the grid too.
    crowd.push_back(add({2.0001f, 2}));
    crowd.push_back(add({2.0049f, 2}));
    // The pass the searches must agree with.
    auto reference = [this](plat::Vec2 center, int count, float radius, const MonsterSet* except) {
        std::vector<IBattleMonster*> bucket(GameManager::maxArrLen, nullptr);
        const auto& ms = gm().monsterList.getList();
        // Walks from back to front and overwrites, so the monster nearest the front is the one
        // left in a shared bucket.
        for (size_t k = ms.size(); k > 0; --k) {
            IBattleMonster* m = ms[k - 1];
            if (m->entity().isDead || m->roleType() != RoleType::Enemy || m->hidden()) continue;
            if (except && except->contains(m)) continue;
            const plat::Vec2 d = m->entity().position() - center;
            const float dist = plat::fsqrt(d.x * d.x + d.y * d.y);
            // The range has to be checked before the cast below, because a distance of 10.24 or
            // more would index past the end of the buckets.
            if (!(dist <= radius) || dist * 100.0f >= static_cast<float>(GameManager::maxArrLen)) continue;
            bucket[static_cast<size_t>(dist * 100.0f)] = m;
        }
        std::vector<IBattleMonster*> want;
        // Buckets are in order of distance, so taking the first `count` filled ones gives the
        // nearest first without sorting.
        for (IBattleMonster* m : bucket)
            if (m && static_cast<int>(want.size()) < count) want.push_back(m);
        return want;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Rounds 5, 11 and so on up to 59 change the crowd, ten times in all; the five rounds
        // between changes search an unchanged one from new centres.
        if (round % 6 == 5) {
            // Some move, one dies, one leaves, one comes.
            for (int k = 0; k < 20; ++k)
                crowd[static_cast<size_t>(rnd(0, 239.9f))]->setPosition({rnd(-16, 16), rnd(-16, 16)});
            crowd[static_cast<size_t>(rnd(0, 239.9f))]->isDead = true;
            crowd[static_cast<size_t>(round)]->setAutoRemove(true);
            bf().frames(1);
            crowd.push_back(add({rnd(-3, 3), rnd(-3, 3)}));
        }
        // Centres go out to 18 while the crowd is moved within 16, so some searches look in from
        // the edge and may find few monsters or none.
        const plat::Vec2 center{rnd(-18, 18), rnd(-18, 18)};
        const int count = 1 + round % 5;
        // Every fourth round uses a radius short enough to cut the result; in the others only the
        // reach limits it.
        const float radius = round % 4 == 0 ? rnd(0.5f, 6) : 600.0f;
        MonsterSet except;
        // Every third round excludes the two monsters that would otherwise lead the answer, so the
        // exclusion really changes the result. The other rounds pass an empty set, which must act
        // like no exclusion.
        if (round % 3 == 0)
            for (IBattleMonster* m : reference(center, 2, radius, nullptr))
                except.insert(m);
        const std::vector<IBattleMonster*> want = reference(center, count, radius, &except);
        EXPECT_EQ(nearest(center, count, radius, &except), want);
        // Found positions run parallel to the latest result, index by index. No frame has passed
        // since the search, so they have to match exactly.
        for (size_t i = 0; i < out.size(); ++i) {
            const plat::Vec2 p = out[i]->entity().position();
            EXPECT_EQ(gm().foundPosition(i).x, p.x);
            EXPECT_EQ(gm().foundPosition(i).y, p.y);
        }
    }
}
