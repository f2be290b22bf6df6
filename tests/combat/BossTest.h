// The bosses in a battle of the shipped content: the shipped hero on the boss maps, the shipped
// boss rows and templates, real physics, a seeded random source and the virtual clock. A calm
// battle has its spawners stopped, its field cleared and its hero unarmed and unhurt, so a test
// places the bosses itself.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleFixture.h"
#include "EngineFixture.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/Boss_01.h"
#include "combat/Boss_02.h"
#include "combat/Boss_03.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "combat/MonsterCreater.h"
#include "core/KVEventDispatcher.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Random.h"

namespace nwtest {

// The type given to spawn() must fit the row: kSlime makes a Boss_01, kCircler a Boss_02 and
// kHands a Boss_03, or a base of these such as Monster.
inline constexpr const char* kSlime = "5001";
inline constexpr const char* kCircler = "5002";
inline constexpr const char* kHands = "5003";
inline constexpr const char* kLibraryMap = "2";
inline constexpr const char* kHallMap = "5";
inline constexpr const char* kShippedHero = "1001";

// A test calls begin() first, since spawn(), frames() and the helpers built on them go through bf,
// which begin() creates. After that it places bosses, steps frames and reads events.
class BossTest : public EngineFixture {
  protected:
    struct Event {
        std::string id;
        std::any data;
    };
    std::unique_ptr<BattleFixture> bf;
    std::vector<Event> events;

    void TearDown() override {
        // The handler writes into events through this fixture, so it is unhooked before the battle
        // ends. Two calls match the two ids that listen() registers.
        KVEventDispatcher::RemoveEvent(&listener_);
        KVEventDispatcher::RemoveEvent(&listener_);
        if (bf) bf->endBattle();
        // The battle was built on engine(), so it goes before the base class tears down.
        bf.reset();
        EngineFixture::TearDown();
    }

    static std::string readFile(const std::filesystem::path& p) {
        // A file that cannot be opened gives an empty string, not a failure.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The shipped battle on `map` from `seed`; `calm` stops it as described above.
    bool begin(const std::string& map, bool calm = true, uint64_t seed = 11) {
        // A second begin() in one test ends the first battle and starts over on a fresh engine.
        if (bf) {
            bf->endBattle();
            bf.reset();
            resetEngine();
        }
        // Seeded before the battle is built, so that setup and the first spawns already draw from
        // this seed.
        engine().setRandom(std::make_unique<plat::Random>(seed));
        bf = std::make_unique<BattleFixture>(engine());
        BattleWorld::Options o;
        o.shippedConfig = true;
        if (!bf->setUp(o)) return fail();
        BattleFixture::useSkills(readFile(std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/skill_data.json"));
        if (!bf->startBattle(map, kShippedHero)) return fail();
        listen();
        Hero* h = hero();
        if (!h) return fail();
        // Set ahead of the calm check, so the hero of a battle that is not calm is protected too.
        h->setLeftInvincibleTime(1e6f);
        if (!calm) return true;
        GameManager& g = gm();
        if (g.monCreater) g.monCreater->stop();
        if (g.monCreaterDayNight) g.monCreaterDayNight->stop();
        // The field is cleared after the spawners stop, or they could fill it again. The two
        // frames let the removals settle, and events is emptied last so a test starts with none
        // from the setup.
        g.removeAllMonster();
        disarmHero();
        frames(2);
        events.clear();
        return true;
    }
    // Returns false so that begin() can report the logged errors and leave in one statement.
    bool fail() {
        ADD_FAILURE() << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        return false;
    }

    GameManager& gm() { return *GameManager::Inst; }
    Hero* hero() { return bf ? bf->hero() : nullptr; }
    void disarmHero() {
        Hero* h = hero();
        if (!h) return;
        // The ids are copied first because removeWeapon() changes the list this loop walks.
        std::vector<std::string> ids;
        for (EntityWeapon* w : h->weaponList)
            if (w) ids.push_back(w->getId());
        for (const std::string& id : ids)
            h->removeWeapon(id);
    }

    // Frames of battle; a skill draft that opened closes at once.
    void frames(int n) {
        // Stepping singly lets a draft be closed right after the frame that opened it, so its
        // pause does not swallow the remaining frames.
        for (int i = 0; i < n; ++i) {
            bf->frames(1);
            closeDrafts();
        }
    }
    // Rounds to the nearest frame at 60 a second: 1.5 gives 90, and 0.51 gives 31 (30.6 rounded).
    void run(float seconds) { frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // The condition is tested before each frame and once after the last, so one that already holds
    // costs no frame.
    template <class P> bool until(P pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            frames(1);
        }
        return pred();
    }
    static void closeDrafts() {
        GameManager* g = GameManager::Inst;
        const int own = PauseFlag::zan_ting;
        // A pause that includes the zan_ting bit, or one with the hero dead, is left standing.
        if (g && GameManager::pauseFlag != 0 && (GameManager::pauseFlag & own) == 0 && g->hero &&
            !g->hero->entity().isDead)
            GameManager::resume(GameManager::pauseFlag);
    }

    // A monster of `id` made as the wave spawner makes it, at `at`, loaded.
    template <class T> T* spawn(const std::string& id, plat::Vec2 at) {
        IBattleMonster* m = bf->spawnMonster(id, at);
        auto* t = m ? dynamic_cast<T*>(&m->entity()) : nullptr;
        EXPECT_NE(t, nullptr) << id;
        // Waiting for the load runs battle frames, so the monster may have moved from its spawn
        // point by the time it is returned. A timeout records a failure but still returns the
        // pointer.
        if (t) EXPECT_TRUE(until([t] { return t->bLoaded; }, 120)) << id;
        return t;
    }
    // Dead monsters still in the list are included; living() leaves them out.
    template <class T> std::vector<T*> listed() {
        std::vector<T*> out;
        for (IBattleMonster* m : gm().monsterList.getList())
            if (auto* t = m ? dynamic_cast<T*>(&m->entity()) : nullptr) out.push_back(t);
        return out;
    }
    template <class T> std::vector<T*> living() {
        std::vector<T*> out;
        for (T* t : listed<T>())
            if (!t->isDead) out.push_back(t);
        return out;
    }

    void heroAt(plat::Vec2 p) {
        if (Hero* h = hero()) h->setPosition(p);
    }
    static float now() { return plat::Engine::current()->time().time(); }

    // The boss bar events since the last clear, as text: "show:1", "hp:0.50".
    std::vector<std::string> barEvents() const {
        // A payload of an unexpected type shows up as "show:0" or "hp:-1.00" instead of being
        // dropped.
        std::vector<std::string> out;
        for (const Event& e : events) {
            if (e.id == MSG::SHOW_BOSS_HP) {
                const bool* b = std::any_cast<bool>(&e.data);
                out.push_back(std::string("show:") + (b && *b ? "1" : "0"));
            } else {
                const float* f = std::any_cast<float>(&e.data);
                char buf[32];
                std::snprintf(buf, sizeof buf, "hp:%.2f", f ? *f : -1.0f);
                out.push_back(buf);
            }
        }
        return out;
    }

    // Counts log entries that contain the text, so two occurrences in one entry count once.
    size_t mentions(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }

  private:
    KVEventDispatcher::CommonLisener listener_;
    void listen() {
        // Each event keeps its own copy of the id and payload, so both can be read after the
        // dispatch is over.
        for (const char* id : {MSG::SHOW_BOSS_HP, MSG::UPDATE_BOSS_HP})
            KVEventDispatcher::RegisterEvent(id, &listener_, [this, id](const std::any& d) { events.push_back({id, d}); });
    }
};

} // namespace nwtest
