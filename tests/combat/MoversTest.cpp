// Movers on real physics in the battle world: each pattern's velocity rule, the speed factors,
// the knockback, the hero's joystick and water modes, and path monsters on a walled grid.
#include <cmath>
#include <memory>
#include <vector>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"
#include "combat/Movers.h"
#include "core/Pool.h"
#include "platform/nav/GridGraph.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "ui/JoyStick.h"

namespace {

using plat::Vec2;

class Walker : public nwtest::Walker {
  public:
    ValueIterators moveSpeed{2};
};

class MoverWorld : public nwtest::BattleWorldTest {
  protected:
    void TearDown() override {
        MoveBase::heroObject = nullptr;
        JoyStick::activeDir = false;
        JoyStick::worldDirection = {};
        plat::nav::GridGraph::setActive(nullptr);
        Pool::resetInst();
        for (auto& w : walkers)
            w->dispose();
        walkers.clear();
        BattleWorldTest::TearDown();
    }
    Walker* spawn(Vec2 at) { return spawnInto(walkers, at); }
    static plat::Body2D* body(EntityBase* w) { return w->view()->getComponent<plat::Body2D>(); }
    // Runs the mover before each physics step, as the battle step does.
    void run(MoveBase& m, int frames) {
        for (int i = 0; i < frames; ++i) {
            m.update(kDt);
            bw().step();
        }
    }
    std::vector<std::unique_ptr<Walker>> walkers;
};

using Movers = MoverWorld;

TEST_F(Movers, FixedLineStopsWithinOneSpeedValueOfItsDestination) {
    Walker* mon = spawn({0, 0});
    auto m = MoveBase::take<MoveLine>();
    m->reset(mon, &mon->moveSpeed);
    m->setDest({6, 0, 0}, true);
    EXPECT_TRUE(plat::approxEqual(m->direction, Vec2{1, 0}));
    run(*m, 10);
    EXPECT_TRUE(m->isMoving);
    EXPECT_TRUE(plat::approxEqual(body(mon)->velocity(), Vec2{2, 0}, 1e-4f));
    ASSERT_TRUE(bw().stepUntil([&] {
        m->update(kDt);
        return !m->isMoving;
    }));
    // Speed value 2: it stops 2 units short.
    EXPECT_NEAR(mon->position().x, 4.0f, 0.05f);
    EXPECT_EQ(m->direction, Vec2{});
    EXPECT_EQ(body(mon)->velocity(), Vec2{});
}

TEST_F(Movers, FrozenRoleIsStillPushedByAFadingKnockback) {
    Walker* mon = spawn({0, 0});
    auto m = MoveBase::take<MoveLine>();
    m->reset(mon, &mon->moveSpeed);
    m->setDest({0, 10, 0}, false);
    m->setMoveScale(MoveScaleValueId::BuffFrozen, 0);
    m->repelDirection = {4, 0};
    m->update(kDt);
    EXPECT_TRUE(plat::approxEqual(body(mon)->velocity(), Vec2{4, 0}));
    EXPECT_TRUE(plat::approxEqual(m->repelDirection, Vec2{2, 0}));
    m->update(kDt);
    EXPECT_TRUE(plat::approxEqual(body(mon)->velocity(), Vec2{2, 0}));
}

TEST_F(Movers, SpeedFactorsMultiplyUnlessImmune) {
    Walker* mon = spawn({0, 0});
    const struct {
        bool immune;
        float cold, tower, expect;
    } cases[] = {{false, 0.5f, 1, 1.0f}, {false, 0.5f, 0.5f, 0.5f}, {true, 0.5f, 0.5f, 2.0f}};
    for (const auto& c : cases) {
        auto m = MoveBase::take<MoveLine>();
        m->reset(mon, &mon->moveSpeed);
        m->scaleImmunity = c.immune;
        m->setMoveScale(MoveScaleValueId::BuffCold, c.cold);
        m->setMoveScale(MoveScaleValueId::Tower, c.tower);
        EXPECT_FLOAT_EQ(m->speed(), c.expect);
        MoveBase::recycle(std::move(m));
    }
    // Taken again from the pool, a mover's factors start at 1.
    auto again = MoveBase::take<MoveLine>();
    again->reset(mon, &mon->moveSpeed);
    EXPECT_FLOAT_EQ(again->speed(), 2.0f);
}

TEST_F(Movers, FollowTurnsAtMostTenDegreesAFrame) {
    Walker* mon = spawn({0, 0});
    Walker* hero = spawn({0, 5});
    MoveBase::heroObject = hero;
    auto m = MoveBase::take<MoveRbFollow>();
    m->reset(mon, &mon->moveSpeed);
    m->update(kDt); // learns the target, does not move yet
    EXPECT_EQ(m->target.inst(), hero);
    EXPECT_EQ(body(mon)->velocity(), Vec2{});
    m->update(kDt); // a zero direction takes the target direction at once
    EXPECT_TRUE(plat::approxEqual(m->direction, Vec2{0, 1}, 1e-5f));
    hero->setPosition({5, 0});
    m->update(kDt);
    const float turned = std::atan2(m->direction.x, m->direction.y);
    EXPECT_NEAR(turned, MoveRbFollow::rotSpeed, 1e-4f);
    EXPECT_TRUE(plat::approxEqual(body(mon)->velocity(), m->direction * 2, 1e-4f));
}

// A follower stepped by its role, as a monster steps its own mover, moves exactly as one stepped
// plainly; once the role is recycled (a new object id) both stand and forget the role.
TEST_F(Movers, FollowerSteppedByItsRoleMatchesThePlainStep) {
    Walker* mon = spawn({-1, 0});
    Walker* hero = spawn({0, 5});
    MoveBase::heroObject = hero;
    // Two followers of one role, each stepped in turn on the same frame (no physics step between,
    // so both read the same positions); the body's velocity is read after each.
    auto plain = MoveBase::take<MoveRbFollow>();
    auto byRole = std::make_unique<MoveRbFollow>();
    plain->reset(mon, &mon->moveSpeed);
    byRole->reset(mon, &mon->moveSpeed);
    std::vector<Vec2> plainV, byRoleV;
    auto step = [&](int frames) {
        plainV.clear();
        byRoleV.clear();
        for (int i = 0; i < frames; ++i) {
            body(mon)->setVelocity({0.5f, 0.25f});
            plain->update(kDt);
            plainV.push_back(body(mon)->velocity());
            body(mon)->setVelocity({0.5f, 0.25f});
            byRole->update(kDt, *mon);
            byRoleV.push_back(body(mon)->velocity());
            hero->setPosition({static_cast<float>(i % 7) - 3.0f, 5.0f - static_cast<float>(i % 3)});
        }
    };
    step(40);
    EXPECT_EQ(plainV, byRoleV);
    EXPECT_NE(byRoleV.back(), (Vec2{0.5f, 0.25f}));
    EXPECT_EQ(byRole->direction, plain->direction);
    // Recycled for another use: neither drives the body any more, even once the id is back.
    mon->objectId += 1000;
    step(2);
    EXPECT_EQ(plainV, byRoleV);
    EXPECT_EQ(byRoleV.back(), (Vec2{0.5f, 0.25f}));
    mon->objectId -= 1000;
    step(2);
    EXPECT_EQ(plainV, byRoleV);
    EXPECT_EQ(byRoleV.back(), (Vec2{0.5f, 0.25f}));
}

TEST_F(Movers, ReusedFollowerFollowsTheNewHero) {
    Walker* mon = spawn({0, 0});
    auto oldHero = std::make_unique<Walker>();
    oldHero->setBornPosition({0, -5});
    oldHero->init();
    ASSERT_TRUE(bw().stepUntil([&] { return oldHero->bLoaded; }));
    MoveBase::heroObject = oldHero.get();
    auto m = MoveBase::take<MoveRbFollow>();
    m->reset(mon, &mon->moveSpeed);
    run(*m, 3);
    ASSERT_EQ(m->target.inst(), oldHero.get());
    MoveBase::recycle(std::move(m));

    // The battle ends: the hero goes, a new one comes.
    oldHero->dispose();
    oldHero.reset();
    MoveBase::heroObject = nullptr;
    Walker* hero = spawn({0, 6});
    MoveBase::heroObject = hero;

    auto reused = MoveBase::take<MoveRbFollow>();
    reused->reset(mon, &mon->moveSpeed);
    const float before = Vec2::distance(mon->position(), hero->position());
    run(*reused, 120);
    EXPECT_EQ(reused->target.inst(), hero);
    EXPECT_LT(Vec2::distance(mon->position(), hero->position()), before - 1.0f);
}

TEST_F(Movers, HeroSteersWithASmoothedJoystick) {
    Walker* hero = spawn({0, 0});
    MoveCtrl ctrl(hero, &hero->moveSpeed, 10);
    JoyStick::activeDir = true;
    JoyStick::worldDirection = {1, 0};
    ctrl.update(kDt);
    EXPECT_TRUE(ctrl.isMoving);
    EXPECT_NEAR(body(hero)->velocity().x, 2 * 0.14513678f, 1e-4f);
    run(ctrl, 30);
    EXPECT_NEAR(body(hero)->velocity().x, 2.0f, 1e-3f);
    // Frozen: stops at once.
    ctrl.setMoveScale(MoveScaleValueId::BuffFrozen, 0);
    ctrl.update(kDt);
    EXPECT_EQ(body(hero)->velocity(), Vec2{});
    EXPECT_EQ(ctrl.direction, Vec2{});
    EXPECT_TRUE(ctrl.isMoving);
    JoyStick::activeDir = false;
    ctrl.update(kDt);
    EXPECT_FALSE(ctrl.isMoving);
}

TEST_F(Movers, InWaterTheHeroGlidesToAStop) {
    Walker* hero = spawn({0, 0});
    MoveCtrl ctrl(hero, &hero->moveSpeed, 10);
    JoyStick::activeDir = true;
    JoyStick::worldDirection = {0, 1};
    ctrl.setInWater(true);
    EXPECT_FLOAT_EQ(ctrl.curSpeed, 1.6f);
    run(ctrl, 30);
    EXPECT_FLOAT_EQ(ctrl.curSpeed, 1.6f); // capped at 0.8 of the speed
    JoyStick::activeDir = false;
    JoyStick::worldDirection = {};
    // 1.6 / 1.5 s of drift along the last direction.
    run(ctrl, 60);
    EXPECT_TRUE(ctrl.isMoving);
    EXPECT_EQ(ctrl.direction, (Vec2{0, 1}));
    EXPECT_GT(body(hero)->velocity().y, 0.0f);
    run(ctrl, 10);
    EXPECT_FALSE(ctrl.isMoving);
    EXPECT_EQ(ctrl.curSpeed, 0.0f);
    EXPECT_EQ(ctrl.direction, Vec2{});
    // A hurt hook (the boat) puts the normal mode back.
    ctrl.hurtHook = true;
    JoyStick::activeDir = true;
    JoyStick::worldDirection = {1, 0};
    ctrl.update(kDt);
    EXPECT_TRUE(ctrl.isMoving);
    EXPECT_EQ(ctrl.curSpeed, 0.0f);
}

TEST_F(Movers, NoneStandsAndPooledKindsComeBackUnderTheirKeys) {
    auto none = MoveBase::take<MoveNone>();
    none->update(kDt);
    EXPECT_EQ(none->direction, Vec2{});
    MoveBase* raw = none.get();
    MoveBase::recycle(std::move(none));
    EXPECT_EQ(Pool::Inst().countByKey("MoveNone"), 1);
    EXPECT_EQ(MoveBase::take<MoveNone>().get(), raw);
    MoveBase::recycle(std::make_unique<MoveCtrl>(nullptr, nullptr, 0)); // not pooled: deleted
    EXPECT_EQ(Pool::Inst().countByKey(""), 0);
}

// ---- path monsters ----

class PathMover : public MoverWorld {
  protected:
    // A monster that moves by Path.
    Walker* pathMonster(Vec2 at) {
        Walker* w = spawn(at);
        w->view()->addComponent<plat::nav::Seeker>();
        w->view()->addComponent<AiPathForMon>();
        return w;
    }
};

TEST_F(PathMover, RepathTable) {
    const struct {
        bool hasPath;
        float total, remaining, since;
        bool repath;
    } cases[] = {
        {false, 0, 0, 0, true},        // no path
        {true, 0.01f, 0.01f, 0, true}, // a path of no length
        {true, 10, 1.5f, 1.0f, true},  // near the end, a second since the last search
        {true, 10, 1.5f, 0.5f, true},  // near the end, but under half left anyway
        {true, 3, 1.9f, 0.5f, false},  // near the end, searched just now, most of it left
        {true, 3, 1.9f, 1.0f, true},   {true, 10, 4.9f, 0, true}, // less than half left
        {true, 10, 5.0f, 5, false},    {true, 10, 9, 100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AiPathForMon::needsRepath(c.hasPath, c.total, c.remaining, c.since), c.repath)
            << c.total << " " << c.remaining << " " << c.since;
}

TEST_F(PathMover, MonsterReachesTheHeroAroundAWall) {
    // A wall at x = 0 from the bottom row up to y = 2; the way is over its top. The graph keeps
    // the cells beside it closed too, so a walker's body clears the corner.
    auto graph = std::make_shared<plat::nav::GridGraph>(
        plat::Vec2i{-6, -4}, plat::Vec2i{12, 8}, Vec2{0, 0}, Vec2{1, 1},
        [](plat::Vec2i c) { return !(std::abs(c.x) <= 1 && c.y <= 2); });
    plat::nav::GridGraph::setActive(graph);
    for (int y = -4; y <= 2; ++y) {
        plat::SceneObject* block = world().createObject("wall");
        block->transform().setPosition({0.5f, y + 0.5f, 0});
        block->setLayer(plat::Layers::Ground);
        block->addComponent<plat::Body2D>()->setBodyType(plat::BodyType::Static);
        block->addComponent<plat::BoxCollider>()->setSize({1, 1});
    }
    Walker* hero = spawn({4.5f, -1.5f});
    body(hero)->setBodyType(plat::BodyType::Static);
    MoveBase::heroObject = hero;
    Walker* mon = pathMonster({-3.5f, -1.5f});
    auto m = MoveBase::take<MovePath>();
    m->reset(mon, &mon->moveSpeed);
    ASSERT_TRUE(m->aiPath);
    EXPECT_FLOAT_EQ(m->originSpeed, 2.0f);
    float maxY = -10;
    ASSERT_TRUE(bw().stepUntil(
        [&] {
            m->update(kDt);
            maxY = std::max(maxY, mon->position().y);
            return Vec2::distance(mon->position(), hero->position()) < 1.2f;
        },
        60 * 40));
    EXPECT_GT(maxY, 2.5f) << "it went round the top of the wall";
    // One unit per second whatever the speed.
    EXPECT_NEAR(body(mon)->velocity().magnitude(), 1.0f, 0.05f);
}

TEST_F(PathMover, WithoutAGraphAPathMonsterStandsStill) {
    Walker* hero = spawn({3, 0});
    MoveBase::heroObject = hero;
    Walker* mon = pathMonster({-3, 0});
    auto m = MoveBase::take<MovePath>();
    m->reset(mon, &mon->moveSpeed);
    run(*m, 60);
    EXPECT_FALSE(m->aiPath->hasPath());
    EXPECT_TRUE(plat::approxEqual(mon->position(), Vec2{-3, 0}, 1e-3f));
    EXPECT_EQ(body(mon)->velocity(), Vec2{});
}

} // namespace
