// The grid path mover on the walled map: it walks the map's path, and a map that drops, replaces
// or rebuilds its grid under a held path leaves it standing or re-planning, never reading the old
// grid.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"
#include "battle/GameMap.h"
#include "combat/Movers.h"
#include "core/ResLoader.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"

namespace {

using plat::Vec2;

constexpr const char* kWalker = "Assets/Game/res/prefab/role/Walker.prefab";
constexpr const char* kOpen = "Assets/Game/res/prefab/map/Open.prefab";
constexpr const char* kWalled = "Assets/Game/res/prefab/map/Walled.prefab";

// The least an entity needs to be moved here: a view that carries the physics body, and a speed
// that the mover reaches through a pointer.
class Walker : public EntityBase {
  public:
    void init() override {
        EntityBase::init();
        LoadView(kWalker);
    }
    ValueIterators moveSpeed{2};
};

class MoveAStarTest : public nwtest::BattleWorldTest {
  protected:
    void TearDown() override {
        TearDownCase();
        BattleWorldTest::TearDown();
    }
    // The order matters: the static hero pointer and the mover both point at walkers, so they go
    // before the walkers do. The table test also runs this after each case; the second run from
    // TearDown then finds nothing left to release.
    void TearDownCase() {
        MoveBase::heroObject = nullptr;
        mover.reset();
        for (auto& w : walkers)
            w->dispose();
        walkers.clear();
        map.reset();
        bw().step();
    }
    Walker* spawn(Vec2 at) { return spawnInto(walkers, at); }
    static plat::Body2D* body(EntityBase* w) { return w->view()->getComponent<plat::Body2D>(); }
    // Steps the world until the load callback has fired, so the asset has already been loaded when
    // a case swaps to it.
    void cache(const std::string& key) {
        bool loaded = false;
        ResLoader::loadResHandle(key, std::string(), [&](const plat::AssetHandle&) { loaded = true; });
        ASSERT_TRUE(bw().stepUntil([&] { return loaded; }));
    }
    // Map "1", a static hero right of the wall and a grid mover left of it, following its path.
    void startFollowing() {
        map = bw().buildMap("1");
        ASSERT_TRUE(map);
        Walker* hero = spawn({4.5f, -2.5f});
        // A static body cannot be pushed, so the goal of the path stays where it is.
        body(hero)->setBodyType(plat::BodyType::Static);
        MoveBase::heroObject = hero;
        mon = spawn({-4.5f, -2.5f});
        mover = std::make_unique<MoveAStar>();
        mover->reset(mon, &mon->moveSpeed);
        // State 1 means the mover is following a path, state 0 that it holds none. The 20 further
        // frames put it in the middle of its way, so the path is really held when a test changes
        // the map.
        run(3);
        ASSERT_EQ(mover->state, 1);
        ASSERT_FALSE(mover->path.empty());
        run(20);
        ASSERT_EQ(mover->state, 1) << "still on its way";
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // The mover goes first, so the step that follows already moves the body with what it
            // has just set.
            mover->update(kDt);
            bw().step();
        }
    }
    std::unique_ptr<GameMap> map;
    std::unique_ptr<MoveAStar> mover;
    Walker* mon = nullptr;
    std::vector<std::unique_ptr<Walker>> walkers;
};

TEST_F(MoveAStarTest, FollowsTheMapPathFromItsOwnCellToTheHero) {
    startFollowing();
    ASSERT_TRUE(map->tilemap.get());
    // Cells come from rounding down: (-4.5, -2.5) lies in cell (-5, -3) and (4.5, -2.5) in cell
    // (4, -3).
    EXPECT_EQ(mover->path.front(), map->tilemap.get()->getCellCenterWorld({-5, -3}));
    EXPECT_EQ(mover->path.back(), map->tilemap.get()->getCellCenterWorld({4, -3}));
    // Starts below any height on the way. Both walkers stand at -2.5, so a peak above 2.5 can only
    // come from the detour.
    float maxY = -10;
    ASSERT_TRUE(bw().stepUntil(
        [&] {
            mover->update(kDt);
            maxY = std::max(maxY, mon->position().y);
            return Vec2::distance(mon->position(), {4.5f, -2.5f}) < 1.2f;
        },
        60 * 20));
    EXPECT_GT(maxY, 2.5f) << "over the top of the wall";
}

TEST_F(MoveAStarTest, AGridThatGoesUnderAHeldPathLeavesTheMoverStandingOrReplanning) {
    struct Case {
        const char* name;
        // Takes the owning pointer by reference, so a case can delete the map as well as change
        // it.
        std::function<void(std::unique_ptr<GameMap>&)> change;
        bool replans;
    };
    const Case cases[] = {
        {"replaced by a map object without a path layer",
         [](std::unique_ptr<GameMap>& m) { m->changeMap("", kOpen); }, false},
        {"map disposed and deleted", [](std::unique_ptr<GameMap>& m) { m.reset(); }, false},
        {"grid rebuilt", [](std::unique_ptr<GameMap>& m) { m->changeMap("", kWalled); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFollowing();
        cache(kOpen);
        c.change(map);
        // The mover's next frames read nothing of the old grid (the sanitizer build checks).
        run(2);
        EXPECT_EQ(mover->state, 0) << "the held path is dropped";
        EXPECT_EQ(body(mon)->velocity(), Vec2{});
        if (c.replans) {
            // The new search does not come at once: the state was still 0 after two frames and has
            // to be 1 after 40 more.
            run(40);
            EXPECT_EQ(mover->state, 1) << "a new search on the new grid";
            EXPECT_FALSE(mover->path.empty());
        } else {
            Vec2 at = mon->position();
            // 60 frames are more than the 40 in which the rebuilt grid gets its new path, so
            // standing still here is not just waiting for the next search.
            run(60);
            EXPECT_EQ(mover->state, 0);
            EXPECT_TRUE(plat::approxEqual(mon->position(), at, 1e-3f)) << "it stands";
        }
        TearDownCase();
    }
}

} // namespace
