// CfgLoader.init fetches the shipped file through the resource loader (loose asset folder).
#include "core/AssetBundleManager.h"
#include "core/CfgLoader.h"
#include "core/KVEventDispatcher.h"
#include "core/ResLoader.h"
#include "core/build_config.h"
#include "platform/assets/AssetService.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

// Runs CfgLoader.init against the shipped assets and checks how the resource server setting shapes
// the asset address. The loader, resource loader, bundle manager and dispatcher are reached
// through static calls and outlive a test, so the constructor clears the loader first and the
// destructor resets all four.
class CfgResLoaderTest : public nwtest::EngineFixture {
  protected:
    CfgResLoaderTest() {
        useShippedAssets();
        CfgLoader::reset();
        CfgLoader::textSource = nullptr;
    }
    ~CfgResLoaderTest() override {
        CfgLoader::reset();
        ResLoader::reset();
        AssetBundleManager::resetStatics();
        KVEventDispatcher::reset();
    }
};

TEST_F(CfgResLoaderTest, InitLoadsTheShippedFileThroughTheResourceLoader) {
    int announced = 0;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::CFG_LOAD_FINISH, [&](const std::any&) { ++announced; });
    // Empty means the callback has not run, which keeps a load still in progress apart from one
    // that reported false.
    std::optional<bool> result;
    CfgLoader::init([&](bool ok) { result = ok; });
    // The file is read on a worker: give it wall time as well as frames.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends at the first result or after 20 seconds, so a load that never finishes fails the assert
    // below rather than hanging.
    while (!result && std::chrono::steady_clock::now() < end) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(db::get_map_db("1"));
}

TEST_F(CfgResLoaderTest, UrlPathFollowsTheResourceServerSetting) {
    AssetBundleManager::setResServer("https://cdn.example.test");
    EXPECT_EQ(build_config::url_path(),
              "https://cdn.example.test/h5_games_res/game407/android/StreamingAssets/");
}
