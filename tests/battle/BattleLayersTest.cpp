// The battle's layer plan with real physics: who collides, who only answers rays.
#include "battle/BattleLayers.h"
#include "battle/BattleWorldTest.h"
#include "battle/BehaviourScript.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

// Builds small physics scenes from static-looking boxes and driven circles, placed on layers by
// name, so that a collision result depends on the layer pair alone.
class BattleLayersTest : public nwtest::BattleWorldTest {
  protected:
    // The layer is set before the collider is added. The size is the full width and height, so a
    // box of width 0.5 at x = 2 spans 1.75 to 2.25.
    plat::SceneObject* box(const char* layer, plat::Vec2 at, plat::Vec2 size) {
        plat::SceneObject* o = world().createObject(std::string("box_") + layer);
        o->setLayer(plat::Layers::nameToLayer(layer));
        o->transform().setPosition({at.x, at.y, 0});
        o->addComponent<plat::BoxCollider>()->setSize(size);
        return o;
    }
    // Returns the body so that the test can drive it. With no gravity and no rotation, only the
    // velocity set by the test and contacts move the circle of radius 0.3.
    plat::Body2D* mover(const char* layer, plat::Vec2 at) {
        plat::SceneObject* o = world().createObject(std::string("mover_") + layer);
        o->setLayer(plat::Layers::nameToLayer(layer));
        o->transform().setPosition({at.x, at.y, 0});
        auto* b = o->addComponent<plat::Body2D>();
        b->setGravityScale(0);
        b->setFixedRotation(true);
        o->addComponent<plat::CircleCollider>()->setRadius(0.3f);
        return b;
    }
};

TEST_F(BattleLayersTest, MatrixHoldsExactlyThePlannedPairs) {
    struct Case {
        const char *a, *b;
        bool collide;
    };
    // Hero and Body are listed in both orders because the lookup must not depend on which layer
    // comes first.
    const Case cases[] = {
        {"Hero", "Body", true},     {"Body", "Hero", true},      {"Hero", "Hero", true},
        {"Body", "Body", true},     {"Hero", "Ground", true},    {"Body", "Ground", true},
        {"Hero", "Tower", true},    {"Body", "Wall", true},      {"Hero", "Shop", false},
        {"Body", "Shop", false},    {"Ground", "Ground", false}, {"Body", "Foot", false},
        {"Hero", "Default", false}, {"Body", "UI", false},       {"Tower", "Wall", false},
        // Bullets: each side meets only what it may hit.
        {"HeroBullet", "Body", true}, {"HeroBullet", "Hero", false}, {"HeroBullet", "Ground", false},
        {"HeroBullet", "HeroBullet", false}, {"HeroBullet", "MonsterBullet", false},
        {"MonsterBullet", "Hero", true}, {"MonsterBullet", "Tower", true}, {"MonsterBullet", "Wall", true},
        {"MonsterBullet", "Body", false}, {"MonsterBullet", "Ground", false},
        {"MonsterBullet", "MonsterBullet", false},
    };
    plat::Physics2D& phy = plat::Physics2D::get();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "/" + c.b);
        EXPECT_EQ(phy.layersCollide(plat::Layers::nameToLayer(c.a), plat::Layers::nameToLayer(c.b)),
                  c.collide);
    }
    // The named constant and the name table must agree, since the helpers here look layers up by
    // name.
    EXPECT_EQ(plat::Layers::layerToName(plat::Layers::Hero), "Hero");
    EXPECT_EQ(plat::Physics2D::get().gravity(), (plat::Vec2{0, 0}));
}

TEST_F(BattleLayersTest, BodiesStopAtAGroundWallAndPassAShop) {
    struct Case {
        const char* role;
        const char* obstacle;
        bool stops;
    };
    const Case cases[] = {{"Body", "Ground", true}, {"Hero", "Ground", true}, {"Body", "Shop", false}};
    // Each case gets its own lane, as earlier boxes and movers stay in the world. Lanes 3 apart
    // leave room for boxes 1 high and circles 0.6 across.
    float y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " at " + c.obstacle);
        box(c.obstacle, {2, y}, {0.5f, 1});
        plat::Body2D* b = mover(c.role, {0, y});
        bw().step();
        for (int i = 0; i < 120; ++i) {
            // Set again before each step because a contact can take the speed away; the body has
            // to keep pushing for the whole run.
            b->setVelocity({3, 0});
            bw().step();
        }
        // A blocked circle rests with its centre at 2 - 0.25 - 0.3 = 1.45, and 0.05 is allowed for
        // contact overlap. Passing x = 4 means it has cleared the box's far edge at 2.25.
        float x = b->object().transform().position().x;
        if (c.stops)
            EXPECT_LT(x, 2 - 0.25f - 0.3f + 0.05f);
        else
            EXPECT_GT(x, 4.0f);
        y += 3;
    }
}

// Both boxes lie on the same ray, the shop from x = 0.5 to 1.5 and the ground from 2.5 to 3.5, so
// the mask alone decides which is hit.
TEST_F(BattleLayersTest, RaysFindTheShopThroughItsMask) {
    box("Shop", {1, 0}, {1, 1});
    box("Ground", {3, 0}, {1, 1});
    bw().step();
    auto hit = plat::Physics2D::get().raycast({-2, 0}, {1, 0}, 10, static_cast<uint32_t>(PhyMask::Shop));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider->object().name(), "box_Shop");
    // The shop is nearer, so this finds the ground only if the mask leaves the shop out.
    auto ground = plat::Physics2D::get().raycast({-2, 0}, {1, 0}, 10, static_cast<uint32_t>(PhyMask::Ground));
    ASSERT_TRUE(ground.has_value());
    EXPECT_EQ(ground->collider->object().name(), "box_Ground");
    EXPECT_EQ(LayerMaskValue::UI, plat::Layers::UI);
}

} // namespace
