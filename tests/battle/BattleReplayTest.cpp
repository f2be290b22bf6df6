// A scripted battle replays exactly: the same seed gives the same digest in every frame, another
// seed another battle.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "core/KVMath.h"

namespace {

class BattleReplay : public nwtest::SeededBattleTest {
  protected:
    static constexpr int kFrames = 240;

    // One battle on a new engine seeded with `seed`: monsters at fixed frames at drawn places,
    // drops, a pause in the middle; the digest of every frame.
    std::vector<std::string> run(uint64_t seed) {
        std::vector<std::string> digests;
        std::unique_ptr<nwtest::BattleFixture> started = startSeeded(seed);
        if (!started) return digests;
        nwtest::BattleFixture& bf = *started;
        for (int f = 0; f < kFrames; ++f) {
            if (f % 20 == 0) {
                const plat::Vec2 at{KVMath::random(-4.0f, 4.0f), KVMath::random(-3.0f, 3.0f)};
                bf.spawnMonster(f % 40 == 0 ? nwtest::kBattleMonster : nwtest::kGameOverMonster, at);
            }
            if (f % 30 == 5) bf.drop(EntityDropType::Exp, 1, {KVMath::random(-2.0f, 2.0f), 1});
            if (f == 100) GameManager::pause(PauseFlag::zan_ting);
            if (f == 130) GameManager::resume(PauseFlag::zan_ting);
            bf.frames(1);
            digests.push_back(bf.digest());
        }
        bf.endBattle();
        return digests;
    }
};

TEST_F(BattleReplay, TheSameSeedGivesTheSameBattleInEveryFrameAndAnotherSeedAnother) {
    const std::vector<std::string> a = run(17);
    const std::vector<std::string> b = run(17);
    ASSERT_EQ(a.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
    // The battle moved: the monsters walked towards the hero.
    EXPECT_NE(a[25], a[90]);
    // The paused frames stand still.
    EXPECT_EQ(a[101], a[119]);
    const std::vector<std::string> c = run(18);
    ASSERT_EQ(c.size(), a.size());
    EXPECT_NE(c, a);
}

} // namespace
