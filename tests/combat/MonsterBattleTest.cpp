// The shipped first map played for a minute with the shipped hero standing still: what it shows
// follows the content, it replays exactly from one seed, and a picture of every shipped monster
// kind is drawn where each stands.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/BehaviourScript.h"
#include "battle/EntityCycle.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "combat/Monster.h"
#include "combat/MonsterCreater.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"
#include "platform/time/Random.h"

using namespace nwtest;

namespace {

constexpr const char* kMap = "1";
constexpr const char* kHero = "1001";
constexpr float kMinute = 60;

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the content expects at a battle time: the day row and whether it is day.
struct DayPhase {
    int idx = 0;
    bool isDay = true;
    float left = 0;
    bool over = false;
};
DayPhase expectedPhase(const db_d::day_night_db_id_arr& rows, float t) {
    DayPhase p;
    for (int i = 0; i < rows.count(); ++i) {
        const db_d::day_night_db& r = *rows.get(i);
        p.idx = i;
        if (t < static_cast<float>(r.dayTime)) {
            p.isDay = true;
            p.left = static_cast<float>(r.dayTime) - t;
            return p;
        }
        t -= static_cast<float>(r.dayTime);
        if (t < static_cast<float>(r.nightTime)) {
            p.isDay = false;
            p.left = static_cast<float>(r.nightTime) - t;
            return p;
        }
        t -= static_cast<float>(r.nightTime);
    }
    p.idx = rows.count();
    p.over = true;
    return p;
}

// The monster ids a wave id can bring: its rows' lists and their groups' rows.
void waveMonsters(const std::string& waveId, std::set<std::string>& out) {
    const auto* rows = db::get_monster_wave_db_map().get(waveId);
    if (!rows) return;
    for (const db_d::monster_wave_db& w : *rows) {
        out.insert(w.monsterIdList.begin(), w.monsterIdList.end());
        for (const std::string& g : w.groupIdList)
            if (const auto* group = db::get_monster_group_db_map().get(g))
                for (const db_d::monster_group_db& m : *group)
                    out.insert(m.monsterId);
    }
}

EntityRole* roleOf(IBattleMonster* m) {
    return dynamic_cast<EntityRole*>(&m->entity());
}

// A shipped-content battle on the first map with the first hero and the shipped skill file.
class ShippedMonsterBattle : public EngineFixture {
  protected:
    std::unique_ptr<BattleFixture> start(uint64_t seed) {
        resetEngine();
        engine().setRandom(std::make_unique<plat::Random>(seed));
        auto bf = std::make_unique<BattleFixture>(engine());
        BattleWorld::Options o;
        o.shippedConfig = true;
        if (!bf->setUp(o)) {
            ADD_FAILURE() << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
            return nullptr;
        }
        BattleFixture::useSkills(readFile(std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/skill_data.json"));
        if (!bf->startBattle(kMap, kHero)) {
            ADD_FAILURE() << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
            return nullptr;
        }
        return bf;
    }
    // The hero invincible and not firing; the map's own waves and fires stay out of the way.
    static void quietField(Hero& hero) {
        GameManager& gm = *GameManager::Inst;
        hero.setLeftInvincibleTime(1000);
        for (EntityWeapon* w : hero.weaponList)
            if (w) w->isShotEnable = false;
        if (gm.monCreater) gm.monCreater->stop();
        if (gm.monCreaterDayNight) gm.monCreaterDayNight->stop();
        gm.fireRate = 0;
    }
    static bool heroDead() {
        GameManager* g = GameManager::Inst;
        return !g || !g->hero || g->hero->entity().isDead;
    }
    // A skill draft that opened closes at once: the battle goes on as if a skill was taken.
    static void closeDrafts() {
        if (GameManager::pauseFlag != 0 && !heroDead()) GameManager::resume(GameManager::pauseFlag);
    }
    // The battle for a minute of battle time or until the hero dies; `each` after every frame,
    // stopping early when it returns false.
    void play(BattleFixture& bf, const std::function<bool()>& each) {
        const int maxFrames = static_cast<int>(kMinute / BattleWorld::kDt) + 600;
        for (int f = 0; f < maxFrames && GameManager::gameTime < kMinute && !heroDead(); ++f) {
            bf.frames(1);
            closeDrafts();
            if (!each()) return;
        }
    }

    // The world's state in one line: every monster, the spawners and the live count.
    static std::string digest() {
        GameManager* g = GameManager::Inst;
        if (!g) return "no battle";
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(4);
        for (IBattleMonster* m : g->monsterList.getList()) {
            EntityBase& e = m->entity();
            const db_d::role_db* row = m->roleDb();
            EntityRole* r = roleOf(m);
            const plat::Vec2 p = e.position();
            out << 'M' << (row ? row->id : "?") << '#' << e.objectId << ':' << e.fsm.getState() << '('
                << p.x << ',' << p.y << ")hp" << (r ? r->curHp() : -1.0f) << ';';
        }
        auto spawner = [&out](const char* name, IBattleSpawner* s) {
            if (!s) return;
            out << name << ":w" << s->curWaveIdx() << ",t" << s->curWaveTime() << ",k" << s->waveKillCount();
            if (auto* b = dynamic_cast<MonsterCreaterBase*>(s)) out << ",p" << b->createList().size();
            out << ';';
        };
        spawner("S", g->monCreater.get());
        spawner("D", g->monCreaterDayNight.get());
        for (const auto& w : g->monWaveList)
            spawner("O", w.get());
        out << "live" << GameManager::totalMonsterCount << ";kills" << GameManager::killCount;
        return out.str();
    }
};

// ---- the minute on the first map ----

class MonsterBattle : public ShippedMonsterBattle {};

TEST_F(MonsterBattle, TheFirstMapForAMinuteFollowsItsContent) {
    std::unique_ptr<BattleFixture> bf = start(7);
    ASSERT_TRUE(bf);
    GameManager& gm = *GameManager::Inst;
    ASSERT_TRUE(gm.monCreater);
    auto* waves = dynamic_cast<MonsterCreater*>(gm.monCreater.get());
    ASSERT_TRUE(waves);
    const auto* levels = db::get_level_db_map().get(kMap);
    ASSERT_TRUE(levels && !levels->empty());
    const auto* days = db::get_day_night_db_map().get(kMap);
    auto* dayNight = dynamic_cast<MonsterCreaterDayNight*>(gm.monCreaterDayNight.get());
    EXPECT_EQ(dayNight != nullptr, days && !days->empty());
    const db_d::map_db* mapRow = db::get_map_db(kMap);
    ASSERT_TRUE(mapRow);
    EXPECT_EQ(GameManager::max_random_mon_count, mapRow->maxMonsCount);

    // The hero carries the weapon its row skill gives.
    Hero* hero = bf->hero();
    ASSERT_TRUE(hero);
    EXPECT_FALSE(hero->weaponList.empty());

    // Monsters the content can bring: the waves and nights reached, the map's loot fire.
    std::set<std::string> allowed;
    auto allowWaves = [&] {
        for (int i = 0; i <= std::min(waves->curWaveIdx(), levels->count() - 1); ++i)
            waveMonsters(levels->get(i)->waveId, allowed);
        if (days && dayNight)
            for (int i = 0; i <= std::min(dayNight->curWaveIdx(), days->count() - 1); ++i)
                waveMonsters(days->get(i)->waveId, allowed);
        if (!mapRow->fireId.empty()) allowed.insert(mapRow->fireId);
        // And the waves their monsters bring along.
        for (bool grew = true; grew;) {
            grew = false;
            for (const std::string& id : std::set<std::string>(allowed)) {
                const db_d::role_db* row = db::get_role_db(id);
                const auto own = row ? db_d::getField<std::vector<std::string>>(*row, "monsterWave")
                                     : std::vector<std::string>{};
                const size_t before = allowed.size();
                if (own.size() == 2) waveMonsters(own[1], allowed);
                grew = grew || allowed.size() != before;
            }
        }
    };

    std::set<int> deadSeen;
    std::map<std::string, int> killsById;
    int maxLive = 0, firstLiveFrame = -1, frame = 0, fires = 0;
    int lastWave = waves->curWaveIdx();
    int passedTarget = 0;
    bool countsAgree = true, idsAgree = true, phaseAgrees = true, waveAgrees = true;
    std::string firstMismatch;
    auto mismatch = [&](bool& flag, const std::string& what) {
        if (flag && firstMismatch.empty()) firstMismatch = "frame " + std::to_string(frame) + ": " + what;
        flag = false;
    };

    play(*bf, [&] {
        ++frame;
        allowWaves();
        // The live count is what the list holds.
        if (GameManager::totalMonsterCount != gm.monsterList.Count())
            mismatch(countsAgree, "live " + std::to_string(GameManager::totalMonsterCount) + " listed " +
                                      std::to_string(gm.monsterList.Count()));
        int fireNow = 0;
        for (IBattleMonster* m : gm.monsterList.getList()) {
            const db_d::role_db* row = m->roleDb();
            const std::string id = row ? row->id : "?";
            if (id == mapRow->fireId) ++fireNow;
            if (!allowed.count(id)) mismatch(idsAgree, "monster " + id);
            EntityBase& e = m->entity();
            if (e.fsm.getState() == Monster::MonsterState::Dead && deadSeen.insert(e.objectId).second)
                ++killsById[id];
        }
        fires = std::max(fires, fireNow);
        maxLive = std::max(maxLive, GameManager::totalMonsterCount);
        if (firstLiveFrame < 0 && GameManager::totalMonsterCount > 0) firstLiveFrame = frame;

        // Waves advance only on their kill targets.
        if (waves->curWaveIdx() != lastWave) {
            for (int i = std::max(lastWave, 0); i < waves->curWaveIdx() && i < levels->count(); ++i)
                passedTarget += levels->get(i)->finishCount;
            lastWave = waves->curWaveIdx();
        }
        if (!waves->isStop() && waves->curWaveIdx() < levels->count() && !waves->isFreeTime() &&
            waves->waveKillCount() > levels->get(waves->curWaveIdx())->finishCount)
            mismatch(waveAgrees, "wave kills past the target");
        if (GameManager::killCount < passedTarget) mismatch(waveAgrees, "a wave ended short of its target");

        // The day and night follow the rows, away from the switching frames.
        if (dayNight && days) {
            const DayPhase p = expectedPhase(*days, GameManager::gameTime);
            if (!p.over && p.left > 2 * BattleWorld::kDt) {
                if (dayNight->curWaveIdx() != p.idx || dayNight->isDay != p.isDay ||
                    std::abs(dayNight->leftTime - p.left) > 2 * BattleWorld::kDt)
                    mismatch(phaseAgrees, "day " + std::to_string(dayNight->curWaveIdx()) +
                                              (dayNight->isDay ? " day" : " night") + " left " +
                                              std::to_string(dayNight->leftTime) + ", content day " +
                                              std::to_string(p.idx) + (p.isDay ? " day" : " night") +
                                              " left " + std::to_string(p.left));
            }
        }
        return true;
    });

    EXPECT_TRUE(heroDead() || GameManager::gameTime >= kMinute - BattleWorld::kDt) << GameManager::gameTime;
    EXPECT_TRUE(countsAgree) << firstMismatch;
    EXPECT_TRUE(idsAgree) << firstMismatch;
    EXPECT_TRUE(waveAgrees) << firstMismatch;
    EXPECT_TRUE(phaseAgrees) << firstMismatch;
    // The first wave's first monster comes when its rows say, and the hero's weapon kills.
    float firstStart = 1e9f;
    if (const auto* first = db::get_monster_wave_db_map().get(levels->get(0)->waveId))
        for (const db_d::monster_wave_db& w : *first)
            if (w.startTime >= 0) firstStart = std::min(firstStart, w.startTime);
    ASSERT_LT(firstStart, kMinute);
    EXPECT_GE(firstLiveFrame, 1);
    EXPECT_LE(static_cast<float>(firstLiveFrame) * BattleWorld::kDt, firstStart + 0.5f);
    EXPECT_GT(GameManager::killCount, 0);
    int seen = 0;
    for (const auto& [id, n] : killsById)
        seen += n;
    EXPECT_EQ(GameManager::killCount, seen);
    // Never past the map's live limit, but for loot fires, which the limit does not hold.
    EXPECT_LE(maxLive, mapRow->maxMonsCount + fires);
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

// ---- replays ----

class MonsterReplay : public ShippedMonsterBattle {
  protected:
    // The digest of every frame; with `against`, stops at the first frame that differs from it.
    std::vector<std::string> run(uint64_t seed, const std::vector<std::string>* against = nullptr) {
        std::vector<std::string> out;
        std::unique_ptr<BattleFixture> bf = start(seed);
        if (!bf) return out;
        out.push_back(digest());
        play(*bf, [&] {
            out.push_back(digest());
            const size_t i = out.size() - 1;
            return !against || (i < against->size() && (*against)[i] == out[i]);
        });
        bf->endBattle();
        return out;
    }
};

TEST_F(MonsterReplay, OneSeedReplaysTheMinuteFrameByFrameAndAnotherSeedDiffers) {
    const std::vector<std::string> a = run(11);
    const std::vector<std::string> b = run(11);
    ASSERT_GT(a.size(), 60u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
    // Monsters came and the battle moved.
    EXPECT_NE(a[1], a[a.size() / 2]);
    const std::vector<std::string> c = run(12, &a);
    EXPECT_NE(c, std::vector<std::string>(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(c.size())));
}

// ---- the picture ----

// The art of the shipped monster kinds: the first "run" frame of each row that has one.
std::filesystem::path monsterArt() {
    return std::filesystem::path(NW_ASSETS_DIR).parent_path() / "tools/art/atlas/monster";
}
std::filesystem::path runArtOf(const std::string& id) {
    return monsterArt() / ("m" + id + "_run_0.png");
}

// The colour most of a picture's opaque pixels have, leaving out the dark outline.
plat::Color32 bodyColour(const plat::Texture& art) {
    std::map<uint32_t, int> counts;
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) {
            const plat::Color32 c = art.pixel(x, y);
            if (c.a < 250 || c.r + c.g + c.b < 150) continue;
            ++counts[(uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b];
        }
    uint32_t best = 0;
    int most = 0;
    for (const auto& [rgb, n] : counts)
        if (n > most) most = n, best = rgb;
    return plat::Color32{uint8_t(best >> 16), uint8_t(best >> 8), uint8_t(best), 255};
}
bool near(plat::Color32 a, plat::Color32 b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
bool flame(plat::Color32 c) {
    return c.r > 200 && c.g > 50 && c.g < 215 && c.b < 110;
}

class MonsterShots : public ShippedMonsterBattle {
  protected:
    BattleFixture* bf = nullptr;

    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf->frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        const std::filesystem::path dir = std::filesystem::path(NW_BUILD_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng((dir / ("monsters_" + name + ".png")).string()));
        return shot;
    }
    // Pixels within `radius` world units of `at` that pass `probe`.
    int count(const plat::TexturePtr& shot, plat::Vec2 at, float radius,
              const std::function<bool(plat::Color32)>& probe) {
        const plat::Vec2 c = bf->world().screenPixelOf(at);
        const plat::Vec2 e = bf->world().screenPixelOf(at + plat::Vec2{radius, 0});
        const int r = std::max(1, static_cast<int>(std::abs(e.x - c.x)));
        int n = 0;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const int px = static_cast<int>(c.x) + x, py = static_cast<int>(c.y) + y;
                if (px >= 0 && py >= 0 && px < shot->width() && py < shot->height() && probe(shot->pixel(px, py)))
                    ++n;
            }
        return n;
    }
};

TEST_F(MonsterShots, EveryKindRunsWhereItStandsOneBurnsOneDies) {
    std::unique_ptr<BattleFixture> started = start(3);
    ASSERT_TRUE(started);
    bf = started.get();
    GameManager& gm = *GameManager::Inst;
    Hero* hero = bf->hero();
    ASSERT_TRUE(hero);
    quietField(*hero);
    for (IBattleMonster* m : gm.monsterList.getList())
        if (m->roleType() == RoleType::Enemy) m->remove(0);
    bf->frames(3);

    // The shipped kinds with art of their own, side by side in two rows around the hero.
    struct Kind {
        std::string id;
        plat::Color32 colour;
        IBattleMonster* monster = nullptr;
    };
    std::vector<Kind> kinds;
    for (const auto& e : db::get_role_db_map()) {
        const db_d::role_db& row = e.value;
        if (!std::filesystem::exists(runArtOf(row.id))) continue;
        plat::TexturePtr art = plat::Texture::loadFile(runArtOf(row.id).string());
        ASSERT_TRUE(art) << row.id;
        kinds.push_back({row.id, bodyColour(*art)});
    }
    ASSERT_GE(kinds.size(), 2u);
    auto make = [&](const std::string& id, plat::Vec2 offset) -> IBattleMonster* {
        const int before = gm.monsterList.Count();
        CreateItem item;
        item.monsterId = id;
        item.monsterType = MonsterMoveType::Follow;
        item.startPos = {offset.x, offset.y};
        gm.createMonster(item, MonsterCreateFrom::Wave);
        return gm.monsterList.Count() > before ? gm.monsterList.getList().back() : nullptr;
    };
    const int perRow = static_cast<int>((kinds.size() + 1) / 2);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
        const float x = (static_cast<float>(col) - static_cast<float>(perRow - 1) / 2) * 1.8f;
        kinds[i].monster = make(kinds[i].id, {x, row == 0 ? 2.6f : -2.6f});
        ASSERT_TRUE(kinds[i].monster) << kinds[i].id;
    }
    // Two more of the first kind beside the hero: one to burn, one to die.
    IBattleMonster* burning = make(kinds[0].id, {-1.6f, 0});
    IBattleMonster* dying = make(kinds[0].id, {1.6f, 0});
    ASSERT_TRUE(burning && dying);
    ASSERT_TRUE(bf->framesUntil([&] {
        for (const Kind& k : kinds)
            if (!k.monster->entity().bLoaded) return false;
        return burning->entity().bLoaded && dying->entity().bLoaded;
    }, 240));
    bf->frames(6);
    const plat::Vec2 dyingAt = dying->entity().position();
    plat::TexturePtr before = shoot("before");
    ASSERT_TRUE(before);
    burning->burn(0.02f);
    dying->dead();
    bf->frames(4);
    plat::TexturePtr shot = shoot("kinds");
    ASSERT_TRUE(shot);

    // Not blank: the picture has many colours.
    std::set<uint32_t> colours;
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            const plat::Color32 c = shot->pixel(x, y);
            colours.insert((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
        }
    EXPECT_GT(colours.size(), 20u);
    // Each kind runs, and its colour is where it stands.
    for (const Kind& k : kinds) {
        EntityBase& e = k.monster->entity();
        EXPECT_EQ(e.fsm.getState(), Monster::MonsterState::Alive) << k.id;
        // Followers run; the standing kinds (pick-ups, path walkers without a way) may idle.
        if (SpriteSheetPlayer* anim = e.animPlayer.get()) {
            if (k.monster->moveType() == MonsterMoveType::Follow)
                EXPECT_EQ(anim->currentAnimName, "run") << k.id;
            else
                EXPECT_TRUE(anim->currentAnimName == "run" || anim->currentAnimName == "idle") << k.id;
        }
        EXPECT_GT(count(shot, e.position(), 0.4f, [&](plat::Color32 c) { return near(c, k.colour, 14); }), 0)
            << k.id << " colour " << int(k.colour.r) << "," << int(k.colour.g) << "," << int(k.colour.b);
    }
    // The burning one shows its flames; the dying one plays its end where it fell.
    EXPECT_EQ(burning->entity().fsm.getState(), Monster::MonsterState::Burn);
    EXPECT_GT(count(shot, burning->entity().position(), 0.5f, flame), 0);
    EXPECT_EQ(dying->entity().fsm.getState(), Monster::MonsterState::Dead);
    if (SpriteSheetPlayer* anim = dying->entity().animPlayer.get()) {
        EXPECT_EQ(anim->currentAnimName, "dead");
    }
    EXPECT_GT(count(shot, dyingAt, 0.3f, [&](plat::Color32 c) { return near(c, kinds[0].colour, 30); }) +
                  count(shot, dyingAt, 0.3f, [](plat::Color32 c) { return c.r + c.g + c.b < 150; }),
              0);
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

} // namespace


namespace {

// ---- the views a monster shows now and then ----

class MonsterLazyViews : public ShippedMonsterBattle {};

std::vector<std::string> childNames(const plat::SceneObject& v) {
    std::vector<std::string> out;
    for (size_t i = 0; i < v.childCount(); ++i)
        out.push_back(v.child(i)->name());
    return out;
}

// A shipped monster builds its burning and status-effect views the first time each shows, in
// the place among the view's children and the creation order they would have had built with the
// view (before the behaviour added once it was bound); a boss waits for its effects alike.
TEST_F(MonsterLazyViews, EachViewIsBuiltInItsPlaceWhenItFirstShows) {
    std::unique_ptr<BattleFixture> bf = start(3);
    ASSERT_TRUE(bf);
    Hero* hero = bf->hero();
    ASSERT_TRUE(hero);
    quietField(*hero);
    auto make = [&](const std::string& id, plat::Vec2 at) -> Monster* {
        IBattleMonster* m = bf->spawnMonster(id, at);
        auto* r = m ? dynamic_cast<Monster*>(&m->entity()) : nullptr;
        EXPECT_TRUE(r) << id;
        if (!r) return nullptr;
        r->setMoveType(MonsterMoveType::None, {});
        EXPECT_TRUE(bf->framesUntil([r] { return r->bLoaded; }, 120)) << id;
        return r;
    };
    Monster* m = make("2001", {4, 4});
    Monster* boss = make("5002", {-4, 4});
    ASSERT_TRUE(m && boss && m->bLoaded && boss->bLoaded);
    plat::SceneObject& v = *m->view();
    EXPECT_EQ(childNames(v), (std::vector<std::string>{"View"}));
    EXPECT_FALSE(m->fireBuff->view);
    EXPECT_EQ(m->burnEffect.get(), nullptr);
    for (const char* name : {"Fire", "Ele", "Cold"})
        EXPECT_FALSE(boss->view()->findDescendant(name)) << name;

    m->coldBuff->start();
    EXPECT_EQ(childNames(v), (std::vector<std::string>{"View", "Cold"}));
    ASSERT_TRUE(m->coldBuff->view);
    EXPECT_TRUE(m->coldBuff->view->object().activeSelf());
    m->eleBuff->start();
    m->eleBuff->stop();
    m->burn(0.02f);
    bf->frames(4);
    EXPECT_EQ(childNames(v), (std::vector<std::string>{"View", "BurnEffect", "Ele", "Cold"}));
    ASSERT_TRUE(m->burnEffect.get());
    EXPECT_TRUE(m->burnEffect->object().activeSelf());
    EXPECT_EQ(m->burnEffect->currentAnimName, "normal");
    EXPECT_FALSE(m->eleBuff->view->object().activeSelf());
    m->fireBuff->start();
    EXPECT_EQ(childNames(v), (std::vector<std::string>{"View", "BurnEffect", "Fire", "Ele", "Cold"}));

    // Creation order: down the children, each object before its components, the view's own
    // behaviour last.
    std::vector<uint64_t> order;
    for (size_t i = 0; i < v.childCount(); ++i) {
        const plat::SceneObject& c = *v.child(i);
        order.push_back(c.sequence());
        for (size_t k = 0; k < c.componentCount(); ++k)
            order.push_back(c.componentAt(k)->sequence());
    }
    order.push_back(v.getComponent<BehaviourScript>()->sequence());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << ::testing::PrintToString(order);
    EXPECT_GT(order.front(), v.sequence());
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

// A walking monster is drawn at the order of its view's height in every frame, without a write
// of its own, and its status-effect views at the same height with their offsets.
TEST_F(MonsterLazyViews, AWalkerIsDrawnByItsHeightAndItsEffectsByTheSameHeight) {
    std::unique_ptr<BattleFixture> bf = start(3);
    ASSERT_TRUE(bf);
    Hero* hero = bf->hero();
    ASSERT_TRUE(hero);
    quietField(*hero);
    IBattleMonster* im = bf->spawnMonster("2001", hero->position() + plat::Vec2{0.5f, 4});
    auto* m = im ? dynamic_cast<Monster*>(&im->entity()) : nullptr;
    ASSERT_TRUE(m);
    ASSERT_TRUE(bf->framesUntil([m] { return m->bLoaded; }, 120));
    m->setMoveType(MonsterMoveType::Follow, {});
    m->fireBuff->start();
    m->coldBuff->start();
    auto heightOrder = [m] {
        return static_cast<int>(std::nearbyint(m->view()->transform().position().y * EntityBase::kSortPerUnit));
    };
    auto drawn = [](const plat::CompRef<SpriteSheetPlayer>& p) { return p->render->drawOrder(); };
    bf->frames(1);
    const int first = heightOrder();
    for (int f = 0; f < 30; ++f) {
        SCOPED_TRACE(f);
        bf->frames(1);
        ASSERT_TRUE(m->fireBuff->view && m->coldBuff->view);
        EXPECT_EQ(drawn(m->animPlayer), heightOrder());
        EXPECT_EQ(m->getRenderOrder(), heightOrder());
        EXPECT_EQ(drawn(m->fireBuff->view), heightOrder() + 1);
        EXPECT_EQ(drawn(m->coldBuff->view), heightOrder());
    }
    EXPECT_NE(heightOrder(), first) << "the monster walked";
}

} // namespace
