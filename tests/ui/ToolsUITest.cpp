// The UI tools the HUD and the flying icons use: polyline positions, Bezier flights, the arrow
// rotation of a world direction, screen points, the breathing animation and painting a node.
#include <cmath>

#include "EngineFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Widgets.h"
#include "ui/ToolsUI.h"

using V3 = plat::Vec3;

namespace {

// Each axis is held to the tolerance separately, as x, y and z differences and not as a length.
bool near(V3 a, V3 b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// Adds nothing to the engine fixture but the suite's name; the tests take step() and world() from
// it.
class HudTools : public nwtest::EngineFixture {};

// The parameter is shared out by segment and not by length. The path of three points has segments
// of 2 and 4: t = 0.5 gives the corner {2, 0, 0}, where half the length would give {2, 1, 0}, and
// t = 0.75 gives the middle of the second segment, {2, 2, 0}. Values outside 0 to 1 are clamped,
// one point is returned as it is and an empty path gives zero.
TEST_F(HudTools, LerpPathTable) {
    const std::vector<V3> three{{0, 0, 0}, {2, 0, 0}, {2, 4, 0}};
    struct Case {
        std::vector<V3> path;
        float t;
        V3 want;
    };
    const Case cases[] = {
        {{}, 0.5f, {0, 0, 0}},          {{{5, 6, 7}}, 0.7f, {5, 6, 7}}, {three, 0, {0, 0, 0}},
        {three, 1, {2, 4, 0}},          {three, 0.75f, {2, 2, 0}},     {three, 0.5f, {2, 0, 0}},
        {three, -3, {0, 0, 0}},         {three, 7, {2, 4, 0}},         {three, 0.25f, {1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(ToolsUI::lerpPath(c.path, c.t), c.want)) << c.t << " of " << c.path.size();
}

// Degrees clockwise from up, whatever the length of the vector: {3, 3} gives 45. Straight down has
// to be +180, since the sign is compared too, and a zero vector gives 0.
TEST_F(HudTools, WorldDirToRotationTable) {
    struct Case {
        V3 dir;
        float deg;
    };
    for (Case c : {Case{{0, 1, 0}, 0}, Case{{1, 0, 0}, 90}, Case{{0, -1, 0}, 180}, Case{{-1, 0, 0}, -90},
                   Case{{3, 3, 0}, 45}, Case{{0, 0, 0}, 0}})
        EXPECT_NEAR(ToolsUI::worldDirToRotation(c.dir), c.deg, 1e-3f) << c.dir.x << "," << c.dir.y;
}

TEST_F(HudTools, BezierFlightEndsOnItsTargetAndOnePointJumpsThereAtOnce) {
    std::vector<V3> seen;
    auto tw = ToolsUI::createBezier(0.5f, {0, 0, 0}, {100, 50, 0}, [&](V3 p) { seen.push_back(p); }, 0.5f, 10);
    // The steps have to outlast the 0.5 s flight, because the last position seen is compared with
    // the target.
    step(40);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(near(seen.back(), {100, 50, 0}));
    // With one point every position is the target.
    seen.clear();
    // The returned handle is dropped here and the callback still has to run.
    ToolsUI::createBezier(0.5f, {0, 0, 0}, {100, 50, 0}, [&](V3 p) { seen.push_back(p); }, 0.5f, 1);
    step(3);
    ASSERT_FALSE(seen.empty());
    for (V3 p : seen)
        EXPECT_TRUE(near(p, {100, 50, 0}));
    // A given control point: the curve's middle is the quadratic mean of the three points.
    seen.clear();
    // This overload takes the control point third and the target fourth: the flight ends on {100,
    // 0, 0} and not on {50, 100, 0}.
    auto mid = ToolsUI::createBezier(1.0f, {0, 0, 0}, {50, 100, 0}, {100, 0, 0}, [&](V3 p) { seen.push_back(p); }, 2);
    step(70);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(near(seen.back(), {100, 0, 0}));
}

TEST_F(HudTools, ScreenPointsFlipYAndAMissingCameraGivesZero) {
    EXPECT_TRUE(near(ToolsUI::worldToUIScreenPoint({1, 2, 3}, nullptr), {0, 0, 0}));
    plat::SceneObject* o = world().createObject("MainCamera");
    o->transform().setPosition({0, 0, -10});
    auto* cam = o->addComponent<plat::Camera>();
    cam->orthographicSize = 5;
    const plat::CameraView v = cam->view();
    // An orthographic size of 5 is half the view's height, so with the camera at y 0 the world
    // point y = 5 lies on the top edge. That is y 0 in UI space, where y runs downwards.
    const V3 p = ToolsUI::worldToUIScreenPoint({0, 5, 0}, cam); // the top edge
    EXPECT_NEAR(p.x, v.screenWidth / 2, 1e-3f);
    EXPECT_NEAR(p.y, 0, 1e-3f);
}

TEST_F(HudTools, BreatheScalesBetweenItsTwoSizesForItsLoopsThenCallsBack) {
    auto n = std::make_shared<plat::ui::Image>();
    int done = 0;
    // Start values outside the expected range, so the first sample replaces both.
    float lo = 10, hi = 0;
    ToolsUI::playBreathe(n.get(), 0.9f, 1.1f, 0.1f, 3, [&] { ++done; });
    for (int i = 0; i < 40; ++i) {
        step();
        lo = std::min(lo, n->scaleX());
        hi = std::max(hi, n->scaleX());
    }
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(lo, 0.9f, 0.02f);
    EXPECT_NEAR(hi, 1.1f, 0.02f);
    // The animation ends at its smaller size and does not return to the scale the node had before.
    EXPECT_FLOAT_EQ(n->scaleX(), 0.9f);
    EXPECT_FLOAT_EQ(n->scaleY(), 0.9f);
    // Gone with its node.
    auto m = std::make_shared<plat::ui::Image>();
    ToolsUI::playBreathe(m.get(), 0.5f, 2, 0.2f, -1);
    // Disposed while the shared pointer still holds it, so m.get() stays a valid key for the
    // isTweening query below.
    m->dispose();
    step(5);
    EXPECT_EQ(plat::tw::TweenManager::main().isTweening(m.get()), false);
}

// Without an object named "Main" the callback runs inside the call with a null texture, so callers
// must be ready for null. With one it runs in a later step, so the node has to live until then.
TEST_F(HudTools, DrawToTextureNeedsTheMainObjectAndWaitsAFrame) {
    auto g = std::make_shared<plat::ui::Graph>();
    g->setSize(8, 4);
    g->drawRect(8, 4, 0, plat::Color::white(), plat::Color{1, 0, 0, 1});
    int calls = 0;
    std::shared_ptr<plat::Texture> got;
    ToolsUI::drawToTexture(g.get(), 1, [&](std::shared_ptr<plat::Texture> t) {
        ++calls;
        got = std::move(t);
    });
    EXPECT_EQ(calls, 1); // no main object: at once, with nothing
    EXPECT_EQ(got, nullptr);
    world().createObject("Main");
    ToolsUI::drawToTexture(g.get(), 2, [&](std::shared_ptr<plat::Texture> t) {
        ++calls;
        got = std::move(t);
    });
    // Still 1 straight after the call: the second picture has not been delivered yet.
    EXPECT_EQ(calls, 1);
    step(3);
    ASSERT_EQ(calls, 2);
    ASSERT_NE(got, nullptr);
    // The second argument scales the picture: 8 x 4 units at scale 2 give 16 x 8 pixels.
    EXPECT_EQ(got->width(), 16);
    EXPECT_EQ(got->height(), 8);
    EXPECT_GT(got->pixel(4, 4).r, 200);
    EXPECT_LT(got->pixel(4, 4).g, 50);
}

} // namespace
