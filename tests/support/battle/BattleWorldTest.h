// The battle world on a fresh headless engine per test.
#pragma once

#include "BattleWorld.h"
#include "EngineFixture.h"

namespace nwtest {

class BattleWorldTest : public EngineFixture {
  protected:
    // Overlay configuration unless a test asks for the shipped one before SetUp.
    BattleWorld::Options worldOptions;

    void SetUp() override {
        bw_ = std::make_unique<BattleWorld>(engine());
        ASSERT_TRUE(bw_->start(worldOptions)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    }
    void TearDown() override {
        bw_.reset();
        EngineFixture::TearDown();
    }
    BattleWorld& bw() { return *bw_; }

  private:
    std::unique_ptr<BattleWorld> bw_;
};

} // namespace nwtest
