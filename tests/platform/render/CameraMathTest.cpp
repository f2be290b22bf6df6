/*
 * Tests the conversions between screen, world and render target for an orthographic camera. Screen
 * y runs up from the bottom-left corner while target y runs down from the top, so the two differ
 * by a flip.
 */
#include <gtest/gtest.h>

#include "platform/render/CameraMath.h"
#include "platform/render/SpriteDraw.h"

namespace plat {
namespace {

// The 5 is half the view height in world units; half the width follows as 5 * 1024 / 576 =
// 8.888889.
CameraView cam1024(Vec3 pos) { return {pos, 5.0f, 1024.0f, 576.0f}; }

TEST(CameraMath, ScreenOriginMapsToBottomLeftOfTheView) {
    for (Vec3 pos : {Vec3{0, 0, -10}, Vec3{3.5f, -2.0f, -10}}) {
        CameraView c = cam1024(pos);
        Vec3 w = c.screenToWorld({0, 0}, 10);
        EXPECT_NEAR(w.x, pos.x - 8.888889f, 1e-5f);
        EXPECT_NEAR(w.y, pos.y - 5.0f, 1e-5f);
        // The second argument of screenToWorld is a distance from the camera along z, not a world
        // z.
        EXPECT_FLOAT_EQ(w.z, pos.z + 10);
    }
}

TEST(CameraMath, WorldToScreenIsTheInverse) {
    CameraView c = cam1024({1.25f, -0.5f, -10});
    struct Case {
        Vec2 screen;
    } cases[] = {{{0, 0}}, {{512, 288}}, {{1024, 576}}, {{100.5f, 400.25f}}};
    for (const Case& k : cases) {
        Vec3 w = c.screenToWorld(k.screen, 3);
        Vec3 s = c.worldToScreen(w);
        EXPECT_NEAR(s.x, k.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, k.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, 3.0f, 1e-5f);
    }
    // A check against a fixed value, since a round trip would also pass if both directions shared
    // the same error.
    EXPECT_NEAR(c.worldToScreen({1.25f, -0.5f, 0}).x, 512.0f, 1e-4f);
}

TEST(CameraMath, PointerRayStartsAtCameraDepthAlongZ) {
    CameraView c = cam1024({0, 0, -10});
    Ray r = pointerRay(c, {512, 288});
    EXPECT_EQ(r.origin, (Vec3{0, 0, -10}));
    EXPECT_EQ(r.direction, (Vec3{0, 0, 1}));
}

TEST(CameraMath, TargetPixelsFlipY) {
    CameraView c = cam1024({0, 0, -10});
    Affine2 m = worldToTargetMap(c);
    Vec2 tl = m.apply(c.screenToWorld({0, 576}).xy());
    EXPECT_NEAR(tl.x, 0, 1e-3f);
    EXPECT_NEAR(tl.y, 0, 1e-3f);
    // Takes the direct call where the top-left corner went through the matrix, so both routes are
    // held to the same mapping.
    Vec2 br = c.worldToTarget(c.screenToWorld({1024, 0}).xy());
    EXPECT_NEAR(br.x, 1024, 1e-3f);
    EXPECT_NEAR(br.y, 576, 1e-3f);
}

} // namespace
} // namespace plat
