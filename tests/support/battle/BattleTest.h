// A battle on a fresh headless engine per test.
#pragma once

#include <memory>

#include "BattleFixture.h"
#include "EngineFixture.h"
#include "core/Seams.h"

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

} // namespace nwtest
