#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

using namespace plat;

namespace {

struct TransformTest : nwtest::EngineFixture {};

// The world pose level by level: each parent maps its child's local point.
Vec3 byLevels(const Transform& t) {
    const Transform* p = t.parent();
    return p ? p->transformPoint(t.localPosition()) : t.localPosition();
}

} // namespace

TEST_F(TransformTest, WorldPositionThroughADeepChainEqualsTheLevelByLevelMapping) {
    struct Level {
        Vec3 pos;
        float euler;
        Vec3 scale;
    };
    const std::vector<Level> levels = {
        {{1, 2, 0}, 0, {1, 1, 1}},    {{0.5f, -3, 1}, 30, {2, 2, 1}},      {{-1, 0.25f, 0}, 0, {1, 0.5f, 1}},
        {{2, 2, -2}, -45, {1, 1, 1}}, {{0.1f, 0.2f, 0.3f}, 90, {3, 1, 2}}, {{7, -7, 0}, 12.5f, {0.25f, 4, 1}},
    };
    SceneObject* parent = nullptr;
    std::vector<SceneObject*> chain;
    for (const Level& l : levels) {
        SceneObject* o = world().createObject("level", parent);
        o->transform().setLocalPosition(l.pos);
        o->transform().setLocalEulerZ(l.euler);
        o->transform().setLocalScale(l.scale);
        chain.push_back(o);
        parent = o;
    }
    for (SceneObject* o : chain) {
        const Vec3 a = o->transform().position(), b = byLevels(o->transform());
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
    }
    // A round trip through setPosition lands where it was asked to.
    chain.back()->transform().setPosition({4, 5, 6});
    const Vec3 p = chain.back()->transform().position();
    EXPECT_NEAR(p.x, 4, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 6, 1e-4);
}
