/*
 * Follows bundles from the manifest lookup through download, local copy and reference count to
 * release. Most loads enter through ResLoader, which asks the manager for the bundle, and nothing
 * moves until the test steps frames. The server address, timeout and manifest override are static
 * or engine state and are set before start(), while the engine version is applied after it and
 * before the first load. Tests with a real local server wait in wall time; the gate tests swap in
 * a fake transport whose answers come after a set number of polls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ResFixture.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpService.h"

using plat::TextAsset;

namespace restest {
namespace {

class AssetBundleManagerTest : public ResFixture {
  protected:
    // Loads a key through the loader; the result lands in `got`, `done` counts callbacks.
    void load(const std::string& key) {
        // The key is captured by value because the callback can run frames later, when the
        // caller's string may be gone.
        ResLoader::loadRes<TextAsset>(key, [this, key](std::shared_ptr<TextAsset> t) {
            // Stored before the count goes up, so a test that waits for `done` finds the result in
            // place. Loading one key twice overwrites a single entry here but still counts two
            // callbacks.
            got[key] = t;
            ++done;
        });
    }
    std::map<std::string, std::shared_ptr<TextAsset>> got;
    // Counts failures too, since a failed load calls back with null. It survives nextRun(), so
    // tests with several runs reset it themselves.
    int done = 0;
};

TEST_F(AssetBundleManagerTest, InitializeMapsNamesWithoutTheirSuffix) {
    start();
    EXPECT_TRUE(AssetBundleManager::IsAssetsBundleNameExists("assets_game_cfg"));
    // The lookup knows only the names without suffix, so the full name is not found.
    EXPECT_FALSE(AssetBundleManager::IsAssetsBundleNameExists(full("assets_game_cfg")));
    // Letter case is folded before the lookup. An unknown name comes back unchanged, which is why
    // later error texts can show a name without a suffix.
    EXPECT_EQ(AssetBundleManager::appendMd5ToBundle("Assets_Game_CFG"), full("assets_game_cfg"));
    EXPECT_EQ(AssetBundleManager::appendMd5ToBundle("unknown"), "unknown");
    EXPECT_TRUE(logHas("[AssetBundleManager] init AssetBundleManifestObject"));
    EXPECT_EQ(AssetBundleManager::baseDownloadingURL(), ""); // no resource server in this build
}

TEST_F(AssetBundleManagerTest, WithoutTheBuiltInManifestTheBootStops) {
    engine().builtins().setMissing(plat::kManifestResourceName);
    // Built by hand because the fixture's start() asserts that the manifest was loaded.
    plat::SceneObject* main = world().createObject("Main");
    auto* m = main->addComponent<AssetBundleManager>();
    bool loaded = false;
    m->Initialize("StreamingAssets", [&] { loaded = true; });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(logHas("[AssetBundleManager] 找不到StreamingAssets文件，请先编译资源."));
    AssetBundleManager::LoadAssetAsync("assets_game_cfg", "skill_data", plat::AssetKind::Text);
    EXPECT_TRUE(logHas("Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()"));
}

TEST_F(AssetBundleManagerTest, BundleNamesAreCheckedBeforeUse) {
    struct Case {
        const char* name;
        bool ok;
    };
    // Lower-case letters, digits, '_', '-' and '.' pass, but a dot may not come first: "a.b-c_9"
    // is accepted and ".hidden" is not. Separators, a colon, a space, '?' and '=' are refused
    // because the name becomes part of both a file path and a URL.
    const Case cases[] = {{"assets_game_cfg_0a1b2c3d", true},
                          {"a.b-c_9", true},
                          {"", false},
                          {"../evil", false},
                          {"a/b", false},
                          {"a\\b", false},
                          {".hidden", false},
                          {"Upper", false},
                          {"a b", false},
                          {"x:y", false},
                          {"a?b=c", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AssetBundleManager::isSafeBundleName(c.name), c.ok) << c.name;

    // A manifest naming a bundle outside the folder: refused before any path or URL is made.
    plat::BundleManifest evil;
    // The suffix 0000abcd is the hash 0xabcd in eight hex digits, so the short name "../../escape"
    // requested below leads to this entry.
    evil.add("../../escape_0000abcd", 0xabcd, {});
    plat::Bytes m = evil.toBundleBytes();
    // Replaces the packed manifest that the fixture has put in place, so it must come before
    // start() reads it.
    engine().builtins().setOverride(plat::kManifestResourceName, std::string(m.begin(), m.end()));
    // With a server set, an accepted name would lead to a download; the start count of 0 shows
    // that none began.
    AssetBundleManager::setResServer("http://127.0.0.1:9");
    start();
    AssetBundleManager::LoadAssetAsync("../../escape", "y", plat::AssetKind::Text);
    EXPECT_EQ(AssetBundleDownloadFromWebOperation::startCount, 0);
    EXPECT_TRUE(AssetBundleManager::downloadingErrors().count("../../escape_0000abcd"));
}

TEST_F(AssetBundleManagerTest, TwoAssetsOfOneBundleShareItAndCountTwo) {
    start();
    load("Assets/Game/cfg/skill_data.json");
    load("Assets/Game/cfg/allCfgDb.json");
    ASSERT_TRUE(stepUntil([&] { return done == 2; }, 30));
    // Two different keys make two requests to the bundle, each adding one. Two loads of the same
    // key would be merged by the loader and add only one.
    EXPECT_EQ(AssetBundleManager::loadedBundles().at(full("assets_game_cfg"))->m_ReferencedCount, 2);
    EXPECT_TRUE(got.at("Assets/Game/cfg/skill_data.json"));
    EXPECT_TRUE(got.at("Assets/Game/cfg/allCfgDb.json"));
}

TEST_F(AssetBundleManagerTest, DownloadsOnceThenReusesTheLocalCopyWhileTheVersionHolds) {
    plat::test::HttpTestServer server;
    ASSERT_TRUE(server.running());
    serveAll(server);
    std::map<std::string, std::string> saved; // the save record's "ostrelVersion"
    // The map outlives nextRun() and so plays the saved data across runs. operator[] gives an
    // empty string for a key not stored yet, which differs from any version used here.
    EngineVersionStore store{[&](const std::string& k) { return saved[k]; },
                             [&](const std::string& k, const std::string& v) { saved[k] = v; }};
    const std::string cfg = full("assets_game_cfg");

    // First run: nothing stored yet, so everything is fetched.
    AssetBundleManager::setResServer(serverBase(server));
    start();
    // Local copies may be used only if the stored version equals the one given; otherwise the new
    // one is stored. The three runs go: nothing against 1.0.0, false; 1.0.0 against 1.0.0, true;
    // 1.0.0 against 1.0.1, false.
    AssetBundleManager::applyEngineVersion(store, "1.0.0");
    EXPECT_FALSE(AssetBundleManager::canReadFromLocal);
    EXPECT_EQ(saved["ostrelVersion"], "1.0.0");
    load("Assets/Game/cfg/skill_data.json");
    load("Assets/Game/cfg/allCfgDb.json");
    ASSERT_TRUE(stepUntilReal([&] { return done == 2; }));
    ASSERT_TRUE(got["Assets/Game/cfg/skill_data.json"]);
    EXPECT_EQ(server.requestCount(), 1u); // one download for both
    auto reqs = server.requests();
    EXPECT_EQ(reqs[0].path, kServerPath + cfg);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(plat::FileSys::fileExists(local(cfg)));
    EXPECT_FALSE(plat::FileSys::fileExists(local(cfg + ".download")));
    EXPECT_EQ(AssetBundleManager::loadedBundles().at(cfg)->m_ReferencedCount, 2);

    // Second run, same version: opened from the data folder, no download.
    nextRun();
    // Set again for each run because the engine reset also clears the manager's statics.
    AssetBundleManager::setResServer(serverBase(server));
    start();
    AssetBundleManager::applyEngineVersion(store, "1.0.0");
    EXPECT_TRUE(AssetBundleManager::canReadFromLocal);
    // Still 2 from the first run; without the reset the wait for exactly 1 would never succeed.
    done = 0;
    load("Assets/Game/cfg/skill_data.json");
    ASSERT_TRUE(stepUntil([&] { return done == 1; }, 30));
    EXPECT_TRUE(got["Assets/Game/cfg/skill_data.json"]);
    // The server lives through all three runs, so its count adds up: 1, still 1, then 2 after the
    // version change.
    EXPECT_EQ(server.requestCount(), 1u);

    // A new engine version: fetched again and overwritten.
    nextRun();
    AssetBundleManager::setResServer(serverBase(server));
    start();
    AssetBundleManager::applyEngineVersion(store, "1.0.1");
    EXPECT_FALSE(AssetBundleManager::canReadFromLocal);
    done = 0;
    load("Assets/Game/cfg/skill_data.json");
    ASSERT_TRUE(stepUntilReal([&] { return done == 1; }));
    EXPECT_TRUE(got["Assets/Game/cfg/skill_data.json"]);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(AssetBundleManagerTest, ACorruptLocalCopyIsDeletedAndDownloadedAgain) {
    plat::test::HttpTestServer server;
    serveAll(server);
    const std::string cfg = full("assets_game_cfg");
    std::filesystem::create_directories(dataDir.path());
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // engine looks. No engine version is applied in this test, and the local copy is tried all the
    // same.
    std::ofstream(local(cfg), std::ios::binary) << "BNDL garbage";
    AssetBundleManager::setResServer(serverBase(server));
    start();
    load("Assets/Game/cfg/skill_data.json");
    ASSERT_TRUE(stepUntilReal([&] { return done == 1; }));
    ASSERT_TRUE(got["Assets/Game/cfg/skill_data.json"]);
    EXPECT_TRUE(logHas("local copy of " + cfg + " is unreadable; downloading it again"));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(plat::AssetBundle::openFromFile(local(cfg), bundle("assets_game_cfg").hash));
}

TEST_F(AssetBundleManagerTest, AnInvalidDownloadIsNotKept) {
    plat::test::HttpTestServer server;
    serveAll(server);
    const std::string cfg = full("assets_game_cfg");
    // Must follow serveAll, whose good answer for this path it replaces.
    server.ok(kServerPath + cfg, "this is no bundle", "application/octet-stream");
    AssetBundleManager::setResServer(serverBase(server));
    start();
    load("Assets/Game/cfg/skill_data.json");
    ASSERT_TRUE(stepUntilReal([&] { return done == 1; }));
    EXPECT_FALSE(got["Assets/Game/cfg/skill_data.json"]);
    const std::string err = "Failed downloading bundle " + cfg + " from " + serverBase(server) + kServerPath +
                            cfg + ": " + cfg + " is not a valid asset bundle.";
    EXPECT_EQ(AssetBundleManager::downloadingErrors().at(cfg), err);
    EXPECT_TRUE(logHas(err));
    // Neither the final file nor the partial one may remain, or a later run could open the bad
    // bytes as a local copy.
    EXPECT_FALSE(plat::FileSys::exists(local(cfg)));
    EXPECT_FALSE(plat::FileSys::exists(local(cfg + ".download")));
    EXPECT_EQ(AssetBundleManager::inProgressCount(), 0u);
}

TEST_F(AssetBundleManagerTest, AnAssetOfABundleWhoseDependencyFailedIsNull) {
    plat::test::HttpTestServer server;
    serveAll(server);
    const std::string tex = full("assets_game_res_tex");
    // Only the texture bundle fails. The prefab bundle that depends on it is served normally, yet
    // its asset still comes back null.
    server.status(kServerPath + tex, 404);
    AssetBundleManager::setResServer(serverBase(server));
    start();
    load("Assets/Game/res/prefab/Tile.prefab");
    ASSERT_TRUE(stepUntilReal([&] { return done == 1; }));
    EXPECT_FALSE(got["Assets/Game/res/prefab/Tile.prefab"]);
    EXPECT_TRUE(logHas("[AssetBundleManager] Failed downloading bundle " + tex));
    EXPECT_EQ(AssetBundleManager::inProgressCount(), 0u);
}

// The gate on the fake transport, so that the frames are exact.
class DownloadGateTest : public AssetBundleManagerTest {
  protected:
    void useFake() {
        // Shared with the engine, so the tests can add routes and read the requests after handing
        // it over.
        fake = std::make_shared<plat::FakeHttpTransport>();
        engine().service<plat::HttpService>().useTransport(fake);
        AssetBundleManager::setResServer("http://res.test");
    }
    std::string url(const std::string& fullName) const {
        return std::string("http://res.test") + kServerPath + fullName;
    }
    void route(const std::string& baseName, int delayFrames) {
        const auto& b = bundle(baseName);
        fake->routeGet(url(b.fullName),
                       plat::FakeHttpAnswer(200, std::string(b.bytes.begin(), b.bytes.end()), delayFrames));
    }
    // Six requests in one frame: one start per frame up to five; the sixth starts in the frame
    // after the first download has finished.
    void runGate() {
        for (int i = 1; i <= 6; ++i)
            load("Assets/Game/sound/s" + std::to_string(i) + ".ogg");
        std::vector<int> running;
        std::vector<std::size_t> queued;
        for (int f = 0; f < 20; ++f) {
            step();
            // The start count is the number of downloads running now, not a total: it drops when
            // one ends.
            running.push_back(AssetBundleDownloadFromWebOperation::startCount);
            queued.push_back(mgr->queuedCount());
        }
        ASSERT_EQ(std::vector<int>(running.begin(), running.begin() + 7),
                  (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
        // The search skips the first seven frames because the 4 at index 3 belongs to the climb to
        // five, not to a freed slot.
        auto freed = std::find(running.begin() + 7, running.end(), 4);
        ASSERT_NE(freed, running.end());
        const auto f = static_cast<std::size_t>(freed - running.begin());
        // If the drop is seen at index 8, say, queued[8] is still 1, and at index 9 five are
        // running again with the queue empty.
        EXPECT_EQ(queued[f], 1u); // still waiting in the frame the slot was freed
        EXPECT_EQ(running[f + 1], 5);
        EXPECT_EQ(queued[f + 1], 0u);
        EXPECT_EQ(fake->requests().size(), 6u);
        // Only s1 can finish in this time, as the other answers are 1000 polls away.
        EXPECT_TRUE(stepUntil([&] { return done >= 1; }, 30));
    }
    std::shared_ptr<plat::FakeHttpTransport> fake;
};

// Six remote bundles requested in one frame; the first download answers after a few polls,
// with success or failure.
TEST_F(DownloadGateTest, SixRequestsStartOnePerFrameAndTheSixthWaitsForAFreeSlot) {
    useFake();
    start();
    // A delay of 8 keeps s1 running past the seven frames that runGate compares, yet ends it
    // within the 20 it records.
    for (int i = 1; i <= 6; ++i)
        route("assets_game_sound_s" + std::to_string(i) + "_ogg", i == 1 ? 8 : 1000);
    runGate();
    EXPECT_TRUE(got["Assets/Game/sound/s1.ogg"]);
}

TEST_F(DownloadGateTest, AFailedDownloadFreesItsSlotToo) {
    useFake();
    start();
    for (int i = 2; i <= 6; ++i)
        route("assets_game_sound_s" + std::to_string(i) + "_ogg", 1000);
    // The same delay of 8 as in the success case, so runGate's frame checks hold unchanged for a
    // failure.
    fake->routeGet(url(full("assets_game_sound_s1_ogg")), plat::FakeHttpAnswer(500, "", 8));
    runGate();
    EXPECT_FALSE(got["Assets/Game/sound/s1.ogg"]);
    EXPECT_TRUE(logHas("Failed downloading bundle " + full("assets_game_sound_s1_ogg")));
}

TEST_F(DownloadGateTest, AStalledDownloadTimesOutAndFreesItsSlot) {
    useFake();
    AssetBundleManager::setDownloadTimeout(2.0);
    start();
    // About a million polls, so only the timeout can end this download.
    route("assets_game_cfg", 1 << 20);
    load("Assets/Game/cfg/skill_data.json");
    // Sixty frames stay under the 2 second limit; the limit is then reached within the next 120.
    step(60);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(AssetBundleDownloadFromWebOperation::startCount, 1);
    ASSERT_TRUE(stepUntil([&] { return done == 1; }, 120));
    EXPECT_FALSE(got["Assets/Game/cfg/skill_data.json"]);
    EXPECT_EQ(AssetBundleDownloadFromWebOperation::startCount, 0);
    EXPECT_TRUE(logHas("download timed out after 2 s"));
}

TEST_F(DownloadGateTest, ReleasingABundleToZeroReleasesItsDependencies) {
    start(); // shipped bundles
    load("Assets/Game/res/prefab/Tile.prefab");
    load("Assets/Game/res/prefab/Tile.prefab"); // merged
    ASSERT_TRUE(stepUntil([&] { return done == 2; }, 30));
    const std::string prefab = full("assets_game_res_prefab"), tex = full("assets_game_res_tex");
    EXPECT_EQ(AssetBundleManager::loadedBundles().at(tex)->m_ReferencedCount, 1);
    bool fired = false;
    AssetBundleManager::loadedBundles().at(tex)->unload.push_back([&] { fired = true; });
    // The merged loads took the prefab bundle only once, so one release brings it from 1 to 0.
    // Dropping it releases the texture bundle, also from 1 to 0, and that runs the callback in its
    // unload list.
    AssetBundleManager::UnloadAssetBundle("assets_game_res_prefab");
    EXPECT_FALSE(AssetBundleManager::loadedBundles().count(prefab));
    EXPECT_FALSE(AssetBundleManager::loadedBundles().count(tex));
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace restest
