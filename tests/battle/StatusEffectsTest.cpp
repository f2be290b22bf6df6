// Status effects on a role: the tick countdown, burning, electric, cold, frozen and shrink, and
// their views.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityCycle.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityRole.h"
#include "combat/Movers.h"
#include "core/db.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr const char* kRole = "8301";
// Its row has bImmunity set, which the immune test asserts before it relies on it.
constexpr const char* kImmuneRole = "8302";
// Its view nests a missing burning view and the electric one.
constexpr const char* kMissingViewRole = "8304";
// Frames of an exact binary length, so tick times add up without rounding.
constexpr float kFrame = 1.0f / 64.0f;

// A role of the effects rows that keeps what hurt it.
class BuffRole : public EntityRole {
  public:
    // One call to hurt as it arrived; time is the role's own clock at the end of the frame that
    // dealt it.
    struct Hurt {
        float time;
        float damage;
        int32_t tag;
    };
    std::vector<Hurt> hurts;
    std::vector<float> numbers;
    // Seconds of effect time, advanced by tick() alone, so engine frames spent waiting for a view
    // or a screenshot do not shift the recorded times.
    float now = 0;

    void OnEntityLoaded() override {
        EntityRole::OnEntityLoaded();
        // A role of its own has no mover from a spawner: one that stands.
        if (!mover) {
            mover = MoveBase::take<MoveNone>();
            mover->reset(this, &moveSpeed);
        }
    }
    float hurt(float damage, int32_t tag) override {
        // Recorded before the base class runs, so the entry holds the damage asked for, whatever
        // the base then does with it.
        hurts.push_back({now, damage, tag});
        return EntityRole::hurt(damage, tag);
    }
    void addHurtNum(bool crit, float damage) override {
        numbers.push_back(damage);
        EntityRole::addHurtNum(crit, damage);
    }
    // The id is the index into the mover's option list, and at() throws on one that is out of
    // range. A value of 1 leaves the speed alone and 0 holds the role still.
    float slot(int id) const { return mover->moveScale.getOptList().at(static_cast<size_t>(id)).value; }
    plat::SpriteRenderer* sprite() const { return animPlayer->render.get(); }
};

class StatusEffects : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        BattleTest::SetUp();
        // A fatal assertion in the base set-up returns from that function only, so it has to be
        // checked here before the world is started.
        if (HasFatalFailure()) return;
        start();
    }
    void TearDown() override {
        // The fixture owns these roles, so it disposes and frees them while the battle world still
        // stands; the base tear-down comes last.
        for (auto& r : roles)
            r->dispose();
        roles.clear();
        BattleTest::TearDown();
    }
    // Pool key and born position are set before init(), and the view is requested after it.
    // Loading takes frames, so the helper steps the world until bLoaded and fails the test under
    // the role's id if that never comes. An id without a row requests no view here.
    BuffRole& makeRole(const char* id = kRole, plat::Vec2 at = {0, 0}) {
        auto r = std::make_unique<BuffRole>();
        r->poolKey = id;
        r->setBornPosition(at);
        r->init();
        const db_d::role_db* row = db::get_role_db(id);
        if (row) r->LoadView(row->prefab);
        // The reference outlives the move and later growth of the vector, because the vector holds
        // pointers and the role itself stays put on the heap.
        BuffRole& role = *r;
        roles.push_back(std::move(r));
        EXPECT_TRUE(bf().framesUntil([&] { return role.bLoaded; })) << id;
        return role;
    }
    // Ticks the role's five effects in frames of kFrame until `until`; `onFrame(t)` runs at the
    // start of each frame (hits land there).
    template <class F> void run(BuffRole& r, float until, F onFrame) {
        while (r.now < until) {
            onFrame(r.now);
            tick(r, kFrame);
        }
    }
    // The role's own effect step of a frame.
    static void tick(BuffRole& r, float dt) {
        // The clock moves first, so damage dealt inside updateBuff is stamped with the end of the
        // frame: a 0.5 s tick is recorded at 0.5, not one frame earlier.
        r.now += dt;
        r.updateBuff(dt);
    }
    static void fireHit(BuffRole& r, float atk) {
        // The damage is stored before the start and read when a tick lands, so a later hit also
        // changes what the ticks still to come deal.
        r.fireAtk = atk;
        r.fireBuff->start();
    }
    // The next frame drawn and read back.
    plat::TexturePtr shoot() {
        // Stepping one frame first makes the picture show the changes made since the last one.
        plat::Renderer& renderer = engine().service<plat::Renderer>();
        bf().frames();
        return renderer.video().readScreen();
    }
    plat::Color32 pixelAt(const plat::TexturePtr& shot, plat::Vec2 world) {
        plat::Vec2 p = bf().world().screenPixelOf(world);
        return shot->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    std::vector<std::unique_ptr<BuffRole>> roles;
};

TEST_F(StatusEffects, EveryKindTakesItsTicksFromTheBattleConstants) {
    BuffRole& r = makeRole();
    // The effect views are nested templates of the role's view.
    for (const std::string& e : log.texts(plat::LogLevel::Error))
        EXPECT_EQ(e.find("nested template"), std::string::npos) << e;
    struct Case {
        EntityBuff* buff;
        int count;
        float delta;
    };
    // Shrink has a single tick 100000 s away, so in practice it lasts until something stops it.
    for (const Case& c :
         {Case{r.fireBuff.get(), 3, 0.5f}, Case{r.eleBuff.get(), 5, 0.33f}, Case{r.coldBuff.get(), 4, 0.5f},
          Case{r.frozenBuff.get(), 6, 0.33f}, Case{r.smallBuff.get(), 1, 100000.0f}}) {
        ASSERT_TRUE(c.buff);
        EXPECT_EQ(c.buff->lifeCount, c.count);
        EXPECT_FLOAT_EQ(c.buff->deltaTime, c.delta);
        EXPECT_FALSE(c.buff->isStart);
        EXPECT_TRUE(c.buff->isFinish());
    }
    // Total time is count times interval: 3 x 0.5 s.
    EXPECT_FLOAT_EQ(r.fireBuff->totalTime(), 1.5f);
}

TEST_F(StatusEffects, BurningHurtsOnEachTickAndARefreshCountsAgain) {
    struct Hit {
        float at, atk;
    };
    struct Case {
        const char* name;
        std::vector<Hit> hits;
        std::vector<std::pair<float, float>> ticks; // time, damage
    };
    // In the second case the hit at 0.7 s puts the count back to three but leaves the running
    // interval alone. The next tick therefore still falls at 1.0 s, now with 30 damage, followed
    // by 1.5 and 2.0. In the third case the burning ended at 1.5 s, so the hit at 2.0 s opens a
    // fresh interval and first hurts at 2.5 s.
    const Case cases[] = {
        {"one hit", {{0, 20}}, {{0.5f, 20}, {1.0f, 20}, {1.5f, 20}}},
        {"again at 0.7 s", {{0, 20}, {0.7f, 30}}, {{0.5f, 20}, {1.0f, 30}, {1.5f, 30}, {2.0f, 30}}},
        {"again after the end",
         {{0, 20}, {2.0f, 8}},
         {{0.5f, 20}, {1.0f, 20}, {1.5f, 20}, {2.5f, 8}, {3.0f, 8}, {3.5f, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new role for each case starts with its clock at 0 and empty records.
        BuffRole& r = makeRole();
        size_t next = 0;
        // Four seconds reach past the latest expected tick, at 3.5 s, so a surplus tick would show
        // up in the count.
        run(r, 4.0f, [&](float t) {
            while (next < c.hits.size() && t >= c.hits[next].at)
                fireHit(r, c.hits[next++].atk);
        });
        ASSERT_EQ(r.hurts.size(), c.ticks.size());
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_FLOAT_EQ(r.hurts[i].time, c.ticks[i].first) << i;
            EXPECT_FLOAT_EQ(r.hurts[i].damage, c.ticks[i].second) << i;
            EXPECT_EQ(r.hurts[i].tag, 0);
        }
        // Each tick shows the burning damage.
        ASSERT_EQ(r.numbers.size(), c.ticks.size());
        EXPECT_FLOAT_EQ(r.numbers.back(), c.ticks.back().second);
        EXPECT_TRUE(r.fireBuff->isFinish());
    }
}

// A 2 s frame spans four burning intervals of 0.5 s, yet one tick is dealt, the count drops from 3
// to 2 and a full interval begins again. Time beyond the interval is not paid back, so three such
// frames are needed for the three ticks.
TEST_F(StatusEffects, ALongFrameGivesOneTickOnly) {
    BuffRole& r = makeRole();
    fireHit(r, 10);
    tick(r, 2.0f);
    ASSERT_EQ(r.hurts.size(), 1u);
    EXPECT_EQ(r.fireBuff->leftLifeCount, 2);
    EXPECT_FLOAT_EQ(r.fireBuff->leftDeltaTime, 0.5f);
    EXPECT_TRUE(r.fireBuff->isStart);
    tick(r, 2.0f);
    tick(r, 2.0f);
    EXPECT_EQ(r.hurts.size(), 3u);
    EXPECT_TRUE(r.fireBuff->isFinish());
}

TEST_F(StatusEffects, TheCycleCountsDownAndStops) {
    // The cycle on its own: percent of the interval left, refresh keeps the interval, stop.
    EntityCycle c;
    std::vector<bool> ticks;
    c.onTick = [&](bool last) { ticks.push_back(last); };
    // Without an interval the percentage is 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(c.percent(), 0); // no interval
    c.set(2, 1.0f);
    c.start();
    c.updateTick(0.25f);
    EXPECT_FLOAT_EQ(c.percent(), 0.75f);
    c.start(); // refresh: the interval in progress goes on
    EXPECT_FLOAT_EQ(c.leftDeltaTime, 0.75f);
    c.updateTick(0.75f);
    c.updateTick(1.0f);
    // The flag passed to onTick is true on the final tick only, here the second of two.
    EXPECT_EQ(ticks, (std::vector<bool>{false, true}));
    EXPECT_TRUE(c.isFinish());
    c.updateTick(1.0f); // stopped: nothing more
    EXPECT_EQ(ticks.size(), 2u);
    c.start();
    c.stop();
    EXPECT_TRUE(c.isFinish());
    EXPECT_EQ(c.leftLifeCount, 0);
}

TEST_F(StatusEffects, ViewsShowWhileRunningAndTakeTheOrder) {
    BuffRole& r = makeRole();
    struct Case {
        const char* child;
        EntityBuff* buff;
        int order;
    };
    // Expected orders are relative to the role's own: cold shares it, burning lies one above and
    // electric two above, so overlapping effects have a fixed stacking.
    const int base = r.getRenderOrder();
    for (const Case& c : {Case{"Fire", r.fireBuff.get(), base + 1}, Case{"Ele", r.eleBuff.get(), base + 2},
                          Case{"Cold", r.coldBuff.get(), base}}) {
        SCOPED_TRACE(c.child);
        plat::SceneObject* o = r.view()->findDescendant(c.child);
        ASSERT_TRUE(o);
        ASSERT_TRUE(c.buff->view);
        EXPECT_FALSE(o->activeSelf());
        c.buff->start();
        // The view appears on start itself, before any tick has run.
        EXPECT_TRUE(o->activeSelf());
        tick(r, kFrame);
        tick(r, kFrame);
        EXPECT_EQ(c.buff->view->render->sortingOrder, c.order);
        c.buff->stop();
        EXPECT_FALSE(o->activeSelf());
    }
    // The kinds without a view.
    EXPECT_FALSE(r.frozenBuff->view);
    EXPECT_FALSE(r.smallBuff->view);
}

TEST_F(StatusEffects, ElectricAndColdChangeTheMoversSlots) {
    BuffRole& r = makeRole();
    r.eleBuff->start();
    r.coldBuff->start();
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 0);
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffCold), db::game_cnf::cold_buff_speed_rate);
    // Electric lasts about 5 x 0.33 = 1.65 s and cold 4 x 0.5 = 2 s, so both have run out by 2.5 s
    // and must have put their slots back to 1.
    run(r, 2.5f, [](float) {});
    EXPECT_TRUE(r.eleBuff->isFinish());
    EXPECT_TRUE(r.coldBuff->isFinish());
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 1);
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffCold), 1);
    // The cold time gathered towards freezing is dropped when the cold ends, so separate short
    // colds do not add up.
    EXPECT_FLOAT_EQ(static_cast<EntityBuffCold&>(*r.coldBuff).coldTotalTime, 0);
    EXPECT_FALSE(r.frozenBuff->isStart); // 2 s of cold does not freeze
}

// Cold ticks every 0.5 s and is refreshed each second, before its 2 s run out, so it never lapses.
// The sixth tick lands at 6 x 0.5 = 3 s and starts the freezing.
TEST_F(StatusEffects, ColdKeptUpFreezesAfterSixTicks) {
    BuffRole& r = makeRole();
    auto& cold = static_cast<EntityBuffCold&>(*r.coldBuff);
    float next = 0, frozenAt = -1;
    int coldTicks = 0;
    // The cold's own handler is copied before it is replaced and is still called from the wrapper,
    // so counting the ticks does not take away their effect.
    auto onTick = cold.onTick;
    cold.onTick = [&](bool last) {
        ++coldTicks;
        onTick(last);
    };
    run(r, 4.0f, [&](float t) {
        if (t >= next) {
            cold.start();
            next += 1.0f;
        }
        // This looks at the start of a frame, and the tick stamped 3.0 ran at the end of the one
        // before, so the first frame to see the freezing has t = 3.0.
        if (frozenAt < 0 && r.frozenBuff->isStart) frozenAt = t;
    });
    EXPECT_FLOAT_EQ(frozenAt, 3.0f);
    // Eight ticks fit into 4 s at 0.5 s each; a refresh that restarted the interval would shift
    // them.
    EXPECT_EQ(coldTicks, 8);
    EXPECT_TRUE(r.frozenBuff->isStart);
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 0);
    EXPECT_FLOAT_EQ(r.rigidBody->mass(), 100000);
}

// Both effects write the same mover slot, and whichever ends puts it back to 1 without asking
// about the other. Mass and colour belong to freezing alone, so they stay until it ends.
TEST_F(StatusEffects, FrozenStopsTheRoleAndElectricEndingFirstFreesIt) {
    BuffRole& r = makeRole();
    const plat::Color origin = r.originColor;
    r.frozenBuff->start();
    r.eleBuff->start();
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 0);
    EXPECT_FLOAT_EQ(r.rigidBody->mass(), 100000);
    EXPECT_EQ(r.sprite()->color, EntityRole::frozenColor);
    // Electric (5 x 0.33 s) ends first: the role moves again, still frozen in body and colour.
    run(r, 1.8f, [](float) {});
    EXPECT_TRUE(r.eleBuff->isFinish());
    EXPECT_TRUE(r.frozenBuff->isStart);
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 1);
    EXPECT_FLOAT_EQ(r.rigidBody->mass(), 100000);
    EXPECT_EQ(r.sprite()->color, EntityRole::frozenColor);
    // Freezing lasts about 6 x 0.33 = 1.98 s, so it is over by 2.1 s.
    run(r, 2.1f, [](float) {});
    EXPECT_TRUE(r.frozenBuff->isFinish());
    EXPECT_FLOAT_EQ(r.rigidBody->mass(), r.originMass);
    EXPECT_EQ(r.sprite()->color, origin);
}

TEST_F(StatusEffects, AnImmuneRoleIsNeverFrozen) {
    BuffRole& r = makeRole(kImmuneRole);
    ASSERT_TRUE(r.roleDb && r.roleDb->bImmunity);
    const plat::Color origin = r.sprite()->color;
    const float mass = r.rigidBody->mass();
    r.frozenBuff->start();
    // Immunity does not refuse the start: the countdown runs, but slot, mass and colour are left
    // as they were.
    EXPECT_TRUE(r.frozenBuff->isStart);
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 1);
    EXPECT_FLOAT_EQ(r.rigidBody->mass(), mass);
    EXPECT_EQ(r.sprite()->color, origin);
    // Its electric effect still holds it, and the frozen end does not free it early.
    r.eleBuff->start();
    // At 1 s both effects are still running, as electric needs about 1.65 s, so the stop below
    // ends a freezing in progress.
    run(r, 1.0f, [](float) {});
    r.frozenBuff->stop();
    EXPECT_FLOAT_EQ(r.slot(MoveScaleValueId::BuffFrozen), 0);
}

TEST_F(StatusEffects, ShrinkHurtsOnceAndGivesTheScaleBack) {
    BuffRole& r = makeRole();
    r.setCurHp(50);
    const float base = r.bornScale();
    r.smallBuff->start();
    ASSERT_EQ(r.hurts.size(), 1u);
    // The damage is a share of current health: 0.4 x 50 = 20, which leaves 30.
    EXPECT_FLOAT_EQ(r.hurts[0].damage, 0.4f * 50);
    EXPECT_EQ(r.hurts[0].tag, 0);
    EXPECT_FLOAT_EQ(r.curHp(), 30);
    EXPECT_FLOAT_EQ(r.bornScale(), 0.6f * base);
    EXPECT_FLOAT_EQ(r.view()->transform().localScale().x, 0.6f * base);
    // A second pull only refreshes it.
    run(r, 1.0f, [](float) {});
    r.smallBuff->start();
    EXPECT_EQ(r.hurts.size(), 1u);
    // Shrink damage goes through hurt but shows no number, unlike burning.
    EXPECT_TRUE(r.numbers.empty());
    r.smallBuff->stop();
    EXPECT_FLOAT_EQ(r.bornScale(), base);
}

TEST_F(StatusEffects, ARoleWithoutAViewOrMoverIsSafe) {
    // Effects made before the view binds (or for a role with none) change nothing they lack.
    EntityBuffEle ele(nullptr, nullptr);
    ele.set(1, 0.1f);
    ele.start();
    // One step of 1 s exceeds the 0.1 s interval, so the single tick is also the last, and both
    // the tick and the ending run with null role and view.
    ele.updateTick(1);
    EXPECT_TRUE(ele.isFinish());
    EntityBuffFire fire(nullptr, nullptr);
    fire.set(1, 0.1f);
    fire.start();
    fire.updateTick(1);
    EntityBuffFrozen frozen(nullptr, nullptr);
    // Started without set(), so start and stop must also cope with an effect that has no count or
    // interval.
    frozen.start();
    frozen.stop();
    EntityBuffSmall small(nullptr, nullptr);
    small.start();
    small.stop();
    EXPECT_FLOAT_EQ(small.baseScale, 1);
}

TEST_F(StatusEffects, EffectViewsDrawOverTheRole) {
    const plat::Vec2 at{1.5f, 0.5f};
    BuffRole& r = makeRole(kRole, at);
    // A bound view may still lack its sheet frames, and a shot taken before they arrive would not
    // show the body.
    ASSERT_TRUE(bf().framesUntil([&] { return r.animPlayer->anims[0].framesBound; }));
    plat::TexturePtr bare = shoot();
    ASSERT_TRUE(bare);
    const plat::Color32 body = pixelAt(bare, at);
    // Green leading red by more than 60 proves that the sampled point lies on the walker and not
    // on the background.
    ASSERT_GT(body.g, body.r + 60); // the walker's green

    struct Case {
        const char* name;
        EntityBuff* buff;
        bool (*looks)(plat::Color32 c, plat::Color32 body);
    };
    // The colours are judged by loose bounds, as the effect is drawn over the body. Burning must
    // be clearly red; electric and cold must raise blue by more than 20 over the bare body and
    // keep red below 160.
    const Case cases[] = {
        {"burning", r.fireBuff.get(),
         [](plat::Color32 c, plat::Color32) { return c.r > 180 && c.r > c.g && c.b < 120; }},
        {"electric", r.eleBuff.get(),
         [](plat::Color32 c, plat::Color32 b) { return c.b > b.b + 20 && c.r < 160; }},
        {"cold", r.coldBuff.get(),
         [](plat::Color32 c, plat::Color32 b) { return c.b > b.b + 20 && c.r < 160; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.buff->start();
        ASSERT_TRUE(bf().framesUntil([&] { return c.buff->view->anims[0].framesBound; }));
        tick(r, kFrame);
        tick(r, kFrame);
        plat::TexturePtr shot = shoot();
        const plat::Color32 px = pixelAt(shot, at);
        EXPECT_TRUE(c.looks(px, body)) << int(px.r) << "," << int(px.g) << "," << int(px.b);
        c.buff->stop();
        // With the effect stopped the pixel must match the bare body again, which also gives the
        // next case a clean start.
        const plat::Color32 after = pixelAt(shoot(), at);
        EXPECT_EQ(after.r, body.r);
        EXPECT_EQ(after.b, body.b);
    }
}

TEST_F(StatusEffects, AMissingEffectViewIsLoggedAndTheEffectRunsWithoutIt) {
    BuffRole& r = makeRole(kMissingViewRole);
    bool logged = false;
    for (const std::string& e : log.texts(plat::LogLevel::Error))
        logged = logged || e.find("NoSuchFire.prefab") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(r.fireBuff->view);
    // The electric view nested beside it is there.
    ASSERT_TRUE(r.eleBuff->view);
    fireHit(r, 5);
    // Two seconds cover the 1.5 s of burning, so the damage is complete although nothing is drawn
    // for it.
    run(r, 2.0f, [](float) {});
    EXPECT_EQ(r.hurts.size(), 3u);
    EXPECT_TRUE(r.fireBuff->isFinish());
}

} // namespace
