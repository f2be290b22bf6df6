/*
 * Plays tower-defence battles without a screen player and checks how they end, what the wave
 * tables hold and whether a seed repeats a run. The base fixture turns on the shipped config, and
 * its run() steps the battle frame by frame, calls playFreeTime() when free time begins and
 * latches flags that the tests read afterwards. The tests call startOn() first, since run() works
 * on the battle that is already going. The growth test reads the tables directly before it starts
 * a battle, and the replay test drives its own BattleFixture twice instead of using run().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "TowerDefenceHarness.h"
#include "battle/DataRole.h"
#include "core/db.h"
#include "platform/time/Random.h"

namespace {

// The shipped tower-defence maps with the shipped hero "300", played by a script standing in for the
// building screens: it builds on the slots, upgrades and repairs in free time.
class TowerDefenceRunBase : public nwtest::TowerDefenceTest {
  protected:
    static constexpr const char* kTower = "4001";
    int builds = 0, upgrades = 0, repairs = 0;
    // Set by run() and not cleared by it, so a condition seen before a single frame is enough for
    // the checks at the end.
    bool buildingHurt = false, nightSpawned = false, morningBurnt = false;

    void SetUp() override {
        // Set ahead of the base SetUp, so that the option is in place when that runs.
        worldOptions.shippedConfig = true;
        TowerDefenceTest::SetUp();
    }

    // One free-time visit of the player.
    void playFreeTime() {
        // The loop walks a copy, because building on a slot and removing it change the manager's
        // list. Towers made during this visit are therefore not looked at until the next one.
        const std::vector<EntityBase*> list = gm().buildingList;
        for (EntityBase* e : list) {
            auto* b = dynamic_cast<EntityBuilding*>(e);
            // An entry of the copy may have been disposed by an earlier step of the same loop.
            if (!b || b->isDisposed) continue;
            if (b->isDead) {
                // The repair card: fixCost, then the repair.
                if (b->curUpDb && gm().costExp(static_cast<float>(b->curUpDb->fixCost))) {
                    // Reached only when costExp accepted the price; a dead building that can't be
                    // paid for stays dead until a later visit. The dead branch comes first, so a
                    // destroyed tower is repaired and not upgraded in the same visit.
                    b->revive(1);
                    ++repairs;
                }
            } else if (b->classId() == TowerClassId::Base) {
                // The build screen: the first row's price, the tower in the slot's place, the slot gone.
                const db_d::building_up_db* first = db::get_building_up_db(kTower, 0);
                if (first && gm().costLvup(first)) {
                    EntityTower* t = gm().createTower(kTower);
                    if (!t) continue;
                    // The new tower takes the slot's parent and position, which have to be read
                    // before removeTower gives the slot up.
                    t->setParent(b->parent());
                    t->setBornPosition(b->bornPosition());
                    gm().removeTower(b);
                    ++builds;
                }
            } else if (!b->isMaxLevel() && b->getMaxLevel() > 0) {
                // The upgrade card: the next row's price, then the level.
                if (gm().costLvup(b->upRow(b->level))) {
                    // The price was looked up with the level before this call; raising the level
                    // first would charge for the row after.
                    b->onLvup();
                    ++upgrades;
                }
            }
        }
    }

    // Frames to the end of the run (or maxFrames); the player visits each free time once.
    void run(int maxFrames) {
        // Starting from false makes a run that begins in free time count as a fresh start, so the
        // first frame already gets a visit.
        bool wasFree = false;
        int lastDay = -1;
        // Ends at whichever comes first: the frame limit, the loss of the game manager or the
        // first Panel_gameover call.
        for (int i = 0; i < maxFrames && bf().gm() && callCount("Panel_gameover") == 0; ++i) {
            // A steady income for the script: 0.05 a frame comes to about 60 over 1200 frames.
            GameManager::curExp += 0.05f;
            if (Hero* h = hero()) {
                // Refilled and made invincible before each frame, so that the hero's death doesn't
                // cut the run short. Without role data the hero gets 1 hit point.
                h->setCurHp(h->roleData ? h->roleData->maxHp : 1);
                h->setLeftInvincibleTime(1);
            }
            const bool free = GameManager::isFreeTime();
            // Acts on the change from not free to free; testing free alone would repeat the visit
            // on each frame of the period.
            if (free && !wasFree) playFreeTime();
            wasFree = free;
            for (EntityBase* e : gm().buildingList)
                if (auto* b = dynamic_cast<EntityBuilding*>(e); b && b->roleData && b->curHp() < b->roleData->maxHp)
                    buildingHurt = true;
            for (IBattleMonster* m : gm().monsterList.getList()) {
                if (!m) continue;
                if (m->createFrom() == MonsterCreateFrom::Night) nightSpawned = true;
                auto* mon = dynamic_cast<Monster*>(&m->entity());
                if (mon && mon->fsm.getState() == Monster::MonsterState::Burn) morningBurnt = true;
            }
            // Without a day object the index is -1, the same as the starting lastDay, so nothing
            // counts as a new day.
            const int day = days() ? days()->curWaveIdx() : -1;
            if (day != lastDay) {
                lastDay = day;
                // Day 0 gets a visit of its own while isTaFangStart is still false, on the frame
                // where the index first reads 0.
                if (day == 0 && !GameManager::isTaFangStart) playFreeTime();
            }
            bf().frames(1);
        }
    }

    std::string digest() {
        std::ostringstream out;
        out << bf().digest() << "|d" << GameManager::curDiamond << "|e" << GameManager::curExp;
        for (EntityBase* e : gm().buildingList)
            if (auto* b = dynamic_cast<EntityBuilding*>(e))
                out << "|" << b->poolKey << ":" << b->level << ":" << b->curHp() << ":" << b->fsm.getState();
        return out.str();
    }
};

class TowerDefenceRun : public TowerDefenceRunBase {};

TEST_F(TowerDefenceRun, TheLandMapToTheEndOfItsLastDay) {
    startOn("3", "300");
    ASSERT_TRUE(wall());
    // The limit is 3 * 100 * 60 + 1200 = 19200 frames; a run still going by then fails the next
    // check, as no game-over panel was called.
    run(3 * 100 * 60 + 1200);
    EXPECT_EQ(callCount("Panel_gameover"), 1u);
    const auto overs = Seams::callsOf("Panel_gameover");
    // Fatal, because overs[0] is read next.
    ASSERT_FALSE(overs.empty());
    EXPECT_TRUE(std::any_cast<bool>(overs[0].args[0]));
    // Shows that the script really paid for and placed towers, so the result wasn't reached with
    // empty slots.
    EXPECT_GT(builds, 0);
    EXPECT_TRUE(nightSpawned);
    EXPECT_TRUE(buildingHurt);
    EXPECT_TRUE(morningBurnt);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

TEST_F(TowerDefenceRun, TheUnderwaterMapWithOxygen) {
    startOn("4", "300");
    // The cast doubles as a check that this map creates the EntityWall2 kind of wall.
    auto* w = dynamic_cast<EntityWall2*>(wall());
    ASSERT_TRUE(w);
    Hero* h = hero();
    // Read before the hero moves away, as the value to compare with after two seconds outside.
    const float o2 = h->o2Value;
    moveHero({9, -5});
    seconds(2);
    EXPECT_LT(h->o2Value, o2);
    run(3 * 100 * 60 + 1200);
    EXPECT_EQ(callCount("Panel_gameover"), 1u);
    EXPECT_GT(builds, 0);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

// The shipped maps' wave monsters take their hit points and attack from hpList / atkList, one entry
// a day, growing from day to day.
TEST_F(TowerDefenceRun, WaveMonstersGrowByDay) {
    for (const char* mapId : {"3", "4"}) {
        SCOPED_TRACE(mapId);
        const auto* days = db::get_day_night_db_map().get(mapId);
        const auto* levels = db::get_level_db_map().get(mapId);
        ASSERT_TRUE(days && levels);
        // Sets, because days and levels may name the same wave and waves may share monsters; each
        // id is then checked once per map.
        std::set<std::string> waveIds, monsterIds;
        for (const db_d::level_db& l : *levels)
            waveIds.insert(l.waveId);
        for (const db_d::day_night_db& d : *days)
            waveIds.insert(d.waveId);
        for (const std::string& w : waveIds)
            if (const auto* rows = db::get_monster_wave_db_map().get(w))
                for (const db_d::monster_wave_db& r : *rows)
                    monsterIds.insert(r.monsterIdList.begin(), r.monsterIdList.end());
        // Without this, tables that yield no monsters would let the loop below pass without
        // checking anything.
        ASSERT_FALSE(monsterIds.empty());
        for (const std::string& id : monsterIds) {
            SCOPED_TRACE(id);
            const db_d::role_db* row = db::get_role_db(id);
            ASSERT_TRUE(row);
            // A day's index picks the entry, so a shorter list would leave the later days without
            // one.
            ASSERT_GE(row->hpList.size(), static_cast<size_t>(days->count()));
            ASSERT_GE(row->atkList.size(), static_cast<size_t>(days->count()));
            // Starts at 1 to compare each entry with the one before; equal neighbours fail too, as
            // the growth must be strict.
            for (size_t i = 1; i < row->hpList.size(); ++i) {
                EXPECT_GT(row->hpList[i], row->hpList[i - 1]);
                EXPECT_GT(row->atkList[i], row->atkList[i - 1]);
            }
        }
    }

    // In a run on the land map, a monster spawned on each day takes that day's entries.
    startOn("3", "300");
    const db_d::role_db* row = db::get_role_db("2002");
    ASSERT_TRUE(row);
    for (int day = 0; day < 3; ++day) {
        SCOPED_TRACE(day);
        toDay(day);
        ASSERT_EQ(days()->curWaveIdx(), day);
        // One unit further right each day (x = 6, 7, 8), so the three monsters are not put on one
        // spot.
        Monster* m = monster("2002", {6.0f + static_cast<float>(day), -6});
        ASSERT_TRUE(m && m->roleData);
        // Hit points are the day's entry times monHpAdd, while attack is the plain entry: with a
        // factor of 1.5, an entry of 200 would give 300 hit points.
        EXPECT_FLOAT_EQ(m->roleData->maxHp, GameManager::monHpAdd * static_cast<float>(row->hpList[static_cast<size_t>(day)]));
        EXPECT_FLOAT_EQ(m->atk, row->atkList[static_cast<size_t>(day)]);
    }
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

// The same run twice on one seed: equal frame by frame.
class TowerDefenceReplay : public nwtest::SeededBattleTest {};

TEST_F(TowerDefenceReplay, OneSeedOneRun) {
    std::vector<std::string> first;
    for (int pass = 0; pass < 2; ++pass) {
        resetEngine();
        // A new generator with the same seed for each pass, put in before the battle is set up, so
        // both passes draw the same numbers from the first one on.
        engine().setRandom(std::make_unique<plat::Random>(77));
        nwtest::BattleFixture bf(engine());
        nwtest::BattleWorld::Options opt;
        opt.shippedConfig = true;
        ASSERT_TRUE(bf.setUp(opt));
        ASSERT_TRUE(bf.startBattle("3", "300"));
        GameManager* gm = GameManager::Inst;
        for (int i = 0; i < 1500; ++i) {
            // The building happens at a fixed frame and without paying, so the input is the same
            // in both passes.
            if (i == 10) {
                for (EntityBase* e : std::vector<EntityBase*>(gm->buildingList)) {
                    auto* b = dynamic_cast<EntityBuilding*>(e);
                    if (!b || b->classId() != TowerClassId::Base) continue;
                    EntityTower* t = gm->createTower("4001");
                    t->setParent(b->parent());
                    t->setBornPosition(b->bornPosition());
                    gm->removeTower(b);
                }
            }
            bf.frames(1);
            std::ostringstream out;
            // Adds both currencies and each building's key, level, hit points and state to the
            // battle's digest, so a difference in any of them shows.
            out << bf.digest() << "|d" << GameManager::curDiamond << "|e" << GameManager::curExp;
            for (EntityBase* e : gm->buildingList)
                if (auto* b = dynamic_cast<EntityBuilding*>(e))
                    out << "|" << b->poolKey << ":" << b->level << ":" << b->curHp() << ":" << b->fsm.getState();
            if (pass == 0) {
                first.push_back(out.str());
            } else {
                // The first pass has stored one string per frame. The assertion is fatal, so it
                // stops at the first frame that differs, which is the one closest to the cause.
                ASSERT_EQ(out.str(), first[static_cast<size_t>(i)]) << "frame " << i;
            }
        }
        bf.endBattle();
    }
}

} // namespace

