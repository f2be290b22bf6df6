// Battle entities on the battle world: ids across recycling, the view binding, parents, sort
// order, and what a broken template leaves behind.
#include <algorithm>
#include <cmath>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"
#include "battle/SpriteSheetPlayer.h"
#include "core/PoolManager.h"
#include "core/ReuseInst.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

constexpr const char* kWalker = nwtest::kWalkerView;

// A pooled entity whose view key is chosen before it is made.
class Walker : public EntityBase {
  public:
    // init() takes no argument, so the view key reaches it through this static. make() sets it
    // just before asking the pool, and TearDown() puts the default back for the next test.
    static inline std::string nextView = kWalker;
    int loadedCount = 0;
    int aliveTicks = 0;
    void init() override {
        // The state has to be registered before LoadView(): with a cached template the view binds
        // inside that call, and OnEntityLoaded() switches to "Alive" straight away.
        fsm.registerState("Alive", nullptr, [this](float) { ++aliveTicks; });
        EntityBase::init();
        LoadView(nextView);
    }
    void OnEntityLoaded() override {
        ++loadedCount;
        fsm.setNextState("Alive");
    }
};

class EntityBaseTest : public nwtest::BattleWorldTest {
  protected:
    void TearDown() override {
        Walker::nextView = kWalker;
        // Walkers go back to the pool before the base class tears down the world. Those already
        // pooled or disposed by their test are left out.
        for (Walker* w : made)
            if (!w->flagInPool && !w->isDisposed) PoolManager::Inst().put(w);
        BattleWorldTest::TearDown();
    }
    Walker* make(const std::string& view = kWalker) {
        Walker::nextView = view;
        // The view key doubles as the pool key, so a recycled walker already has the view that is
        // asked for. The pool may return a walker known from before, and the search keeps it
        // listed once.
        Walker* w = PoolManager::Inst().get<Walker>(PoolId::Monster, view);
        if (std::find(made.begin(), made.end(), w) == made.end()) made.push_back(w);
        return w;
    }
    std::vector<Walker*> made;
    // A first walker, so the template is in the loader's cache.
    Walker* makeLoaded() {
        Walker* w = make();
        // The first load takes some steps; after this wait, later walkers of the same view bind at
        // once.
        EXPECT_TRUE(bw().stepUntil([&] { return w->bLoaded; }));
        return w;
    }
};

TEST_F(EntityBaseTest, IdsAreConsecutiveAndRecyclingForgetsHandles) {
    Walker* a = make();
    Walker* b = make();
    EXPECT_EQ(b->objectId, a->objectId + 1);
    // The handle stands for this use of the entity, not for its memory: after put() it reads null
    // although the object still exists in the pool.
    ReuseInst<EntityBase> handle(a);
    ASSERT_TRUE(bw().stepUntil([&] { return a->bLoaded; }));
    ASSERT_TRUE(PoolManager::Inst().put(a));
    EXPECT_EQ(a->objectId, -1);
    EXPECT_TRUE(a->isDead);
    EXPECT_FALSE(a->view()->activeSelf());
    EXPECT_EQ(handle.inst(), nullptr);
    Walker* again = make();
    ASSERT_EQ(again, a);
    // The recycled object gets a new id, larger than that of b, so its earlier use cannot be
    // mistaken for the present one.
    EXPECT_GT(again->objectId, b->objectId);
    EXPECT_TRUE(again->view()->activeSelf());
    EXPECT_FALSE(again->isDead);
    EXPECT_EQ(again->loadedCount, 1) << "a pooled entity keeps its view";
}

TEST_F(EntityBaseTest, CachedTemplateBindsInsideTheCall) {
    makeLoaded();
    Walker* w = make();
    EXPECT_TRUE(w->bLoaded);
    EXPECT_EQ(w->loadedCount, 1);
    EXPECT_NE(w->animPlayer.get(), nullptr);
    EXPECT_EQ(w->originFPS, 10);
}

TEST_F(EntityBaseTest, SpawnValuesSetBeforeTheViewApplyWhenItBinds) {
    Walker* w = make();
    ASSERT_FALSE(w->bLoaded) << "the first load is asynchronous";
    w->setBornPosition({1.5f, -2});
    w->setBornScale(2);
    w->setVisible(false);
    EXPECT_EQ(w->position(), (plat::Vec2{1.5f, -2})) << "an unbound entity reads its spawn position";
    w->Update(kDt);
    EXPECT_EQ(w->aliveTicks, 0) << "nothing runs before the view is bound";
    ASSERT_TRUE(bw().stepUntil([&] { return w->bLoaded; }));
    const plat::Transform& t = w->view()->transform();
    EXPECT_EQ(t.localPosition().xy(), (plat::Vec2{1.5f, -2}));
    // The born scale applies to x and y only; z stays 1.
    EXPECT_EQ(t.localScale(), (plat::Vec3{2, 2, 1}));
    plat::SpriteRenderer* r = w->animPlayer->render.get();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->enabled());
    w->Update(kDt);
    EXPECT_EQ(w->aliveTicks, 1);
    // The renderer pointer stays valid after this, because a pooled entity keeps its view and is
    // merely deactivated.
    PoolManager::Inst().put(w);
    EXPECT_TRUE(r->enabled()) << "returned entities are visible again for their next use";
    EXPECT_TRUE(w->visible());
}

TEST_F(EntityBaseTest, DetachingKeepsTheViewWhereItWas) {
    Walker* p = makeLoaded();
    Walker* c = make();
    p->setPosition({3, 1});
    c->setBornPosition({1, 0});
    c->setParent(p);
    // The born position becomes the offset from the parent: 3 + 1 = 4, and 5 + 1 = 6 once the
    // parent has moved. Detaching keeps the last world position.
    EXPECT_EQ(c->position(), (plat::Vec2{4, 1}));
    p->setPosition({5, 1});
    EXPECT_EQ(c->position(), (plat::Vec2{6, 1}));
    c->setParent(nullptr);
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(c->position(), (plat::Vec2{6, 1}));
    EXPECT_EQ(c->view()->parent(), nullptr);

    c->setParent(p);
    // Only the parent is recycled here; the child stays in use and must not go on following an
    // object that may come back as something else.
    PoolManager::Inst().put(p);
    EXPECT_EQ(c->parent(), nullptr) << "a recycled parent reads as none";
}

TEST_F(EntityBaseTest, SortOrderIsWorldYTimesMinusHundredRoundedToEven) {
    struct Case {
        float y;
        int order;
    };
    // 0.125 and 0.375 are exact in binary, so they are true ties: -12.5 goes to -12 and -37.5 to
    // -38, the even neighbours. Rounding halves away from zero would give -13 for the first.
    const Case cases[] = {{1.234f, -123}, {-0.5f, 50}, {0.125f, -12}, {0.375f, -38}, {0, 0}};
    Walker* w = makeLoaded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        w->setPosition({0.25f, c.y});
        w->Update(kDt);
        EXPECT_EQ(w->animPlayer->render->sortingOrder, c.order);
    }
}

TEST_F(EntityBaseTest, DropPositionsStayWithinAFifthOfAUnitOnTwoHundredthSteps) {
    Walker* w = makeLoaded();
    w->setPosition({2, 3});
    bool offX = false, offY = false;
    for (int i = 0; i < 200; ++i) {
        plat::Vec2 d = w->getDropPosition();
        // Dividing by 0.02 turns the offset into a number of steps, so 0.2 units are 10 steps; the
        // small excess allows for float error.
        float ax = (d.x - 2) / 0.02f, ay = (d.y - 3) / 0.02f;
        ASSERT_LE(std::fabs(ax), 10.001f);
        ASSERT_LE(std::fabs(ay), 10.001f);
        EXPECT_NEAR(ax, std::nearbyint(ax), 1e-3f);
        // These flags guard against a position that never leaves the centre, which would pass the
        // range checks above.
        offX |= std::fabs(ax) > 0.5f;
        offY |= std::fabs(ay) > 0.5f;
    }
    EXPECT_TRUE(offX && offY);
}

TEST_F(EntityBaseTest, BrokenOrMissingTemplatesLeaveTheEntityUnboundWithOneError) {
    const char* keys[] = {"Assets/Game/res/prefab/role/Broken.prefab",
                          "Assets/Game/res/prefab/role/Nowhere.prefab"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        log.clear();
        Walker* w = make(key);
        bw().step(5);
        EXPECT_FALSE(w->bLoaded);
        EXPECT_EQ(w->view(), nullptr);
        w->Update(kDt);
        EXPECT_EQ(w->aliveTicks, 0);
        int naming = 0;
        // A line counts only when it names both the template key and EntityBase, so other errors
        // about the same file do not disturb the count.
        for (const std::string& t : log.texts(plat::LogLevel::Error))
            if (t.find(key) != std::string::npos && t.find("EntityBase") != std::string::npos) ++naming;
        EXPECT_EQ(naming, 1);
    }
}

TEST_F(EntityBaseTest, DisposeDestroysTheView) {
    Walker* bound = makeLoaded();
    plat::ObjRef view = bound->gameObject;
    bound->dispose();
    EXPECT_FALSE(view);
    EXPECT_FALSE(bound->bLoaded);
    EXPECT_TRUE(bound->isDisposed);
    // The walker is deleted by hand, so it must leave the list first, or TearDown() would read
    // freed memory.
    made.clear();
    delete bound;
}

TEST_F(EntityBaseTest, ALoadThatArrivesAfterDisposeIsIgnored) {
    // Made without the pool, so that the test owns it. It is deleted only after the steps in which
    // the pending load arrives and has to notice that its entity is disposed.
    auto* late = new Walker();
    late->init();
    ASSERT_FALSE(late->bLoaded);
    late->dispose();
    bw().step(5);
    EXPECT_EQ(late->view(), nullptr);
    EXPECT_EQ(late->loadedCount, 0);
    EXPECT_EQ(world().find("Walker"), nullptr);
    delete late;
}

// The object id counter starts again with each engine.
class EntityIdReset : public nwtest::EngineFixture {};

class Bare : public EntityBase {
  public:
    void init() override {
        EntityBase::init();
        LoadView("");
    }
};

TEST_F(EntityIdReset, NewEngineStartsFromZero) {
    Bare a;
    a.init();
    Bare b;
    b.init();
    EXPECT_EQ(b.objectId, a.objectId + 1);
    EXPECT_TRUE(b.bLoaded) << "an empty path is a view-less entity";
    // The two entities above have moved the counter on, so a zero afterwards can only come from
    // the new engine.
    resetEngine();
    EXPECT_EQ(EntityBase::globalObjectId, 0);
}

} // namespace
