// Readable copies of textures and render targets, read back through the engine's render device.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "core/Tools.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"

namespace {

// Four quadrants of different colours and opacities, so a flipped, shifted or blended copy shows.
plat::TexturePtr quadrants(int w, int h, plat::FilterMode filter) {
    // The last colour has alpha 0 but other channels above 0, so a copy that blends or
    // premultiplies would lose them.
    const plat::Color32 q[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {10, 20, 30, 0}};
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The upper half picks entry 0 or 1 and the lower half 2 or 3. With odd sizes the
            // halves differ: 7x5 splits into 3 and 4 columns, and 2 and 3 rows.
            const plat::Color32& c = q[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            // Pixels lie row by row, four bytes each. In a 16 wide texture, x 1, y 2 starts at
            // byte (2 * 16 + 1) * 4 = 132.
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    auto t = plat::Texture::create(w, h, std::move(px), "quadrants");
    t->filter = filter;
    return t;
}

class ToolsTextureTest : public nwtest::EngineFixture {
  protected:
    // Asking for the service is what brings the renderer up. The last test relies on this: it
    // expects "no renderer" errors until its first call here.
    plat::RenderDevice& device() { return engine().service<plat::Renderer>().device(); }
};

TEST_F(ToolsTextureTest, TextureCopyHoldsTheSourcePixelsAndRestoresTheTarget) {
    struct Case {
        int w, h;
        plat::FilterMode filter;
    };
    // The bilinear rows would show mixed colours at the quadrant borders if the copy sampled away
    // from the pixel centres. The odd size checks that halves are not rounded off.
    const Case cases[] = {{16, 8, plat::FilterMode::Point},
                          {16, 8, plat::FilterMode::Bilinear},
                          {7, 5, plat::FilterMode::Bilinear}};
    auto active = plat::RenderTexture::create(4, 4, "active");
    // Bound before the loop so that each copy has a target to put back. With none bound, a copy
    // that merely cleared the target would pass.
    device().setTarget(active);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        plat::TexturePtr src = quadrants(c.w, c.h, c.filter);
        plat::TexturePtr copy = Tools::textureToTexture2D(src);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, src);
        EXPECT_FALSE(copy->isRenderTarget());
        EXPECT_EQ(copy->width(), c.w);
        EXPECT_EQ(copy->height(), c.h);
        // Compares whole buffers, so a single changed byte in a channel, alpha included, fails the
        // case.
        EXPECT_EQ(copy->pixels(), src->pixels());
        EXPECT_EQ(device().target(), active);
    }
    device().setTarget(nullptr);
}

TEST_F(ToolsTextureTest, RenderTargetCopyHoldsWhatWasDrawnIntoIt) {
    auto rt = plat::RenderTexture::create(8, 6, "rt");
    device().setTarget(rt);
    // Gives the pixels outside the rectangle a known value, which the checks below read back.
    device().clear({0, 0, 0, 0});
    plat::DrawList l;
    // Position 2, 1 and size 3, 2 cover x 2 to 4 and y 1 to 2. The checks take two opposite
    // corners inside, then one pixel just past the right edge and one just below.
    l.addRect({2, 1, 3, 2}, {10, 200, 30, 255}, plat::BlendMode::Opaque);
    device().execute(l);
    device().setTarget(nullptr);

    plat::TexturePtr copy = Tools::renderTextureToTexture2D(rt);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isRenderTarget());
    EXPECT_EQ(copy->width(), 8);
    EXPECT_EQ(copy->height(), 6);
    EXPECT_EQ(copy->pixel(2, 1), (plat::Color32{10, 200, 30, 255}));
    EXPECT_EQ(copy->pixel(4, 2), (plat::Color32{10, 200, 30, 255}));
    EXPECT_EQ(copy->pixel(5, 2), (plat::Color32{0, 0, 0, 0}));
    EXPECT_EQ(copy->pixel(2, 3), (plat::Color32{0, 0, 0, 0}));
    EXPECT_EQ(device().target(), nullptr);
    // A render target is a texture too: the general copy reads the same pixels.
    plat::TexturePtr viaTexture = Tools::textureToTexture2D(rt);
    ASSERT_TRUE(viaTexture);
    EXPECT_EQ(viaTexture->pixels(), copy->pixels());
}

TEST_F(ToolsTextureTest, MissingSourcesAndAMissingRendererGiveNull) {
    // These checks have to come before the first device() call, because afterwards a renderer
    // exists and the error can't occur.
    EXPECT_EQ(Tools::textureToTexture2D(quadrants(4, 4, plat::FilterMode::Point)), nullptr);
    EXPECT_TRUE(log.contains("textureToTexture2D: no renderer"));
    EXPECT_EQ(Tools::renderTextureToTexture2D(plat::RenderTexture::create(4, 4)), nullptr);
    EXPECT_TRUE(log.contains("renderTextureToTexture2D: no renderer"));

    // Called only for its effect: from here on a null result comes from the source, not from the
    // missing renderer.
    device();
    EXPECT_EQ(Tools::textureToTexture2D(nullptr), nullptr);
    EXPECT_EQ(Tools::renderTextureToTexture2D(nullptr), nullptr);
    plat::TexturePtr gone = quadrants(4, 4, plat::FilterMode::Point);
    // The pointer stays valid after destroy(), so the copy has to notice the destroyed state
    // itself and not just test for null.
    gone->destroy();
    EXPECT_EQ(Tools::textureToTexture2D(gone), nullptr);
}

} // namespace
