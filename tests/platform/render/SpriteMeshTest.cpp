/*
 * Checks the vertices that sprites turn into, without drawing anything. Each test describes a
 * sprite, builds its mesh in simple, sliced or tiled mode, and compares the column and row
 * positions and the texture coordinates with values worked out by hand. The last test covers the
 * 2D transform that places such meshes.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/render/SpriteMesh.h"

namespace plat {
namespace {

// Using only the right half of the texture means that u must run from 0.5 to 1, which shows
// whether the rect is respected.
Sprite sprite100(SpriteBorder border) {
    Sprite s;
    s.texture = Texture::solid(200, 100, {});
    s.rect = {100, 0, 100, 100};  // right half of the texture
    s.border = border;
    return s;
}

// Returns the different x or y values, sorted, of the positions or the uvs. Values count as one
// only when exactly equal.
std::vector<float> distinct(const SpriteMesh& m, bool x, bool uv) {
    std::set<float> v;
    for (const LocalVertex& p : m.verts) v.insert(uv ? (x ? p.uv.x : p.uv.y) : (x ? p.pos.x : p.pos.y));
    return {v.begin(), v.end()};
}

void expectNear(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

TEST(SpriteMesh, SimpleQuadUsesPixelsPerUnitAndPivot) {
    Sprite s = sprite100({});
    s.pivot = {0, 1};
    SpriteMesh m;
    // Simple mode ignores the {9, 9} size: 100 pixels stay 1 unit. The pivot at the top left puts
    // the quad at x 0 to 1 and y -1 to 0.
    buildSpriteMesh(s, SpriteDrawMode::Simple, {9, 9}, false, false, m);
    ASSERT_EQ(m.verts.size(), 4u);
    expectNear(distinct(m, true, false), {0, 1});
    expectNear(distinct(m, false, false), {-1, 0});
    expectNear(distinct(m, true, true), {0.5f, 1});
    // Local top (y = 0) samples the texture's top row (v = 0).
    for (const LocalVertex& v : m.verts) EXPECT_FLOAT_EQ(v.uv.y, v.pos.y == 0 ? 0.0f : 1.0f);
}

TEST(SpriteMesh, SlicedKeepsBordersAndStretchesTheCentre) {
    SpriteMesh m;
    // The borders are left, bottom, right, top. In x, -1.5 + 0.1 = -1.4 and 1.5 - 0.3 = 1.2. In v,
    // which starts at the top, 40 of 100 rows give 0.4.
    buildSpriteMesh(sprite100({10, 20, 30, 40}), SpriteDrawMode::Sliced, {3, 2}, false, false, m);
    EXPECT_EQ(m.verts.size(), 16u);
    EXPECT_EQ(m.indices.size(), 54u);
    expectNear(distinct(m, true, false), {-1.5f, -1.4f, 1.2f, 1.5f});
    expectNear(distinct(m, false, false), {-1.0f, -0.8f, 0.6f, 1.0f});
    expectNear(distinct(m, true, true), {0.5f, 0.55f, 0.85f, 1.0f});
    expectNear(distinct(m, false, true), {0.0f, 0.4f, 0.8f, 1.0f});
}

TEST(SpriteMesh, SlicedBordersShrinkWhenTheSizeIsSmaller) {
    SpriteMesh m;
    // Borders of 0.3 and 0.1 need 0.4 units but have 0.2, so both are halved. Two columns then
    // coincide, so vertices are compared one by one instead of through distinct().
    buildSpriteMesh(sprite100({30, 0, 10, 0}), SpriteDrawMode::Sliced, {0.2f, 1}, false, false, m);
    // Borders of 0.15 and 0.05 meet; the first row holds the four column positions.
    const float want[4] = {-0.1f, 0.05f, 0.05f, 0.1f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.verts[static_cast<size_t>(i)].pos.x, want[i], 1e-5f);
}

TEST(SpriteMesh, TiledRepeatsTheCentreAndCropsTheLastTile) {
    SpriteMesh m;
    buildSpriteMesh(sprite100({}), SpriteDrawMode::Tiled, {2.5f, 1}, false, false, m);
    EXPECT_EQ(m.verts.size(), 3u * 4u);  // 1 + 1 + half
    float maxU = 0;
    // Vertices 8 to 11 are the third tile, which has room for half its width: u stops at 0.5 + 0.5
    // / 2 = 0.75.
    for (size_t i = 8; i < 12; ++i) maxU = std::max(maxU, m.verts[i].uv.x);
    EXPECT_NEAR(maxU, 0.75f, 1e-5f);
}

TEST(SpriteMesh, FlipMirrorsAroundTheOrigin) {
    Sprite s = sprite100({});
    s.pivot = {0, 0};
    SpriteMesh m;
    buildSpriteMesh(s, SpriteDrawMode::Simple, {}, true, true, m);
    expectNear(distinct(m, true, false), {-1, 0});
    expectNear(distinct(m, false, false), {-1, 0});
}

TEST(SpriteMesh, AffineComposesTranslateRotateScale) {
    Affine2 m = Affine2::trs({1, 2}, PI / 2, {2, 3});
    // Scale comes first, then rotation, then translation: (1, 1) becomes (2, 3), then (-3, 2),
    // then (-2, 4).
    Vec2 p = m.apply({1, 1});
    EXPECT_NEAR(p.x, 1 - 3, 1e-5f);
    EXPECT_NEAR(p.y, 2 + 2, 1e-5f);
    // The left factor is applied last, so the 5 is added to the finished x of -2 and gives 3.
    Affine2 both = Affine2::trs({5, 0}, 0, {1, 1}) * m;
    EXPECT_NEAR(both.apply({1, 1}).x, 3, 1e-5f);
}

} // namespace
} // namespace plat
