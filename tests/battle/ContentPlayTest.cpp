// The shipped levels played on the shipped configuration, entered directly: the hero circles,
// takes the first card of every level-up offer and is kept alive; monsters, drops and level-ups
// must happen without an error line, and the longest map's last night fills the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <any>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityDropItem.h"
#include "battle/Hero.h"
#include "combat/MonsterCreater.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/FileSys.h"
#include "progression/mgrMap.h"
#include "ui/JoyStick.h"

#include <nlohmann/json.hpp>

namespace {

using Ids = std::vector<std::string>;

// Plays the battle in the player's place: play() steers, heals and picks cards before each frame
// and notes in a Seen what turned up.
class ContentPlay : public nwtest::BattleTest {
  protected:
    // What a stretch of play has shown. The offers field is also the index of the next offer to
    // answer, so a second play() in the same battle needs the same Seen, or it takes the old cards
    // again.
    struct Seen {
        size_t offers = 0;
        size_t mostMonsters = 0;
        std::set<int> dropKinds;
        int kills = 0;
    };

    void SetUp() override {
        // Has to be set before the base SetUp, which prepares the world by these options.
        worldOptions.shippedConfig = true;
        BattleTest::SetUp();
        const auto skills =
            plat::FileSys::readAllText(std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/skill_data.json");
        ASSERT_TRUE(skills);
        nwtest::BattleFixture::useSkills(*skills);
    }
    std::string errors() const { return ::testing::PrintToString(log.texts(plat::LogLevel::Error)); }
    Hero* hero() { return bf().hero(); }
    // Null when the running battle creates its monsters by another class, so callers check it.
    MonsterCreaterDayNight* days() {
        return dynamic_cast<MonsterCreaterDayNight*>(gm().monCreaterDayNight.get());
    }

    // A failed ASSERT leaves this function but not the test that called it. A caller that must not
    // go on checks HasFatalFailure.
    void startOn(const std::string& mapId) {
        ASSERT_TRUE(bf().startBattle(mapId, "1001")) << errors();
        ASSERT_TRUE(bf().framesUntil([] { return GameManager::Inst->hero->entity().bLoaded; })) << errors();
    }

    // `frames` frames of play: a circle of radius 5 once every 12 s, the first card of each offer.
    void play(int frames, Seen& seen) {
        // The frame count is an upper limit: play stops early when the game-over panel has been
        // called for or the battle is gone.
        for (int i = 0; i < frames && bf().gm() && callCount("Panel_gameover") == 0; ++i) {
            Hero* h = hero();
            if (!h) break;
            // Hp and invincibility are renewed before every frame, so neither has time to run out.
            h->setCurHp(h->roleData ? h->roleData->maxHp : 1);
            h->setLeftInvincibleTime(1);
            steer(h->position());
            const auto shown = Seams::callsOf("Panel_shengji");
            // The recorded calls pile up over the battle, so only those past the last answered one
            // are handled. The card is given to the hero directly, as no panel is there to do it.
            for (; seen.offers < shown.size(); ++seen.offers) {
                const Ids ids = std::any_cast<Ids>(shown[seen.offers].args.at(0));
                EXPECT_GE(ids.size(), 3u) << "a short offer at level " << GameManager::curExpLevel;
                if (!ids.empty()) h->addSkill(ids[0]);
            }
            seen.mostMonsters = std::max(seen.mostMonsters, gm().monsterList.getList().size());
            for (EntityDropItem* d : gm().dropItemList.getList())
                if (d) seen.dropKinds.insert(static_cast<int>(d->type));
            bf().frames(1);
        }
        // The game's own running total, hence assigned and not added.
        seen.kills = GameManager::killCount;
    }

    void TearDown() override {
        // The joystick's state is static and would go on steering the hero of the next test.
        JoyStick::activeDir = false;
        JoyStick::worldDirection = {};
        BattleTest::TearDown();
    }

  private:
    // The joystick held along a circle of radius 5 round the origin, pulled back onto it.
    static void steer(plat::Vec2 p) {
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        // The tangent, which leads anticlockwise round the origin. To its unit vector comes a push
        // along the radius of 5 - r: at (4, 0) the sum is (1, 1), outwards as much as round, and
        // at (5, 0) it is (0, 1), round alone.
        plat::Vec2 d{-p.y, p.x};
        if (r > 0.01f) {
            const float pull = (5.0f - r) / r;
            d = {d.x / r + p.x * pull, d.y / r + p.y * pull};
        } else {
            // At the origin there is no tangent and r cannot be divided by, so any fixed direction
            // will do to get away.
            d = {1, 0};
        }
        // Never zero: the tangent part has length 1 and stands at right angles to the push.
        const float n = std::sqrt(d.x * d.x + d.y * d.y);
        JoyStick::activeDir = true;
        JoyStick::worldDirection = {d.x / n, d.y / n};
    }
};

// With the shipped remote defaults, as the SDK hands them over at boot.
TEST_F(ContentPlay, TheLevelScreenListsTheThreeLevelsInOrder) {
    const auto text = plat::FileSys::readAllText(std::filesystem::path(NW_ASSETS_DIR) / "resources/cConfig.json");
    ASSERT_TRUE(text);
    const nlohmann::json config = nlohmann::json::parse(*text);
    ASSERT_TRUE(db::tessel_db::assignText(config.at("t_sdk_tessel_default_tessel").dump()));
    EXPECT_EQ(mgrMap::getMapList(0), (Ids{"11", "12", "13"}));
    EXPECT_TRUE(mgrMap::getMapList(1).empty());
    // The table is static, so the assigned text is dropped again for the tests that follow.
    db::tessel_db::reset();
}

class ContentPlayLevel : public ContentPlay, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContentPlayLevel, PlaysWithMonstersDropsAndLevelUps) {
    startOn(GetParam());
    if (HasFatalFailure()) return;
    Seen seen;
    // 100 seconds at 60 frames each.
    play(100 * 60, seen);
    EXPECT_GT(seen.kills, 40);
    EXPECT_GT(seen.mostMonsters, 10u);
    EXPECT_TRUE(seen.dropKinds.contains(static_cast<int>(EntityDropType::Exp)));
    EXPECT_GE(seen.offers, 2u) << "level " << GameManager::curExpLevel << ", kills " << seen.kills;
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ContentPlayLevel, ::testing::Values("11", "12", "13"));

TEST_F(ContentPlay, TheShortLevelEndsInAWinAfterItsLastNight) {
    startOn("11");
    Seen seen;
    // 200 seconds are the limit; the win is expected to end the play before they are over.
    play(200 * 60, seen);
    const auto overs = Seams::callsOf("Panel_gameover");
    ASSERT_EQ(overs.size(), 1u);
    // The panel's first argument is true for a win.
    EXPECT_TRUE(std::any_cast<bool>(overs[0].args.at(0)));
    EXPECT_GE(GameManager::gameTime, 175.0f);
    EXPECT_LE(GameManager::gameTime, 200.0f);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

TEST_F(ContentPlay, TheLastNightOfTheCryptHoldsHundredsAtOnce) {
    startOn("13");
    MonsterCreaterDayNight* d = days();
    ASSERT_TRUE(d);
    // The map has one row for each wave, counted from 0, so the last index is the count less one.
    const int last = static_cast<int>(db::get_day_night_db_map().get("13")->count()) - 1;
    // Steps through the earlier waves without playing them, so that the 50 seconds below are spent
    // on the last one.
    while (d->curWaveIdx() < last)
        d->nextWave();
    Seen seen;
    play(50 * 60, seen);
    // The most monsters alive in the list at one moment, not the number spawned in all.
    EXPECT_GE(seen.mostMonsters, 300u);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

} // namespace
