/*
 * Takes the loader from an asset key to a cached object and back to release. A key yields an asset
 * name, a cache key and a bundle name; the first request queues a bundle load, and requests made
 * meanwhile join it. Results normally arrive while frames are stepped, but a key already cached is
 * answered inside the call. Later tests cover scenes, UI packages and loose files. Each test calls
 * start() first, because the loader relies on the manager that it creates.
 */
#include <gtest/gtest.h>

#include "ResFixture.h"
#include "platform/scene/SceneManager.h"

using plat::TextAsset;

namespace restest {
namespace {

class ResLoaderTest : public ResFixture {};

TEST_F(ResLoaderTest, NamesFromAKey) {
    start();
    struct Case {
        const char* key;
        const char* asset;
        const char* cacheKey;
        const char* bundle;
    };
    // The asset name is the file name without folder or extension, and the cache key joins key and
    // asset name with '|'. A folder packed as one bundle gives the bundle name; otherwise the
    // whole path does, extension included, in lower case with '/', '.' and space turned into '_'.
    // So "Assets/Game/Some Dir/v1.2/x.png" becomes assets_game_some_dir_v1_2_x_png.
    const Case cases[] = {
        {"Assets/Game/cfg/skill_data.json", "skill_data", "Assets/Game/cfg/skill_data.json|skill_data",
         "assets_game_cfg"},
        {"Assets/Game/fgui/base/base_fui.bytes", "base_fui", "Assets/Game/fgui/base/base_fui.bytes|base_fui",
         "assets_game_fgui_base"},
        // Not a bundle of its own folder: the per-file bundle.
        {"Assets/Game/fgui/font/arial_btg.ttf", "arial_btg", "Assets/Game/fgui/font/arial_btg.ttf|arial_btg",
         "assets_game_fgui_font_arial_btg_ttf"},
        {"Assets/Game/Some Dir/v1.2/x.png", "x", "Assets/Game/Some Dir/v1.2/x.png|x",
         "assets_game_some_dir_v1_2_x_png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResLoader::getAssetNameByKey(c.key), c.asset) << c.key;
        EXPECT_EQ(ResLoader::getObjectCacheKey(c.key), c.cacheKey) << c.key;
        EXPECT_EQ(ResLoader::getAssetBundleNameByKey(c.key), c.bundle) << c.key;
    }
    // A given asset name takes the place of the derived one, so one key can have several cache
    // entries.
    EXPECT_EQ(ResLoader::getObjectCacheKey("Assets/Game/cfg/skill_data.json", "other"),
              "Assets/Game/cfg/skill_data.json|other");
}

TEST_F(ResLoaderTest, SimultaneousRequestsMergeIntoOneLoadInCallOrder) {
    start();
    const std::string key = "Assets/Game/cfg/skill_data.json";
    std::vector<std::pair<int, std::shared_ptr<TextAsset>>> calls;
    ResLoader::loadRes<TextAsset>(key, [&](std::shared_ptr<TextAsset> t) { calls.emplace_back(1, t); });
    ResLoader::loadRes<TextAsset>(key, [&](std::shared_ptr<TextAsset> t) { calls.emplace_back(2, t); });
    // An uncached key never calls back inside loadRes, so callers must be ready for both timings.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mgr->queuedCount(), 1u); // one bundle request for both
    ASSERT_TRUE(stepUntil([&] { return calls.size() == 2; }, 30));
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 2);
    ASSERT_TRUE(calls[0].second);
    EXPECT_EQ(calls[0].second, calls[1].second);
    EXPECT_EQ(calls[0].second->text(), "[{\"id\":\"1001\"}]\n");
    const ResObject& entry = ResLoader::cache().at(ResLoader::getObjectCacheKey(key));
    // The two counts differ on purpose: the cache entry counts both callers, while the bundle
    // counts the single merged load. The entry stores the bundle name without suffix, but the
    // manager's table uses the full name.
    EXPECT_EQ(entry.referencedCount, 2);
    EXPECT_EQ(entry.assetBundleName, "assets_game_cfg");
    EXPECT_EQ(AssetBundleManager::loadedBundles().at(full("assets_game_cfg"))->m_ReferencedCount, 1);
}

TEST_F(ResLoaderTest, ACachedKeyCallsBackBeforeReturning) {
    start();
    const std::string key = "Assets/Game/cfg/allCfgDb.json";
    bool first = false;
    ResLoader::loadRes<TextAsset>(key, [&](std::shared_ptr<TextAsset>) { first = true; });
    ASSERT_TRUE(stepUntil([&] { return first; }, 30));
    std::shared_ptr<TextAsset> got;
    ResLoader::loadRes<TextAsset>(key, [&](std::shared_ptr<TextAsset> t) { got = t; });
    // No frame is stepped between the call and this check, so the callback has already run.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text(), "{\"tables\":{}}\n");
    EXPECT_EQ(ResLoader::getCache<TextAsset>(key), got);
    // The two loads make 2 and getCache adds the third. A caller that only looks at the cache
    // therefore holds a reference too.
    EXPECT_EQ(ResLoader::cache().at(ResLoader::getObjectCacheKey(key)).referencedCount, 3);
    EXPECT_TRUE(ResLoader::isCached<TextAsset>(key));
    EXPECT_FALSE(ResLoader::isCached<TextAsset>(key, "other")); // another asset name, another entry
}

TEST_F(ResLoaderTest, AFileInASeparateFolderComesFromItsOwnBundle) {
    start();
    std::shared_ptr<TextAsset> font;
    bool done = false;
    ResLoader::loadRes<TextAsset>("Assets/Game/fgui/font/notice.txt", [&](std::shared_ptr<TextAsset> t) {
        font = t;
        done = true;
    });
    ASSERT_TRUE(stepUntil([&] { return done; }, 30));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->text(), "not a real font");
    // The font folder is not a bundle of its own, so the name comes from the whole file path, as
    // with the .ttf key in the table above.
    EXPECT_TRUE(AssetBundleManager::loadedBundles().count(full("assets_game_fgui_font_notice_txt")));
}

TEST_F(ResLoaderTest, AMissingAssetIsCachedAsNullAndItsOperationLeavesTheList) {
    start();
    int calls = 0;
    // Starts as a real object so that a delivered null can be seen.
    std::shared_ptr<TextAsset> got = std::make_shared<TextAsset>();
    ResLoader::loadRes<TextAsset>("Assets/Game/cfg/nothing.json", [&](std::shared_ptr<TextAsset> t) {
        got = t;
        ++calls;
    });
    ASSERT_TRUE(stepUntil([&] { return calls == 1; }, 30));
    EXPECT_FALSE(got);
    // Cached does not mean usable: the entry exists and holds null.
    EXPECT_TRUE(ResLoader::isCached<TextAsset>("Assets/Game/cfg/nothing.json"));
    // A key whose bundle does not exist at all: the error is recorded, the operation dropped.
    ResLoader::loadRes<TextAsset>("Assets/Game/none/x.json", [&](std::shared_ptr<TextAsset> t) {
        got = t;
        ++calls;
    });
    ASSERT_TRUE(stepUntil([&] { return calls == 2; }, 30));
    EXPECT_FALSE(got);
    // The name has no suffix because the manifest does not know it and leaves it unchanged.
    EXPECT_TRUE(logHas("[AssetBundleManager] assets_game_none_x_json is not a valid asset bundle."));
    EXPECT_EQ(AssetBundleManager::inProgressCount(), 0u);
    // Remembered: answered at once, not retried.
    bool again = false;
    ResLoader::loadRes<TextAsset>("Assets/Game/none/x.json",
                                  [&](std::shared_ptr<TextAsset>) { again = true; });
    // Checked without stepping a frame. The failure is held in the cache like any result, so the
    // key is not requested again.
    EXPECT_TRUE(again);
}

TEST_F(ResLoaderTest, UnloadWhileLoadingChangesNothing) {
    start();
    const std::string key = "Assets/Game/cfg/skill_data.json";
    bool done = false;
    ResLoader::loadRes<TextAsset>(key, [&](std::shared_ptr<TextAsset>) { done = true; });
    // The call is refused and logged while the load is running. The load goes on, its callback
    // still fires and the object ends up cached, so a caller who wants it gone must unload again
    // later.
    ResLoader::unloadRes(key, "");
    EXPECT_TRUE(logHas("unloadRes 资源正在加载中:Assets/Game/cfg/skill_data.json 无法卸载"));
    EXPECT_TRUE(ResLoader::isLoading(ResLoader::getObjectCacheKey(key)));
    ASSERT_TRUE(stepUntil([&] { return done; }, 30));
    EXPECT_TRUE(ResLoader::isCached<TextAsset>(key));
}

TEST_F(ResLoaderTest, UnloadReleasesTheBundleItsObjectsAndItsDependencies) {
    start();
    const std::string tile = "Assets/Game/res/prefab/Tile.prefab";
    const std::string dot = "Assets/Game/res/tex/dot.txt";
    // These handles do not keep their objects alive: they turn false once the bundle is unloaded,
    // which the checks below use.
    plat::AssetHandle tileObj, dotObj;
    int n = 0;
    ResLoader::loadResHandle(tile, "", [&](const plat::AssetHandle& h) { tileObj = h, ++n; });
    ResLoader::loadResHandle(dot, "", [&](const plat::AssetHandle& h) { dotObj = h, ++n; });
    ASSERT_TRUE(stepUntil([&] { return n == 2; }, 30));
    ASSERT_TRUE(tileObj);
    ASSERT_TRUE(dotObj);
    const std::string prefabB = full("assets_game_res_prefab"), texB = full("assets_game_res_tex");
    ASSERT_EQ(AssetBundleManager::loadedBundles().at(texB)->m_ReferencedCount, 2); // its own load + dependent

    // Tile's only reference goes, so its bundle is dropped and gives back its hold on the texture
    // bundle, 2 to 1. Unloading dot then takes that from 1 to 0, and only now does the texture
    // bundle go.
    ResLoader::unloadRes(tile);
    EXPECT_FALSE(AssetBundleManager::loadedBundles().count(prefabB));
    EXPECT_FALSE(tileObj); // unloaded with its bundle
    ASSERT_TRUE(AssetBundleManager::loadedBundles().count(texB));
    EXPECT_EQ(AssetBundleManager::loadedBundles().at(texB)->m_ReferencedCount, 1);
    ResLoader::unloadRes(dot);
    EXPECT_FALSE(AssetBundleManager::loadedBundles().count(texB));
    EXPECT_FALSE(dotObj);
    EXPECT_FALSE(ResLoader::isCached<TextAsset>(dot));
}

TEST_F(ResLoaderTest, ScenesLoadFromTheirBundle) {
    start();
    // Kept as a reference that can report its object gone; a raw pointer would dangle if the scene
    // change destroyed the object.
    plat::ObjRef old = world().createObject("OldRoot")->ref();
    bool held = false;
    // Calls back once the scene is loaded but before it replaces the current one, so the old root
    // is still there and the new camera cannot be found yet.
    ResLoader::preLoadSceneAsync("Assets/Game/scenes/SceneMain.scene", [&] { held = true; });
    ASSERT_TRUE(stepUntil([&] { return held; }, 30));
    EXPECT_TRUE(old.get()); // loaded, waiting for activation
    EXPECT_EQ(world().find("Camera"), nullptr);
    EXPECT_TRUE(AssetBundleManager::loadedBundles().count(full("assets_game_scenes")));
}

TEST_F(ResLoaderTest, ASceneAloneActivates) {
    start();
    bool done = false;
    ResLoader::loadSceneAsync("Assets/Game/scenes/SceneMain.scene", [&] { done = true; });
    ASSERT_TRUE(stepUntil([&] { return done; }, 30));
    // The active scene goes by its file name, without folder or extension.
    EXPECT_EQ(plat::Engine::get().service<plat::SceneManager>().activeSceneName(), "SceneMain");
    EXPECT_NE(world().find("Camera"), nullptr);
}

TEST_F(ResLoaderTest, ASceneWhoseBundleFailedEndsWithItsErrorAndLeavesTheList) {
    start();
    bool done = false;
    // The callback also fires on failure and carries no result, so only the log tells that the
    // scene did not load.
    ResLoader::loadSceneAsync("Assets/Game/nowhere/Nope.scene", [&] { done = true; });
    ASSERT_TRUE(stepUntil([&] { return done; }, 30));
    EXPECT_TRUE(logHas("[AssetBundleManager] assets_game_nowhere_nope_scene is not a valid asset bundle."));
    EXPECT_EQ(AssetBundleManager::inProgressCount(), 0u);
}

TEST_F(ResLoaderTest, UiPackages) {
    start();
    // -1 means no answer yet. The bool turns it into 0 or 1, so the wait can tell a failure from a
    // package still loading.
    int result = -1;
    ResLoader::loadFuiPackageAsync("Assets/Game/fgui/none/none", [&](bool ok) { result = ok; });
    ASSERT_TRUE(stepUntil([&] { return result != -1; }, 30));
    EXPECT_EQ(result, 0);

    // Only textures are served to the toolkit.
    bool called = false;
    resui::Texture tex;
    ResLoader::loadFguiResTask("Assets/Game/fgui/base/base_atlas0", ".png",
                               static_cast<resui::ResourceType>(7), [&](resui::Texture t) {
                                   called = true;
                                   tex = t;
                               });
    // The refusal is answered at once with an empty texture. The flag is needed because `tex`
    // starts out empty and could not show that the callback ran.
    EXPECT_TRUE(called);
    EXPECT_FALSE(tex);
    EXPECT_TRUE(logHas("loadFguiResAsync: 未知资源类型7"));
}

TEST_F(ResLoaderTest, AUiPackageRegistersWithTheToolkitAndLoadsItsAtlases) {
    start();
    int result = -1;
    ResLoader::loadFuiPackageAsync("Assets/Game/fgui/base/base", [&](bool ok) { result = ok; });
    ASSERT_TRUE(stepUntil([&] { return result != -1; }, 60));
    EXPECT_EQ(result, 1);
    plat::ui::Package* pkg = plat::ui::Package::getByName("base");
    ASSERT_NE(pkg, nullptr);
    // The toolkit builds atlas keys from this prefix: with "atlas0" and ".png" it gives
    // "Assets/Game/fgui/base/base_atlas0.png", the key looked up in the cache below.
    EXPECT_EQ(pkg->assetPrefix(), "Assets/Game/fgui/base/base");
    auto atlas = pkg->atlasTexture("atlas0");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width(), 2);
    // The atlas went through the loader's cache under its own key.
    EXPECT_TRUE(ResLoader::isCached<plat::TextAsset>("Assets/Game/fgui/base/base_atlas0.png"));
    // Packages are registered through static calls, so this one is removed rather than left for
    // the next test.
    plat::ui::Package::removeAllPackages();
}

TEST_F(ResLoaderTest, PreDownloadIsNotSupported) {
    start();
    bool called = false;
    ResLoader::preDownload("Assets/Game/cfg/skill_data.json", [&] { called = true; });
    // A few frames show that the callback is not merely late. Code that waits for it would wait
    // forever.
    step(3);
    EXPECT_FALSE(called);
    EXPECT_TRUE(logHas("----preDownload"));
}

TEST_F(ResLoaderTest, LooseModeServesTheAssetFolderThroughTheSameCache) {
    config.assetMode = plat::AssetMode::Loose;
    config.assetsDir = (std::filesystem::path(NW_TEST_DATA) / "resources").string();
    // The mode is read when the engine is built, so the config has to change before this reset.
    nextRun();
    start();
    std::vector<int> order;
    std::shared_ptr<TextAsset> a, b;
    ResLoader::loadRes<TextAsset>("Assets/Game/cfg/skill_data.json", [&](std::shared_ptr<TextAsset> t) {
        a = t;
        order.push_back(1);
    });
    ResLoader::loadRes<TextAsset>("Assets/Game/cfg/skill_data.json", [&](std::shared_ptr<TextAsset> t) {
        b = t;
        order.push_back(2);
    });
    ASSERT_TRUE(stepUntil([&] { return order.size() == 2; }, 30));
    // Merging and call order are the same as in bundle mode, though the manager opens no bundle at
    // all.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(AssetBundleManager::loadedBundles().empty());
}

} // namespace
} // namespace restest
