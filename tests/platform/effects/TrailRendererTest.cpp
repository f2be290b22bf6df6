#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/effects/TrailRenderer.h"
#include "platform/render/DrawList.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

class TrailRendererTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        obj = world().createObject("bullet");
        trail = obj->addComponent<TrailRenderer>();
        trail->time = 0.5f;
        trail->minVertexDistance = 0.5f;
    }
    SceneObject* obj = nullptr;
    TrailRenderer* trail = nullptr;
};

TEST_F(TrailRendererTest, PointsFollowTheMinimumDistanceAndAgeOut) {
    step();
    ASSERT_EQ(trail->positionCount(), 1u);
    obj->transform().setPosition({0.3f, 0, 0});
    step();
    EXPECT_EQ(trail->positionCount(), 1u); // closer than minVertexDistance
    obj->transform().setPosition({0.6f, 0, 0});
    step();
    EXPECT_EQ(trail->positionCount(), 2u);
    EXPECT_EQ(trail->points().back().position, (Vec2{0.6f, 0}));
    step(29);
    // The first point is 31 frames old (over 0.5 s) and dropped; the last still lives.
    EXPECT_EQ(trail->positionCount(), 1u);
    step(2);
    // All aged out; the head is put back as the object stands.
    ASSERT_EQ(trail->positionCount(), 1u);
    EXPECT_LT(trail->points()[0].age, 0.02f);
}

TEST_F(TrailRendererTest, ClearDropsEveryPointAndTimeScaleZeroFreezes) {
    for (int i = 1; i <= 4; ++i) {
        obj->transform().setPosition({i * 1.0f, 0, 0});
        step();
    }
    EXPECT_EQ(trail->positionCount(), 4u);
    trail->clear();
    EXPECT_EQ(trail->positionCount(), 0u);
    step();
    EXPECT_EQ(trail->positionCount(), 1u);
    float age = trail->points()[0].age;
    engine().time().setTimeScale(0);
    step(60);
    ASSERT_EQ(trail->positionCount(), 1u);
    EXPECT_EQ(trail->points()[0].age, age);
}

TEST_F(TrailRendererTest, StripWidthsAndColoursRunFromHeadToTail) {
    trail->time = 2;
    trail->startWidth = 0.4f;
    trail->endWidth = 0;
    trail->startColor = {1, 0, 0, 1};
    trail->endColor = {0, 0, 1, 0};
    trail->sortingOrder = 4;
    trail->update(0);
    obj->transform().setPosition({1, 0, 0});
    trail->update(1.0f); // the first point is half way through its life
    DrawList list;
    trail->submit(list, Affine2{});
    ASSERT_EQ(list.itemCount(), 1u);
    const DrawItem& it = list.passes()[0].items[0];
    EXPECT_EQ(it.key.order, 4);
    EXPECT_EQ(it.indexCount, 6u);
    auto v = list.vertices(it);
    ASSERT_EQ(v.size(), 4u);
    // Oldest point first: half width and half way to the end colour; the head: full width, start colour.
    EXPECT_FLOAT_EQ(v[0].y - v[1].y, 0.2f);
    EXPECT_EQ(v[0].color, (Color32{128, 0, 128, 128}));
    EXPECT_FLOAT_EQ(v[2].y - v[3].y, 0.4f);
    EXPECT_EQ(v[2].color, (Color32{255, 0, 0, 255}));
}

} // namespace
} // namespace plat
