/*
 * Tests rendering end to end without a window: textures and draw lists go into the backend's
 * device, and the result is read back and compared pixel by pixel. Besides drawing, it covers
 * render targets, PNG encoding and late decoding, destroyed textures and a change of surface.
 * Where a list is executed more than once, or a texture is drawn on several backends, the
 * device-side copy has to be made anew from the texture's own pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/render/SpriteDraw.h"
#include "platform/sys/Log.h"
#include "platform/render/VideoBackend.h"

namespace plat {
namespace {

// 64x32 texture: top half green, bottom half blue.
TexturePtr twoTone() {
    std::vector<uint8_t> px(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four bytes per pixel in RGBA order, rows packed from the top down: pixel (0, 16)
            // starts at byte 4096.
            uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
            p[0] = 0;
            p[1] = y < 16 ? 255 : 0;
            p[2] = y < 16 ? 0 : 255;
            p[3] = 255;
        }
    auto t = Texture::create(64, 32, std::move(px), "two-tone");
    // Keeps the edge between the halves sharp; blended samples would spoil the exact comparisons
    // below.
    t->filter = FilterMode::Point;
    return t;
}

TEST(HeadlessRender, QuadsMeetingAtAFractionalPixelLeaveNoSeam) {
    HeadlessVideoBackend video(64, 16);
    auto tex = Texture::solid(4, 4, {255, 0, 0, 255}, "red");
    DrawList list;
    list.beginPass(PassKind::Ui, "ui", Color{0, 0, 0, 1});
    // The slices of a stretched image: 10.6 to 20.3 and 20.3 to 30.0.
    list.addQuad(tex, {10.6f, 2, 9.7f, 10}, {0, 0, 1, 1}, {255, 255, 255, 255});
    list.addQuad(tex, {20.3f, 2, 9.7f, 10}, {0, 0, 1, 1}, {255, 255, 255, 255}, BlendMode::Alpha, 0, 1);
    video.device().execute(list);
    TexturePtr shot = video.readScreen();
    // Column 20 holds the joint at 20.3 and would show the black clear if neither quad filled it.
    // Column 10 is left out because the first quad covers just part of it.
    for (int x = 11; x < 30; ++x)
        EXPECT_EQ(shot->pixel(x, 6), (Color32{255, 0, 0, 255})) << "column " << x;
}

TEST(HeadlessRender, ScreenshotShowsTheSpriteAtItsPixels) {
    HeadlessVideoBackend video(1024, 576);
    // Size 2.88 gives 100 screen pixels per world unit.
    CameraView cam{{0, 0, -10}, 2.88f, 1024, 576};
    auto sp = Sprite::fromTexture(twoTone());
    // With the pivot in the corner, the sprite's position is its bottom-left corner. World (1,
    // 0.5) is 100 and 50 pixels from the screen centre (512, 288), hence (612, 338). 64x32 texels
    // at 100 per unit then cover exactly 64x32 pixels.
    sp->pivot = {0, 0};
    SpriteMesh mesh;
    buildSpriteMesh(*sp, SpriteDrawMode::Simple, {}, false, false, mesh);

    DrawList list;
    list.beginPass(PassKind::World, "main", Color{0.5f, 0, 0, 1});
    // Bottom-left corner at world (1, 0.5): screen (612, 338), target rows 206..237.
    addWorldMesh(list, cam, mesh, Affine2::trs({1, 0.5f}, 0, {1, 1}), sp->texture, {}, BlendMode::Alpha, 0, 0,
                 0);
    // A white half-transparent square drawn later but sorted below the sprite.
    list.addQuad(nullptr, {600, 200, 20, 20}, {0, 0, 1, 1}, {255, 255, 255, 128}, BlendMode::Alpha, 0, -1);
    // The list is not sorted by hand, yet the order -1 square must end up under the sprite: probe
    // (613, 207) lies inside both and has to be green.
    video.device().execute(list);
    TexturePtr shot = video.readScreen();
    ASSERT_EQ(shot->width(), 1024);
    ASSERT_EQ(shot->height(), 576);

    // Half-transparent white over the background: red is 128 * 0.498 + 255 * 0.502 = 192, while
    // green and blue rise from 0 to 128.
    struct Probe {
        int x, y;
        Color32 want;
    } probes[] = {
        {613, 207, {0, 255, 0, 255}}, // top-left inside: green
        {674, 219, {0, 255, 0, 255}}, // top half right
        {613, 236, {0, 0, 255, 255}}, // bottom half: blue
        {674, 224, {0, 0, 255, 255}},
        {610, 210, {192, 128, 128, 255}}, // left of the sprite: white at half over red
        {677, 220, {128, 0, 0, 255}},     // right of the sprite: background
        {640, 204, {128, 0, 0, 255}},     // above
        {640, 239, {128, 0, 0, 255}},     // below
    };
    for (const Probe& p : probes) {
        Color32 c = shot->pixel(p.x, p.y);
        // The tolerance of 2 leaves room for rounding in the clear colour and the blend.
        EXPECT_NEAR(c.r, p.want.r, 2) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, p.want.g, 2) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, p.want.b, 2) << p.x << "," << p.y;
    }
}

TEST(HeadlessRender, BlitRoundTripKeepsPixels) {
    HeadlessVideoBackend video(64, 64);
    TexturePtr src = twoTone();
    // The same size as the source, so the blit does no scaling and the pixels can be compared
    // exactly.
    auto rt = RenderTexture::create(64, 32, "rt");
    video.device().blit(src, rt);
    TexturePtr back = video.device().readPixels(rt);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels(), src->pixels());
    EXPECT_EQ(video.device().target(), nullptr); // previous target restored
}

TEST(HeadlessRender, DrawingIntoARenderTexture) {
    HeadlessVideoBackend video(64, 64);
    auto rt = RenderTexture::create(8, 8);
    video.device().setTarget(rt);
    // Sets the starting content, which the (0, 0) check relies on: the list has no clear colour of
    // its own.
    video.device().clear({0, 0, 0, 0});
    DrawList l;
    l.addRect({2, 2, 4, 4}, {10, 20, 30, 255}, BlendMode::Opaque);
    video.device().execute(l);
    video.device().setTarget(nullptr);
    TexturePtr px = video.device().readPixels(rt);
    // The rect covers pixels 2 to 5 both ways, so (3, 3) is inside and (0, 0) outside.
    EXPECT_EQ(px->pixel(3, 3), (Color32{10, 20, 30, 255}));
    EXPECT_EQ(px->pixel(0, 0), (Color32{0, 0, 0, 0}));
}

TEST(HeadlessRender, PngExportDecodesToTheSamePixels) {
    TexturePtr t = twoTone();
    // The process id keeps test runs at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("nw_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(t->savePng(path));
    TexturePtr f = Texture::loadFile(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pixels(), t->pixels());
    auto bytes = t->encodePng();
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    TexturePtr m = Texture::decode(bytes, "mem");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pixels(), t->pixels());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(Texture::decode(std::vector<uint8_t>{1, 2, 3}, "junk"), nullptr);
}

// A PNG takes its size from its header and is decoded on the first use of its pixels, whichever
// that is; a body that does not decode reads as transparent, with a warning.
TEST(HeadlessRender, APngDecodesOnTheFirstUseOfItsPixels) {
    const TexturePtr t = twoTone();
    const std::vector<uint8_t> bytes = t->encodePng();
    // Draws the texture one to one over a whole new 64x32 screen. The new backend on each call
    // means that nothing uploaded earlier can be reused.
    auto drawn = [](const TexturePtr& tex) {
        HeadlessVideoBackend video(64, 32);
        DrawList l;
        l.beginPass(PassKind::World, "w", Color::black());
        l.addQuad(tex, {0, 0, 64, 32}, {0, 0, 1, 1}, {});
        video.device().execute(l);
        return video.readScreen()->pixels();
    };
    const std::vector<uint8_t> screen = drawn(t);
    // Each entry is one way to touch the pixels first. The pixel at (0, 20) is blue because the
    // lower half starts at row 16.
    struct Case {
        const char* first;
        std::function<void(const TexturePtr&)> use;
    } cases[] = {
        {"drawn", [&](const TexturePtr& m) { EXPECT_EQ(drawn(m), screen); }},
        {"one pixel read", [](const TexturePtr& m) { EXPECT_EQ(m->pixel(0, 20), (Color32{0, 0, 255, 255})); }},
        {"grayed", [&](const TexturePtr& m) { EXPECT_EQ(m->grayed()->pixels(), t->grayed()->pixels()); }},
        {"saved again", [&](const TexturePtr& m) { EXPECT_EQ(m->encodePng(), bytes); }},
        {"edited", [](const TexturePtr& m) { EXPECT_EQ(m->editPixels()[1], 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Decoded again for each case, since a texture whose pixels were already read would no
        // longer test a first use.
        TexturePtr m = Texture::decode(bytes, "lazy");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->width(), 64);
        EXPECT_EQ(m->height(), 32);
        // True although nothing has been decoded yet: it says that pixels can be had, not that
        // they are in memory.
        EXPECT_TRUE(m->hasPixels());
        // The reference screen was drawn with point filtering, so the copy needs the same setting
        // to match it.
        m->filter = FilterMode::Point;
        c.use(m);
        // Whatever the first use was, even a single pixel, the whole image must be there
        // afterwards.
        EXPECT_EQ(m->pixels(), t->pixels());
    }

    // A cut-off file has no closing chunk and fails at once; a file whose header names no colour
    // type keeps its size and fails only when read.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bytes.size() / 2));
    EXPECT_EQ(Texture::decode(cut, "cut"), nullptr);
    std::vector<uint8_t> damaged = bytes;
    // Byte 25 is the colour type in the PNG header, and 7 is not a valid one. Width and height sit
    // before it in bytes 16 to 23, so the size still reads as 64x32.
    damaged[25] = 7;
    TexturePtr d = Texture::decode(damaged, "damaged");
    ASSERT_TRUE(d);
    // Has to exist before the pixels call below, because the warning is logged on that first read
    // and not by decode.
    plat::LogCapture log;
    EXPECT_EQ(d->pixels(), std::vector<uint8_t>(64 * 32 * 4, 0));
    EXPECT_TRUE(log.contains("texture 'damaged': its PNG does not decode to 64x32"));
}

TEST(HeadlessRender, DestroyedTexturesDrawNothingAndReadInvalid) {
    HeadlessVideoBackend video(16, 16);
    TexturePtr t = Texture::solid(4, 4, {255, 255, 255, 255});
    t->destroy();
    EXPECT_FALSE(t->valid());
    DrawList l;
    l.beginPass(PassKind::World, "w", Color::black());
    l.addQuad(t, {0, 0, 16, 16}, {0, 0, 1, 1}, {});
    video.device().execute(l);
    // The black clear shows through, so the quad was skipped. A null texture is different: it
    // draws a plain coloured quad, as the white square above does.
    EXPECT_EQ(video.readScreen()->pixel(8, 8), (Color32{0, 0, 0, 255}));
}

TEST(HeadlessRender, GrayedCopyIsDesaturatedAndCached) {
    TexturePtr t = Texture::solid(2, 2, {255, 0, 0, 200});
    TexturePtr g = t->grayed();
    // The same pointer comes back, so the grey copy is built once and kept.
    EXPECT_EQ(g, t->grayed());
    // Red weighs 0.299 in the grey value: 255 * 0.299 = 76. Alpha is carried over.
    EXPECT_EQ(g->pixel(1, 1), (Color32{76, 76, 76, 200}));
}

TEST(HeadlessRender, RotateSurfaceSwapsSidesAndOrientation) {
    HeadlessVideoBackend video(1024, 576);
    EXPECT_EQ(video.orientation(), Orientation::LandscapeLeft);
    TexturePtr t = Texture::solid(2, 2, {255, 255, 255, 255});
    DrawList l;
    l.addQuad(t, {0, 0, 2, 2}, {0, 0, 1, 1}, {});
    // Run before the rotation on purpose, so that the texture already has a device copy when the
    // surface is replaced.
    video.device().execute(l); // its device texture belongs to the old surface
    video.rotateSurface();
    EXPECT_EQ(video.size(), (Vec2i{576, 1024}));
    EXPECT_EQ(video.orientation(), Orientation::Portrait);
    // Clears the new surface, so the white pixel below can come only from running the list a
    // second time.
    video.beginFrame(Color::black());
    video.device().execute(l); // recreated on the new device
    EXPECT_EQ(video.readScreen()->pixel(1, 1), (Color32{255, 255, 255, 255}));
}

} // namespace
} // namespace plat
