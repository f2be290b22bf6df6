// The world half of the battle fixture, as a plain library that tests and benchmarks share: the
// shipped assets with the battle overlay on top, the configuration, the battle components, the
// main engine scene, the layer plan and zero gravity, frame stepping and screenshots.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderTypes.h"

namespace plat {
class Engine;
class Camera;
} // namespace plat

class GameMap;

namespace nwtest {

class BattleWorld {
  public:
    static constexpr float kDt = 1.0f / 60.0f;

    struct Options {
        // The shipped configuration instead of the overlay's.
        bool shippedConfig = false;
    };

    explicit BattleWorld(plat::Engine& engine) : engine_(engine) {}

    // The asset roots in mounting order: the shipped assets, the build's generated assets, then
    // the overlay, which wins.
    static std::vector<std::filesystem::path> assetRoots();
    static std::filesystem::path overlayRoot();

    // Runs the whole set-up; false (with the reason logged) when a step failed.
    bool start(const Options& options);
    bool start() { return start(Options{}); }
    bool configLoaded() const { return configLoaded_; }
    bool sceneLoaded() const { return sceneLoaded_; }

    void step(int frames = 1);
    template <class P> bool stepUntil(P pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            step();
        }
        return pred();
    }

    // Loads what the map row names (background, map object, tile, library parts) into the cache
    // and builds a GameMap for it on the main camera; null when the loads do not finish.
    std::unique_ptr<GameMap> buildMap(const std::string& mapId);

    // The scene's main camera, or one made for the test ("MainCamera", size 5, at z -10).
    plat::Camera& camera();
    // Renders the next frame and reads it back.
    plat::Color32 pixel(int x, int y);
    // Screen pixel (origin top-left) of a world point through the main camera.
    plat::Vec2 screenPixelOf(plat::Vec2 world);
    bool savePng(const std::string& path);

  private:
    plat::Engine& engine_;
    bool configLoaded_ = false;
    bool sceneLoaded_ = false;
};

} // namespace nwtest
