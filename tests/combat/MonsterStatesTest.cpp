// The monster's states: what each event does in each state, the kill report, the drops, the
// end in "None" and the fresh start of a reused monster.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MonsterTest.h"
#include "battle/GameManager.h"
#include "combat/MonsterCreater.h"
#include "core/Seams.h"
#include "platform/sys/Log.h"

namespace {

using nwtest::kWalker;
using MS = Monster::MonsterState;

// Puts monsters through their life events and compares each outcome with a baseline taken just
// before. The kill count is static and the drop list keeps growing during a battle, so tests read
// both first and judge the difference. An objectId of -1 marks a monster that has been let go, and
// the next spawn of the same row is then expected to return the same object. That makes leftovers
// from an earlier life visible.
class MonsterStates : public nwtest::MonsterTest {};

using Event = std::function<void(Monster&)>;
const Event kDead = [](Monster& m) { m.dead(); };
// Half a second leaves a window in which the monster is in Burn with its delay still running, so a
// second event can be sent into it.
const Event kBurnLate = [](Monster& m) { m.burn(0.5f); };
const Event kBurnNow = [](Monster& m) { m.burn(0); };
const Event kBoom = [](Monster& m) { m.boom(); };
const Event kRemove = [](Monster& m) { m.remove(0.2f); };
const Event kRemoveNow = [](Monster& m) { m.remove(0); };

// Each row sends its events back to back with no frame between them. The rows with two events show
// that the first finishing state wins: a later event neither changes the state nor adds a kill or
// a drop.
TEST_F(MonsterStates, EventsByStateGiveTheNextStateTheKillsAndTheDrops) {
    struct Case {
        const char* name;
        // Drops depend on the origin as well as the event: the same dead() gives one drop for Wave
        // and Night but none for MonsterWave.
        MonsterCreateFrom from;
        std::vector<Event> events;
        const char* state; // right after the events
        int kills;
        int drops;
    };
    // The delay decides whether a burn is a kill: 0.5 s gives one kill and one drop, 0 gives
    // neither. In "dead x Burn" the burn comes first, so dead() is ignored and the total stays at
    // 1 kill rather than 2.
    const Case cases[] = {
        {"dead", MonsterCreateFrom::Wave, {kDead}, MS::Dead, 1, 1},
        {"burn with a delay", MonsterCreateFrom::Wave, {kBurnLate}, MS::Burn, 1, 1},
        {"burn without a delay", MonsterCreateFrom::Wave, {kBurnNow}, MS::Burn, 0, 0},
        {"boom", MonsterCreateFrom::Wave, {kBoom}, MS::Boom, 0, 0},
        {"remove", MonsterCreateFrom::Wave, {kRemove}, MS::Remove, 0, 0},
        {"remove of a dead monster", MonsterCreateFrom::Wave, {kDead, kRemoveNow}, MS::Dead, 1, 1},
        {"burn x Dead", MonsterCreateFrom::Wave, {kDead, kBurnLate}, MS::Dead, 1, 1},
        {"dead x Dead", MonsterCreateFrom::Wave, {kDead, kDead}, MS::Dead, 1, 1},
        {"dead x Burn", MonsterCreateFrom::Wave, {kBurnLate, kDead}, MS::Burn, 1, 1},
        {"dead x boom", MonsterCreateFrom::Wave, {kBoom, kDead}, MS::Boom, 0, 0},
        {"dead x remove", MonsterCreateFrom::Wave, {kRemove, kDead}, MS::Remove, 0, 0},
        {"a night monster dies", MonsterCreateFrom::Night, {kDead}, MS::Dead, 1, 1},
        {"a monster-owned wave's monster dies", MonsterCreateFrom::MonsterWave, {kDead}, MS::Dead, 1, 0},
    };
    // One battle serves all the rows, so counts carry over from row to row and have to be compared
    // as differences.
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Monster* m = spawn(kWalker, {3, 3}, MonsterMoveType::None, c.from);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->fsm.getState(), MS::Alive);
        const int kills = GameManager::killCount;
        const size_t mark = dropMark();
        for (const Event& e : c.events)
            e(*m);
        // No frame has run yet, so this proves that the events switch the state at once.
        EXPECT_EQ(m->fsm.getState(), c.state);
        // 1.5 s is 90 frames, enough for the 0.5 s burn delay and the finishing state after it to
        // end.
        run(1.5f);
        EXPECT_EQ(GameManager::killCount - kills, c.kills);
        int drops = 0;
        // The result is keyed by kind and the table only gives a total, so the kinds are summed.
        for (const auto& [kind, n] : dropsSince(mark))
            drops += n;
        EXPECT_EQ(drops, c.drops);
        // Every finishing state ends in None and the director takes the monster off its list.
        EXPECT_EQ(m->objectId, -1);
    }
    // Checked once for the whole table: ignored events must not log errors either.
    EXPECT_TRUE(log.texts(plat::LogLevel::Error).empty())
        << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
}

TEST_F(MonsterStates, AMonsterLeavesInNoneAfterItsDeadTimeAndComesBackFresh) {
    begin();
    Monster* m = spawn(kWalker, {3, 3}, MonsterMoveType::None, MonsterCreateFrom::Night);
    ASSERT_TRUE(m);
    // This flag, the 3 hit points and the Night origin are set to differ from a new monster's
    // values, so anything not reset shows up in the second life.
    m->setShowInvisibleFlag(ShowInvisibleFlag::Tower);
    m->setCurHp(3);
    run(2);
    // Two seconds of running must have lowered this timer, otherwise the check for a full 10 after
    // reuse would prove nothing.
    EXPECT_LT(m->leftUpdateMapBoundTime, 10);
    m->dead();
    // Dead time 0.4 s: still listed after 0.3 s, gone by 0.5 s.
    run(0.3f);
    EXPECT_EQ(m->fsm.getState(), MS::Dead);
    EXPECT_FALSE(m->autoRemove());
    // 18 frames have passed since dead(), and the 0.4 s dead time is 24 frames, so a limit of 20
    // more is enough.
    ASSERT_TRUE(bf().framesUntil([m] { return m->objectId == -1; }, 20));

    Monster* again = spawn(kWalker, {3, 3}, MonsterMoveType::None);
    // The checks below only mean something on the same object; a newly built monster would pass
    // them without any reset.
    ASSERT_EQ(again, m);
    EXPECT_EQ(again->fsm.getState(), MS::Alive);
    EXPECT_FALSE(again->isDead);
    EXPECT_FLOAT_EQ(again->curHp(), 10);
    EXPECT_EQ(again->showInvisibleFlag(), 0);
    EXPECT_EQ(again->createFrom(), MonsterCreateFrom::Wave);
    EXPECT_FLOAT_EQ(again->leftUpdateMapBoundTime, 10);
    EXPECT_GT(again->leftLifeTime, 1000);
}

// Running out of life time goes through Remove, not Dead, so neither the kill count nor the drops
// may move.
TEST_F(MonsterStates, ALifeTimeEndsInASilentRemovalAndZeroMeansNever) {
    begin();
    Monster* brief = spawn(nwtest::kShortLife, {3, 3});
    Monster* lasting = spawn(kWalker, {-3, 3});
    ASSERT_TRUE(brief && lasting);
    const int kills = GameManager::killCount;
    const size_t mark = dropMark();
    // 126 frames end inside the short Remove state: the life time has run out but the monster is
    // not yet let go. The next 18 frames finish it.
    run(2.1f);
    EXPECT_EQ(brief->fsm.getState(), MS::Remove);
    run(0.3f);
    EXPECT_EQ(brief->objectId, -1);
    EXPECT_EQ(GameManager::killCount, kills);
    EXPECT_TRUE(dropsSince(mark).empty());
    EXPECT_EQ(lasting->fsm.getState(), MS::Alive);
    // A row without a life time still has a timer, but one so large that it does not run out in a
    // battle.
    EXPECT_GT(lasting->leftLifeTime, 999000);
}

// Guards against a remembered sequence index: after the player's list is swapped, the monster must
// find its sequence by name again.
TEST_F(MonsterStates, AliveMonstersRunWhileMovingAndIdleStandingAlsoOnANewSequenceList) {
    begin();
    Monster* walker = spawn(kWalker, {3, 3}, MonsterMoveType::Follow);
    Monster* stander = spawn(kWalker, {-3, 3}, MonsterMoveType::None);
    ASSERT_TRUE(walker && stander);
    run(0.1f);
    const std::pair<Monster*, std::string> cases[] = {{walker, "run"}, {stander, "idle"}};
    for (const auto& [m, want] : cases) {
        SpriteSheetPlayer* p = m->animPlayer.get();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->currentAnimName, want);
        // A new list where the other sequence sits at the wanted one's old place, and on.
        const std::string other = want == "run" ? "idle" : "run";
        const size_t old = static_cast<size_t>(p->currentAnimIndex);
        // With the wanted sequence at index 0, the new list has two entries: the other sequence at
        // 0 and the wanted one at 1. An index kept from the old list would then play the wrong
        // one.
        SpriteSheetSet::List list(old + 2);
        for (size_t i = 0; i < list.size(); ++i)
            list[i].name = "pad" + std::to_string(i);
        list[old].name = other;
        list[old + 1].name = want;
        p->anims = SpriteSheetSet(std::move(list));
        p->stop();
        // Starting the wrong sequence forces the monster to switch back by itself within the next
        // 3 frames.
        p->play(other, true);
    }
    run(0.05f);
    for (const auto& [m, want] : cases) {
        SpriteSheetPlayer* p = m->animPlayer.get();
        EXPECT_EQ(p->currentAnimName, want);
        // The name alone could be right while the index still points to the old place, so the
        // entry at the index is checked too.
        EXPECT_EQ(p->anims[static_cast<size_t>(p->currentAnimIndex)].name, want);
    }
}

TEST_F(MonsterStates, AWalkerFacesItsWayAndAReusedOneReadsItsSpriteAfresh) {
    begin();
    const plat::Vec2 hero = GameManager::Inst->hero->entity().position();
    auto scaleX = [](Monster* m) { return m->animPlayer->transform().localScale().x; };
    // Each pair is the offset from the hero and the expected sign of the x scale. A follower 3
    // units to the right walks left and needs a negative scale.
    const std::pair<float, float> ways[] = {{3, -1}, {-3, 1}};
    for (const auto& [dx, sign] : ways) {
        SCOPED_TRACE(dx);
        Monster* m = spawn(kWalker, hero + plat::Vec2{dx, 0}, MonsterMoveType::Follow);
        ASSERT_TRUE(m);
        run(0.2f);
        EXPECT_EQ(std::signbit(scaleX(m)), sign < 0);
        m->remove(0);
        ASSERT_TRUE(bf().framesUntil([m] { return m->objectId == -1; }, 20));
        // Whatever the sprite was left with, the next life walking the same way turns it.
        if (SpriteSheetPlayer* p = m->animPlayer.get()) {
            plat::Vec3 s = p->transform().localScale();
            // Flipping the sign leaves the sprite facing the wrong way, so a facing remembered
            // from the last life would skip the turn and fail below.
            s.x = -s.x;
            p->transform().setLocalScale(s);
        }
        Monster* again = spawn(kWalker, hero + plat::Vec2{dx, 0}, MonsterMoveType::Follow);
        ASSERT_EQ(again, m);
        run(0.2f);
        EXPECT_EQ(std::signbit(scaleX(again)), sign < 0);
        again->remove(0);
        ASSERT_TRUE(bf().framesUntil([again] { return again->objectId == -1; }, 20));
    }
}

// The delay of 0.2 s is 12 frames. The effect is checked after 6 frames, when it must be hidden,
// and after 15, when it must show.
TEST_F(MonsterStates, BurningShowsTheEffectOnlyWhenTheDelayRunsOut) {
    begin();
    Monster* m = spawn(kWalker, {3, 3});
    Monster* bare = spawn(nwtest::kNoBurnEffect, {-3, 3});
    ASSERT_TRUE(m && bare);
    ASSERT_TRUE(m->burnEffect.get());
    EXPECT_FALSE(m->burnEffect->object().activeSelf());
    // A row without a burn effect leaves the pointer null, and burning must still run to its end
    // and count the kill.
    EXPECT_EQ(bare->burnEffect.get(), nullptr);
    const int kills = GameManager::killCount;
    m->burn(0.2f);
    bare->burn(0.2f);
    // The monster counts as dead as soon as the burn starts, although the effect waits for the
    // delay.
    EXPECT_TRUE(m->isDead);
    run(0.1f);
    EXPECT_FALSE(m->burnEffect->object().activeSelf());
    run(0.15f);
    EXPECT_TRUE(m->burnEffect->object().activeSelf());
    EXPECT_EQ(m->burnEffect->currentAnimName, "normal");
    EXPECT_EQ(GameManager::killCount - kills, 2);
    EXPECT_FALSE(m->rigidBody->simulated());
    run(0.5f);
    EXPECT_EQ(m->objectId, -1);
    EXPECT_EQ(bare->objectId, -1);
}

TEST_F(MonsterStates, ANightMonsterKilledJustBeforeMorningCountsOnce) {
    ASSERT_TRUE(bf().startBattle(nwtest::kTaFangMap, nwtest::kBattleHero));
    Monster* m = spawn(kWalker, {3, 3}, MonsterMoveType::Follow, MonsterCreateFrom::Night);
    ASSERT_TRUE(m);
    const int kills = GameManager::killCount;
    const size_t mark = dropMark();
    m->dead();
    run(0.1f);
    // Morning comes 6 frames after the death, while the monster is still in Dead, and must not
    // restart its end or report it again.
    gm().onDayTime(true);
    EXPECT_EQ(m->fsm.getState(), MS::Dead);
    run(2);
    EXPECT_EQ(GameManager::killCount - kills, 1);
    EXPECT_EQ(dropsSince(mark)[EntityDropType::Exp], 1);
    EXPECT_EQ(m->objectId, -1);
}

// Sends a mass kill and then a second dead() to monsters that are already finished or burning;
// three monsters must give exactly three kills and three Exp drops.
TEST_F(MonsterStates, KillAllLeavesCorpsesAndBurningMonstersToTheirOneDeath) {
    begin();
    Monster* corpse = spawn(kWalker, {3, 3});
    Monster* burning = spawn(kWalker, {-3, 3});
    Monster* alive = spawn(kWalker, {3, -3});
    ASSERT_TRUE(corpse && burning && alive);
    const int kills = GameManager::killCount;
    const size_t mark = dropMark();
    corpse->dead();
    // Waits for None rather than Dead, so the later calls meet a monster whose death is completely
    // over.
    ASSERT_TRUE(bf().framesUntil([corpse] { return corpse->fsm.getState() == MS::None; }, 60));
    burning->burn(0.5f);
    gm().killAllVisibleMonster();
    corpse->dead();
    burning->dead();
    EXPECT_EQ(corpse->fsm.getState(), MS::None);
    EXPECT_EQ(burning->fsm.getState(), MS::Burn);
    EXPECT_EQ(alive->fsm.getState(), MS::Dead);
    run(1.5f);
    EXPECT_EQ(GameManager::killCount - kills, 3);
    EXPECT_EQ(dropsSince(mark)[EntityDropType::Exp], 3);
}

TEST_F(MonsterStates, ARowNamingThisDayStartsItsWaveOwnedByTheMonster) {
    begin();
    std::vector<std::pair<std::string, EntityBase*>> started;
    // Replaces the wave starter with a recorder that returns an empty spawner, so no wave runs and
    // only the id and owner are kept.
    Seams::battle.MonsterCreaterWave = [&started](const std::string& waveId, EntityBase* owner,
                                                  Seams::BattleEntries::CreateFn) {
        started.emplace_back(waveId, owner);
        return Seams::BattleEntries::SpawnerPtr();
    };
    Monster* m = spawn(nwtest::kSecondDay, {3, 3});
    Monster* other = spawn(kWalker, {-3, 3});
    ASSERT_TRUE(m && other);
    // Days on both sides of the row's day 2 must start nothing, which rules out an "up to" or
    // "from" comparison.
    for (int day : {1, 3})
        m->checkMonsterWave(day);
    other->checkMonsterWave(2);
    EXPECT_TRUE(started.empty());
    m->checkMonsterWave(2);
    using Started = std::vector<std::pair<std::string, EntityBase*>>;
    EXPECT_EQ(started, (Started{{"w8901", m}}));
    // The factory asks with the day number while a day/night spawner exists.
    auto night = std::make_shared<MonsterCreaterDayNight>(nwtest::kTaFangMap, [](const CreateItem&, MonsterCreateFrom) {});
    // The wave index counts from 0, so one step gives index 1, which the factory has to pass on as
    // day 2 for this row to start its wave.
    night->nextWave();
    ASSERT_EQ(night->curWaveIdx(), 1);
    gm().monCreaterDayNight = night;
    CreateItem item;
    item.monsterId = nwtest::kSecondDay;
    item.monsterType = MonsterMoveType::Origin;
    gm().createMonster(item, MonsterCreateFrom::Wave);
    ASSERT_EQ(started.size(), 2u);
    // The newest monster is last in the list, and it must be the owner, not the monster spawned
    // earlier.
    EXPECT_EQ(started[1].second, &gm().monsterList.getList().back()->entity());
}

} // namespace

namespace {

TEST_F(MonsterStates, ADeathEffectNotInTheCacheShowsNothing) {
    begin();
    Monster* m = spawn(nwtest::kBattleMonster, {3, 3});
    ASSERT_TRUE(m);
    // Without a named effect the test would pass for the wrong reason.
    ASSERT_FALSE(m->roleDb()->deadEffect.empty());
    // Drops whatever loading logged, so the final check covers the death alone.
    log.clear();
    // No gem either: the drop limit is reached.
    const int counted = GameManager::totalDropItemCount;
    GameManager::totalDropItemCount = 10000;
    const size_t objects = engine().world().objectCount();
    const int kills = GameManager::killCount;
    m->dead();
    // No frame runs between the two counts, so any extra object could only come from dead()
    // itself.
    EXPECT_EQ(engine().world().objectCount(), objects);
    // The counter is static, so it is put back before the checks that follow and for later tests.
    GameManager::totalDropItemCount = counted;
    EXPECT_EQ(GameManager::killCount - kills, 1);
    EXPECT_TRUE(log.texts(plat::LogLevel::Error).empty());
}

} // namespace
