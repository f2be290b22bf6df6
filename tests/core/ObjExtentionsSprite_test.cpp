// Sprites from a sprite atlas onto the engine's sprite renderer, from the cache or loaded first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "core/ObjExtentions.h"
#include "core/ResLoader.h"
#include "platform/assets/AssetService.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

constexpr const char* kAtlas = "Assets/Game/res/spriteatlas/hero.spriteatlas";

class LoadSpriteTest : public nwtest::EngineFixture {
  protected:
    LoadSpriteTest() {
        // An atlas of two 4x4 sprites side by side, served from a loose asset folder.
        auto dir = assets.path() / "Game/res/spriteatlas";
        std::filesystem::create_directories(dir);
        // 8 by 4 pixels at 4 bytes each is 128 bytes. The vector starts zeroed, so the blue byte,
        // which the loop skips, stays 0.
        std::vector<uint8_t> px(8 * 4 * 4);
        for (int i = 0; i < 8 * 4; ++i) {
            // i % 8 is the pixel's column: i = 11 is column 3 of the second row and turns red, i =
            // 12 is column 4 and turns green.
            const bool left = i % 8 < 4;
            px[static_cast<size_t>(i * 4)] = left ? 255 : 0;
            px[static_cast<size_t>(i * 4 + 1)] = left ? 0 : 255;
            px[static_cast<size_t>(i * 4 + 3)] = 255;
        }
        EXPECT_TRUE(plat::Texture::create(8, 4, std::move(px))->savePng((dir / "hero.png").string()));
        std::ofstream(dir / "hero.spriteatlas") << R"({"texture":"hero.png","sprites":[
            {"name":"idle","rect":[0,0,4,4]},{"name":"walk","rect":[4,0,4,4]}]})";
        // The files and these settings must be in place before the engine is reset and its
        // AssetService is requested.
        config.assetMode = plat::AssetMode::Loose;
        config.assetsDir = assets.str();
        resetEngine();
        engine().service<plat::AssetService>();
    }
    // Each renderer starts with a known sprite, so a failed load that cleared it would be told
    // apart from one that changed nothing.
    plat::SpriteRenderer* makeRenderer(const char* name) {
        auto* r = world().createObject(name)->addComponent<plat::SpriteRenderer>();
        r->setSprite(before);
        return r;
    }
    static std::string shown(plat::SpriteRenderer* r) { return r->sprite() ? r->sprite()->name : ""; }

    nwtest::TempDir assets;
    plat::SpritePtr before = std::make_shared<plat::Sprite>(plat::Sprite{.name = "before"});
};

TEST_F(LoadSpriteTest, LoadsTheAtlasOnceThenSetsFromTheCache) {
    plat::SpriteRenderer* r = makeRenderer("hero");
    // The sync form does not load an atlas that is not cached: it warns and leaves the sprite
    // alone.
    ObjExtentions::LoadSpriteSync(r, kAtlas, "walk");
    EXPECT_TRUE(log.contains(std::string("LoadSpriteSync:找不到图集[") + kAtlas + "]"));
    EXPECT_EQ(shown(r), "before");

    ObjExtentions::LoadSprite(r, kAtlas, "walk");
    ASSERT_TRUE(stepUntil([&] { return shown(r) == "walk"; }, 30));
    ASSERT_TRUE(r->sprite()->texture);
    // 8 is the width of the whole atlas; the sprite's own rect is only 4 wide.
    EXPECT_EQ(r->sprite()->texture->width(), 8);

    // Cached now: both forms set the sprite at once.
    ObjExtentions::LoadSprite(r, kAtlas, "idle");
    EXPECT_EQ(shown(r), "idle");
    ObjExtentions::LoadSpriteSync(r, kAtlas, "walk");
    EXPECT_EQ(shown(r), "walk");
}

TEST_F(LoadSpriteTest, MissingNamesAndAtlasesLeaveTheRendererAsItWas) {
    struct Case {
        const char* atlas;
        const char* sprite;
        bool sync;
        std::string warning;
    };
    const std::string missing = "Assets/Game/res/spriteatlas/none.spriteatlas";
    const Case cases[] = {
        {kAtlas, "run", false, std::string("LoadSprite:在图集[") + kAtlas + "]中找不到[run]"},
        {kAtlas, "run", true, std::string("LoadSpriteSync:在图集[") + kAtlas + "]中找不到[run]"},
        {missing.c_str(), "idle", false, "LoadSprite:找不到图集[" + missing + "]"},
    };
    // Warms the cache first, so the two "run" cases fail on the sprite name. Without it the sync
    // case would warn about a missing atlas instead.
    ObjExtentions::LoadSprite(makeRenderer("warm"), kAtlas, "idle");
    ASSERT_TRUE(stepUntil([&] { return ResLoader::isCached<plat::SpriteAtlas>(kAtlas); }, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Drops the earlier cases' lines, so that only this call can supply the expected warning.
        log.clear();
        plat::SpriteRenderer* r = makeRenderer("hero");
        (c.sync ? ObjExtentions::LoadSpriteSync : ObjExtentions::LoadSprite)(r, c.atlas, c.sprite);
        step(10);
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_EQ(shown(r), "before");
    }
}

TEST_F(LoadSpriteTest, ARendererDestroyedWhileTheAtlasLoadsIsLeftAlone) {
    plat::SpriteRenderer* r = makeRenderer("hero");
    ObjExtentions::LoadSprite(r, kAtlas, "walk");
    // From here r dangles, so the rest of the test looks only at the cache and the log.
    world().destroyImmediate(&r->object());
    ASSERT_TRUE(stepUntil([&] { return ResLoader::isCached<plat::SpriteAtlas>(kAtlas); }, 30));
    // Two more steps leave time for a completion that runs after the atlas enters the cache.
    step(2);
    EXPECT_FALSE(log.contains("LoadSprite:"));
}

} // namespace
