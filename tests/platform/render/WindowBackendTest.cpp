// Runs only under a display (registered with an X server of its own and NW_WINDOW_TEST=1).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/Gui.h"
#include "platform/render/SpriteDraw.h"
#include "platform/render/VideoBackend.h"

namespace plat {
namespace {

class WindowBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also leaves out the test body, so no test touches a window that was not
        // created.
        if (!std::getenv("NW_WINDOW_TEST")) GTEST_SKIP() << "needs a display (run through tests/e2e/xvfb.sh)";
        video = WindowVideoBackend::create({});
        ASSERT_TRUE(video);
    }
    std::unique_ptr<WindowVideoBackend> video;
};

// Counts the nearly white pixels, with all three channels above 150, in a rectangle whose right
// and bottom edges are not included.
int litPixels(const TexturePtr& t, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color32 c = t->pixel(x, y);
            n += c.r > 150 && c.g > 150 && c.b > 150;
        }
    return n;
}

TEST_F(WindowBackend, DrawsASpriteAndReadsItBack) {
    EXPECT_EQ(video->size(), (Vec2i{1024, 576}));
    EXPECT_EQ(video->orientation(), Orientation::LandscapeLeft);
    EXPECT_FALSE(video->deviceTexts().graphicsDevice.empty());
    CameraView cam{{0, 0, -10}, 2.88f, 1024, 576};
    auto sp = Sprite::fromTexture(Texture::solid(64, 32, {255, 200, 0, 255}, "orange"));
    // With the pivot at the bottom left and 100 pixels per unit, the sprite covers x 612 to 676
    // and y 206 to 238. The first probe is inside it, the second 12 pixels to its left.
    sp->pivot = {0, 0};
    SpriteMesh mesh;
    buildSpriteMesh(*sp, SpriteDrawMode::Simple, {}, false, false, mesh);
    for (int frame = 0; frame < 3; ++frame) {
        video->beginFrame(Color{0, 0, 0.5f, 1});
        DrawList list;
        list.beginPass(PassKind::World, "main");
        addWorldMesh(list, cam, mesh, Affine2::trs({1, 0.5f}, 0, {1, 1}), sp->texture, {}, BlendMode::Alpha,
                     0, 0, 0);
        video->device().execute(list);
        // Read before present(), because the back buffer's content cannot be relied on afterwards.
        TexturePtr shot = video->readScreen();
        EXPECT_EQ(shot->pixel(640, 220), (Color32{255, 200, 0, 255}));
        EXPECT_EQ(shot->pixel(600, 220), (Color32{0, 0, 128, 255}));
        video->present();
    }
}

TEST_F(WindowBackend, ImGuiDrawsALabelBelowItsSpace) {
    auto gui = ImGuiBackend::create(video->window());
    ASSERT_TRUE(gui);
    Gui::setBackend(gui.get());
    TexturePtr shot;
    for (int frame = 0; frame < 2; ++frame) {
        video->beginFrame(Color::black());
        DrawList list;
        // The Gui calls have to come between beginFrame and endFrame; endFrame puts the result in
        // the list, which is executed after that.
        gui->beginFrame(video->size(), 1 / 60.0f);
        Gui::space(100);
        Gui::label("FSP:60");
        gui->endFrame(list);
        video->device().execute(list);
        shot = video->readScreen();
        video->present();
    }
    // Gui was given a plain pointer to a backend that this test owns, so it is cleared before the
    // backend is destroyed.
    Gui::setBackend(nullptr);
    // The shot is from the second frame. Text may show only in the band just below the 100 pixel
    // space, with nothing above it or further down.
    EXPECT_EQ(litPixels(shot, 0, 0, 200, 100), 0);
    EXPECT_GT(litPixels(shot, 0, 100, 200, 125), 20);
    EXPECT_EQ(litPixels(shot, 0, 130, 1024, 576), 0);
}

} // namespace
} // namespace plat
