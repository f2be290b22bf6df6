/*
 * Pins the direction, rotation and tree helpers of Tools3D with small cases worked out by hand.
 * The first two tests are plain value checks in degrees, while the tree test needs the engine
 * fixture because its objects are created in a world.
 */
#include <gtest/gtest.h>

#include "core/Tools3D.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

TEST(Tools3D, WorldDirToRotation) {
    // Angles count counter-clockwise from up, so right is -90, and straight down must come out as
    // -180, not 180. Length plays no part, and the zero vector gives 0.
    const std::pair<plat::Vec2, float> cases[] = {{{0, 1}, 0},     {{1, 0}, -90}, {{-1, 0}, 90},
                                                  {{0, -1}, -180}, {{1, 1}, -45}, {{-2, 2}, 45},
                                                  {{0, 0}, 0}};
    for (auto [dir, expected] : cases)
        EXPECT_NEAR(Tools3D::worldDirToRotation(dir), expected, 1e-4f);
}

TEST(Tools3D, FromToRotation) {
    float angle = 0;
    plat::Vec3 axis = Tools3D::createQuaternionFromTo({1, 0, 0}, {0, 1, 0}, angle);
    EXPECT_NEAR(angle, 90, 1e-4f);
    EXPECT_TRUE(plat::approxEqual(axis, plat::Vec3{0, 0, 1}));
}

class Tools3DTree : public nwtest::EngineFixture {};

TEST_F(Tools3DTree, FindChildAndSetAllLayer) {
    plat::SceneObject* root = world().createObject("root");
    plat::SceneObject* a = world().createObject("a", root);
    plat::SceneObject* a1 = world().createObject("hit", a);
    plat::SceneObject* b = world().createObject("hit", root);
    // The search tests the starting object itself before its children.
    EXPECT_EQ(Tools3D::findChild(root, "root"), root);
    EXPECT_EQ(Tools3D::findChild(root, "hit"), a1); // depth first: a's subtree before b
    EXPECT_EQ(Tools3D::findChild(b, "hit"), b);
    EXPECT_EQ(Tools3D::findChild(root, "none"), nullptr);
    Tools3D::setAllLayer(root, 5);
    for (auto* o : {root, a, a1, b})
        EXPECT_EQ(o->layer(), 5);
}
