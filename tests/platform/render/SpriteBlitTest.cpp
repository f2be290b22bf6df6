/*
 * Checks that drawing sprites by copying pixels gives the same picture as drawing them as
 * triangles. A draw list is filled with quads or sprite meshes and executed on a headless video
 * device, whose switch picks the path and whose counters tell which path was taken. One group of
 * tests runs both paths over noisy textures and compares the screens. The others check the blit
 * path by itself: flips, draw order, cached scaled copies, and the step that decides whether a
 * mesh can be read as upright rectangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include "platform/render/SpriteBlit.h"
#include "platform/render/SpriteDraw.h"
#include "platform/render/VideoBackend.h"

namespace plat {
namespace {

// Seeded noise with every alpha, so blending and texel order both show.
TexturePtr noise(int w, int h, uint32_t seed, FilterMode filter = FilterMode::Bilinear) {
    // The fixed seed yields the same texels on each run, so a failing case can be repeated
    // exactly.
    std::mt19937 g(seed);
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (uint8_t& b : px)
        b = static_cast<uint8_t>(g() & 255);
    auto t = Texture::create(w, h, std::move(px), "noise");
    t->filter = filter;
    return t;
}

// A texture whose left half is red and right half blue, top half opaque and bottom half at 40 %.
TexturePtr quarters(int w, int h) {
    // Four bytes a texel, zeroed, so green stays 0. The four quarters all differ in colour or
    // alpha, which makes a flip along either axis visible.
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[static_cast<size_t>(y * w + x) * 4];
            p[0] = x < w / 2 ? 255 : 0;
            p[2] = x < w / 2 ? 0 : 255;
            // 102 is 40 % of 255. Row 0 is the top row, so the opaque half is the upper one.
            p[3] = y < h / 2 ? 255 : 102;
        }
    auto t = Texture::create(w, h, std::move(px), "quarters");
    t->filter = FilterMode::Point;
    return t;
}

// The background both paths draw over: a noise texture stretched over the screen as one
// opaque quad, so every blend sees varied destination pixels.
void background(DrawList& l, int w, int h) {
    // Static, so both renders of a case use the very same texture. The order of -100 keeps this
    // quad below the case's own, which use order 0. The pass opened here stays open, which is why
    // the cases add quads without beginning one.
    static TexturePtr bg = noise(16, 16, 99, FilterMode::Point);
    l.beginPass(PassKind::World, "main", Color{0.1f, 0.2f, 0.3f, 1});
    l.addQuad(bg, {0, 0, static_cast<float>(w), static_cast<float>(h)}, {0, 0, 1, 1}, {}, BlendMode::Opaque,
              0, -100);
}

// The screen after one execute, with the number of quads blitted and draw calls made by that
// execute alone.
struct Shot {
    TexturePtr pixels;
    uint64_t blitted = 0, calls = 0;
};

// Draws the background and the case's quads on a new backend with blitting on or off. A backend
// per shot means that no cached copy or counter carries over from the other path.
Shot render(bool blits, const std::function<void(DrawList&)>& build, int w = 96, int h = 64) {
    HeadlessVideoBackend video(w, h);
    video.device().setBlitSprites(blits);
    DrawList l;
    background(l, w, h);
    build(l);
    // The device's counters only add up, so they are read before and after, and the difference
    // belongs to this list.
    uint64_t b0 = video.device().blittedQuads(), c0 = video.device().drawCalls();
    video.device().execute(l);
    return {video.readScreen(), video.device().blittedQuads() - b0, video.device().drawCalls() - c0};
}

// Returns the largest difference in any one channel and puts the index of its pixel in where, or
// -1 when the images are equal. Both textures must have the same size, as the loop runs over the
// bytes of the first.
int maxDifference(const Texture& a, const Texture& b, int& where) {
    int worst = 0;
    where = -1;
    for (size_t i = 0; i < a.pixels().size(); ++i) {
        // The bytes are widened to int before the subtraction, so 10 - 20 is -10 and does not
        // wrap.
        int d = std::abs(a.pixels()[i] - b.pixels()[i]);
        if (d > worst) {
            worst = d;
            where = static_cast<int>(i / 4);
        }
    }
    return worst;
}

// One thing to draw. The name becomes part of the test's name, and build adds its quads to a pass
// that is already open.
struct PathCase {
    const char* name;
    std::function<void(DrawList&)> build;
    int tolerance; // per channel: SDL's own blitters round some alpha blends a step apart
};

class BlitAgainstGeometry : public ::testing::TestWithParam<PathCase> {};

TEST_P(BlitAgainstGeometry, SamePixels) {
    const PathCase& c = GetParam();
    Shot geo = render(false, c.build);
    Shot blit = render(true, c.build);
    EXPECT_EQ(geo.blitted, 0u);
    EXPECT_GT(blit.blitted, 0u) << "the sprite should have been blitted";
    int where = 0;
    int d = maxDifference(*geo.pixels, *blit.pixels, where);
    // The pixel index is turned back into x and y using 96, the default width in render(); the two
    // must change together.
    EXPECT_LE(d, c.tolerance) << "at " << where % 96 << "," << where / 96;
}

// Builds the list of cases. Those drawn in plain white allow a difference of 2 per channel, while
// tinted or translucent ones must match exactly.
std::vector<PathCase> pathCases() {
    // The textures are static so that the lambdas without captures further down can use them, and
    // so that they outlive this function.
    static TexturePtr n32 = noise(32, 32, 1);
    static TexturePtr n16p = noise(16, 16, 2, FilterMode::Point);
    static TexturePtr q = quarters(16, 16);
    static TexturePtr solid = Texture::solid(20, 20, {40, 200, 90, 180}, "solid");
    auto quad = [](TexturePtr t, Rect dst, Rect uv, Color32 c, BlendMode m, int order = 0) {
        // Captures by value, because the arguments are gone by the time the case is drawn.
        return [=](DrawList& l) { l.addQuad(t, dst, uv, c, m, 0, order); };
    };
    const Color32 white{};
    const Color32 tint{200, 120, 255, 160};
    // Destination rectangles are position and size, but uv rectangles are two corners, so {1, 0,
    // 0, 1} flips x. In "sub_rect", u from 0.25 to 0.5 of 32 texels is 8 and v from 0.5 to 1 is
    // 16, which matches the 8x16 destination: part of a texture without scaling.
    // "partly_off_screen" crosses the left and bottom edges, since it starts at x = -9 and its 30
    // rows from y = 50 pass the height of 64.
    return {
        {"unscaled", quad(n32, {10, 7, 32, 32}, {0, 0, 1, 1}, white, BlendMode::Alpha), 2},
        {"unscaled_tinted", quad(n32, {10, 7, 32, 32}, {0, 0, 1, 1}, tint, BlendMode::Alpha), 0},
        {"sub_rect", quad(n32, {3, 5, 8, 16}, {0.25f, 0.5f, 0.5f, 1}, tint, BlendMode::Alpha), 0},
        {"scaled_bilinear", quad(n32, {20, 4, 19, 45}, {0, 0, 1, 1}, tint, BlendMode::Alpha), 0},
        {"scaled_bilinear_untinted", quad(n32, {20, 4, 19, 45}, {0, 0, 1, 1}, white, BlendMode::Alpha), 2},
        {"scaled_point", quad(n16p, {5, 5, 37, 23}, {0, 0, 1, 1}, tint, BlendMode::Alpha), 0},
        {"fractional_position", quad(n32, {10.4f, 6.6f, 32.2f, 31.7f}, {0, 0, 1, 1}, tint, BlendMode::Alpha),
         0},
        {"add", quad(n32, {10, 7, 40, 30}, {0, 0, 1, 1}, tint, BlendMode::Add), 0},
        {"multiply", quad(n32, {10, 7, 40, 30}, {0, 0, 1, 1}, tint, BlendMode::Multiply), 0},
        {"opaque", quad(n32, {10, 7, 40, 30}, {0, 0, 1, 1}, tint, BlendMode::Opaque), 0},
        {"partly_off_screen", quad(n32, {-9, 50, 40, 30}, {0, 0, 1, 1}, tint, BlendMode::Alpha), 0},
        {"flip_x", quad(q, {10, 10, 16, 16}, {1, 0, 0, 1}, white, BlendMode::Alpha), 2},
        {"flip_y", quad(q, {10, 10, 16, 16}, {0, 1, 1, 0}, white, BlendMode::Alpha), 2},
        {"clipped",
         [](DrawList& l) {
             // The clip begins 2 pixels inside the quad's left and top edges, so a blit has to
             // start 2 texels into the source as well, or the picture would shift.
             l.pushClip({12, 9, 20, 15});
             l.addQuad(n32, {10, 7, 32, 32}, {0, 0, 1, 1}, {200, 120, 255, 160}, BlendMode::Alpha);
             l.popClip();
         },
         0},
        {"world_sprite_solid",
         [](DrawList& l) {
             // Half the height is 0.32 units, so 64 pixels show 0.64 units: 100 pixels a unit. The
             // 20 pixel sprite scaled by 1.3 becomes 26 pixels wide.
             CameraView cam{{0, 0, -10}, 0.32f, 96, 64};
             auto sp = Sprite::fromTexture(solid);
             SpriteMesh mesh;
             buildSpriteMesh(*sp, SpriteDrawMode::Simple, {}, false, false, mesh);
             addWorldMesh(l, cam, mesh, Affine2::trs({0.1f, 0}, 0, {1.3f, 1.3f}), solid, {255, 255, 255, 200},
                          BlendMode::Alpha, 0, 0, 0);
         },
         0},
    };
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which limits how cases may be named.
INSTANTIATE_TEST_SUITE_P(HeadlessRender, BlitAgainstGeometry, ::testing::ValuesIn(pathCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpriteBlit, FlipsMirrorTheSprite) {
    // Geometry and blits agree on flips above; here the blit's own pixels say which way round.
    TexturePtr q = quarters(16, 16);
    // The colours expected near two opposite corners. With y flipped, the top left shows the
    // texture's bottom left: red at alpha 102.
    struct Case {
        Rect uv;
        Color32 topLeft, bottomRight;
    } cases[] = {
        {{0, 0, 1, 1}, {255, 0, 0, 255}, {0, 0, 255, 102}},
        {{1, 0, 0, 1}, {0, 0, 255, 255}, {255, 0, 0, 102}},
        {{0, 1, 1, 0}, {255, 0, 0, 102}, {0, 0, 255, 255}},
        {{1, 1, 0, 0}, {0, 0, 255, 102}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        HeadlessVideoBackend video(40, 40);
        DrawList l;
        l.beginPass(PassKind::World, "main", Color{0, 0, 0, 0});
        // Opaque mode writes the texel's alpha as it is, so 102 can be read back. The quad covers
        // pixels 4 to 35, which puts both probes one pixel inside its corners.
        l.addQuad(q, {4, 4, 32, 32}, c.uv, {}, BlendMode::Opaque);
        video.device().execute(l);
        TexturePtr s = video.readScreen();
        EXPECT_EQ(s->pixel(5, 5), c.topLeft) << c.uv.x << "," << c.uv.y;
        EXPECT_EQ(s->pixel(34, 34), c.bottomRight) << c.uv.x << "," << c.uv.y;
    }
}

// A rotated sprite cannot be blitted, so one frame mixes both paths. Each piece overlaps the one
// before, so drawing all blits first or last would show in the pixels.
TEST(SpriteBlit, RotatedSpritesKeepTheGeometryPathInDrawOrder) {
    TexturePtr red = Texture::solid(8, 8, {255, 0, 0, 255}, "red");
    TexturePtr green = Texture::solid(8, 8, {0, 255, 0, 255}, "green");
    HeadlessVideoBackend video(64, 64);
    CameraView cam{{0, 0, -10}, 0.32f, 64, 64}; // 100 pixels a unit
    auto sp = Sprite::fromTexture(red);
    SpriteMesh mesh;
    buildSpriteMesh(*sp, SpriteDrawMode::Simple, {}, false, false, mesh);
    DrawList l;
    l.beginPass(PassKind::World, "main", Color::black());
    // Blitted green below, a rotated red square over it, blitted green again on top of its centre.
    l.addQuad(green, {0, 0, 64, 32}, {0, 0, 1, 1}, {}, BlendMode::Alpha, 0, 0);
    // 8 pixels scaled by 3 make a 24 pixel square turned by 0.6 radians about the screen centre
    // (32, 32).
    addWorldMesh(l, cam, mesh, Affine2::trs({0, 0}, 0.6f, {3, 3}), red, {}, BlendMode::Alpha, 0, 1, 0);
    l.addQuad(green, {30, 30, 4, 4}, {0, 0, 1, 1}, {}, BlendMode::Alpha, 0, 2);
    uint64_t calls = video.device().drawCalls();
    video.device().execute(l);
    // Only the rotated square costs a draw call; the two green quads are blitted and add none.
    EXPECT_EQ(video.device().drawCalls() - calls, 1u);
    TexturePtr s = video.readScreen();
    EXPECT_EQ(s->pixel(32, 24), (Color32{255, 0, 0, 255})); // rotated square over the first blit
    EXPECT_EQ(s->pixel(31, 31), (Color32{0, 255, 0, 255})); // the last blit over the square
    EXPECT_EQ(s->pixel(2, 2), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(s->pixel(2, 62), (Color32{0, 0, 0, 255}));
}

TEST(SpriteBlit, ScaledCopiesFollowPixelChangesAndLapseWhenUnused) {
    HeadlessVideoBackend video(32, 32);
    TexturePtr t = Texture::solid(4, 4, {255, 0, 0, 255}, "t");
    // Draws one frame, with or without the sprite, and returns a pixel inside it. A frame without
    // the sprite still executes a pass, so time goes on for the cached copies.
    auto frame = [&](bool draw, float size = 20) {
        DrawList l;
        l.beginPass(PassKind::World, "main", Color::black());
        if (draw) l.addQuad(t, {2, 2, size, size}, {0, 0, 1, 1}, {});
        video.device().execute(l);
        return video.readScreen()->pixel(10, 10);
    };
    EXPECT_EQ(frame(true), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(frame(true), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(video.device().blitter().cachedCopies(), 1u); // the second frame reused the copy
    // The texture object stays the same and only its pixels change. A cached copy that was not
    // renewed would still give red in the next frame.
    t->setPixels(std::vector<uint8_t>(4 * 4 * 4, 200));
    EXPECT_EQ(frame(true), (Color32{156, 156, 156, 255})); // 200 at alpha 200 over black
    EXPECT_EQ(frame(true, 24), (Color32{156, 156, 156, 255}));
    // Runs the idle limit plus 17 frames without the sprite, enough for its scaled copies to be
    // dropped and their bytes to be given back.
    for (uint64_t i = 0; i <= SpriteBlitter::kIdleFrames + 16; ++i)
        frame(false);
    EXPECT_EQ(video.device().blitter().cachedCopies(), 0u);
    EXPECT_EQ(video.device().blitter().cachedBytes(), 0u);
}

TEST(SpriteBlit, RenderTextureTargetsAndGpuOnlyTexturesUseGeometry) {
    HeadlessVideoBackend video(32, 32);
    auto rt = RenderTexture::create(16, 16, "rt");
    TexturePtr t = Texture::solid(4, 4, {0, 0, 255, 255}, "blue");
    // Until the target is set back to null, drawing goes to the render texture and not to the
    // screen.
    video.device().setTarget(rt);
    // Cleared to transparent, so outside the 8x8 blue square the black screen shows through at
    // (12, 12).
    video.device().clear({0, 0, 0, 0});
    DrawList a;
    a.addQuad(t, {0, 0, 8, 8}, {0, 0, 1, 1}, {});
    video.device().execute(a);
    video.device().setTarget(nullptr);
    // The render texture, which has no CPU pixels, drawn on the screen.
    video.beginFrame(Color::black());
    DrawList b;
    b.addQuad(rt, {0, 0, 16, 16}, {0, 0, 1, 1}, {});
    video.device().execute(b);
    // The backend is new and its counter has seen both draws, so zero means neither of them was
    // blitted.
    EXPECT_EQ(video.device().blittedQuads(), 0u);
    TexturePtr s = video.readScreen();
    EXPECT_EQ(s->pixel(3, 3), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(s->pixel(12, 12), (Color32{0, 0, 0, 255}));
}

// Neighbouring quads with the same texture share a draw call. Quads that alternate between
// textures must not be regrouped to save calls, because that would break the sort order: a, b, a,
// b costs 4.
TEST(SpriteBlit, GeometryPathDrawsOneTexturesRunInOneCall) {
    HeadlessVideoBackend video(64, 16);
    video.device().setBlitSprites(false);
    TexturePtr a = Texture::solid(4, 4, {255, 0, 0, 255}, "a");
    TexturePtr b = Texture::solid(4, 4, {0, 255, 0, 255}, "b");
    struct Case {
        const char* name;
        std::vector<TexturePtr> order;
        uint64_t calls;
    } cases[] = {
        {"one texture", {a, a, a, a}, 1},
        {"two runs", {a, a, b, b}, 2},
        {"interleaved", {a, b, a, b}, 4},
    };
    for (const Case& c : cases) {
        DrawList l;
        l.beginPass(PassKind::World, "main", Color::black());
        // The index serves as the sort order and as the x position, 10 pixels apart, so each quad
        // can be probed 4 pixels in.
        for (size_t i = 0; i < c.order.size(); ++i)
            l.addQuad(c.order[i], {static_cast<float>(i) * 10, 2, 8, 8}, {0, 0, 1, 1}, {}, BlendMode::Alpha,
                      0, static_cast<int32_t>(i));
        uint64_t before = video.device().drawCalls();
        video.device().execute(l);
        EXPECT_EQ(video.device().drawCalls() - before, c.calls) << c.name;
        TexturePtr s = video.readScreen();
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(s->pixel(static_cast<int>(i) * 10 + 4, 6), c.order[i]->pixel(0, 0))
                << c.name << " " << i;
    }
}

// A mesh and what quadsOf should make of it. Without indices, the vertices are read three by three
// as triangles. The quad count matters only when the mesh is blittable. Names are used in messages
// only, so they may contain spaces.
struct MeshCase {
    const char* name;
    std::vector<Vertex> verts;
    std::vector<int32_t> indices;
    bool blittable;
    size_t quads;
};

std::vector<MeshCase> meshCases() {
    Color32 w{};
    // The last two numbers are the texture coordinates u and v; the colour is plain white unless a
    // case sets it.
    auto v = [](float x, float y, float u, float t, Color32 c = {}) { return Vertex{x, y, c, u, t}; };
    // The accepted shapes differ in first corner, winding or indexing but cover the same upright
    // rectangle. Among the refused, 1-2 in {0, 1, 2, 1, 2, 3} is a side of the square, so the
    // triangles overlap and leave a gap. A u of 0.51 on a texture 4 texels wide is 2.04, not a
    // whole texel. Zero width is accepted with no quads, as there is nothing to draw, which is not
    // the same as a refusal.
    return {
        {"top-left first",
         {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1), v(0, 8, 0, 1)},
         {0, 1, 2, 0, 2, 3},
         true,
         1},
        {"bottom-left first",
         {v(0, 8, 0, 1), v(8, 8, 1, 1), v(8, 0, 1, 0), v(0, 0, 0, 0)},
         {0, 1, 2, 0, 2, 3},
         true,
         1},
        {"triangle list",
         {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1), v(0, 0, 0, 0), v(8, 8, 1, 1), v(0, 8, 0, 1)},
         {},
         true,
         1},
        {"two triangles on one half",
         {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1), v(0, 8, 0, 1)},
         {0, 1, 2, 0, 1, 2},
         false,
         0},
        {"shared edge not a diagonal",
         {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1), v(0, 8, 0, 1)},
         {0, 1, 2, 1, 2, 3},
         false,
         0},
        {"rotated",
         {v(4, 0, 0, 0), v(8, 4, 1, 0), v(4, 8, 1, 1), v(0, 4, 0, 1)},
         {0, 1, 2, 0, 2, 3},
         false,
         0},
        {"one corner tinted",
         {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1, {255, 0, 0, 255}), v(0, 8, 0, 1)},
         {0, 1, 2, 0, 2, 3},
         false,
         0},
        {"between texels",
         {v(0, 0, 0, 0), v(8, 0, 0.51f, 0), v(8, 8, 0.51f, 1), v(0, 8, 0, 1)},
         {0, 1, 2, 0, 2, 3},
         false,
         0},
        {"skewed uv",
         {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1), v(0, 8, 0.25f, 1)},
         {0, 1, 2, 0, 2, 3},
         false,
         0},
        {"zero width draws nothing",
         {v(3, 0, 0, 0), v(3, 0, 1, 0), v(3, 8, 1, 1), v(3, 8, 0, 1)},
         {0, 1, 2, 0, 2, 3},
         true,
         0},
        {"index out of range", {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1)}, {0, 1, 2, 0, 2, 3}, false, 0},
        {"not whole triangles", {v(0, 0, 0, 0), v(8, 0, 1, 0), v(8, 8, 1, 1)}, {0, 1, 2}, false, 0},
    };
}

TEST(SpriteBlit, QuadsOfReadsOnlyAxisAlignedQuads) {
    for (const MeshCase& c : meshCases()) {
        std::vector<BlitQuad> out;
        // The texture is taken as 4x4, the size that decides which uv values fall on whole texels.
        EXPECT_EQ(quadsOf(c.verts, c.indices, 4, 4, out), c.blittable) << c.name;
        if (c.blittable) EXPECT_EQ(out.size(), c.quads) << c.name;
    }
}

TEST(SpriteBlit, SlicedSpritesAreBlittedCellByCell) {
    Sprite s;
    s.texture = Texture::solid(30, 30, {});
    s.rect = {0, 0, 30, 30};
    s.border = {10, 10, 10, 10};
    // With one pixel per unit, the 50x40 size is in pixels. Taking off 10 for each border leaves a
    // centre of 30x20.
    s.pixelsPerUnit = 1;
    SpriteMesh mesh;
    buildSpriteMesh(s, SpriteDrawMode::Sliced, {50, 40}, false, false, mesh);
    DrawList l;
    // The -1 turns world y, which goes up, into screen y, which goes down, and (30, 30) is where
    // the origin lands. The sprite then covers x 5 to 55 and y 10 to 50, so the cells fall on
    // whole pixels.
    addWorldMesh(l, Affine2{1, 0, 0, -1, 30, 30}, mesh, Affine2{}, s.texture, {}, BlendMode::Alpha, 0, 0, 0);
    const DrawItem& it = l.passes().front().items.front();
    std::vector<BlitQuad> out;
    ASSERT_TRUE(quadsOf(l.vertices(it), l.indices(it), 30, 30, out));
    ASSERT_EQ(out.size(), 9u);
    // The centre cell stretches the texture's middle 10x10 texels over 30x20 pixels.
    auto centre = std::find_if(out.begin(), out.end(),
                               [](const BlitQuad& q) { return q.src.x == 10 && q.src.y == 10; });
    ASSERT_NE(centre, out.end());
    EXPECT_EQ(centre->src, (IntRect{10, 10, 10, 10}));
    EXPECT_EQ(centre->dst.w, 30);
    EXPECT_EQ(centre->dst.h, 20);
    EXPECT_FALSE(centre->flipX);
}

} // namespace
} // namespace plat
