// A fresh engine per test: headless, fixed 1/60 s frames, a fake wall clock, a seeded random
// source, a temporary data folder and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/sys/Log.h"

namespace nwtest {

// A temporary folder removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

class EngineFixture : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    EngineFixture();
    ~EngineFixture() override;
    // The engine goes before the derived fixture's members, which its objects may point at.
    void TearDown() override;

    plat::Engine& engine() { return *engine_; }
    plat::World& world() { return engine_->world(); }
    plat::FakeClock& clock() { return *clock_; }
    // Runs n frames of 1/60 s.
    void step(int n = 1);
    // Runs frames until pred() holds or maxFrames pass; true when it held.
    template <class P> bool stepUntil(P pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            step();
        }
        return pred();
    }
    // Runs frames until pred() holds, giving work on other threads (loose asset loads) wall time
    // between them; gives up after 20 s.
    template <class P> bool stepUntilDone(P pred) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    // The configuration the engine is made from; change it in a derived constructor, then reset().
    plat::EngineConfig config;
    void resetEngine();
    // A new engine that reads the shipped assets as loose files, with its asset service started.
    void useShippedAssets();

    TempDir dataDir;
    plat::LogCapture log;
    // The engine's HTTP goes here; a request without a route fails the test.
    std::shared_ptr<plat::FakeHttpTransport> http = std::make_shared<plat::FakeHttpTransport>();

  private:
    std::unique_ptr<plat::Engine> engine_;
    plat::FakeClock* clock_ = nullptr;
};

} // namespace nwtest
