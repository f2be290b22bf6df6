// The battle world on a fresh headless engine per test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BattleWorld.h"
#include "EngineFixture.h"
#include "battle/EntityBase.h"
#include "battle/GameMap.h"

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
    // A new entity of kind W born at `at`, kept in `into`, once its view has loaded.
    template <class W> W* spawnInto(std::vector<std::unique_ptr<W>>& into, plat::Vec2 at) {
        into.push_back(std::make_unique<W>());
        W* w = into.back().get();
        w->setBornPosition(at);
        w->init();
        EXPECT_TRUE(bw().stepUntil([&] { return w->bLoaded; }));
        return w;
    }

  private:
    std::unique_ptr<BattleWorld> bw_;
};

// The battle world with one fixture map built by the test.
class BattleMapTest : public BattleWorldTest {
  protected:
    void TearDown() override {
        map.reset();
        BattleWorldTest::TearDown();
    }
    std::unique_ptr<GameMap> map;
    void build(const std::string& id) {
        map = bw().buildMap(id);
        ASSERT_TRUE(map);
    }
};

// The overlay's walking entity: sprite sequences, a circle collider and a dynamic body.
inline constexpr const char* kWalkerView = "Assets/Game/res/prefab/role/Walker.prefab";
class Walker : public EntityBase {
  public:
    void init() override {
        EntityBase::init();
        LoadView(kWalkerView);
    }
};

} // namespace nwtest
