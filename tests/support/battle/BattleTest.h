// A battle on a fresh headless engine per test.
#pragma once

#include <cstdint>
#include <memory>

#include "BattleFixture.h"
#include "EngineFixture.h"
#include "core/Seams.h"
#include "platform/time/Random.h"

namespace nwtest {

class BattleTest : public EngineFixture {
  protected:
    BattleWorld::Options worldOptions;

    void SetUp() override {
        bf_ = std::make_unique<BattleFixture>(engine());
        ASSERT_TRUE(bf_->setUp(worldOptions)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    }
    void TearDown() override {
        StandInLog::steps = nullptr;
        if (bf_) bf_->endBattle();
        bf_.reset();
        EngineFixture::TearDown();
    }
    BattleFixture& bf() { return *bf_; }
    GameManager& gm() { return *GameManager::Inst; }
    // Starts the fixture's normal map with its hero.
    void start(const RunParams& params = {}) {
        ASSERT_TRUE(bf().startBattle(kBattleMap, kBattleHero, params))
            << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    }
    // Recorded seam calls of one name.
    static size_t callCount(const std::string& name) { return Seams::callsOf(name).size(); }

  private:
    std::unique_ptr<BattleFixture> bf_;
};

// Replays: one battle per run, each on a new engine seeded for it.
class SeededBattleTest : public EngineFixture {
  protected:
    // The fixture battle on its normal map, started on a new engine seeded with `seed`; null (a
    // failure added with the errors) when it did not start.
    std::unique_ptr<BattleFixture> startSeeded(uint64_t seed) {
        resetEngine();
        engine().setRandom(std::make_unique<plat::Random>(seed));
        auto bf = std::make_unique<BattleFixture>(engine());
        if (bf->setUp() && bf->startBattle(kBattleMap, kBattleHero)) return bf;
        ADD_FAILURE() << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        return nullptr;
    }
};

} // namespace nwtest
