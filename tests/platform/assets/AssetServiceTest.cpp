/*
 * Checks that the asset service delivers the same bytes in the same number of frames from loose
 * files and from bundles, and that a routine can await a load. The fixture writes the content
 * once, packInto turns it into bundles with a matching manifest, and framesToLoad steps the engine
 * until a request completes. Each test resets the engine and asks for the service before it loads
 * anything through the store.
 */
#include <gtest/gtest.h>

#include "AssetTestUtil.h"
#include "platform/assets/AssetService.h"
#include "platform/assets/BundlePacker.h"

namespace plat::test {
namespace {

class AssetServiceTest : public nwtest::EngineFixture {
  protected:
    // Runs before the test body, so assetsDir is already in the config when a test calls
    // resetEngine.
    AssetServiceTest() {
        writeFile(content / "Game/cfg/allCfgDb.json", "{\"tables\":{}}");
        writeFile(content / "Game/res/prefab/Tile.prefab", "{\"format\":\"tpl/1\"}");
        config.assetsDir = content.path().string();
    }
    // The same content packed into a bundle folder, its manifest as the built-in resource.
    void packInto(const std::filesystem::path& dir) {
        auto r = BundlePacker::pack({content.path()}, PackRules::defaults());
        // A failed ASSERT returns only from this helper; the test then goes on without the
        // manifest override.
        ASSERT_TRUE(BundlePacker::writeBundles(r, dir));
        Bytes m = r.manifest.toBundleBytes();
        engine().builtins().setOverride(kManifestResourceName, std::string(m.begin(), m.end()));
    }
    // Loads a key through the store inside a frame's update and counts frames to completion.
    int framesToLoad(const std::string& key, AssetRequestPtr& req) {
        req = AssetStore::load(key, AssetKind::Text);
        int n = 0;
        // Stops after 10 steps, so a load that never completes shows up as a wrong count and not
        // as a hang.
        while (!req->isDone() && n < 10) {
            step();
            ++n;
        }
        return n;
    }
    TempDir content;
    TempDir bundles;
};

TEST_F(AssetServiceTest, BothModesLoadInTheSecondFrameAndAgree) {
    resetEngine();
    engine().service<AssetService>();
    AssetRequestPtr loose;
    EXPECT_EQ(framesToLoad("Assets/Game/cfg/allCfgDb.json", loose), 2);
    ASSERT_TRUE(loose->get<TextAsset>());
    // Copied now, because switching to bundles destroys the loose source and the object that holds
    // these bytes.
    const Bytes looseBytes = loose->get<TextAsset>()->bytes;

    packInto(bundles.path());
    ASSERT_TRUE(engine().service<AssetService>().useBundles(bundles.path()));
    AssetRequestPtr packed;
    EXPECT_EQ(framesToLoad("Assets/Game/cfg/allCfgDb.json", packed), 2);
    ASSERT_TRUE(packed->get<TextAsset>());
    EXPECT_EQ(packed->get<TextAsset>()->bytes, looseBytes);
    EXPECT_FALSE(loose->asset()); // the loose source that owned it is gone
    EXPECT_NE(dynamic_cast<BundleAssetSource*>(AssetStore::source()), nullptr);
}

TEST_F(AssetServiceTest, BundleModeWithoutAManifestLogsAndLoadsNothing) {
    config.assetMode = AssetMode::Bundle;
    resetEngine();
    engine().builtins().setMissing(kManifestResourceName);
    EXPECT_FALSE(engine().service<AssetService>().useBundles(bundles.path()));
    EXPECT_TRUE(log.contains("AssetService: no StreamingAssets manifest; build the bundles first"));
    AssetRequestPtr req;
    framesToLoad("Assets/Game/cfg/allCfgDb.json", req);
    EXPECT_TRUE(req->isDone());
    EXPECT_FALSE(req->asset());
}

// The key is taken by value because the coroutine outlives the call that creates it. got is a
// plain pointer, so its target must live until the routine ends.
Routine awaitLoad(std::string key, std::string* got) {
    auto req = AssetStore::load(key, AssetKind::Text);
    co_await *req;
    if (auto t = req->get<TextAsset>()) *got = t->text();
}

TEST_F(AssetServiceTest, ARoutineCanAwaitALoad) {
    resetEngine();
    engine().service<AssetService>();
    std::string got;
    engine().routines().startRoutine(awaitLoad("Assets/Game/res/prefab/Tile.prefab", &got));
    // One step is too few for the load, so the routine is still suspended; three more cover
    // completion and resumption.
    step(1);
    EXPECT_EQ(got, "");
    step(3);
    EXPECT_EQ(got, "{\"format\":\"tpl/1\"}");
}

} // namespace
} // namespace plat::test
