// A bundle-mode engine over the fixture assets packed by the real packer: the bundles in a
// shipped folder, their manifest as the built-in "StreamingAssets", and a root object carrying
// the AssetBundleManager.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/AssetBundleManager.h"
#include "core/ResLoader.h"
#include "platform/assets/BundlePacker.h"
#include "platform/sys/FileSys.h"
#include "support/EngineFixture.h"
#include "support/HttpTestServer.h"

namespace restest {

inline constexpr const char* kServerPath = "/h5_games_res/game407/android/StreamingAssets/";

class ResFixture : public nwtest::EngineFixture {
  protected:
    ResFixture() {
        config.assetMode = plat::AssetMode::Bundle;
        pack = plat::BundlePacker::pack({std::filesystem::path(NW_TEST_DATA) / "resources"},
                                        plat::PackRules::defaults());
        EXPECT_TRUE(pack.ok);
        EXPECT_TRUE(plat::BundlePacker::writeBundles(pack, shipped.path()));
        resetEngine();
        prepare();
    }

    // After every engine reset: the statics start fresh with the engine.
    void prepare() {
        plat::Bytes m = pack.manifest.toBundleBytes();
        engine().builtins().setOverride(plat::kManifestResourceName, std::string(m.begin(), m.end()));
        AssetBundleManager::setBundleDir(shipped.path());
    }

    void start() {
        plat::SceneObject* main = world().createObject("Main");
        world().dontDestroyOnLoad(main);
        mgr = main->addComponent<AssetBundleManager>();
        bool loaded = false;
        mgr->Initialize(plat::kManifestResourceName, [&] { loaded = true; });
        ASSERT_TRUE(loaded);
    }

    // A fresh engine over the same data folder (the next run of the game).
    void nextRun() {
        mgr = nullptr;
        resetEngine();
        prepare();
    }

    const plat::PackedBundle& bundle(const std::string& baseName) const {
        for (const auto& b : pack.bundles)
            if (b.baseName == baseName) return b;
        ADD_FAILURE() << "no bundle " << baseName;
        return pack.bundles.front();
    }
    std::string full(const std::string& baseName) const { return bundle(baseName).fullName; }

    // Every packed bundle served at the server path.
    void serveAll(plat::test::HttpTestServer& server) const {
        for (const auto& b : pack.bundles)
            server.ok(kServerPath + b.fullName, std::string(b.bytes.begin(), b.bytes.end()),
                      "application/octet-stream");
    }
    std::string serverBase(const plat::test::HttpTestServer& server) const {
        return "http://127.0.0.1:" + std::to_string(server.port());
    }

    // Frames until pred holds; downloads from the local server need wall time too.
    template <class P> bool stepUntilReal(P pred, double seconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }

    // A logged line that holds `part`.
    bool logHas(const std::string& part) const {
        for (const auto& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path local(const std::string& name) const { return dataDir.path() / name; }

    plat::PackResult pack;
    nwtest::TempDir shipped;
    AssetBundleManager* mgr = nullptr;
};

} // namespace restest
